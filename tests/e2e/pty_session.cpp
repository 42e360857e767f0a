/*
 * Starts a program on a pseudo-terminal, or on plain pipes, and lets a test drive and watch it.
 * The constructor forks a child, either the program or a small shell that runs it as a job. Input
 * then goes down the master side through send(), and pump() brings output back into both the raw
 * log and the emulated screen. No thread reads in the background, so output moves just while a
 * waiting, settling or sending call pumps. wait_for() and wait_exit() can both reap the child,
 * which is why they share exited_ and status_.
 */
#include "e2e/pty_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> make_environment(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> env = {
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"PATH", "/usr/bin:/bin"},
      {"HOME", std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/"},
  };
  // Sanitizer settings of the test run apply to the program too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name); value != nullptr) env[name] = value;
  for (const auto& [name, value] : extra) env[name] = value;
  std::vector<std::string> list;
  // An empty value takes a variable out: {"TERM", ""} starts the program without TERM. NO_COLOR is
  // kept even when empty, as "NO_COLOR=".
  for (const auto& [name, value] : env)
    if (!value.empty() || name == "NO_COLOR") list.push_back(name + "=" + value);
  return list;
}

}  // namespace

const char* bmlevel_binary() {
  const char* chosen = std::getenv("BMLEVEL_TEST_BINARY");
  // Set but empty counts as not set.
  return chosen != nullptr && *chosen != 0 ? chosen : BMLEVEL_BINARY;
}

