#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/pc/cp437.h"
#include "platform/pc/quote.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo.h"

// Signal handlers may touch only what is below: a pipe to the main loop, and
// for a crash the bytes and settings that give the terminal back, prepared
// while the terminal is taken.
namespace {

int signal_pipe[2] = {-1, -1};
volatile sig_atomic_t continued = 0;  // a SIGCONT came since last cleared

volatile sig_atomic_t crash_restore_armed = 0;
char crash_restore[512];
size_t crash_restore_length = 0;
termios crash_termios{};

// Faults, and every other signal whose default action ends the process
// (no key sends them in raw mode): each gives the terminal back, then ends
// the process as it would have. Real-time signals are handled alike.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT,  SIGTRAP, SIGSYS,
                                 SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                 SIGIO,   SIGPWR,  SIGSTKFLT};
// A fault comes back when its instruction runs again; anything else must
// be raised again.
bool is_fault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP || sig == SIGSYS;
}
struct sigaction previous_crash_actions[sizeof crash_signals / sizeof crash_signals[0]];
alignas(16) char alternate_stack[64 * 1024];

constexpr int noted_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

TerminalBackend* exit_instance = nullptr;

void write_fully(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

void write_line(int fd, const char* line) {
  std::string text = line;
  text += '\n';
  write_fully(fd, text.data(), text.size());
}

extern "C" void note_signal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGCONT) continued = 1;
  const char byte = static_cast<char>(sig);
  if (signal_pipe[1] >= 0) {
    // A failed write (the pipe full of wake-ups already) has nothing to undo.
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

extern "C" void crash_signal(int sig, siginfo_t* info, void*) {
  if (crash_restore_armed != 0) {
    crash_restore_armed = 0;
    write_fully(STDOUT_FILENO, crash_restore, crash_restore_length);
    (void)tcsetattr(STDIN_FILENO, TCSANOW, &crash_termios);
  }
  struct sigaction default_action {};  // for a real-time signal: its default ends the process
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(sig, &default_action, nullptr);
  for (size_t i = 0; i < sizeof crash_signals / sizeof crash_signals[0]; ++i)
    if (crash_signals[i] == sig) sigaction(sig, &previous_crash_actions[i], nullptr);
  // A fault comes back by itself when the instruction runs again; a signal
  // that was sent is sent again. Either way the earlier action now decides.
  if (info == nullptr || info->si_code <= 0 || !is_fault(sig)) raise(sig);
}

void release_at_exit() {
  if (exit_instance != nullptr) exit_instance->release();
}

bool env_is(const char* name, const char* a, const char* b) {
  const char* value = std::getenv(name);
  return value != nullptr && (std::strcmp(value, a) == 0 || std::strcmp(value, b) == 0);
}

const char MOUSE_ON[] = "\x1b[?1003h\x1b[?1006h";
const char MOUSE_OFF[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
// Bracketed paste: the terminal marks pasted text, which the decoder drops,
// so that a paste can never choose a slot or confirm a change. A terminal
// that does not know the mode ignores it, as it does every private mode.
const char PASTE_ON[] = "\x1b[?2004h";
const char PASTE_OFF[] = "\x1b[?2004l";

ColourMode choose_colours() {
  const char* no_color = std::getenv("NO_COLOR");
  const int colours = ti_number("colors");
  if ((no_color != nullptr && *no_color != 0) || colours < 8) return ColourMode::Monochrome;
  if (env_is("COLORTERM", "truecolor", "24bit")) return ColourMode::TrueColour;
  // The palette's first sixteen entries are the user's to set (many themes
  // make yellow of brown); the rest of it is the same everywhere.
  if (colours >= 256) return ColourMode::Palette256;
  if (colours >= 16) return ColourMode::Sixteen;
  return ColourMode::Eight;
}

bool reports_mouse(const char* term) {
  // The Linux console reports no mouse to programs (its pointer belongs to gpm).
  if (ti_string("kmous").empty() || std::strncmp(term, "linux", 5) == 0) return false;
  // GNU screen (which sets STY) holds a lone Escape until the next key
  // whenever any mouse tracking is on: the Escape key would act only with
  // the key after it. Under screen the keys matter more than the mouse.
  const char* screen_session = std::getenv("STY");
  return screen_session == nullptr || *screen_session == 0;
}

// Raw mode: every byte as it comes, no echo, no signals from keys (Ctrl-C
// is the program's own key; the decoder finds the suspend character), no
// translation of CR and NL either way.
termios raw_mode(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// The character that stops the job when the terminal makes signals of keys
// (normally Ctrl-Z); -1 when it makes none.
int suspend_character(const termios& settings) {
  if ((settings.c_lflag & ISIG) == 0 || settings.c_cc[VSUSP] == _POSIX_VDISABLE) return -1;
  return settings.c_cc[VSUSP];
}

// The signals the program ends or repaints on: the handlers only note them
// in a pipe that the wait watches.
bool note_signals(std::string& error) {
  if (signal_pipe[0] < 0) {
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = std::string("cannot create a pipe: ") + std::strerror(errno);
      return false;
    }
  }
  struct sigaction note {};
  note.sa_handler = note_signal;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_RESTART;
  for (int sig : noted_signals) sigaction(sig, &note, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

// Crash signals: give the terminal back from a prepared buffer, on a stack
// of its own (the fault may be a stack overflow).
void handle_crashes(const std::string& restore, const termios& saved) {
  crash_restore_length = std::min(restore.size(), sizeof crash_restore);
  std::memcpy(crash_restore, restore.data(), crash_restore_length);
  crash_termios = saved;
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction crash {};
  crash.sa_sigaction = crash_signal;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (size_t i = 0; i < sizeof crash_signals / sizeof crash_signals[0]; ++i)
    sigaction(crash_signals[i], &crash, &previous_crash_actions[i]);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &crash, nullptr);
}

}  // namespace

TerminalBackend::TerminalBackend() = default;

TerminalBackend::~TerminalBackend() {
  release();
  if (exit_instance == this) exit_instance = nullptr;
}

int64_t TerminalBackend::now_ms() const { return static_cast<int64_t>(now_us() / 1000); }

uint64_t TerminalBackend::now_us() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void TerminalBackend::read_size() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    term_rows_ = ws.ws_row;
    term_cols_ = ws.ws_col;
  } else {
    const int lines = ti_number("lines"), cols = ti_number("cols");
    if (lines > 0) term_rows_ = lines;
    if (cols > 0) term_cols_ = cols;
  }
  if (!screen_fits_terminal()) input_blocked_ = true;
}

