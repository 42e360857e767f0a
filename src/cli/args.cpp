#include "cli/args.h"

#include <string_view>
#include <utility>
#include <vector>

const char cli_try_help[] = "Try 'bmlevel --help' for more information.";

namespace {

// Every option the program knows, long and short form.
struct CliOption {
  const char* long_name;
  char short_name;
  CliMode mode;
};

constexpr CliOption options[] = {
    {"help", 'h', CliMode::Help},
    {"version", 'V', CliMode::Version},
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
    if (c == o.short_name) return &o;
  return nullptr;
}

}  // namespace

CliArgs cli_parse(int argc, const char* const* argv) {
  CliArgs result;
  std::vector<std::string_view> operands;
  bool options_ended = false;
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
    if (arg[1] == '-') {
      const std::string_view body = arg.substr(2);
      const size_t equals = body.find('=');
      const CliOption* option = find_long(body.substr(0, equals));
      if (option == nullptr) return usage_error("unrecognized option '" + std::string(arg) + "'");
      if (equals != std::string_view::npos)
        return usage_error("option '--" + std::string(option->long_name) + "' doesn't allow an argument");
      result.mode = option->mode;
      return result;
    }
    // A cluster of short options: the first one decides, as each of ours
    // ends the parsing.
    const CliOption* option = find_short(arg[1]);
    if (option == nullptr) return usage_error("invalid option -- '" + std::string(1, arg[1]) + "'");
    result.mode = option->mode;
    return result;
  }
  // Operands are looked at once every option is known, so that --help
  // works whatever else the command line holds.
  if (operands.size() > 1) return usage_error("extra operand '" + std::string(operands[1]) + "'");
  if (!operands.empty()) {
    result.has_directory = true;
    result.directory = operands[0];
  }
  return result;
}