namespace {

// Called in a forked child. The pointer arrays borrow from args, env and emulator, which stay
// alive until execve replaces the process.
[[noreturn]] void exec_program(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               bool through_script = false) {
  std::vector<char*> argv, envp;
  const char* path = bmlevel_binary();
  if (through_script) {
    // The program as a child of the script, which waits for it.
    path = "/bin/sh";
    // Commands left to run after the program keep the shell from replacing itself with it, so the
    // program gets a pid of its own. What is appended below becomes $0 and $@: with an emulator,
    // $0 is the emulator and the binary is its argument.
    for (const char* a : {"sh", "-c", "\"$0\" \"$@\"; status=$?; exit $status"}) argv.push_back(const_cast<char*>(a));
  }
  // A program for another machine runs under its emulator (qemu-user):
  // BMLEVEL_TEST_EMULATOR holds the emulator's path and its own options.
  std::vector<std::string> emulator;
  if (const char* words = std::getenv("BMLEVEL_TEST_EMULATOR"); words != nullptr) {
    std::istringstream split(words);
    for (std::string word; split >> word;) emulator.push_back(word);
  }
  if (!emulator.empty() && !through_script) path = emulator[0].c_str();
  for (const std::string& word : emulator) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(const_cast<char*>(bmlevel_binary()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // execve does not search PATH, and a relative path is resolved from the directory the child has
  // already changed to.
  execve(path, argv.data(), envp.data());
  _exit(127);
}

// The job-control shell: runs the program in its own process group in the
// foreground, takes the terminal back while the program is stopped, hands it
// over again and continues the program when asked (SIGUSR1), passes a
// hang-up on to a stopped program with a continue, as shells do, and ends as
// the program ended. Reports the program's pid on `report`.
volatile sig_atomic_t resume_asked = 0, hung_up = 0;
// The handlers just set flags; the shell's loop does the work once sigsuspend returns.
extern "C" void ask_resume(int) { resume_asked = 1; }
extern "C" void note_hang_up(int) { hung_up = 1; }

[[noreturn]] void run_under_shell(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                  bool through_script, bool in_background, int report) {
  signal(SIGTTOU, SIG_IGN);  // handing the terminal over is done from the background
  sigset_t asked, old;
  sigemptyset(&asked);
  sigaddset(&asked, SIGUSR1);
  sigaddset(&asked, SIGHUP);
  // Blocked before the fork, so a request that comes while the program still runs stays pending
  // until the shell waits in sigsuspend, instead of being lost.
  sigprocmask(SIG_BLOCK, &asked, &old);
  struct sigaction resume {}, hang_up {};
  resume.sa_handler = ask_resume;
  sigaction(SIGUSR1, &resume, nullptr);
  hang_up.sa_handler = note_hang_up;
  sigaction(SIGHUP, &hang_up, nullptr);
  const pid_t program = fork();
  if (program == 0) {
    // Set here and again in the parent, since either may run first and both need the group to
    // exist before the terminal is handed to it.
    setpgid(0, 0);
    if (!in_background) tcsetpgrp(STDIN_FILENO, getpid());
    // Only after tcsetpgrp, which would otherwise stop this process for calling from a background
    // group. Ignored signals and the signal mask survive execve, so both are put back for the
    // program.
    signal(SIGTTOU, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGUSR1, SIG_DFL);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    close(report);
    exec_program(args, env, through_script);
  }
  setpgid(program, program);
  if (!in_background) tcsetpgrp(STDIN_FILENO, program);
  // Sent once the group and the terminal are set up, so the session's constructor returns with the
  // job in place.
  if (write(report, &program, sizeof program) != sizeof program) _exit(122);
  close(report);
  for (;;) {
    int status = 0;
    // WUNTRACED makes this return for a stop as well as for an end.
    if (waitpid(program, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(122);
    }
    if (WIFSTOPPED(status)) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
      sigset_t waiting = old;
      sigdelset(&waiting, SIGUSR1);
      // sigsuspend unblocks both signals and sleeps in one step; one that arrives just after the
      // flags were checked still wakes it.
      sigdelset(&waiting, SIGHUP);
      while (resume_asked == 0 && hung_up == 0) sigsuspend(&waiting);
      resume_asked = 0;
      // The negative pid reaches the whole group, a script and its program alike. SIGHUP stays
      // pending while they are stopped and takes effect with the SIGCONT below.
      if (hung_up != 0) kill(-program, SIGHUP);
      else tcsetpgrp(STDIN_FILENO, program);
      // Continued after the terminal was handed over; the other way round, the program could read
      // from the background and be stopped again.
      kill(-program, SIGCONT);
      continue;
    }
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));  // ends as the program ended
    // Reached when raise() did not end the shell, as with SIGHUP, which is still blocked here:
    // exit code 129 then decodes the same as death by signal 1.
    _exit(128 + WTERMSIG(status));
  }
}

// Exit code 3 gives 3, death by SIGKILL (9) gives 137.
int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

PtySession::PtySession(const SessionOptions& options) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
  // Read before the fork, so the program cannot have changed the settings yet.
  tcgetattr(master_, &initial_);
  view_ = std::make_unique<VtermView>(options.rows, options.columns);
  // Bytes the emulator produces go back to the program as its input; key(), type() and click()
  // rely on this too.
  view_->on_reply([this](const char* bytes, size_t length) { send(std::string(bytes, length)); });
  const std::vector<std::string> env = make_environment(options.env);
  through_script_ = options.job_control && options.through_script;
  int report[2] = {-1, -1};
  if (options.job_control && pipe(report) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    // A copy of the master left in the child would keep the terminal alive after close_terminal().
    close(master_);
    // Setup failures have their own exit codes, which wait_exit() passes on: 126 terminal, 124
    // file size limit, 123 user or group, 125 directory, 127 exec.
    if (login_tty(slave) != 0) _exit(126);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // the crash tests kill it on purpose
    const rlimit file_size{options.file_size_limit, options.file_size_limit};
    if (options.file_size_limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(124);
    // setuid comes last because it gives up the right to change the groups.
    if (options.user != 0 && (setgroups(0, nullptr) != 0 || setgid(options.group) != 0 || setuid(options.user) != 0))
      _exit(123);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(125);
    if (options.job_control) {
      close(report[0]);
      run_under_shell(options.args, env, options.through_script, options.in_background, report[1]);
    }
    exec_program(options.args, env);
  }
  close(slave);
  if (options.job_control) {
    // With the write end closed here, the read below ends instead of hanging if the shell dies
    // before it reports.
    close(report[1]);
    if (read(report[0], &program_, sizeof program_) != sizeof program_) program_ = -1;
    close(report[0]);
  }
  // pump() reads until nothing is left and send() watches for EAGAIN; both need a master that does
  // not block.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  // The program has its own process group and would outlive its shell, so it is killed too. After
  // a reaped exit the pids may belong to others, hence the check.
  if (program_ > 0 && !exited_) kill(program_, SIGKILL);
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::pump(int timeout_ms) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  bool got = false;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    // Stops on an empty buffer as well as on the error a hung-up terminal gives.
    if (n <= 0) break;
    got = true;
    output_.append(buffer, static_cast<size_t>(n));
    view_->feed(std::string(buffer, static_cast<size_t>(n)));
  }
  return got;
}

bool PtySession::wait_for(const std::function<bool()>& done, int patience_ms) {
  const auto give_up = Clock::now() + std::chrono::milliseconds(patience_ms);
  while (!done()) {
    if (Clock::now() > give_up) return false;
    pump(20);
    if (!exited_ && pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = status;
        // Output can still sit in the terminal after the process ended, so it is drained before
        // the condition is judged a last time.
        while (pump(50)) {
        }
        return done();
      }
    }
  }
  return true;
}

bool PtySession::wait_text(int row, int col, const std::string& ascii, int patience_ms) {
  return wait_for([&] { return view_->ascii(row, col, static_cast<int>(ascii.size())) == ascii; }, patience_ms);
}

void PtySession::settle() {
  // Each arrival starts a new 150 ms wait.
  while (pump(150)) {
  }
}

