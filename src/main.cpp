// The program's entry: the command line, then either the command-line mode,
// which needs no terminal, or the back end of this system (the terminal, or
// the Windows console) and the editor, which ends the process itself. In
// the browser the entry runs the editor alone, on the web page's back end.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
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
#elif defined(__EMSCRIPTEN__)
#include "platform/web/web.h"
using Backend = WebBackend;
#else
#include "platform/terminal/terminal.h"
using Backend = TerminalBackend;
#endif

#if defined(__GLIBCXX__) && !defined(_WIN32)
// The C++ runtime's default terminate handler names the exception's type,
// and links the whole symbol demangler to do it (some 40 KB that a static
// program carries and maps). The program catches no exception: a terminate
// is a fault, and one line and abort(), whose signal gives the terminal
// back, say all there is. Defined here, this handler is the runtime's
// default, and the runtime's own (with the demangler) stays out of the link.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  static const char line[] = "bmlevel: terminated by an unexpected error\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
  std::abort();
}
}  // namespace __gnu_cxx
#endif

namespace {

#if !defined(__EMSCRIPTEN__)
// The version, then who holds the copyright and the license, as GNU tools print them.
const char version[] =
    "bmlevel " BMLEVEL_VERSION "\n"
    "Copyright (C) 2026 the bmlevel authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n";
#endif

// The back end of this system (the terminal, the Windows console, or the
// web page); its state lives as long as the process: the editor never
// returns.
Backend backend;

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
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

// The editor on the back end; returns (1) only when the device cannot be
// taken: the editor's own end leaves the process.
int run_editor() {
  std::string error;
  if (!backend.start(error)) {
    say_error(error);
    return 1;
  }
  backend.install();
  editor_main();
}

#if !defined(__EMSCRIPTEN__)
// Works in the folder `typed` names from now on; false, with the reason on
// standard error, when it is not a folder that can be entered. A save file
// given for the folder (a save dropped on the program) opens the folder it
// is in; any other file is refused. The name is the user's: quoted, so that no byte of it reaches
// the terminal as it is. Windows is given the name as UTF-16, so that a
// folder named outside the ANSI code page opens too.
bool enter_directory(const std::string& typed, bool utf8) {
#if defined(_WIN32)
  // cmd.exe's "C:\dir\" arrives as C:\dir" (see cli_cmd_quoted_folder).
  std::string dir = typed;
  if (std::string meant; cli_cmd_quoted_folder(typed, meant) &&
                         GetFileAttributesW(reinterpret_cast<const wchar_t*>(utf16_from_utf8(typed).c_str())) ==
                             INVALID_FILE_ATTRIBUTES)
    dir = meant;
#else
  const std::string& dir = typed;
#endif
  const std::string shown = quote_name(dir, utf8);
  std::string folder = dir;
#if defined(_WIN32)
  const auto say_windows_error = [&shown](DWORD error) {
    char reason[200];
    file_describe_problem(file_problem_for_windows_error(error), reason, sizeof reason);
    say_error(shown + ": " + reason);
  };
  const std::u16string wide = utf16_from_utf8(dir);
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    say_windows_error(GetLastError());
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !cli_save_file_folder(dir, CliSystem::Windows, folder)) {
    say_error(shown + ": not a directory");
    return false;
  }
  const std::u16string wide_folder = utf16_from_utf8(folder);
  if (!SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(wide_folder.c_str()))) {
    say_windows_error(GetLastError());
    return false;
  }
  return true;
#else
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) {
    say_error(shown + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(info.st_mode) && !(S_ISREG(info.st_mode) && cli_save_file_folder(dir, CliSystem::Posix, folder))) {
    say_error(shown + ": not a directory");
    return false;
  }
  if (chdir(folder.c_str()) != 0) {
    say_error(shown + ": " + std::strerror(errno));
    return false;
  }
  return true;
#endif
}

// Why standard output took no more (a full disk, a closed pipe), after a
// `say` to it failed: say flushes standard output, so nothing waits there.
void say_stdout_failed() { say_error(std::string("standard output: ") + std::strerror(errno)); }

// The help or the version text: 0 when it was written, 1 when it could not be.
int print_text(const char* text) {
  if (say(stdout, text)) return 0;
  say_stdout_failed();
  return 1;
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
  if (args.mode == CliMode::Set) code = cli_set(args.slot, args.level, args.difficulty, utf8, print_now, err);
  else if (args.json) code = cli_list_json(utf8, out, err);
  else code = cli_list(utf8, out, err);
  const bool written = say(stdout, out);
  say(stderr, err);
  if (code != CLI_OK) return code;  // the error said is the one that counts
  if (!written) {
    say_stdout_failed();
    return CLI_FILE_ERROR;
  }
  return CLI_OK;
}

int run(int argc, char** argv) {
#if !defined(_WIN32)
  reserve_closed_standard_streams();
#endif
#if defined(SIGXFSZ)
  // A write past a file size limit then fails and is reported, in the editor
  // and on the command line, instead of ending the process in a patch.
  signal(SIGXFSZ, SIG_IGN);
#endif
#if defined(SIGPIPE)
  // A reader of standard output gone away is then told as a failed write:
  // exit 1 and the reason (for --set, whether the change was made), never a
  // silent death by the signal.
  signal(SIGPIPE, SIG_IGN);
#endif
  const bool utf8 = locale_is_utf8();
  const CliArgs args = cli_parse(argc, argv, utf8);
  switch (args.mode) {
    case CliMode::Help:
      return print_text(cli_help_text().c_str());
    case CliMode::Version:
      return print_text(version);
    case CliMode::UsageError:
      say(stderr, cli_usage_error(args.error));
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

  return run_editor();
}
#endif  // !__EMSCRIPTEN__: the command line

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
#elif defined(__EMSCRIPTEN__)
// The page runs the editor alone, on the folder of saves it made (page.js
// calls main with its name): no options, so none of the command-line mode
// is linked into the page's code.
int main(int argc, char** argv) {
  if (argc != 2 || chdir(argv[1]) != 0) {
    say_error("the page's folder of saves cannot be entered");
    return 2;
  }
  return run_editor();
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
