// Two writers at one save at once, many times over, with the real binary:
// another program woken by the patch's own read of the save (as the game
// or a sync tool may be), and two `bmlevel --set` started together. Each
// run's outcome is counted; no run may end with a mixed save under exit 0,
// nor with two successes of which one change is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/game_tables.h"
#include "support/program.h"
#include "support/wordings.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int RUNS = 200;

struct SetRun {
  int exit_code = -1;
  std::string out, err;
};

std::string read_text(const fs::path& path) {
  const Bytes bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// A `bmlevel --set` started in the current folder, its output into files.
class SetProcess {
 public:
  SetProcess(const std::string& tag, const std::vector<std::string>& values)
      : out_(fs::current_path() / ("out." + tag)), err_(fs::current_path() / ("err." + tag)) {
    std::vector<std::string> args = {BMLEVEL_BINARY, "--set"};
    args.insert(args.end(), values.begin(), values.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string lang = "LANG=C.UTF-8", path = "PATH=/usr/bin:/bin";
    char* envp[] = {lang.data(), path.data(), nullptr};
    const std::string out = out_.string(), err = err_.string();
    pid_ = fork();
    if (pid_ == 0) {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
      execve(argv[0], argv.data(), envp);
      _exit(127);
    }
  }
  SetRun wait() {
    SetRun r;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.out = read_text(out_);
    r.err = read_text(err_);
    return r;
  }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// What --set prints for the slot's line: without the trailing blanks.
std::string printed_line(int slot, const Bytes& bytes) {
  std::string line = game::slot_line(slot, bytes);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void report_counts(const char* what, const std::map<std::string, int>& counts) {
  std::string text = std::string(what) + " in " + std::to_string(RUNS) + " runs:";
  for (const auto& [outcome, n] : counts) text += "\n  " + std::to_string(n) + " " + outcome;
  std::printf("%s\n", text.c_str());
  ::testing::Test::RecordProperty(what, text);
}

// ---- Another program woken by the patch's check ---------------------------------------------------

// Rewrites the save in place, all of it in one write (as the game saves),
// once: on the first read of the file after a handle that only read it was
// closed, which is the patch's check after --set's own listing.
class WriterOnTheCheck {
 public:
  WriterOnTheCheck(const fs::path& save, const Bytes& bytes) : save_(save), bytes_(bytes) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, save.c_str(), IN_ACCESS | IN_CLOSE_NOWRITE);
    thread_ = std::thread([this] { watch(); });
  }
  ~WriterOnTheCheck() { stop(); }
  bool ready() const { return fd_ >= 0; }
  // Stops watching; true when the writer wrote.
  bool stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return wrote_;
  }

 private:
  void watch() {
    bool closed = false;
    alignas(inotify_event) char buffer[4096];
    while (!stop_ && !wrote_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n && !wrote_;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_CLOSE_NOWRITE) != 0) closed = true;
        if ((event->mask & IN_ACCESS) != 0 && closed) write_in_place();
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  void write_in_place() {
    const int fd = open(save_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      wrote_ = pwrite(fd, bytes_.data(), bytes_.size(), 0) == static_cast<ssize_t>(bytes_.size());
      close(fd);
    }
  }

  fs::path save_;
  Bytes bytes_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false}, wrote_{false};
};

