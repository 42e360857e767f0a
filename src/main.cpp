// The program's entry: the command line, then the back end of this system
// (the terminal, or the Windows console), then the editor, which ends the
// process itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/editor.h"
#if defined(_WIN32)
#include "platform/console/console.h"
using Backend = ConsoleBackend;
#else
#include "platform/terminal/terminal.h"
using Backend = TerminalBackend;
#endif

namespace {

const char usage[] = "usage: bmlevel [DIRECTORY] | --help | --version\n";

const char help[] =
    "usage: bmlevel [DIRECTORY]\n"
    "\n"
    "Changes the level and difficulty of the Bio Menace saved games SAVEGAM0.BM1\n"
    "to SAVEGAM5.BM1 in DIRECTORY (the current directory when none is given).\n"
    "\n"
    "Keys: the arrows, Home and End move the bar; Enter chooses; the digit or\n"
    "letter shown in an item chooses it at once; Escape goes back (and leaves\n"
    "from the list of saves); Ctrl-C leaves at any time. A left click chooses\n"
    "an item, a right click goes back.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// The back end's state lives as long as the process: the editor never returns.
Backend terminal;

}  // namespace

int main(int argc, char** argv) {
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
    struct stat info {};
    if (stat(arg.c_str(), &info) != 0) {
      std::fprintf(stderr, "bmlevel: %s: %s\n", arg.c_str(), std::strerror(errno));
      return 2;
    }
    if (!S_ISDIR(info.st_mode)) {
      std::fprintf(stderr, "bmlevel: %s: not a directory\n", arg.c_str());
      return 2;
    }
    if (chdir(arg.c_str()) != 0) {
      std::fprintf(stderr, "bmlevel: %s: %s\n", arg.c_str(), std::strerror(errno));
      return 2;
    }
  }

  std::string error;
  if (!terminal.start(error)) {
    std::fprintf(stderr, "bmlevel: %s\n", error.c_str());
    return 1;
  }
  terminal.install();
  editor_main();
}
