// Runs the bmlevel binary on a pseudo-terminal as a user's terminal would:
// what it writes goes through an in-memory terminal emulator, what the test
// types or clicks is what that terminal would send.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "terminal/vterm_view.h"

struct SessionOptions {
  int rows = 25, columns = 80;
  std::vector<std::string> args;               // after the program name
  std::map<std::string, std::string> env;      // added to TERM, LANG, PATH, HOME
  std::string directory;                       // the program's current directory
  // Start it from a small job-control shell in the terminal's session, so
  // that a stop signal really stops it (a program alone in an orphaned
  // process group is never stopped) and resume() continues it as `fg` does.
  bool job_control = false;
  // With job control: the job is a shell script that runs the program and
  // then ends with its status, as a wrapper script would; pid() is then the
  // script's, program_pid() the program's.
  bool through_script = false;
  // With job control: started in the background, as `bmlevel &` is; the
  // shell keeps the terminal until resume() brings the job forward.
  bool in_background = false;
  uid_t user = 0;  // not 0: the program runs as this user and group
  gid_t group = 0;
  rlim_t file_size_limit = RLIM_INFINITY;  // no file may grow past this
};

// The program the tests start: the one named by BMLEVEL_TEST_BINARY when
// that is set (another build of it, such as `make static`'s), else the one
// built beside the tests.
const char* bmlevel_binary();

// How long a test waits for the program before it gives up (only so that a
// broken build fails instead of hanging; nothing is timed).
constexpr int PATIENCE_MS = 15000;

class PtySession {
 public:
  explicit PtySession(const SessionOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  VtermView& view() { return *view_; }
  const std::string& output() const { return output_; }
  // Whether the program left bracketed paste on: the last switch of that
  // mode in what it wrote turned it on.
  bool bracketed_paste_on() const {
    const size_t on = output_.rfind("\x1b[?2004h"), off = output_.rfind("\x1b[?2004l");
    return on != std::string::npos && (off == std::string::npos || off < on);
  }
  pid_t pid() const { return program_ > 0 ? program_ : pid_; }  // the program's process (or its script's)
  // The program's own process, under its script when there is one; -1 when
  // the script has not started it (yet).
  pid_t program_pid() const;
  // With job control: whether the job's first process is stopped, and
  // continuing it with the terminal handed back to it.
  bool stopped() const;
  static bool is_stopped(pid_t pid);
  void resume();

  // Reads what the program wrote until `done` holds; false on giving up.
  bool wait_for(const std::function<bool()>& done, int patience_ms = PATIENCE_MS);
  bool wait_text(int row, int col, const std::string& ascii, int patience_ms = PATIENCE_MS);
  // The program has drawn and waits: nothing more arrives for a short while.
  void settle();

  // Input as the terminal sends it.
  void send(const std::string& bytes);
  void key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void type(char32_t c, VTermModifier mod = VTERM_MOD_NONE);
  void mouse_move(int row, int col);
  void click(int row, int col, int vterm_button = 1);  // 1 left, 3 right

  void resize(int rows, int columns);
  void close_terminal();  // the user's side of the terminal goes away

  // Waits for the end of the process: its exit code, or 128 + signal.
  int wait_exit(int patience_ms = PATIENCE_MS);
  bool exited() const { return exited_; }

  // The terminal settings before the program ran and now.
  const termios& initial_settings() const { return initial_; }
  termios current_settings() const;
  // Any row of the screen containing the text.
  bool screen_contains(const std::string& ascii) const;

 private:
  bool pump(int timeout_ms);  // true when bytes arrived

  int master_ = -1;
  pid_t pid_ = -1;      // the child: the program, or the shell that runs it
  pid_t program_ = -1;  // with job control, the program (or its script) under the shell
  bool through_script_ = false;
  bool exited_ = false;
  int status_ = 0;
  termios initial_{};
  std::unique_ptr<VtermView> view_;
  std::string output_;
};

// The whole screen as text, a row a line, for a failed check's message.
std::string screen_text(PtySession& s);

// A process run without a terminal: standard input from /dev/null, output
// and errors captured.
struct PlainRun {
  int exit_code = -1;
  std::string out, err;
};
struct PlainOptions {
  std::string directory = ".";
  std::map<std::string, std::string> env;  // added to TERM, LANG, PATH, HOME
  std::string stdout_path;  // not empty: standard output goes to this file instead of being captured
  bool stdout_reader_gone = false;  // standard output is a pipe whose reading end is closed
  bool stdout_closed = false;       // the program starts with no standard output at all
  rlim_t file_size_limit = RLIM_INFINITY;  // no file may grow past this
};
PlainRun run_without_terminal(const std::vector<std::string>& args, const PlainOptions& options);
PlainRun run_without_terminal(const std::vector<std::string>& args, const std::string& directory = ".");
