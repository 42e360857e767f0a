// The program's entry: the command line, then either the command-line mode,
// which needs no terminal, or the back end of this system (the terminal, or
// the Windows console) and the editor, which ends the process itself.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/mode.h"
#include "editor/editor.h"
#include "platform/pc/cp437.h"
#include "platform/pc/quote.h"
#if defined(_WIN32)
#include <windows.h>

#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/pc/utf16.h"
using Backend = ConsoleBackend;
#else
#include "platform/terminal/terminal.h"
using Backend = TerminalBackend;
#endif

namespace {

// The help, in the words of the system it runs on: a terminal and Linux
// folders, or a console window and Windows folders.
#if defined(_WIN32)
#define HELP_SCREEN "console window"
#define HELP_KEYS_END "\nA left click chooses an item, a right click acts as Escape.\n"
#define HELP_COMMAND_LINE "From a command prompt, without the full screen:\n"
#define HELP_FOLDER "\"C:\\Games\\Bio Menace\""
#else
#define HELP_SCREEN "terminal"
#define HELP_KEYS_END                                                           \
  " On a terminal,\n"                                                          \
  "Ctrl-Z suspends it as it does any command, and fg brings it back. A left\n" \
  "click chooses an item, a right click acts as Escape.\n"
#define HELP_COMMAND_LINE "From the command line, without a terminal:\n"
#define HELP_FOLDER "~/dosbox/biomenace"
#endif
const char help[] =
    "usage: bmlevel [DIRECTORY]\n"
    "       bmlevel --list [--json] [DIRECTORY]\n"
    "       bmlevel --set SLOT LEVEL DIFFICULTY [DIRECTORY]\n"
    "\n"
    "Changes the level and difficulty of the Bio Menace saved games SAVEGAM0.BM1\n"
    "to SAVEGAM5.BM1 in DIRECTORY (the current directory when none is given).\n"
    "\n"
    "Without --list or --set it takes the whole " HELP_SCREEN ": the list of saves,\n"
    "then the level, the difficulty and a confirmation.\n"
    "Keys: the arrows, Home and End move the bar; Enter chooses; the digit or\n"
    "letter shown in an item chooses it at once; Escape goes back to the list\n"
    "of saves (and leaves from it); Ctrl-C leaves at any time." HELP_KEYS_END
    "\n"
    HELP_COMMAND_LINE
    "  --list         print the six slots, one a line, as the list of saves does\n"
    "  --json         with --list: print them as a JSON array instead\n"
    "  --set SLOT LEVEL DIFFICULTY\n"
    "                 change slot SLOT (0 to 5) as a confirmed change does: LEVEL\n"
    "                 is a letter A to R or a level's name (\"secret level 3\"),\n"
    "                 DIFFICULTY is E, M, H, Easy, Medium or Hard, in any case;\n"
    "                 prints the slot's line before and after the change\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of options: what follows is DIRECTORY\n"
    "\n"
    "Examples:\n"
    "  bmlevel " HELP_FOLDER "\n"
    "  bmlevel --list " HELP_FOLDER "\n"
    "  bmlevel --set 0 D hard\n"
    "  bmlevel --set 2 \"high rise\" easy " HELP_FOLDER "\n"
    "\n"
    "With --list or --set the exit status is 0 when done, 1 when the slot is\n"
    "empty or its file cannot be changed, 2 for a wrong command line or a\n"
    "DIRECTORY that cannot be entered.\n";

// The version, then who holds the copyright and the license, as GNU tools print them.
const char version[] =
    "bmlevel " BMLEVEL_VERSION "\n"
    "Copyright (C) 2026 the bmlevel authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n";

// The back end's state lives as long as the process: the editor never returns.
Backend terminal;

// Text for the user: on Windows through the console's own output, so that
// any character shows (see console_write_text); elsewhere as it is. False
// when it could not be written.
bool say(std::FILE* stream, const std::string& text) {
#if defined(_WIN32)
  return console_write_text(stream, text);
#else
  const bool put = std::fputs(text.c_str(), stream) >= 0;
  return put && (stream != stdout || std::fflush(stdout) == 0);
#endif
}

void say_error(const std::string& text) { say(stderr, "bmlevel: " + text + "\n"); }

// Works in `dir` from now on; false, with the reason on standard error,
// when it is not a folder that can be entered. The name is the user's:
// quoted, so that no byte of it reaches the terminal as it is. Windows is
// given the name as UTF-16, so that a folder named outside the ANSI code
// page opens too.
bool enter_directory(const std::string& dir, bool utf8) {
  const std::string shown = quote_name(dir, utf8);
#if defined(_WIN32)
  const std::u16string wide = utf16_from_utf8(dir);
  const auto* name = reinterpret_cast<const wchar_t*>(wide.c_str());
  char reason[200];
  const DWORD attributes = GetFileAttributesW(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || !SetCurrentDirectoryW(name)) {
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      say_error(shown + ": not a directory");
      return false;
    }
    file_describe_problem(file_problem_for_windows_error(GetLastError()), reason, sizeof reason);
    say_error(shown + ": " + reason);
    return false;
  }
  return true;
#else
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) {
    say_error(shown + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    say_error(shown + ": not a directory");
    return false;
  }
  if (chdir(dir.c_str()) != 0) {
    say_error(shown + ": " + std::strerror(errno));
    return false;
  }
  return true;
#endif
}

