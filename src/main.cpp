// The program's entry: the command line, then the terminal back end, then
// the editor, which ends the process itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <vector>

#include "cli/mode.h"
#include "editor/editor.h"
#include "platform/pc/cp437.h"
#include "platform/terminal/terminal.h"

namespace {

const char usage[] =
    "usage: bmlevel [DIRECTORY] | --list [--json] [DIRECTORY] | --set SLOT LEVEL DIFFICULTY [DIRECTORY]"
    " | --help | --version\n";

const char help[] =
    "usage: bmlevel [DIRECTORY]\n"
    "       bmlevel --list [--json] [DIRECTORY]\n"
    "       bmlevel --set SLOT LEVEL DIFFICULTY [DIRECTORY]\n"
    "\n"
    "Changes the level and difficulty of the Bio Menace saved games SAVEGAM0.BM1\n"
    "to SAVEGAM5.BM1 in DIRECTORY (the current directory when none is given).\n"
    "\n"
    "Without an option it takes the whole terminal: the list of saves, then the\n"
    "level, the difficulty and a confirmation.\n"
    "Keys: the arrows, Home and End move the bar; Enter chooses; the digit or\n"
    "letter shown in an item chooses it at once; Escape goes back (and leaves\n"
    "from the list of saves); Ctrl-C leaves at any time. A left click chooses\n"
    "an item, a right click goes back.\n"
    "\n"
    "From the command line, without a terminal:\n"
    "  --list     print the six slots, one a line, as the list of saves shows them\n"
    "  --json     with --list: print them as a JSON array instead\n"
    "  --set SLOT LEVEL DIFFICULTY\n"
    "             change slot SLOT (0 to 5) as a confirmed change does: LEVEL is\n"
    "             a letter A to R or a level's name (\"secret level 3\"),\n"
    "             DIFFICULTY is E, M, H, Easy, Medium or Hard, in any case;\n"
    "             prints the slot's line before and after the change\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Examples:\n"
    "  bmlevel ~/dosbox/biomenace\n"
    "  bmlevel --list ~/dosbox/biomenace\n"
    "  bmlevel --set 0 D hard\n"
    "  bmlevel --set 2 \"high rise\" easy ~/dosbox/biomenace\n"
    "\n"
    "Exit status: 0 when done; 1 when a slot is empty or its file cannot be\n"
    "changed; 2 for a wrong command line.\n";

// Terminal state lives as long as the process: the editor never returns.
TerminalBackend terminal;

// Makes `dir` the current directory; 0, or the exit code of the failure,
// which is reported.
int enter_directory(const std::string& dir) {
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) {
    std::fprintf(stderr, "bmlevel: %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }
  if (!S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "bmlevel: %s: not a directory\n", dir.c_str());
    return 2;
  }
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "bmlevel: %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }
  return 0;
}

bool is_command_line_mode(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list" || arg == "--json" || arg == "--set") return true;
  }
  return false;
}

// --list [--json] [DIRECTORY] and --set SLOT LEVEL DIFFICULTY [DIRECTORY]:
// no terminal is used, nothing is drawn.
int run_command_line_mode(int argc, char** argv) {
  bool list = false, json = false, set = false;
  std::vector<std::string> values, operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      list = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--set") {
      if (set || argc - i - 1 < 3) {
        std::fputs(cli_usage_error(set ? "option '--set' given twice"
                                       : "option '--set' needs three values: SLOT LEVEL DIFFICULTY")
                       .c_str(),
                   stderr);
        return CLI_USAGE_ERROR;
      }
      set = true;
      values.assign(argv + i + 1, argv + i + 4);
      i += 3;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fputs(cli_usage_error("unrecognized option '" + arg + "'").c_str(), stderr);
      return CLI_USAGE_ERROR;
    } else {
      operands.push_back(arg);
    }
  }
  std::string problem;
  if (list && set) problem = "options '--list' and '--set' cannot be used together";
  else if (json && !list) problem = "option '--json' goes with '--list'";
  else if (operands.size() > 1) problem = "extra operand '" + operands[1] + "'";
  if (!problem.empty()) {
    std::fputs(cli_usage_error(problem).c_str(), stderr);
    return CLI_USAGE_ERROR;
  }
  if (!operands.empty())
    if (const int code = enter_directory(operands[0]); code != 0) return code;

  const bool utf8 = locale_is_utf8();
  std::string out, err;
  int code = 0;
  if (set) code = cli_set(values[0], values[1], values[2], utf8, out, err);
  else if (json) code = cli_list_json(utf8, out, err);
  else code = cli_list(utf8, out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  if (std::fflush(stdout) != 0 && code == 0) {
    std::fprintf(stderr, "bmlevel: standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (is_command_line_mode(argc, argv)) return run_command_line_mode(argc, argv);
  if (argc > 2) {
    std::fputs(usage, stderr);
    return 2;
  }
  if (argc == 2) {
    const std::string arg = argv[1];
    if (arg == "--help") {
      std::fputs(help, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("bmlevel %s\n", BMLEVEL_VERSION);
      return 0;
    }
    if (arg.empty() || arg[0] == '-') {
      std::fputs(usage, stderr);
      return 2;
    }
    if (const int code = enter_directory(arg); code != 0) return code;
  }

  std::string error;
  if (!terminal.start(error)) {
    std::fprintf(stderr, "bmlevel: %s\n", error.c_str());
    return 1;
  }
  terminal.install();
  editor_main();
}
