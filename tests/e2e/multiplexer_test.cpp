// bmlevel inside real terminal multiplexers: a paste through tmux, which
// marks it when the program asks (paste-buffer -p), and the Escape key
// under GNU screen run inside tmux. Skipped where tmux or screen is missing.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/three_saves.h"

namespace {

namespace fs = std::filesystem;

bool installed(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A shell word that stands for `text` exactly.
std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A tmux server of the test's own (its own socket and settings), with one
// 80 x 25 window.
class Tmux {
 public:
  explicit Tmux(const fs::path& dir) : socket_((dir / "tmux.sock").string()), config_((dir / "tmux.conf").string()) {
    std::ofstream(config_) << "set -g default-terminal tmux-256color\n"
                              "set -sg escape-time 10\n"
                              "set -g remain-on-exit on\n";
  }
  ~Tmux() { run({"kill-server"}); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool start(const std::string& shell_command) {
    return run({"-f", config_, "new-session", "-d", "-x", "80", "-y", "25", shell_command}).ok;
  }
  std::string screen() { return run({"capture-pane", "-p"}).out; }
  bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
  // Waits until the window shows (or no longer shows) `text`.
  bool wait_for(const std::string& text, bool shown = true) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
    while (std::chrono::steady_clock::now() < give_up) {
      if (shows(text) == shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void keys(const std::string& tmux_key) { run({"send-keys", tmux_key}); }
  // Pastes `text` as a terminal does: marked as a paste when the program
  // turned bracketed paste on, plain keys otherwise.
  void paste(const std::string& text) {
    run({"set-buffer", "--", text});
    run({"paste-buffer", "-p"});
  }

 private:
  struct Result {
    bool ok;
    std::string out;
  };
  Result run(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-S", socket_});
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {false, {}};
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(pipe_fds[1], STDOUT_FILENO);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      unsetenv("TMUX");
      unsetenv("STY");
      execvp("tmux", argv.data());
      _exit(127);
    }
    close(pipe_fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, out};
  }

  std::string socket_, config_;
};

class Multiplexer : public ThreeSaves {
 protected:
  // The shell command that runs bmlevel on the saves in a UTF-8 locale,
  // then says how it ended and shows (as od does) every byte typed after it
  // within a second: the shell would have read them.
  std::string program_then_leftovers() const {
    return "LANG=C.UTF-8; export LANG; " + quoted(bmlevel_binary()) + " " + quoted(dir_.path().string()) +
           "; echo \"ended $?\"; stty -icanon min 0 time 10; od -c; echo leftovers-shown; sleep 60";
  }
  static std::string slot_line(int slot) {
    static const char* const lines[] = {"SAVEGAM0.BM1 - Snake Logan", "", "SAVEGAM2.BM1 - Jungle Run",
                                        "SAVEGAM3.BM1 - Exactly twenty-five chars"};
    return lines[slot];
  }
  // What the program printed after it ended: nothing typed reached the shell.
  static void expect_nothing_left_over(Tmux& tmux) {
    ASSERT_TRUE(tmux.wait_for("leftovers-shown")) << tmux.screen();
    const std::string screen = tmux.screen();
    const size_t ended = screen.find("ended 0\n");
    ASSERT_NE(ended, std::string::npos) << screen;
    EXPECT_EQ(screen.substr(ended, screen.find("leftovers-shown") - ended), "ended 0\n0000000\n") << screen;
  }
};

// Pasted text is never keys: pasting what would choose slot 0, Down Town,
// Hard and YES at the list, and YES at the verify window, changes nothing.
TEST_F(Multiplexer, APasteThroughTmuxChoosesNothing) {
  if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(dir_.path());
  ASSERT_TRUE(tmux.start(program_then_leftovers()));
  ASSERT_TRUE(tmux.wait_for(slot_line(0))) << tmux.screen();
  tmux.paste("0ahy\n");
  // Keys typed after the paste act; the paste before them did not.
  tmux.keys("2");
  ASSERT_TRUE(tmux.wait_for("A. Down Town")) << tmux.screen();
  EXPECT_FALSE(tmux.shows("Choose Difficulty Setting")) << tmux.screen();
  tmux.keys("d");
  ASSERT_TRUE(tmux.wait_for("Choose Difficulty Setting")) << tmux.screen();
  tmux.keys("h");
  ASSERT_TRUE(tmux.wait_for("Is This What You Want?")) << tmux.screen();
  tmux.paste("yY\n");
  tmux.keys("n");
  ASSERT_TRUE(tmux.wait_for("Is This What You Want?", false)) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for(slot_line(3))) << tmux.screen();
  expect_saves_unchanged();
  tmux.keys("Escape");
  expect_nothing_left_over(tmux);
  expect_saves_unchanged();
}

// GNU screen holds a lone Escape until the next key while any mouse tracking
// is on: under it the program asks for none, and Escape acts at once.
TEST_F(Multiplexer, EscapeActsUnderGnuScreen) {
  if (!installed("tmux") || !installed("screen")) GTEST_SKIP() << "tmux or GNU screen is not installed";
  const fs::path screen_dir = dir_.path() / "screens";
  fs::create_directory(screen_dir);
  chmod(screen_dir.c_str(), 0700);
  Tmux tmux(dir_.path());
  ASSERT_TRUE(tmux.start("SCREENDIR=" + quoted(screen_dir.string()) + " screen -c /dev/null sh -c " +
                         quoted(program_then_leftovers())));
  ASSERT_TRUE(tmux.wait_for(slot_line(0))) << tmux.screen();
  tmux.keys("0");
  ASSERT_TRUE(tmux.wait_for("A. Down Town")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.wait_for("A. Down Town", false)) << "Escape alone left the level menu\n" << tmux.screen();
  ASSERT_TRUE(tmux.wait_for(slot_line(2))) << tmux.screen();
  tmux.keys("Escape");
  expect_nothing_left_over(tmux);
  expect_saves_unchanged();
}

}  // namespace
