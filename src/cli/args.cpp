#include "cli/args.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/slots.h"
#include "platform/pc/quote.h"
#include "platform/pc/types.h"

const char cli_try_help[] = "Try 'bmlevel --help' for more information.";

namespace {

// Every option the program knows, long and short form (0: none), how many
// of the arguments after it are its values, and its entry in the help: the
// names of its values, its text (a '\n' starts the next line) and whether it
// is one of the command-line mode's options, listed apart from the others.
enum class Action { Help, Version, List, Json, Set };
struct CliOption {
  const char* long_name;
  char short_name;
  Action action;
  int values;
  const char* value_names;
  const char* help;
  bool command_line_mode;
};

constexpr CliOption options[] = {
    {"list", 0, Action::List, 0, "", "print the six slots, one a line, as the list of saves does", true},
    {"json", 0, Action::Json, 0, "", "with --list: print them as a JSON array instead", true},
    {"set", 0, Action::Set, 3, "SLOT LEVEL DIFFICULTY",
     "change slot SLOT (0 to 5) as a confirmed change does: LEVEL\n"
     "is a letter A to R or a level's name (\"secret level 3\"),\n"
     "DIFFICULTY is E, M, H, Easy, Medium or Hard, in any case;\n"
     "prints the slot's line before and after the change",
     true},
    {"help", 'h', Action::Help, 0, "", "show this text and exit", false},
    {"version", 'V', Action::Version, 0, "", "show the version and exit", false},
};

// The help's plain paragraphs, around the lines made from the table.
const char help_usage[] =
    "usage: bmlevel [DIRECTORY]\n"
    "       bmlevel --list [--json] [DIRECTORY]\n"
    "       bmlevel --set SLOT LEVEL DIFFICULTY [DIRECTORY]\n";
const char help_purpose[] =
    "Changes the level and difficulty of the Bio Menace saved games SAVEGAM0.BM1\n"
    "to SAVEGAM5.BM1 in DIRECTORY (the current directory when none is given).\n"
    "A save file given for DIRECTORY, as dropping one on the program gives it,\n"
    "stands for the folder it is in.\n";
const char help_screen[] =
    "Without --list or --set it takes the whole terminal: the list of saves,\n"
    "then the level, the difficulty and a confirmation.\n";
// The keys' paragraph, one text for both systems, which differ in the ways
// to leave at any time and in whether the program can be suspended.
struct HelpKeyWords {
  const char* leave_at_any_time;
  const char* suspend;  // a sentence, or "" where there is no job control
};
constexpr HelpKeyWords help_key_words = {
    "Ctrl-C leaves", "On a terminal, Ctrl-Z suspends it as it does any command, and fg brings it back."};
const char help_files[] =
    "The saves are found whatever the case of their names (savegam0.bm1 is\n"
    "slot 0). A change is written whole or not at all. Once the screen is\n"
    "given back, lines on standard error say why a change was not written, why\n"
    "a slot shows EMPTY although a file is there, or which name was ignored.\n";
const char help_command_line_mode[] = "From the command line, without a terminal:\n";
// Windows has a console window, no Ctrl-Z to suspend, and folders of its own.
const char help_screen_windows[] =
    "Without --list or --set it takes the whole console window: the list of\n"
    "saves, then the level, the difficulty and a confirmation.\n";
constexpr HelpKeyWords help_key_words_windows = {"Ctrl-C, Ctrl-Break or closing the window leave", ""};
const char help_command_line_mode_windows[] = "From a command prompt, without the full screen:\n";
const char help_examples_windows[] =
    "Examples:\n"
    "  bmlevel \"C:\\Games\\Bio Menace\"\n"
    "  bmlevel --list \"C:\\Games\\Bio Menace\"\n"
    "  bmlevel --set 0 D hard\n"
    "  bmlevel --set 2 \"high rise\" easy \"C:\\Games\\Bio Menace\"\n";
const char help_end_of_options[] = "  --             end of options: what follows is DIRECTORY\n";
const char help_examples[] =
    "Examples:\n"
    "  bmlevel ~/dosbox/biomenace\n"
    "  bmlevel --list ~/dosbox/biomenace\n"
    "  bmlevel --set 0 D hard\n"
    "  bmlevel --set 2 \"high rise\" easy ~/dosbox/biomenace\n";
const char help_exit_status[] =
    "With --list or --set the exit status is 0 when done, 1 when the slot is\n"
    "empty, its file cannot be changed or the output cannot be written, 2 for\n"
    "a wrong command line or a DIRECTORY that cannot be entered.\n";

// `text` wrapped at spaces into lines of at most `width` characters, each
// ended with '\n'.
std::string wrapped(const std::string& text, size_t width) {
  std::string lines, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return line.empty() ? lines : lines + line + "\n";
}

std::string help_keys(const HelpKeyWords& words) {
  constexpr size_t width = 74;  // the hand-wrapped paragraphs around it end by column 76
  std::string text =
      "Keys: the arrows, Home and End move the bar; Enter chooses; the digit or letter shown in an item chooses it "
      "at once; Escape goes back to the list of saves (and leaves from it); ";
  text += std::string(words.leave_at_any_time) + " at any time.";
  if (*words.suspend != '\0') text += std::string(" ") + words.suspend;
  text += " A left click chooses an item, a right click acts as Escape.";
  return wrapped(text, width);
}

// An option's lines in the help: the option as typed, then its text from
// column 17, on the next line when the option leaves no room for it.
std::string help_lines(const CliOption& o, CliSystem system) {
  constexpr size_t text_column = 17;
  std::string line = "  ";
  if (o.short_name != 0) line += std::string("-") + o.short_name + ", ";
  line += std::string("--") + o.long_name;
  if (*o.value_names != '\0') line += std::string(" ") + o.value_names;
  if (line.size() + 2 > text_column) line += "\n" + std::string(text_column, ' ');
  else line.append(text_column - line.size(), ' ');
  for (const char* c = o.help; *c != '\0'; ++c) {
    line += *c;
    if (*c == '\n') line.append(text_column, ' ');
  }
  if (o.action == Action::Help) line += system == CliSystem::Windows ? " (also /? and -?)" : " (also -?)";
  return line + "\n";
}

std::string help_lines(bool command_line_mode, CliSystem system) {
  std::string lines;
  for (const CliOption& o : options)
    if (o.command_line_mode == command_line_mode) lines += help_lines(o, system);
  return lines;
}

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

// The mode of an option that ends the parsing at once, or none for one
// that does not. Every action is named, and the switch has no default: an
// action added to the enum does not compile until it is given its place here.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
std::optional<CliMode> mode_alone(Action a) {
  switch (a) {
    case Action::Help: return CliMode::Help;
    case Action::Version: return CliMode::Version;
    case Action::List:
    case Action::Json:
    case Action::Set: return std::nullopt;
  }
  return std::nullopt;  // not reached: `a` is always one of the actions
}
#pragma GCC diagnostic pop

bool is_slot_file_name(std::string_view name) {
  for (int n = 0; n < SLOT_COUNT; ++n) {
    char slot_name[13];
    save_file_name(n, slot_name);
    if (ascii_same_any_case(name, slot_name)) return true;
  }
  return false;
}

}  // namespace

