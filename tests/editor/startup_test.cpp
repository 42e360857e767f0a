// Start-up and shutdown: what the program takes over and gives back, the
// failures that end it at once, and the shutdown delay.
#include <gtest/gtest.h>

#include <regex>

#include "editor/editor_screens.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "support/wordings.h"
#include "windows/window.h"

namespace editor_screens {
namespace {

// ---- timer_delay ----------------------------------------------------------------------------------------

// A clock that the test sets, that counts the ticks it lets pass, and that
// starts again from 0 at midnight as the BIOS count does.
class ClockBackend : public ScriptBackend {
 public:
  static constexpr uint32_t MIDNIGHT = 0x1800B0;
  uint32_t now = 0;
  uint32_t passed = 0;
  bool resets_at_midnight = true;

  uint32_t ticks(bool idle) override {
    if (idle) {
      if (++passed > 100000) throw RunawayDelay{};
      now = resets_at_midnight && now + 1 == MIDNIGHT ? 0 : now + 1;
    }
    return now;
  }
  struct RunawayDelay {};
};

TEST(TimerDelay, WaitsExactlyTheTicksAskedForWhereverTheCountStands) {
  const struct {
    const char* name;
    uint32_t start;
    bool midnight;
    uint16_t ticks;
  } cases[] = {
      {"from 0", 0, true, 18},
      {"mid-morning", 700000, true, 18},
      {"spanning midnight", ClockBackend::MIDNIGHT - 5, true, 18},
      {"the last tick before midnight", ClockBackend::MIDNIGHT - 1, true, 18},
      {"spanning 2^32", 0xFFFFFFF8u, false, 18},
      {"one tick", 42, true, 1},
      {"no tick", 42, true, 0},
      {"the longest delay", 100, true, 0xFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClockBackend clock;
    reset_program(clock);
    clock.now = c.start;
    clock.resets_at_midnight = c.midnight;
    try {
      timer_delay(c.ticks);
      EXPECT_EQ(clock.passed, c.ticks);
    } catch (const ClockBackend::RunawayDelay&) {
      ADD_FAILURE() << "the delay did not end";
    }
  }
}

TEST(TimerTicks, ReadsTheTickCount) {
  ClockBackend clock;
  reset_program(clock);
  clock.now = 0x00123456;
  EXPECT_EQ(timer_ticks(), 0x00123456u);
}

TEST(CreditLine, NamesTheProgramAndItsVersion) {
  EXPECT_EQ(editor_credit_line, wording::credit_line());
  // The build's version, as the project gives it: numbers between dots.
  EXPECT_TRUE(std::regex_match(BMLEVEL_VERSION, std::regex("[0-9]+(\\.[0-9]+)+"))) << BMLEVEL_VERSION;
}

// ---- editor_startup ------------------------------------------------------------------------------------

class StartupTest : public EditorRun {};

TEST_F(StartupTest, TakesOverTheScreenAndSetsUpTheMouseWhenADriverAnswers) {
  const struct {
    const char* name;
    bool driver;
    uint8_t dos;
    bool mouse_expected;
  } cases[] = {{"driver", true, 5, true}, {"no driver", false, 5, false}, {"DOS 1", true, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_program(script);
    pc_state.mouse.installed = c.driver;
    pc_state.dos_major = c.dos;
    pc_state.cursor_row = 17;
    pc_state.cursor_col = 5;
    editor_startup();
    EXPECT_EQ(saved_cursor_row, 17);
    EXPECT_EQ(saved_cursor_col, 5);
    EXPECT_NE(saved_screen, nullptr);
    EXPECT_EQ(pc_state.cursor_start, 0x20);  // hidden for the run
    EXPECT_EQ(pc_state.cursor_end, 0);
    ASSERT_NE(input_state.hotkeys, nullptr);
    EXPECT_EQ(input_state.hotkeys->key, KEY_CTRL_C);
    EXPECT_EQ(input_state.hotkeys->handler, &editor_shutdown);
    EXPECT_EQ(input_state.hotkeys->return_key, 0);
    EXPECT_EQ(input_state.hotkeys->older, nullptr);
    const MouseDriver& m = pc_state.mouse;
    if (c.mouse_expected) {
      EXPECT_EQ(mouse_mode, MOUSE_KEYS | MOUSE_MENUS);
      EXPECT_EQ(m.ratio_x, 16);
      EXPECT_EQ(m.ratio_y, 8);
      EXPECT_EQ(m.cursor_type, 0);
      EXPECT_EQ(m.screen_mask, 0x0001);
      EXPECT_EQ(m.cursor_mask, 0x0007);
      EXPECT_FALSE(pc_mouse_cursor_visible());
    } else {
      EXPECT_EQ(mouse_mode, 0);
      EXPECT_EQ(m.ratio_x, MouseDriver{}.ratio_x);  // the driver was never set up
      EXPECT_EQ(m.screen_mask, MouseDriver{}.screen_mask);
    }
  }
}

TEST_F(StartupTest, MonochromeScreenIsFoundAtStartUp) {
  pc_state.video_mode = 7;
  editor_startup();
  EXPECT_EQ(video_state.segment, PC_SEGMENT_MONO);
  EXPECT_EQ(video_state.monochrome, 1);
}

// The hot key is the first allocation of a run, the saved screen the second
// and the main window's record the third: a failure of any of them ends the
// program at once, before it waits for a single key.
TEST_F(StartupTest, FailureAtTheStartEndsTheProgramAtOnce) {
  const struct {
    const char* name;
    long allocation;
  } cases[] = {{"Ctrl-C cannot be bound", 1}, {"the screen cannot be saved", 2},
               {"the main window cannot be opened", 3}, {"the main window's saved area", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script = ScriptBackend();
    reset_program(script);
    script.key(KEY_ESCAPE);
    pc_fail_allocation(c.allocation);
    const RunResult r = run();
    expect_clean_end(r);
    EXPECT_EQ(script.frames.size(), 1u) << "the program waited for a key";
    EXPECT_EQ(script.steps_left(), 1u);
    expect_files_unchanged();
  }
}

// ---- editor_shutdown -----------------------------------------------------------------------------------

void open_two_windows_and_shut_down() {
  editor_startup();
  win_open(0, 0, 24, 79, BOX_SINGLE, 0x17, 0x71);
  win_open(5, 5, 10, 30, BOX_DOUBLE, 0x4F, 0x4F);
  if (mouse_mode != 0) mouse_show();  // as a menu leaves it while it waits
  pc_feed_key(0x1E61);                // typed ahead: 'a', then Down
  pc_feed_key(KEY_DOWN);
  editor_shutdown();
}

TEST_F(StartupTest, ShutdownClosesOnlyTheTopWindowAndGivesEverythingBack) {
  for (bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
    script = ScriptBackend();
    reset_program(script);
    if (mouse) install_mouse();
    const RunResult r = run(open_two_windows_and_shut_down);
    expect_clean_end(r);  // the pointer hidden, the keys dropped, screen and cursor back
    EXPECT_EQ(window_system.window_count, 1);  // the process ends: the rest is not closed
    EXPECT_EQ(saved_screen, nullptr);
    EXPECT_EQ(script.clock, 18u);  // about one second
    EXPECT_EQ(script.frames.size(), 1u);
  }
}

}  // namespace
}  // namespace editor_screens