TEST(Race, AWriteWokenByThePatchsCheckIsNeverHalfUndone) {
  ScopedTempDir dir;
  const fs::path save = dir.path() / slot_file_name(0);
  const Bytes listed = make_save("Snake Logan", 0, 1, 1);
  // The game saved again: another name, level and difficulty, and other
  // bytes all through 50 to 80.
  const Bytes other = make_save("Saved By The Game", 6, 1, 7);
  const Bytes patched_listed = game::patched(listed, 20, 3), patched_other = game::patched(other, 20, 3);

  std::map<std::string, int> counts;
  std::vector<std::string> faults;
  for (int run = 0; run < RUNS; ++run) {
    write_file(save, listed);
    WriterOnTheCheck writer(save, other);
    ASSERT_TRUE(writer.ready()) << "no inotify here";
    SetProcess set("set", {"0", "D", "hard"});
    const SetRun r = set.wait();
    const bool wrote = writer.stop();
    const Bytes now = read_file(save);
    const std::vector<std::string> out = lines_of(r.out);
    std::string outcome;
    bool sound = out.size() == 2 && out[0] == printed_line(0, listed);
    if (r.exit_code == 0) {
      // The line after the change was read before or after the other
      // program's later write.
      sound = sound && r.err.empty() && (now == patched_listed || (wrote && now == other)) &&
              (out[1] == printed_line(0, now) || out[1] == printed_line(0, patched_listed));
      outcome = now == other ? "exit 0, the other program's write after the read back" : "exit 0, patched";
    } else if (sound = sound && out[1] == printed_line(0, now); r.err == wording::changed_since_listed(0) + "\n") {
      sound = sound && r.exit_code == 1 && now == other;
      outcome = "exit 1, changed since it was listed: nothing written";
    } else if (r.err == wording::changed_while_written(0, wording::Holds::Both) + "\n") {
      sound = sound && r.exit_code == 1 && now == patched_other;
      outcome = "exit 1, written meanwhile: holds both changes";
    } else if (r.err == wording::changed_while_written(0, wording::Holds::Other) + "\n" ||
               r.err == wording::changed_while_written(0, wording::Holds::OtherAndPart) + "\n") {
      // The other program's bytes everywhere but the patch's four.
      bool others_bytes = now.size() == other.size();
      for (size_t i = 0; i < now.size() && others_bytes; ++i)
        others_bytes = now[i] == other[i] || ((i == 49 || i == 79 || i == 81 || i == 82) && now[i] == patched_other[i]);
      sound = sound && r.exit_code == 1 && others_bytes && now != patched_other;
      outcome = "exit 1, written meanwhile: holds the other program's change";
    } else {
      sound = false;
      outcome = "other";
    }
    ++counts[outcome];
    if (!sound && faults.size() < 5)
      faults.push_back("run " + std::to_string(run) + ": exit " + std::to_string(r.exit_code) + ", out:\n" + r.out +
                       "err:\n" + r.err);
  }
  report_counts("outcomes", counts);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

// ---- Two bmlevel --set at once ------------------------------------------------------------------

TEST(Race, TwoSetsAtOnceNeverBothSucceedWithAChangeLost) {
  ScopedTempDir dir;
  const fs::path save = dir.path() / slot_file_name(0);
  const Bytes listed = make_save("Snake Logan", 0, 2, 1);
  struct Change {
    std::vector<std::string> values;
    Bytes alone;  // the save with this change alone
  };
  const Change first{{"0", "D", "hard"}, game::patched(listed, 20, 3)};
  const Change second{{"0", "Q", "easy"}, game::patched(listed, 12, 1)};
  // Every line printed shows the save at rest: as listed, or with one of
  // the changes; never half of one (the listing waits for a patch).
  const std::string at_rest[] = {printed_line(0, listed), printed_line(0, first.alone),
                                 printed_line(0, second.alone)};
  const auto resting = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (std::find(std::begin(at_rest), std::end(at_rest), line) == std::end(at_rest)) return false;
    return lines.size() == 2;
  };

  std::map<std::string, int> counts;
  std::vector<std::string> faults;
  for (int run = 0; run < RUNS; ++run) {
    write_file(save, listed);
    SetProcess a("a", first.values), b("b", second.values);
    const SetRun ra = a.wait(), rb = b.wait();
    const Bytes now = read_file(save);
    const std::vector<std::string> oa = lines_of(ra.out), ob = lines_of(rb.out);
    std::string outcome;
    bool sound = resting(oa) && resting(ob);
    const bool a_done = ra.exit_code == 0, b_done = rb.exit_code == 0;
    const std::string refused = wording::changed_since_listed(0) + "\n", busy = wording::locked_by_another(0) + "\n";
    if (sound && a_done && b_done) {
      // Both made their change: the later one had listed the earlier one's
      // (the later change's bytes are all the patch's, so the save holds it
      // alone), and no one listed the save as it was before both.
      const bool a_then_b = ob[0] == printed_line(0, first.alone) && now == second.alone;
      const bool b_then_a = oa[0] == printed_line(0, second.alone) && now == first.alone;
      sound = (a_then_b || b_then_a) && ra.err.empty() && rb.err.empty();
      outcome = "both written, the second after listing the first";
    } else if (sound && a_done != b_done) {
      const SetRun& loser = a_done ? rb : ra;
      const Change& won = a_done ? first : second;
      sound = loser.exit_code == 1 && (loser.err == refused || loser.err == busy) && now == won.alone;
      outcome = loser.err == busy ? "one written, the other refused: locked" : "one written, the other refused: changed";
    } else {
      sound = false;
      outcome = "other";
    }
    ++counts[outcome];
    if (!sound && faults.size() < 5)
      faults.push_back("run " + std::to_string(run) + ": a exit " + std::to_string(ra.exit_code) + "\n" + ra.out +
                       ra.err + "b exit " + std::to_string(rb.exit_code) + "\n" + rb.out + rb.err);
  }
  report_counts("outcomes", counts);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

}  // namespace
