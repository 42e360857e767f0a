// The program's entry: the command line, then either the command-line mode,
// which needs no terminal, or the back end of this system (the terminal, or
// the Windows console) and the editor, which ends the process itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/args.h"
#include "cli/mode.h"
#include "editor/editor.h"
#include "platform/pc/cp437.h"
#include "platform/pc/quote.h"
#if defined(_WIN32)
#include "platform/console/console.h"
using Backend = ConsoleBackend;
#elif defined(__EMSCRIPTEN__)
#include "platform/web/web.h"
using Backend = WebBackend;
#else
#include "platform/terminal/terminal.h"
using Backend = TerminalBackend;
#endif

namespace {

// The version, then who holds the copyright and the license, as GNU tools print them.
const char version[] =
    "bmlevel " BMLEVEL_VERSION "\n"
    "Copyright (C) 2026 the bmlevel authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n";

// The back end of this system (the terminal, or the Windows console); its
// state lives as long as the process: the editor never returns.
Backend backend;

#if !defined(_WIN32)
// A standard stream the caller closed (`bmlevel --set ... >&-`) gets
// /dev/null opened the other way round under its number: reading or writing
// it still fails as on a closed stream, but the number is taken. Otherwise
// the first file opened, a save, would get it, and a line meant for
// standard output would be written into the save.
void reserve_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower numbers are open already, so the lowest free one is `fd`.
    const int reserved = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (reserved >= 0 && reserved != fd) {
      dup2(reserved, fd);
      close(reserved);
    }
  }
}
#endif

// Works in `dir` from now on; false, with the reason on standard error,
// when it is not a folder that can be entered. The name is the user's:
// quoted, so that no byte of it reaches the terminal as it is.
bool enter_directory(const std::string& dir, bool utf8) {
  const std::string shown = quote_name(dir, utf8);
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) {
    std::fprintf(stderr, "bmlevel: %s: %s\n", shown.c_str(), std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "bmlevel: %s: not a directory\n", shown.c_str());
    return false;
  }
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "bmlevel: %s: %s\n", shown.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Whether what was printed reached standard output; when not (a full disk,
// a closed pipe), standard error says why.
bool flushed_stdout() {
  if (std::fflush(stdout) == 0) return true;
  std::fprintf(stderr, "bmlevel: standard output: %s\n", std::strerror(errno));
  return false;
}

// The help or the version text: 0 when it was written, 1 when it could not be.
int print_text(const char* text) {
  std::fputs(text, stdout);
  return flushed_stdout() ? 0 : 1;
}

// A line of --set, out at once: the change waits until it has gone out.
bool print_now(const std::string& text) {
  errno = 0;
  return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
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
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  if (code != CLI_OK) {
    std::fflush(stdout);  // the error said is the one that counts
    return code;
  }
  return flushed_stdout() ? CLI_OK : CLI_FILE_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
  reserve_closed_standard_streams();
#endif
#if defined(SIGXFSZ)
  // A write past a file size limit then fails and is reported, in the editor
  // and on the command line, instead of ending the process in a patch.
  signal(SIGXFSZ, SIG_IGN);
#endif
  const bool utf8 = locale_is_utf8();
  const CliArgs args = cli_parse(argc, argv, utf8);
  switch (args.mode) {
    case CliMode::Help:
      return print_text(cli_help_text().c_str());
    case CliMode::Version:
      return print_text(version);
    case CliMode::UsageError:
      std::fprintf(stderr, "bmlevel: %s\n%s\n", args.error.c_str(), cli_try_help);
      return 2;
    case CliMode::List:
    case CliMode::Set:
    case CliMode::Editor:
      break;
  }
  if (args.mode == CliMode::Set) {
    std::string err;
    if (cli_check_set_values(args.slot, args.level, args.difficulty, utf8, err) != CLI_OK) {
      std::fputs(err.c_str(), stderr);
      return CLI_USAGE_ERROR;
    }
  }
  if (args.has_directory && !enter_directory(args.directory, utf8)) return 2;
  if (args.mode != CliMode::Editor) return run_command_line_mode(args, utf8);

  std::string error;
  if (!backend.start(error)) {
    std::fprintf(stderr, "bmlevel: %s\n", error.c_str());
    return 1;
  }
  backend.install();
  editor_main();
}
