// Signals against the real program on a pseudo-terminal: storms of the
// signals that end it, of window-size changes, while it draws and while it
// waits for the confirmation; a stop (by signal or by Ctrl-Z) and a
// continue under a job-control shell; the terminal closed under it; and
// every other signal that ends a process. Never a half-written patch, never
// a terminal left in raw mode, on the alternate screen or with the mouse
// reporting.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "e2e/reliability_fixture.h"

namespace reliability {
namespace {

using Bytes = std::vector<uint8_t>;

const Patch PATCH{'L', 22, 'E', 1};
constexpr int SLOT = 2;

// Sends the signals round after round from a thread of its own, a bounded
// number of rounds (a storm of size changes makes the program draw anew each
// time, so the storm must end by itself).
class Storm {
 public:
  Storm(pid_t pid, std::vector<int> signals, long rounds = 2000)
      : thread_([this, pid, signals, rounds] {
          for (long i = 0; i < rounds && !stop_; ++i) {
            for (int sig : signals) kill(pid, sig);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
          }
          done_ = true;
        }) {}
  ~Storm() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool done() const { return done_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class Signals : public SavesFolder {
 protected:
  Signals() : SavesFolder("Save 0") {}

  void SetUp() override {
    for (int n = 0; n < 4; ++n)
      write_file(dir_.path() / slot_file_name(n),
                 make_save("Save " + std::to_string(n), static_cast<uint8_t>(n * 3), static_cast<uint8_t>(1 + n % 3),
                           static_cast<uint8_t>(n)));
    for (int n = 0; n < 4; ++n) original_[n] = read_file(dir_.path() / slot_file_name(n));
  }

  // Waits until the terminal shows `expected` cell for cell; a slow run may
  // still be drawing when the output first pauses.
  static void expect_screen(PtySession& s, const std::vector<Cell>& expected, const char* what = "") {
    EXPECT_TRUE(s.wait_for([&] { return snapshot(s.view()) == expected; })) << what << screen_text(s);
  }

  // The first screen, from a session nobody disturbed.
  std::vector<Cell> calm_first_screen() {
    auto s = start();
    wait_slot_menu(*s);
    std::vector<Cell> cells = snapshot(s->view());
    s->type('c', VTERM_MOD_CTRL);
    expect_clean_end(*s);
    return cells;
  }

  void expect_saves_unchanged() {
    for (int n = 0; n < 4; ++n) EXPECT_EQ(read_file(dir_.path() / slot_file_name(n)), original_[n]) << "slot " << n;
  }

  // The chosen slot wholly patched or wholly as it was, the others untouched.
  bool expect_patched_or_not() {
    for (int n = 0; n < 4; ++n) {
      if (n != SLOT) {
        EXPECT_EQ(read_file(dir_.path() / slot_file_name(n)), original_[n]) << "slot " << n;
      }
    }
    const Bytes now = read_file(dir_.path() / slot_file_name(SLOT));
    const bool done = now == patched(original_[SLOT], PATCH);
    EXPECT_TRUE(done || now == original_[SLOT]) << "the slot file is half patched";
    return done;
  }

  Bytes original_[4];
};

// ---- Storms of the signals that end the program ---------------------------------------------------

struct StormCase {
  const char* name;
  std::vector<int> signals;
};

void PrintTo(const StormCase& c, std::ostream* os) { *os << c.name; }

class EndingStorm : public Signals, public ::testing::WithParamInterface<StormCase> {};

// Before the program has taken the terminal a signal ends it as it ends any
// program; from the moment it has, every signal goes its own way out.
void wait_until_taken(PtySession& s) {
  ASSERT_TRUE(s.wait_for([&] { return s.view().altscreen; })) << "the program never took the terminal";
}

TEST_P(EndingStorm, WhileDrawingEndsCleanly) {
  auto s = start();
  wait_until_taken(*s);
  {
    // From the first screen being drawn on.
    Storm storm(s->pid(), GetParam().signals);
    s->wait_for([&] { return s->exited() || storm.done(); });
  }
  expect_clean_end(*s);
  expect_saves_unchanged();
}

TEST_P(EndingStorm, DuringTheConfirmationNeverHalfPatches) {
  auto s = start();
  wait_slot_menu(*s);
  walk_to_confirmation(*s, SLOT, PATCH);
  {
    // The answer goes in among the signals: whichever comes first wins,
    // and a patch begun is finished.
    Storm storm(s->pid(), GetParam().signals);
    s->type('y');
    s->wait_for([&] { return s->exited(); });
  }
  expect_clean_end(*s);
  expect_patched_or_not();
}

INSTANTIATE_TEST_SUITE_P(Storms, EndingStorm,
                         ::testing::Values(StormCase{"Interrupt", {SIGINT}}, StormCase{"Terminate", {SIGTERM}},
                                           StormCase{"HangUp", {SIGHUP}},
                                           StormCase{"AllThreeAndSizeChanges", {SIGINT, SIGWINCH, SIGTERM, SIGHUP}}),
                         [](const ::testing::TestParamInfo<StormCase>& param) { return std::string(param.param.name); });

// ---- Window-size storms -------------------------------------------------------------------------

TEST_F(Signals, SizeChangeStormWhileDrawingLeavesTheScreenWhole) {
  const std::vector<Cell> calm = calm_first_screen();
  auto s = start();
  wait_until_taken(*s);
  {
    Storm storm(s->pid(), {SIGWINCH}, 500);
    // Moving the bar round the list draws all the while.
    for (int i = 0; i < 12; ++i) s->key(VTERM_KEY_DOWN);
    s->wait_for([&] { return storm.done(); });
  }
  expect_screen(*s, calm);
  // Sizes that change meanwhile: too small, then right again.
  s->resize(24, 79);
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(wording::size_notice_start("terminal")); }))
      << screen_text(*s);
  s->resize(25, 80);
  expect_screen(*s, calm);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

TEST_F(Signals, SizeChangeStormDuringTheConfirmationStillPatches) {
  auto s = start();
  wait_slot_menu(*s);
  walk_to_confirmation(*s, SLOT, PATCH);
  const std::vector<Cell> verify = snapshot(s->view());
  {
    Storm storm(s->pid(), {SIGWINCH}, 500);
    s->wait_for([&] { return storm.done(); });
    expect_screen(*s, verify);
    s->type('y');
    ASSERT_TRUE(s->wait_text(SLOT_ROW + SLOT, SLOT_COL, shown(game::slot_line(SLOT, patched(original_[SLOT], PATCH)))))
        << screen_text(*s);
  }
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  EXPECT_TRUE(expect_patched_or_not()) << "the patch was made";
}

// ---- Stop and continue --------------------------------------------------------------------------

// How the program is stopped.
enum class Stop {
  Signal,       // a stop signal the program handles (SIGTSTP, SIGTTIN, SIGTTOU)
  SuspendKey,   // the terminal's suspend character typed (Ctrl-Z), which raw mode reads as a byte
  SomeoneElse,  // SIGSTOP: nothing the program sees
};

struct StopCase {
  const char* name;
  Stop how;
  bool at_confirmation;  // stopped while the verify window waits, else at the slot list
  int sig = SIGTSTP;     // the signal of Stop::Signal
};

void stop(PtySession& s, const StopCase& c) {
  switch (c.how) {
    case Stop::Signal: kill(s.pid(), c.sig); break;
    case Stop::SuspendKey: s.type('z', VTERM_MOD_CTRL); break;
    case Stop::SomeoneElse: kill(s.pid(), SIGSTOP); break;
  }
}

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopAndContinue : public Signals, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopAndContinue, GivesTheTerminalBackAndComesBackWhole) {
  const StopCase& c = GetParam();
  SessionOptions options;
  options.job_control = true;
  auto s = start(options);
  wait_slot_menu(*s);
  if (c.at_confirmation) walk_to_confirmation(*s, SLOT, PATCH);
  const std::vector<Cell> before = snapshot(s->view());

  stop(*s, c);
  ASSERT_TRUE(s->wait_for([&] { return s->stopped(); })) << "the program did not stop";
  s->settle();
  if (c.how != Stop::SomeoneElse) {
    // Stopped with the terminal given back as it was.
    expect_restored(*s);
  }
  s->resume();
  ASSERT_TRUE(s->wait_for([&] { return !s->stopped() && s->view().altscreen; })) << screen_text(*s);
  expect_screen(*s, before, "the screen came back in part");
  EXPECT_FALSE(s->view().cursor_visible);
  EXPECT_EQ(s->view().mouse, VTERM_PROP_MOUSE_MOVE);

  // And it goes on as before.
  if (!c.at_confirmation) walk_to_confirmation(*s, SLOT, PATCH);
  s->type('y');
  ASSERT_TRUE(s->wait_text(SLOT_ROW + SLOT, SLOT_COL, shown(game::slot_line(SLOT, patched(original_[SLOT], PATCH)))))
      << screen_text(*s);
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  EXPECT_TRUE(expect_patched_or_not());
}

INSTANTIATE_TEST_SUITE_P(
    Suspend, StopAndContinue,
    ::testing::Values(StopCase{"SuspendAtTheList", Stop::Signal, false},
                      StopCase{"SuspendAtTheConfirmation", Stop::Signal, true},
                      StopCase{"TerminalOutputStopAtTheConfirmation", Stop::Signal, true, SIGTTOU},
                      StopCase{"TerminalInputStopAtTheConfirmation", Stop::Signal, true, SIGTTIN},
                      StopCase{"TerminalOutputStopAtTheList", Stop::Signal, false, SIGTTOU},
                      StopCase{"CtrlZAtTheList", Stop::SuspendKey, false},
                      StopCase{"CtrlZAtTheConfirmation", Stop::SuspendKey, true},
                      StopCase{"StoppedBySomeoneElse", Stop::SomeoneElse, false}),
    [](const ::testing::TestParamInfo<StopCase>& param) { return std::string(param.param.name); });

TEST_F(Signals, SuspendStormThenContinueComesBackWhole) {
  SessionOptions options;
  options.job_control = true;
  auto s = start(options);
  wait_slot_menu(*s);
  const std::vector<Cell> before = snapshot(s->view());
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 20; ++i) kill(s->pid(), SIGTSTP);
    ASSERT_TRUE(s->wait_for([&] { return s->stopped(); })) << "round " << round;
    s->settle();
    expect_restored(*s);
    // Each stop noted while it ran stops it again once it goes on.
    for (int tries = 0; tries < 100 && s->stopped(); ++tries) {
      s->resume();
      s->settle();
    }
    ASSERT_FALSE(s->stopped()) << "round " << round;
  }
  ASSERT_TRUE(s->view().altscreen) << screen_text(*s);
  expect_screen(*s, before);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