bool cli_save_file_folder(const std::string& path, CliSystem system, std::string& folder) {
  const bool windows = system == CliSystem::Windows;
  const int letter = path.empty() ? 0 : ascii_upper(static_cast<unsigned char>(path[0]));
  const bool drive = windows && path.size() >= 2 && path[1] == ':' && letter >= 'A' && letter <= 'Z';
  size_t name_start = drive ? 2 : 0;
  for (size_t i = name_start; i < path.size(); ++i)
    if (path[i] == '/' || (windows && path[i] == '\\')) name_start = i + 1;
  if (!is_slot_file_name(std::string_view(path).substr(name_start))) return false;
  folder = name_start == 0 ? "." : path.substr(0, name_start);
  return true;
}

bool cli_cmd_quoted_folder(const std::string& argument, std::string& folder) {
  if (argument.empty() || argument.back() != '"') return false;
  folder = argument.substr(0, argument.size() - 1) + "\\";
  return true;
}

std::string cli_help_text(CliSystem system) {
  const bool windows = system == CliSystem::Windows;
  return std::string(help_usage) + "\n" + help_purpose + "\n" + (windows ? help_screen_windows : help_screen) +
         help_keys(windows ? help_key_words_windows : help_key_words) + "\n" + help_files + "\n" +
         (windows ? help_command_line_mode_windows : help_command_line_mode) + help_lines(true, system) + "\n" +
         help_lines(false, system) + help_end_of_options + "\n" + (windows ? help_examples_windows : help_examples) + "\n" +
         help_exit_status;
}

std::vector<std::string> cli_option_spellings() {
  std::vector<std::string> spellings;
  for (const CliOption& o : options) {
    spellings.push_back(std::string("--") + o.long_name);
    if (o.short_name != 0) spellings.push_back(std::string("-") + o.short_name);
  }
  return spellings;
}

CliArgs cli_parse(int argc, const char* const* argv, bool utf8, CliSystem system) {
  CliArgs result;
  std::vector<std::string_view> operands;
  bool options_ended = false, list = false, json = false, set = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The help as a Windows user asks for it, and -? anywhere, where it can
    // mean nothing else. On Linux /? is a path, and after "--" an operand.
    if (!options_ended && (arg == "-?" || (arg == "/?" && system == CliSystem::Windows))) {
      CliArgs alone;
      alone.mode = CliMode::Help;
      return alone;
    }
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
    if (const std::optional<CliMode> mode = mode_alone(option->action)) {
      CliArgs alone;  // nothing else of the command line counts
      alone.mode = *mode;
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
