// Whole-program figures of a full-screen menu program: runs it on a
// pseudo-terminal behind an in-memory terminal emulator, as a user's terminal
// would, and measures what it writes, how fast it answers and what it costs
// while it waits.
//
//   bmlevel-pty-bench [options] -- PROGRAM ARGS...
//     --ready TEXT     text on screen once the first frame is complete
//     --open TEXT      press Enter, then wait for TEXT: a menu window opened
//                      over the main screen (omit when the program has none)
//     --moves N        Down moves measured per run (then as many Up moves)
//     --runs N         runs; each figure is the median over them
//     --idle S         seconds of waiting in the menu measured per run
//     --quit esc|ctrl-c  the key that ends the program
//     --dir DIR        the program's current directory
//     --term NAME      TERM for the program (default xterm-256color)
//     --start-only     only the first frame: its bytes and time, and the
//                      peak resident memory then; the program is then ended
//     --save-frame FILE  the bytes of the first frame, written into FILE
//   bmlevel-pty-bench --floor [--moves N] [--runs N]
//     the same key latency for a program that only answers each read with
//     one byte: what the pseudo-terminal itself costs
//
// Prints one line per figure: name, median, lowest, highest (tab-separated),
// or a line "error<TAB>reason" when the program did not behave.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ROWS = 25, COLUMNS = 80;
constexpr int QUIET_MS = 150;         // no output for this long: the program waits
constexpr int PATIENCE_MS = 10000;    // giving up on a program that does not draw

double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Options {
  std::string ready, open, quit = "esc", dir = ".", term = "xterm-256color";
  int moves = 8, runs = 5;
  bool floor = false, start_only = false;
  std::string save_frame;
  double idle_s = 10;
  std::vector<std::string> command;
};

// One cell as the user sees it.
struct Look {
  uint32_t ch = 0;
  VTermColor fg{}, bg{};
  unsigned bold = 0, reverse = 0, blink = 0, underline = 0;
};

bool same_look(const Look& a, const Look& b) {
  return a.ch == b.ch && a.bold == b.bold && a.reverse == b.reverse && a.blink == b.blink &&
         a.underline == b.underline && vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg);
}

// The least a program on a terminal can do for a key: one byte back for
// each read, until Ctrl-C.
[[noreturn]] void echo_each_read() {
  termios t{};
  tcgetattr(0, &t);
  cfmakeraw(&t);
  tcsetattr(0, TCSANOW, &t);
  char buffer[256];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n <= 0 || std::memchr(buffer, 3, static_cast<size_t>(n)) != nullptr) _exit(0);
    if (write(1, "x", 1) != 1) _exit(1);
  }
}