// A user who pressed Ctrl-Z and typed a command at what looked like a
// shell: what came after the suspend character was the shell's, and none of
// it reaches the difficulty menu ("h" chose Hard, Enter the YES).
TEST_F(Signals, KeysTypedAfterCtrlZAreNotTheMenusKeys) {
  SessionOptions options;
  options.job_control = true;
  auto s = start(options);
  wait_slot_menu(*s);
  s->type(static_cast<char32_t>('0' + SLOT));
  ASSERT_TRUE(s->wait_text(3, 31, LEVEL_MENU_TOP)) << screen_text(*s);
  s->type(static_cast<char32_t>(PATCH.level_letter));
  ASSERT_TRUE(s->wait_text(10, 27, DIFFICULTY_TITLE)) << screen_text(*s);
  s->settle();
  const std::vector<Cell> before = snapshot(s->view());

  s->send("\x1als -lh\r");
  ASSERT_TRUE(s->wait_for([&] { return s->stopped(); })) << "Ctrl-Z did not stop the program";
  s->settle();
  expect_restored(*s);
  s->resume();
  ASSERT_TRUE(s->wait_for([&] { return !s->stopped() && s->view().altscreen; })) << screen_text(*s);
  expect_screen(*s, before, "keys after Ctrl-Z reached the menu");
  s->settle();
  expect_screen(*s, before, "keys after Ctrl-Z reached the menu");
  expect_saves_unchanged();

  // The menu still takes keys.
  s->type(static_cast<char32_t>(PATCH.mode_letter));
  ASSERT_TRUE(s->wait_text(15, 22, VERIFY_QUESTION)) << screen_text(*s);
  s->type('y');
  ASSERT_TRUE(s->wait_text(SLOT_ROW + SLOT, SLOT_COL, shown(game::slot_line(SLOT, patched(original_[SLOT], PATCH)))))
      << screen_text(*s);
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  EXPECT_TRUE(expect_patched_or_not());
}