void PtySession::send(const std::string& bytes) {
  if (master_ < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // Reading here also frees a program that is blocked writing its own output and so cannot
      // take input.
      pump(10);  // the program reads while we write
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

void PtySession::key(VTermKey key, VTermModifier mod) { vterm_keyboard_key(view_->vt(), key, mod); }
void PtySession::type(char32_t c, VTermModifier mod) { vterm_keyboard_unichar(view_->vt(), c, mod); }
void PtySession::mouse_move(int row, int col) { vterm_mouse_move(view_->vt(), row, col, VTERM_MOD_NONE); }

void PtySession::click(int row, int col, int vterm_button) {
  // The button calls carry no position; libvterm uses the last one it was given.
  mouse_move(row, col);
  vterm_mouse_button(view_->vt(), vterm_button, true, VTERM_MOD_NONE);
  vterm_mouse_button(view_->vt(), vterm_button, false, VTERM_MOD_NONE);
}

void PtySession::resize(int rows, int columns) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  // Resized before the program hears of it, so that its redraw lands on a screen of the new size.
  view_->resize(rows, columns);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel tells the program with SIGWINCH
}

void PtySession::close_terminal() {
  close(master_);
  // From now on pump() and send() return at once.
  master_ = -1;
}

int PtySession::wait_exit(int patience_ms) {
  const auto give_up = Clock::now() + std::chrono::milliseconds(patience_ms);
  while (!exited_) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      status_ = status;
      break;
    }
    if (Clock::now() > give_up) return -1;
    // Keeps reading so that a full terminal cannot hold up the program's end; without a terminal
    // pump() would not wait, so it sleeps instead.
    if (master_ >= 0) pump(20);
    else usleep(20000);
  }
  while (pump(50)) {
  }
  return decode_status(status_);
}

pid_t PtySession::program_pid() const {
  if (!through_script_) return pid();
  // Linux lists the script's children here; the first is taken.
  std::ifstream children("/proc/" + std::to_string(pid()) + "/task/" + std::to_string(pid()) + "/children");
  pid_t child = -1;
  if (children >> child) return child;
  return -1;
}

bool PtySession::stopped() const { return is_stopped(pid()); }

bool PtySession::is_stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may itself hold ") ", so the last one counts: in "42 (a) b) T 1" the
  // state is T. A process that is gone has no line and counts as not stopped.
  const size_t end_of_name = line.rfind(") ");
  return end_of_name != std::string::npos && end_of_name + 2 < line.size() && line[end_of_name + 2] == 'T';
}

void PtySession::resume() {
  // Asks the shell, not the program, and does not wait for the job to continue. Without job
  // control program_ is -1 and nothing is sent.
  if (program_ > 0) kill(pid_, SIGUSR1);
}

termios PtySession::current_settings() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

bool PtySession::screen_contains(const std::string& ascii) const {
  // Searched row by row, so text wrapped over two rows is not found.
  for (int r = 0; r < view_->rows(); ++r)
    if (view_->ascii(r, 0, view_->columns()).find(ascii) != std::string::npos) return true;
  return false;
}

std::string screen_text(PtySession& s) {
  std::string text = "\n";
  for (int r = 0; r < s.view().rows(); ++r) text += s.view().ascii(r, 0, s.view().columns()) + "\n";
  return text;
}

PlainRun run_without_terminal(const std::vector<std::string>& args, const std::string& directory) {
  PlainOptions options;
  options.directory = directory;
  return run_without_terminal(args, options);
}

PlainRun run_without_terminal(const std::vector<std::string>& args, const PlainOptions& options) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  const std::vector<std::string> env = make_environment(options.env);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    if (options.stdout_closed) {
      // Nothing may be opened after this in the child: the new file would get the free number 1
      // and become standard output.
      close(1);
    } else if (options.stdout_reader_gone) {
      int gone[2];
      if (pipe(gone) != 0) _exit(126);
      close(gone[0]);
      dup2(gone[1], 1);
      close(gone[1]);
    } else if (options.stdout_path.empty()) {
      dup2(out_pipe[1], 1);
    } else {
      // Opened before the chdir below, so a relative path starts from the test's own directory.
      const int out_fd = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out_fd < 0) _exit(126);
      dup2(out_fd, 1);
    }
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    setsid();  // no controlling terminal either
    const rlimit file_size{options.file_size_limit, options.file_size_limit};
    if (options.file_size_limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(124);
    if (chdir(options.directory.c_str()) != 0) _exit(125);
    exec_program(args, env);
  }
  // While the parent held a write end, reading that pipe would never reach its end.
  close(out_pipe[1]);
  close(err_pipe[1]);
  PlainRun run;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_pipes = 2;
  const auto give_up = Clock::now() + std::chrono::milliseconds(PATIENCE_MS);
  while (open_pipes > 0 && Clock::now() < give_up) {
    // Both pipes are watched together, since a program blocked on a full one would never finish
    // the other.
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe is left out from here on.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  // Patience ran out with a pipe still open; a process killed here is reported as 137.
  if (open_pipes > 0) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  run.exit_code = decode_status(status);
  return run;
}