class Session {
 public:
  explicit Session(const Options& options) : options_(options) {
    vt_ = vterm_new(ROWS, COLUMNS);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Session::to_program, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Session() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool spawn(std::string& error) {
    winsize ws{};
    ws.ws_row = ROWS;
    ws.ws_col = COLUMNS;
    start_ms_ = now_ms();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) {
      error = std::string("forkpty: ") + std::strerror(errno);
      return false;
    }
    if (pid_ == 0) {
      setenv("TERM", options_.term.c_str(), 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      unsetenv("COLORTERM");
      unsetenv("NO_COLOR");
      unsetenv("TMUX");
      if (options_.floor) echo_each_read();
      if (chdir(options_.dir.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      for (const std::string& a : options_.command) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  // Reads output for up to `timeout_ms`; true when bytes arrived.
  bool pump(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    const double t = now_ms();
    if (first_byte_ms_ < 0) first_byte_ms_ = t;
    last_byte_ms_ = t;
    bytes_ += static_cast<size_t>(n);
    if (keep_output_) output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    return true;
  }

  // Reads until `text` is on the screen (when given) and then nothing comes
  // for QUIET_MS. False when the program gave up or never showed it.
  bool settle(const std::string& text = "") {
    const double give_up = now_ms() + PATIENCE_MS;
    while (!eof_ && now_ms() < give_up) {
      const bool got = pump(QUIET_MS);
      if (!got && (text.empty() || screen_contains(text))) return true;
    }
    return false;
  }

  // Resets the byte counters before an action.
  void mark() {
    bytes_ = 0;
    first_byte_ms_ = -1;
    last_byte_ms_ = -1;
  }

  void key(VTermKey k) { vterm_keyboard_key(vt_, k, VTERM_MOD_NONE); }
  void send(const std::string& bytes) { write_all(bytes.data(), bytes.size()); }

  std::vector<Look> snapshot() const {
    std::vector<Look> cells;
    cells.reserve(ROWS * COLUMNS);
    for (int r = 0; r < ROWS; ++r)
      for (int c = 0; c < COLUMNS; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        Look look;
        look.ch = cell.chars[0];
        look.fg = cell.fg;
        look.bg = cell.bg;
        look.bold = cell.attrs.bold;
        look.reverse = cell.attrs.reverse;
        look.blink = cell.attrs.blink;
        look.underline = cell.attrs.underline;
        cells.push_back(look);
      }
    return cells;
  }

  bool screen_contains(const std::string& text) const {
    for (int r = 0; r < ROWS; ++r) {
      std::string line;
      for (int c = 0; c < COLUMNS; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        const uint32_t ch = cell.chars[0];
        line.push_back(ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?');
      }
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Sums over every thread: CPU time in nanoseconds and context switches.
  bool usage(double& cpu_ns, double& switches) const {
    cpu_ns = 0;
    switches = 0;
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return false;
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const std::string base = tasks + "/" + entry->d_name;
      std::ifstream schedstat(base + "/schedstat");
      double run_ns = 0;
      if (schedstat >> run_ns) cpu_ns += run_ns;
      std::ifstream status(base + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
          switches += std::atof(line.substr(line.find(':') + 1).c_str());
      }
    }
    closedir(dir);
    return true;
  }

  // The peak resident set of the program's own image, in KB.
  double peak_rss_kb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.substr(6).c_str());
    return -1;
  }

  // Ends the program with its key; forces it after a while.
  void quit() {
    if (options_.quit == "ctrl-c") send("\x03");
    else key(VTERM_KEY_ESCAPE);
    const double give_up = now_ms() + 5000;
    while (now_ms() < give_up) {
      pump(20);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return;
      }
    }
    kill(pid_, SIGTERM);
    pump(500);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    exited_ = true;
  }

  size_t bytes() const { return bytes_; }
  // Everything the program wrote, from the start until keep_output(false).
  const std::string& output() const { return output_; }
  void keep_output(bool keep) { keep_output_ = keep; }
  double first_byte_ms() const { return first_byte_ms_; }
  double last_byte_ms() const { return last_byte_ms_; }
  double start_ms() const { return start_ms_; }
  bool ended() const { return eof_; }

 private:
  static void to_program(const char* s, size_t len, void* user) { static_cast<Session*>(user)->write_all(s, len); }
  void write_all(const char* s, size_t len) {
    while (len > 0) {
      const ssize_t n = write(master_, s, len);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      s += n;
      len -= static_cast<size_t>(n);
    }
  }

  const Options& options_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false, eof_ = false, keep_output_ = true;
  std::string output_;
  size_t bytes_ = 0;
  double start_ms_ = 0, first_byte_ms_ = -1, last_byte_ms_ = -1;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The figures of one run, by name.
using Figures = std::map<std::string, double>;

bool run_once(const Options& options, Figures& figures, std::string& error) {
  Session s(options);
  if (!s.spawn(error)) return false;

  // Start: everything up to the first complete frame.
  if (!s.settle(options.ready)) {
    error = "the first frame never showed \"" + options.ready + "\"";
    return false;
  }
  figures["first_frame_bytes"] = static_cast<double>(s.bytes());
  figures["first_frame_ms"] = s.last_byte_ms() - s.start_ms();
  s.keep_output(false);
  if (!options.save_frame.empty()) {
    std::ofstream frame(options.save_frame, std::ios::binary);
    if (!(frame << s.output())) {
      error = "cannot write " + options.save_frame;
      return false;
    }
  }
  if (options.start_only) {
    figures["peak_rss_kb"] = s.peak_rss_kb();
    s.quit();
    return true;
  }

  if (!options.open.empty()) {
    s.mark();
    s.key(VTERM_KEY_ENTER);
    if (!s.settle(options.open)) {
      error = "Enter did not open \"" + options.open + "\"";
      return false;
    }
    figures["open_menu_bytes"] = static_cast<double>(s.bytes());
  }

  // Bar moves: Down, then back Up.
  std::vector<double> down_bytes, latencies;
  double moved_bytes = 0, moved_cells = 0;
  double cpu_before = 0, cpu_after = 0, switches = 0;
  s.usage(cpu_before, switches);
  for (int i = 0; i < 2 * options.moves; ++i) {
    const bool down = i < options.moves;
    const std::vector<Look> before = s.snapshot();
    s.mark();
    const double sent = now_ms();
    s.key(down ? VTERM_KEY_DOWN : VTERM_KEY_UP);
    if (!s.settle()) {
      error = "no answer to a bar move";
      return false;
    }
    if (s.first_byte_ms() >= 0) latencies.push_back(s.first_byte_ms() - sent);
    if (!down) continue;
    const std::vector<Look> after = s.snapshot();
    int changed = 0;
    for (size_t k = 0; k < before.size(); ++k) changed += same_look(before[k], after[k]) ? 0 : 1;
    down_bytes.push_back(static_cast<double>(s.bytes()));
    moved_bytes += static_cast<double>(s.bytes());
    moved_cells += changed;
  }
  if (down_bytes.empty() || latencies.empty() || moved_cells == 0) {
    error = "the bar did not move";
    return false;
  }
  s.usage(cpu_after, switches);
  figures["move_cpu_us"] = (cpu_after - cpu_before) / 1e3 / (2 * options.moves);
  figures["down_bytes"] = median(down_bytes);
  figures["bytes_per_cell"] = moved_bytes / moved_cells;
  figures["key_latency_ms"] = median(latencies);

  // Waiting in the menu.
  if (options.idle_s > 0) {
    double cpu0 = 0, sw0 = 0, cpu1 = 0, sw1 = 0;
    s.mark();
    if (!s.usage(cpu0, sw0)) {
      error = "cannot read the program's usage";
      return false;
    }
    const double until = now_ms() + options.idle_s * 1000;
    while (now_ms() < until) s.pump(static_cast<int>(std::max(1.0, until - now_ms())));
    s.usage(cpu1, sw1);
    figures["idle_cpu_ms"] = (cpu1 - cpu0) / 1e6;
    figures["idle_switches"] = sw1 - sw0;
    figures["idle_bytes"] = static_cast<double>(s.bytes());
  }

  figures["peak_rss_kb"] = s.peak_rss_kb();
  s.quit();
  return true;
}

bool run_floor(const Options& options, Figures& figures, std::string& error) {
  Session s(options);
  if (!s.spawn(error)) return false;
  s.settle();
  std::vector<double> latencies;
  for (int i = 0; i < 2 * options.moves; ++i) {
    s.mark();
    const double sent = now_ms();
    s.key(i < options.moves ? VTERM_KEY_DOWN : VTERM_KEY_UP);
    s.settle();
    if (s.first_byte_ms() >= 0) latencies.push_back(s.first_byte_ms() - sent);
  }
  if (latencies.empty()) {
    error = "no answer";
    return false;
  }
  figures["key_latency_ms"] = median(latencies);
  s.quit();
  return true;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--floor") {
      o.floor = true;
      o.quit = "ctrl-c";
      continue;
    }
    if (a == "--start-only") {
      o.start_only = true;
      continue;
    }
    if (a == "--") {
      for (++i; i < argc; ++i) o.command.emplace_back(argv[i]);
      break;
    }
    if (i + 1 >= argc) return false;
    const std::string v = argv[++i];
    if (a == "--ready") o.ready = v;
    else if (a == "--open") o.open = v;
    else if (a == "--moves") o.moves = std::atoi(v.c_str());
    else if (a == "--runs") o.runs = std::atoi(v.c_str());
    else if (a == "--idle") o.idle_s = std::atof(v.c_str());
    else if (a == "--quit") o.quit = v;
    else if (a == "--dir") o.dir = v;
    else if (a == "--term") o.term = v;
    else if (a == "--save-frame") o.save_frame = v;
    else return false;
  }
  return (o.floor || !o.command.empty()) && o.moves > 0 && o.runs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--ready TEXT] [--open TEXT] [--moves N] [--runs N] [--idle S] "
                         "[--quit esc|ctrl-c] [--dir DIR] [--term NAME] [--start-only] [--save-frame FILE] -- PROGRAM ARGS...\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  std::map<std::string, std::vector<double>> all;
  for (int run = 0; run < options.runs; ++run) {
    Figures figures;
    std::string error;
    if (!(options.floor ? run_floor(options, figures, error) : run_once(options, figures, error))) {
      std::printf("error\t%s\n", error.c_str());
      return 1;
    }
    for (const auto& [name, value] : figures) all[name].push_back(value);
  }
  for (const auto& [name, values] : all)
    std::printf("%s\t%.4f\t%.4f\t%.4f\n", name.c_str(), median(values),
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
  return 0;
}