// Started by a wrapper script: Ctrl-Z stops the whole job, as the terminal
// itself stops a job, so that the shell sees it stopped and gives the prompt
// back; `fg` continues both.
TEST_F(Signals, CtrlZStopsTheScriptThatStartedTheProgramToo) {
  SessionOptions options;
  options.job_control = true;
  options.through_script = true;
  auto s = start(options);
  wait_slot_menu(*s);
  const std::vector<Cell> before = snapshot(s->view());
  const pid_t program = s->program_pid();
  ASSERT_GT(program, 0);
  ASSERT_NE(program, s->pid());

  s->type('z', VTERM_MOD_CTRL);
  ASSERT_TRUE(s->wait_for([&] { return s->stopped() && PtySession::is_stopped(program); }))
      << "script stopped: " << s->stopped() << ", program stopped: " << PtySession::is_stopped(program);
  s->settle();
  expect_restored(*s);
  s->resume();
  ASSERT_TRUE(s->wait_for([&] { return !PtySession::is_stopped(program) && s->view().altscreen; })) << screen_text(*s);
  expect_screen(*s, before);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

// While the size notice stands in for the screen, keys are dropped but the
// terminal's own suspend still works, as Ctrl-C still leaves.
TEST_F(Signals, CtrlZSuspendsUnderTheSizeNoticeToo) {
  const std::vector<Cell> calm = calm_first_screen();
  SessionOptions options;
  options.job_control = true;
  auto s = start(options);
  wait_slot_menu(*s);
  s->resize(24, 79);
  const std::string notice = wording::size_notice_start("terminal");
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(notice); })) << screen_text(*s);
  s->settle();
  s->type('z', VTERM_MOD_CTRL);
  ASSERT_TRUE(s->wait_for([&] { return s->stopped(); })) << "Ctrl-Z did not stop the program";
  s->settle();
  expect_restored(*s);
  s->resize(25, 80);
  s->resume();
  ASSERT_TRUE(s->wait_for([&] { return !s->stopped() && s->view().altscreen; })) << screen_text(*s);
  expect_screen(*s, calm);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

