#include "cli/args.h"

#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc/quote.h"

const char cli_try_help[] = "Try 'bmlevel --help' for more information.";

namespace {

// Every option the program knows, long and short form (0: none), and how
// many of the arguments after it are its values.
enum class Action { Help, Version, List, Json, Set };
struct CliOption {
  const char* long_name;
  char short_name;
  Action action;
  int values;
};

constexpr CliOption options[] = {
    {"help", 'h', Action::Help, 0},
    {"version", 'V', Action::Version, 0},
    {"list", 0, Action::List, 0},
    {"json", 0, Action::Json, 0},
    {"set", 0, Action::Set, 3},
};

CliArgs usage_error(std::string message) {
  CliArgs args;
  args.mode = CliMode::UsageError;
  args.error = std::move(message);
  return args;
}

const CliOption* find_long(std::string_view name) {
  for (const CliOption& o : options)
    if (name == o.long_name) return &o;
  return nullptr;
}

const CliOption* find_short(char c) {
  for (const CliOption& o : options)
    if (o.short_name != 0 && c == o.short_name) return &o;
  return nullptr;
}

// The options that end the parsing at once.
bool decides_alone(Action a) { return a == Action::Help || a == Action::Version; }
CliMode mode_of(Action a) { return a == Action::Help ? CliMode::Help : CliMode::Version; }

}  // namespace

CliArgs cli_parse(int argc, const char* const* argv, bool utf8) {
  CliArgs result;
  std::vector<std::string_view> operands;
  bool options_ended = false, list = false, json = false, set = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const CliOption* option = nullptr;
    if (arg[1] == '-') {
      const std::string_view body = arg.substr(2);
      const size_t equals = body.find('=');
      option = find_long(body.substr(0, equals));
      if (option == nullptr) return usage_error("unrecognized option " + quote_value(arg, utf8));
      const std::string name = "'--" + std::string(option->long_name) + "'";
      if (equals != std::string_view::npos && option->values == 0)
        return usage_error("option " + name + " doesn't allow an argument");
      if (equals != std::string_view::npos)
        return usage_error("option " + name + " takes its values as separate arguments");
    } else {
      // A cluster of short options: the first one decides, as each of
      // ours ends the parsing.
      option = find_short(arg[1]);
      if (option == nullptr) return usage_error("invalid option -- " + quote_value(arg.substr(1, 1), utf8));
    }
    if (decides_alone(option->action)) {
      CliArgs alone;  // nothing else of the command line counts
      alone.mode = mode_of(option->action);
      return alone;
    }
    switch (option->action) {
      case Action::List: list = true; break;
      case Action::Json: json = true; break;
      case Action::Set:
        if (set) return usage_error("option '--set' given twice");
        if (argc - 1 - i < option->values)
          return usage_error("option '--set' needs three values: SLOT LEVEL DIFFICULTY");
        set = true;
        result.slot = argv[++i];
        result.level = argv[++i];
        result.difficulty = argv[++i];
        break;
      case Action::Help:
      case Action::Version: break;
    }
  }
  if (list && set) return usage_error("options '--list' and '--set' cannot be used together");
  if (json && !list) return usage_error("option '--json' goes with '--list'");
  // Operands are looked at once every option is known, so that --help
  // works whatever else the command line holds.
  if (operands.size() > 1) return usage_error("extra operand " + quote_value(operands[1], utf8));
  if (!operands.empty()) {
    result.has_directory = true;
    result.directory = operands[0];
  }
  result.mode = set ? CliMode::Set : list ? CliMode::List : CliMode::Editor;
  result.json = json;
  return result;
}
