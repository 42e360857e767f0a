// The command line: argv turned into what the program is to do, or the
// reason it cannot be understood, and the help that describes it. No I/O
// here; main prints and exits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class CliMode {
  Editor,      // the full-screen editor, in `directory` when one is given
  Help,        // print the help and exit 0
  Version,     // print the version and exit 0
  UsageError,  // print `error` and the hint to try --help, exit 2
  List,        // --list: print the six slots (as JSON with --json) and exit
  Set,         // --set: patch one slot from `slot`, `level`, `difficulty` and exit
};

struct CliArgs {
  CliMode mode = CliMode::Editor;
  bool has_directory = false;  // without one, the current directory
  std::string directory;
  std::string error;      // for UsageError, GNU style, without the program name
  bool json = false;      // for List
  std::string slot, level, difficulty;  // for Set: its three values as typed
};

// The system whose words the help uses: a terminal and Linux folders, or a
// console window and Windows folders.
enum class CliSystem : uint8_t { Posix, Windows };
#if defined(_WIN32)
constexpr CliSystem CLI_THIS_SYSTEM = CliSystem::Windows;
#else
constexpr CliSystem CLI_THIS_SYSTEM = CliSystem::Posix;
#endif

// A save file given where DIRECTORY is expected (what dropping a save on
// the program gives) stands for the folder it is in. When the last part of
// `path` is a slot file's name (SAVEGAM0.BM1 to SAVEGAM5.BM1, in any case),
// `folder` is the path up to it, its separator kept ("." when there is
// none), and the result is true. Windows paths also part at '\\' and after
// a drive letter ("C:SAVEGAM0.BM1" is in "C:"). Looks at the text alone.
bool cli_save_file_folder(const std::string& path, CliSystem system, std::string& folder);

// cmd.exe hands "C:\Games\Bio Menace\" (a folder as file managers copy it)
// to a program as C:\Games\Bio Menace" : the backslash before the closing
// quote makes it a quote of the name. For an argument ending in '"',
// `folder` is it with that '"' read as the '\' typed, and the result is
// true. No Windows name holds a '"'. Looks at the text alone.
bool cli_cmd_quoted_folder(const std::string& argument, std::string& folder);

// Options may stand before or after the operand; "--" ends the options, and
// a lone "-" is an operand. The first of --help and --version decides.
// --set takes the next three arguments as its values, whatever they look
// like; --json goes only with --list, and --list not with --set. The
// options and operands a message names are quoted for a UTF-8 locale when
// `utf8` is set (see quote_value). -? asks for the help as well, and on
// Windows /? too, as its own programs take it.
CliArgs cli_parse(int argc, const char* const* argv, bool utf8, CliSystem system = CLI_THIS_SYSTEM);

// The second line of every usage error.
extern const char cli_try_help[];

// What --help prints: the usage, the keys, each option of the table with
// its text, the examples and the exit status, in the words of `system`.
std::string cli_help_text(CliSystem system = CLI_THIS_SYSTEM);

// Every option of the table as it is typed: "--list", and "-h" as well as
// "--help" for an option with a short form.
std::vector<std::string> cli_option_spellings();