// Started in the background, the program stops before it takes the
// terminal, leaving it to the shell, and takes it once brought forward.
TEST_F(Signals, StartedInTheBackgroundWaitsForTheForeground) {
  SessionOptions options;
  options.job_control = true;
  options.in_background = true;
  auto s = start(options);
  ASSERT_TRUE(s->wait_for([&] { return s->stopped(); })) << "the program did not stop";
  s->settle();
  EXPECT_FALSE(s->view().altscreen) << "the terminal was taken from the background";
  EXPECT_TRUE(s->view().cursor_visible);
  EXPECT_EQ(s->view().mouse, 0);
  s->resume();
  wait_slot_menu(*s);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

// ---- The terminal going away --------------------------------------------------------------------

enum class Where { Drawing, List, Confirmation };

void PrintTo(Where where, std::ostream* os) {
  *os << (where == Where::Drawing ? "WhileDrawing" : where == Where::List ? "AtTheList" : "AtTheConfirmation");
}

class HangUp : public Signals, public ::testing::WithParamInterface<Where> {};

TEST_P(HangUp, ClosedTerminalEndsWithExitZeroAndNoFileHarmed) {
  auto s = start();
  wait_until_taken(*s);
  if (GetParam() != Where::Drawing) wait_slot_menu(*s);
  if (GetParam() == Where::Confirmation) walk_to_confirmation(*s, SLOT, PATCH);
  s->close_terminal();
  EXPECT_EQ(s->wait_exit(), 0);
  expect_saves_unchanged();
}

INSTANTIATE_TEST_SUITE_P(Terminal, HangUp, ::testing::Values(Where::Drawing, Where::List, Where::Confirmation),
                         [](const ::testing::TestParamInfo<Where>& param) {
                           return param.param == Where::Drawing ? std::string("WhileDrawing")
                                  : param.param == Where::List  ? std::string("AtTheList")
                                                                : std::string("AtTheConfirmation");
                         });

// Closed while suspended: the shell passes the hang-up on with a continue,
// and the program ends as after Ctrl-C although no terminal is left.
TEST_F(Signals, ClosedTerminalWhileSuspendedEndsWithExitZero) {
  SessionOptions options;
  options.job_control = true;
  auto s = start(options);
  wait_slot_menu(*s);
  walk_to_confirmation(*s, SLOT, PATCH);
  kill(s->pid(), SIGTSTP);
  ASSERT_TRUE(s->wait_for([&] { return s->stopped(); })) << "the program did not stop";
  s->close_terminal();
  EXPECT_EQ(s->wait_exit(), 0);
  expect_saves_unchanged();
}

// ---- Every other signal that ends a process --------------------------------------------------------

struct FatalCase {
  const char* name;
  int signal;
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class OtherFatalSignal : public Signals, public ::testing::WithParamInterface<FatalCase> {};

// The program cannot go on after these, but the terminal is given back
// first, and a confirmation that was waiting writes nothing.
TEST_P(OtherFatalSignal, GivesTheTerminalBackAndEndsByIt) {
  auto s = start();
  wait_slot_menu(*s);
  walk_to_confirmation(*s, SLOT, PATCH);
  kill(s->pid(), GetParam().signal);
  EXPECT_EQ(s->wait_exit(), 128 + GetParam().signal);
  expect_restored(*s);
  expect_saves_unchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, OtherFatalSignal,
    ::testing::Values(FatalCase{"User1", SIGUSR1}, FatalCase{"User2", SIGUSR2}, FatalCase{"Alarm", SIGALRM},
                      FatalCase{"VirtualAlarm", SIGVTALRM}, FatalCase{"Profiling", SIGPROF},
                      FatalCase{"CpuLimit", SIGXCPU}, FatalCase{"Io", SIGIO}, FatalCase{"Power", SIGPWR},
                      FatalCase{"StackFault", SIGSTKFLT}, FatalCase{"FirstRealTime", SIGRTMIN},
                      FatalCase{"LastRealTime", SIGRTMAX}),
    [](const ::testing::TestParamInfo<FatalCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace reliability
