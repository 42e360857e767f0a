// The program's entry: the command line, then the back end of this system
// (the terminal, or the Windows console), then the editor, which ends the
// process itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/args.h"
#include "editor/editor.h"
#if defined(_WIN32)
#include "platform/console/console.h"
using Backend = ConsoleBackend;
#else
#include "platform/terminal/terminal.h"
using Backend = TerminalBackend;
#endif

namespace {

const char help[] =
    "usage: bmlevel [DIRECTORY]\n"
    "\n"
    "Changes the level and difficulty of the Bio Menace saved games SAVEGAM0.BM1\n"
    "to SAVEGAM5.BM1 in DIRECTORY (the current directory when none is given).\n"
    "\n"
    "Keys: the arrows, Home and End move the bar; Enter chooses; the digit or\n"
    "letter shown in an item chooses it at once; Escape goes back to the list\n"
    "of saves (and leaves from it); Ctrl-C leaves at any time. A left click\n"
    "chooses an item, a right click acts as Escape.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of options: what follows is DIRECTORY\n";

// The back end's state lives as long as the process: the editor never returns.
Backend terminal;

// Works in `dir` from now on; false, with the reason on standard error,
// when it is not a folder that can be entered.
bool enter_directory(const std::string& dir) {
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) {
    std::fprintf(stderr, "bmlevel: %s: %s\n", dir.c_str(), std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "bmlevel: %s: not a directory\n", dir.c_str());
    return false;
  }
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "bmlevel: %s: %s\n", dir.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const CliArgs args = cli_parse(argc, argv);
  switch (args.mode) {
    case CliMode::Help:
      std::fputs(help, stdout);
      return 0;
    case CliMode::Version:
      std::printf("bmlevel %s\n", BMLEVEL_VERSION);
      return 0;
    case CliMode::UsageError:
      std::fprintf(stderr, "bmlevel: %s\n%s\n", args.error.c_str(), cli_try_help);
      return 2;
    case CliMode::Editor:
      break;
  }
  if (args.has_directory && !enter_directory(args.directory)) return 2;

  std::string error;
  if (!terminal.start(error)) {
    std::fprintf(stderr, "bmlevel: %s\n", error.c_str());
    return 1;
  }
  terminal.install();
  editor_main();
}