// Whether what was printed reached standard output; when not (a full disk,
// a closed pipe), standard error says why.
bool flushed_stdout() {
  if (std::fflush(stdout) == 0) return true;
  say_error(std::string("standard output: ") + std::strerror(errno));
  return false;
}

// The help or the version text: 0 when it was written, 1 when it could not be.
int print_text(const char* text) {
  if (!say(stdout, text)) {
    say_error(std::string("standard output: ") + std::strerror(errno));
    return 1;
  }
  return flushed_stdout() ? 0 : 1;
}

// A line of --set, out at once: the change waits until it has gone out.
bool print_now(const std::string& text) {
  errno = 0;
  return say(stdout, text);
}

// --list, --list --json or --set, in the current directory: nothing is
// drawn and the terminal is never touched.
int run_command_line_mode(const CliArgs& args, bool utf8) {
  std::string out, err;
  int code = CLI_OK;
#if defined(SIGPIPE)
  // A reader gone away is then told as a failed write that --set reports
  // (whether the change was made), not a silent end.
  if (args.mode == CliMode::Set) signal(SIGPIPE, SIG_IGN);
#endif
  if (args.mode == CliMode::Set) code = cli_set(args.slot, args.level, args.difficulty, utf8, print_now, err);
  else if (args.json) code = cli_list_json(utf8, out, err);
  else code = cli_list(utf8, out, err);
  const bool written = say(stdout, out);
  say(stderr, err);
  if (code != CLI_OK) {
    std::fflush(stdout);  // the error said is the one that counts
    return code;
  }
  if (!written) {
    say_error(std::string("standard output: ") + std::strerror(errno));
    return CLI_FILE_ERROR;
  }
  return flushed_stdout() ? CLI_OK : CLI_FILE_ERROR;
}

int run(int argc, char** argv) {
#if defined(SIGXFSZ)
  // A write past a file size limit then fails and is reported, in the editor
  // and on the command line, instead of ending the process in a patch.
  signal(SIGXFSZ, SIG_IGN);
#endif
  const bool utf8 = locale_is_utf8();
  const CliArgs args = cli_parse(argc, argv, utf8);
  switch (args.mode) {
    case CliMode::Help:
      return print_text(help);
    case CliMode::Version:
      return print_text(version);
    case CliMode::UsageError:
      say(stderr, "bmlevel: " + args.error + "\n" + cli_try_help + "\n");
      return 2;
    case CliMode::List:
    case CliMode::Set:
    case CliMode::Editor:
      break;
  }
  if (args.mode == CliMode::Set) {
    std::string err;
    if (cli_check_set_values(args.slot, args.level, args.difficulty, utf8, err) != CLI_OK) {
      say(stderr, err);
      return CLI_USAGE_ERROR;
    }
  }
  if (args.has_directory && !enter_directory(args.directory, utf8)) return 2;
  if (args.mode != CliMode::Editor) return run_command_line_mode(args, utf8);

  std::string error;
  if (!terminal.start(error)) {
    say_error(error);
    return 1;
  }
  terminal.install();
  editor_main();
}

}  // namespace

#if defined(_WIN32)
// The command line as Windows has it, in UTF-16 (linked with -municode), to
// UTF-8 for the portable parser. A window of its own waits at the end when
// there is something to read in it, for a command line that Explorer can
// give (nothing, or the folders dropped on the program): options are typed
// at a prompt. The editor's own end waits in the back end.
int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> args = utf8_arguments(argc, reinterpret_cast<const char16_t* const*>(wide_argv));
  std::vector<char*> argv;
  bool options = false;
  for (size_t i = 0; i < args.size(); ++i) {
    argv.push_back(args[i].data());
    options |= i > 0 && args[i].rfind('-', 0) == 0;
  }
  argv.push_back(nullptr);
  const int code = run(static_cast<int>(args.size()), argv.data());
  std::fflush(stdout);
  if (!options) console_pause_if_alone();
  return code;
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