bool TerminalBackend::screen_fits_terminal() const {
  return term_rows_ >= pc_screen_rows() && term_cols_ >= pc_screen_columns();
}

std::string TerminalBackend::restore_sequence(bool clear_screen) const {
  std::string s;
  if (mouse_) s += MOUSE_OFF;
  s += PASTE_OFF;
  if (!codes_.rmacs.empty()) s += codes_.rmacs;
  s += "\x1b[0m";
  s += codes_.cnorm;
  // The screen of our own is blanked before it is left: a terminal whose
  // size changed meanwhile may carry its cells over to the user's screen
  // (tmux moves the cells past the saved screen's width into that screen's
  // history, then back onto it). Without one, the user's screen is ours.
  if (!rmcup_.empty() || clear_screen) s += codes_.clear;
  else s += ti_expand(codes_.cup, term_rows_ - 1, 0);
  s += rmkx_;
  s += rmcup_;
  return s;
}

bool TerminalBackend::load_terminal(const char*& term, std::string& error) {
  if (!isatty(in_fd_) || !isatty(out_fd_)) {
    error =
        "standard input and standard output must be a terminal; to list or change saves without one, use "
        "bmlevel --list or bmlevel --set (see bmlevel --help)";
    return false;
  }
  term = std::getenv("TERM");
  if (term == nullptr || *term == 0) {
    error = "TERM is not set: cannot tell what the terminal can do";
    return false;
  }
  if (!ti_load(term, error)) return false;
  codes_.cup = ti_string("cup");
  if (codes_.cup.empty()) {
    error = "the terminal type " + quote_value(term, locale_is_utf8()) + " cannot place the cursor";
    return false;
  }
  if (tcgetattr(in_fd_, &saved_) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void TerminalBackend::read_capabilities() {
  codes_.cuf = ti_string("cuf");
  if (std::string clear = ti_string("clear"); !clear.empty()) codes_.clear = clear;
  codes_.civis = ti_string("civis");
  codes_.cnorm = ti_string("cnorm");
  codes_.last_cell_scrolls = ti_flag("am") && !ti_flag("xenl");
  options_.utf8 = locale_is_utf8();
  if (!options_.utf8) {
    codes_.smacs = ti_string("smacs");
    codes_.rmacs = ti_string("rmacs");
    codes_.acsc = ti_string("acsc");
    if (codes_.rmacs.empty()) codes_.smacs.clear();
    enacs_ = ti_string("enacs");
  }
  smcup_ = ti_string("smcup");
  rmcup_ = ti_string("rmcup");
  smkx_ = ti_string("smkx");
  rmkx_ = ti_string("rmkx");
  bel_ = ti_string("bel");
  if (bel_.empty()) bel_ = "\a";
}

bool TerminalBackend::start(std::string& error) {
  const char* term = nullptr;
  if (!load_terminal(term, error)) return false;
  read_capabilities();
  options_.colours = choose_colours();
  mouse_ = reports_mouse(term);

  read_size();
  renderer_ = std::make_unique<Renderer>(codes_, options_);
  renderer_->set_terminal_size(term_rows_, term_cols_);
  image_.cells.clear();

  raw_ = raw_mode(saved_);
  if (!note_signals(error)) return false;
  handle_crashes(restore_sequence(false), saved_);

  if (exit_instance == nullptr) std::atexit(release_at_exit);
  exit_instance = this;
  start_us_ = now_us();
  acquire(true);
  return true;
}

void TerminalBackend::acquire(bool enter_screen) {
  wait_for_foreground();
  tcsetattr(in_fd_, TCSADRAIN, &raw_);
  if (enter_screen) out_ += smcup_;  // entering it again would lose the saved cursor
  out_ += enacs_;
  out_ += smkx_;
  out_ += codes_.civis;
  if (mouse_) out_ += MOUSE_ON;
  out_ += PASTE_ON;
  renderer_->invalidate();
  // Raw mode reads the suspend character as a byte: the decoder finds it.
  decoder_.set_suspend_byte(suspend_character(saved_));
  ++acquisitions_;
  active_ = true;
  crash_termios = saved_;
  crash_restore_armed = 1;
  flush();
}

void TerminalBackend::release() {
  if (!active_) return;
  crash_restore_armed = 0;
  renderer_->reset_pen(out_);
  out_ += restore_sequence(true);
  flush();
  // Discards input not read yet, such as mouse reports sent before the
  // terminal saw that reporting ended.
  tcsetattr(in_fd_, TCSAFLUSH, &saved_);
  active_ = false;
}

void TerminalBackend::install() {
  pc_reset(this);
  pc_state.video_mode = options_.colours == ColourMode::Monochrome ? 7 : 3;
  pc_state.mouse.installed = mouse_;
  pc_state.mouse_vector = mouse_ ? 0xC8000010u : 0;
}

void TerminalBackend::flush() {
  if (out_.empty()) return;
  if (!output_dead_) {
    const char* data = out_.data();
    size_t length = out_.size();
    while (length > 0) {
      const ssize_t n = ::write(out_fd_, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd p{out_fd_, POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      if (n <= 0) {
        output_dead_ = true;  // the terminal is gone; nothing more can be shown
        break;
      }
      data += n;
      length -= static_cast<size_t>(n);
    }
  }
  out_.clear();
}

// The monochrome look keeps only brightness and reverse video, and so may
// give a hot key its item's look (bright yellow and bright white are both
// bright): the hot keys the menus show are underlined, as their colour sets
// them apart elsewhere. Video memory keeps the attributes as they are.
void TerminalBackend::underline_hot_keys(int rows, int columns) {
  image_.underlined.clear();
  if (options_.colours != ColourMode::Monochrome) return;
  pc_menu_hot_keys_shown(hot_keys_);
  if (hot_keys_.empty()) return;
  image_.underlined.assign(static_cast<size_t>(rows * columns), 0);
  for (const PcCellPosition& at : hot_keys_)
    if (at.row < rows && at.column < columns) image_.underlined[static_cast<size_t>(at.row * columns + at.column)] = 1;
}

void TerminalBackend::present() {
  need_present_ = false;
  if (!active_) return;
  const int rows = pc_screen_rows(), columns = pc_screen_columns();
  image_.rows = rows;
  image_.columns = columns;
  pc_displayed_screen(image_.cells);
  image_.cursor_visible = (pc_state.cursor_start & 0x20) == 0;
  image_.cursor_row = pc_state.cursor_row;
  image_.cursor_col = pc_state.cursor_col;
  // A hidden cursor waits on the menu's bar, where screen readers look.
  PcMenuBar bar;
  image_.cursor_parked = !image_.cursor_visible && pc_menu_bar_shown(bar);
  if (image_.cursor_parked) {
    image_.cursor_row = bar.row;
    image_.cursor_col = bar.column;
  }
  underline_hot_keys(rows, columns);
  renderer_->render(image_, out_);
  flush();
  // The user sees the screen from now on: input may reach it again.
  if (renderer_->screen_fits()) input_blocked_ = false;
}

bool TerminalBackend::deliver(const std::vector<TerminalInput>& inputs) {
  bool delivered = false;
  for (const TerminalInput& in : inputs) {
    if (in.kind == TerminalInput::Kind::Suspend) {
      // What was typed after it was meant for the shell: the rest of this
      // read is dropped, and giving the terminal back discards the rest of
      // its input.
      decoder_.reset();
      suspend(SIGTSTP, true);
      break;
    }
    // While the screen cannot be seen only Ctrl-C gets through, the way out.
    if (input_blocked_ && !(in.kind == TerminalInput::Kind::Key && in.key == KEY_CTRL_C)) continue;
    if (in.kind == TerminalInput::Kind::Key) {
      pc_feed_key(in.key);
      delivered = true;
      continue;
    }
    if (!pc_state.mouse.installed) continue;
    // Reports are in terminal cells; a pointer beside the screen counts as
    // on its nearest edge.
    const int rows = pc_screen_rows(), columns = pc_screen_columns();
    const int row = std::clamp(in.row - renderer_->origin_row(), 0, rows - 1);
    const int col = std::clamp(in.col - renderer_->origin_col(), 0, columns - 1);
    if (pc_state.mouse.y / 8 != row || pc_state.mouse.x / 8 != col) {
      pc_feed_mouse_move(static_cast<uint16_t>(row), static_cast<uint16_t>(col));
      delivered = true;
    }
    if (in.kind == TerminalInput::Kind::MousePress || in.kind == TerminalInput::Kind::MouseRelease) {
      pc_feed_mouse_button(in.button, in.kind == TerminalInput::Kind::MousePress);
      delivered = true;
    }
  }
  return delivered;
}

bool TerminalBackend::drain(int timeout_ms) {
  pollfd fds[2] = {{signal_pipe[0], POLLIN, 0}, {in_fd_, POLLIN, 0}};
  const bool watch_terminal = active_ && !input_ended_;
  const nfds_t count = watch_terminal ? 2 : 1;
  if (watch_terminal) {
    const int64_t escape_wait = decoder_.wait_ms(now_ms());
    if (escape_wait >= 0 && (timeout_ms < 0 || escape_wait < timeout_ms)) timeout_ms = static_cast<int>(escape_wait);
  }
  const int ready = poll(fds, count, timeout_ms);
  bool delivered = false;
  const uint32_t taken = acquisitions_;
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
    char signals[64];
    ssize_t n;
    while ((n = ::read(signal_pipe[0], signals, sizeof signals)) > 0)
      for (ssize_t i = 0; i < n; ++i) delivered |= handle_signal(signals[i]);
  }
  // Taken again after a stop, the terminal is not as poll saw it: the input
  // waiting then was discarded, and a read could block with the screen not
  // yet drawn again. The next poll looks afresh.
  const bool terminal_as_polled = acquisitions_ == taken;
  inputs_.clear();
  if (ready > 0 && watch_terminal && terminal_as_polled && active_ && fds[1].revents != 0) {
    bool ended = false;
    if ((fds[1].revents & POLLIN) != 0) {
      uint8_t bytes[4096];
      const ssize_t n = ::read(in_fd_, bytes, sizeof bytes);
      if (n > 0) decoder_.feed(bytes, static_cast<size_t>(n), now_ms(), inputs_);
      else if (n == 0 || (errno != EINTR && errno != EAGAIN)) ended = true;
    } else {
      ended = true;  // POLLHUP, POLLERR or POLLNVAL without data: the other side is gone
    }
    if (ended) {
      input_ended_ = true;
      // The program's own way out, so that it ends as after Ctrl-C.
      pc_feed_key(KEY_CTRL_C);
      delivered = true;
    }
  }
  if (watch_terminal) decoder_.expire(now_ms(), inputs_);
  delivered |= deliver(inputs_);
  return delivered;
}

bool TerminalBackend::handle_signal(int sig) {
  switch (sig) {
    case SIGINT:
    case SIGTERM:
    case SIGHUP:
      pc_feed_key(KEY_CTRL_C);
      return true;
    case SIGWINCH:
      read_size();
      renderer_->set_terminal_size(term_rows_, term_cols_);
      need_present_ = true;
      return false;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
      suspend(sig, false);
      return false;
    case SIGCONT:
      if (skip_next_continue_) {
        skip_next_continue_ = false;
      } else if (active_) {
        // Stopped by someone else: whoever had the terminal meanwhile may
        // have changed its modes and drawn on it, but left its screen alone.
        acquire(false);
        need_present_ = true;
      }
      return false;
    default:
      return false;
  }
}

// A stop signal (SIGTSTP, SIGTTIN, SIGTTOU) stops this process alone, as its
// default action would, once the terminal is given back. The suspend
// character, which raw mode reads instead of the terminal turning it into
// SIGTSTP for the job, stops the whole process group as the terminal would
// have (a shell script that started the program stops too, so that its
// shell sees the job stopped), but only once the terminal is given back: the
// shell takes it as soon as the job is stopped.
void TerminalBackend::suspend(int sig, bool whole_job) {
  const bool was_active = active_;
  release();
  struct sigaction dfl {}, note {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &note);
  continued = 0;
  // Stops here until continued (a process group without a shell is not stopped).
  if (whole_job) kill(0, sig);
  else raise(sig);
  sigaction(sig, &note, nullptr);
  // The continue's note is in the pipe already; taking the terminal here
  // does its work.
  if (continued != 0) skip_next_continue_ = true;
  if (was_active) {
    tcgetattr(in_fd_, &saved_);  // the user may have changed them meanwhile
    read_size();
    renderer_->set_terminal_size(term_rows_, term_cols_);
    acquire(true);
    need_present_ = true;
  }
}

// The terminal is taken only in the foreground. A program started in the
// background, or sent there while stopped, stops as the terminal's own
// SIGTTOU would stop it (the program notes that signal, so the terminal
// would only interrupt its calls) until the shell brings it forward. A
// process group with no shell to continue it is not stopped: the wait ends.
void TerminalBackend::wait_for_foreground() {
  struct sigaction dfl {}, note {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (;;) {
    const pid_t foreground = tcgetpgrp(in_fd_);
    if (foreground < 0 || foreground == getpgrp()) return;
    sigaction(SIGTTOU, &dfl, &note);
    continued = 0;
    raise(SIGTTOU);
    sigaction(SIGTTOU, &note, nullptr);
    if (continued == 0) return;
    // The continue was noted for the wait; taking the terminal next does its work.
    skip_next_continue_ = true;
  }
}

void TerminalBackend::bell() { out_ += bel_; }

void TerminalBackend::print_line(const char* line) {
  release();
  write_line(out_fd_, line);
}

void TerminalBackend::print_error_line(const char* line) {
  release();
  write_line(STDERR_FILENO, line);
}

void TerminalBackend::exit(int code) {
  release();
  std::exit(code);
}
