/*
 * Runs the modal error box against a scripted PC and checks where it opens, how it looks while it
 * waits, what closes it and what it leaves behind. Each test queues its input in the script, then
 * show() sets the message and the cursor and runs the box. The script records a frame at each
 * wait, which is how a test sees a box that is gone again when the run returns. The message and
 * the result are globals shared with the routine being run, so restart() must clear them along
 * with the machine between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "support/program.h"
#include "windows/decor.h"
#include "windows/window.h"

namespace {

constexpr uint8_t TOP_LEFT = 0xDA, TOP_RIGHT = 0xBF, BOTTOM_LEFT = 0xC0, BOTTOM_RIGHT = 0xD9, VERTICAL = 0xB3;

// The run's entry is a plain routine: its message and result live here.
std::string message;
int16_t result = -1;

void show_error_box() { result = win_error_box(message.c_str()); }

// The size comes from video_state, so vid_detect() must have run for the current mode before a
// copy is taken.
std::vector<ScreenCell> screen() {
  const size_t count = size_t{video_state.rows} * video_state.columns;
  return {vid_memory(), vid_memory() + count};
}

// Every cell different, so that any cell not given back shows.
void fill_screen_distinct() {
  ScreenCell* cells = vid_memory();
  const size_t count = size_t{video_state.rows} * video_state.columns;
  // An odd multiplier keeps different indices apart even when the product is cut to 16 bits, so no
  // two cells of a screen are alike.
  for (size_t i = 0; i < count; ++i) cells[i] = static_cast<ScreenCell>(i * 40503u + 12345u);
}

class ErrorBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { restart(); }
  // Loops call this again for each case. Resetting the program comes before vid_detect(), which
  // has to read the fresh machine state; a test that changes the mode or the columns afterwards
  // must detect again.
  void restart() {
    script = ScriptBackend{};
    reset_program(script);
    vid_detect();
    message.clear();
    result = -1;
  }
  RunResult show(const std::string& text, uint8_t row, uint8_t column) {
    message = text;
    // The box takes its place from the cursor, so the cursor must be set before the run starts.
    pc_set_cursor(row, column);
    return script.run(show_error_box);
  }
  ScriptBackend script;
};

// The box as the user saw it while it waited.
struct Box {
  // The bottom is not stored: the box holds one message row, so it is always top + 2.
  int top, left, right;
};

void expect_box(const Frame& f, const Box& b, const std::string& text, Attribute border, Attribute text_attr) {
  const int bottom = b.top + 2;
  EXPECT_EQ(f.char_at(b.top, b.left), TOP_LEFT);
  EXPECT_EQ(f.char_at(b.top, b.right), TOP_RIGHT);
  EXPECT_EQ(f.char_at(bottom, b.left), BOTTOM_LEFT);
  EXPECT_EQ(f.char_at(bottom, b.right), BOTTOM_RIGHT);
  EXPECT_EQ(f.char_at(b.top + 1, b.left), VERTICAL);
  EXPECT_EQ(f.char_at(b.top + 1, b.right), VERTICAL);
  EXPECT_EQ(f.attr_at(b.top, b.left), border);
  EXPECT_EQ(f.attr_at(bottom, b.right), border);
  // A space, the message, and the free cell where the cursor rests.
  EXPECT_EQ(f.text(b.top + 1, b.left + 1, static_cast<int>(text.size()) + 2), " " + text + " ");
  for (int i = 0; i < static_cast<int>(text.size()); ++i) EXPECT_EQ(f.attr_at(b.top + 1, b.left + 2 + i), text_attr);
  EXPECT_EQ(f.cursor_row, b.top + 1);
  EXPECT_EQ(f.cursor_col, b.left + 2 + static_cast<int>(text.size()));
  // The title centred in the top border, cut to the cells between the corners.
  const std::string title = "[ Error ]";
  const int inside = b.right - b.left - 1;
  const int n = static_cast<int>(title.size());
  // In a box from 45 to 79 there are 33 inner cells, so the title starts at 46 + 16 - 4 = 58. With
  // fewer than 11 inner cells it starts beside the corner; with 7 only "[ Error" is left of it.
  const int title_col = b.left + 1 + (n <= inside - 2 ? inside / 2 - n / 2 : 0);
  const std::string shown = title.substr(0, static_cast<size_t>(std::min(n, inside)));
  EXPECT_EQ(f.text(b.top, title_col, static_cast<int>(shown.size())), shown);
}

TEST_F(ErrorBoxTest, OpensNearTheCursorAndStaysOnTheScreen) {
  struct Case {
    uint8_t row, column;
    size_t length;
    Box box;
  };
  // The box is the message plus 4 columns wide: 31 characters need 35, from 45 to 79. It opens two
  // rows below the cursor while its three rows fit, as from row 20 to rows 22 to 24; otherwise its
  // top is four rows above, as from 21 to 17.
  const Case cases[] = {
      {22, 60, 31, {18, 45, 79}},  // above the cursor, moved left to fit
      {5, 10, 10, {7, 10, 23}},    // below the cursor, at its column
      {20, 0, 5, {22, 0, 8}},      // row 20 still opens below
      {21, 0, 5, {17, 0, 8}},      // from row 21 it opens above
      {0, 71, 5, {2, 71, 79}},     // just fits at the cursor's column
      {0, 72, 5, {2, 71, 79}},     // one further: moved left
      {3, 0, 76, {5, 0, 79}},      // the widest message fits the screen
      {3, 40, 76, {5, 0, 79}},
  };
  for (const Case& c : cases) {
    restart();
    const std::string text(c.length, 'm');
    script.keys("x");
    const RunResult r = show(text, c.row, c.column);
    ASSERT_EQ(r.end, RunEnd::Returned) << r.message;
    ASSERT_EQ(script.frames.size(), 1u);  // it waited once, for the key
    const Frame& f = script.frames.front();
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column) + " length " + std::to_string(c.length));
    expect_box(f, c.box, text, 0x4F, 0x4E);
  }
}

TEST_F(ErrorBoxTest, TheBoxOfTheExampleHasItsTitleCentred) {
  script.keys("x");
  const RunResult r = show("Could Not Open Save Game File !", 22, 60);  // 31 characters
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  ASSERT_FALSE(script.frames.empty());
  const Frame& f = script.frames.front();
  expect_box(f, {18, 45, 79}, message, 0x4F, 0x4E);
  EXPECT_EQ(f.text(18, 58, 9), "[ Error ]");
  // The title takes the border's colour, not the message's 0x4E.
  EXPECT_EQ(f.attr_at(18, 58), 0x4F);
  EXPECT_EQ(result, WS_OK);
  EXPECT_EQ(script.bells, 1);
}

TEST_F(ErrorBoxTest, MonochromeScreensShowItInPlainAndBrightForGood) {
  pc_state.video_mode = 7;
  // The mode is changed after the fixture's own detection, so it must be detected again before the
  // box chooses its colours.
  vid_detect();
  ASSERT_EQ(video_state.monochrome, 1);
  script.keys("x");
  const RunResult r = show("No Mouse", 2, 2);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  ASSERT_FALSE(script.frames.empty());
  expect_box(script.frames.front(), {4, 2, 13}, message, 0x07, 0x0F);
  // The shared error colours themselves are rewritten, so later boxes start from the monochrome
  // pair.
  EXPECT_EQ(window_system.error_attr, 0x07);
  EXPECT_EQ(window_system.error_text_attr, 0x0F);
}

TEST_F(ErrorBoxTest, ColourScreensKeepTheColours) {
  script.keys("x");
  const RunResult r = show("Red", 2, 2);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(window_system.error_attr, 0x4F);
  EXPECT_EQ(window_system.error_text_attr, 0x4E);
}

TEST_F(ErrorBoxTest, ScreenAndCursorComeBackAfterAKeyOrAClick) {
  struct Case {
    const char* name;
    bool mouse;
    int button;  // -1: a typed key
  };
  const Case cases[] = {{"key", false, -1}, {"key with a mouse", true, -1}, {"left click", true, 0},
                        {"right click", true, 1}};
  for (const Case& c : cases) {
    restart();
    SCOPED_TRACE(c.name);
    if (c.mouse) {
      pc_state.mouse.installed = true;
      // The installed flag has to be set first, or there is no mouse for the start-up call to
      // find.
      ASSERT_NE(mouse_init(), 0);
      mouse_set_mode(MOUSE_KEYS | MOUSE_MENUS);
    }
    fill_screen_distinct();
    // A window beneath shows that closing the box makes the earlier window active again and leaves
    // the count at 1.
    const int16_t under = win_open(10, 10, 20, 70, 0, 0x1F, 0x1E);
    ASSERT_NE(under, 0);
    pc_set_cursor_shape(6, 7);
    const std::vector<ScreenCell> before = screen();
    if (c.button < 0) {
      script.keys("x");
    } else {
      script.call([] {}).click(12, 40, c.button);  // the reader parks the mouse first
    }
    const RunResult r = show("Something went wrong", 22, 60);
    EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
    EXPECT_EQ(result, WS_OK);
    EXPECT_EQ(window_system.status, WS_OK);
    EXPECT_TRUE(screen() == before) << "screen not given back";
    EXPECT_EQ(pc_state.cursor_row, 22);
    EXPECT_EQ(pc_state.cursor_col, 60);
    EXPECT_EQ(pc_state.cursor_start, 6);
    EXPECT_EQ(pc_state.cursor_end, 7);
    ASSERT_NE(window_system.active, nullptr);
    EXPECT_EQ(window_system.active->handle, under);
    EXPECT_EQ(window_system.window_count, 1);
    EXPECT_EQ(script.bells, 1);
    // No step may remain, which shows that the key or the click was really used to close the box.
    EXPECT_EQ(script.steps_left(), 0u);
    win_close();
    // Once the window beneath is closed too, a block still live would be one the box had not given
    // back.
    EXPECT_EQ(pc_live_allocations(), 0u);
  }
}

TEST_F(ErrorBoxTest, TypedAheadKeysDoNotCloseIt) {
  // If this Enter closed the box, the scripted "x" would be left over and steps_left() would be 1.
  pc_feed_key(KEY_ENTER);  // typed before the box appeared
  script.keys("x");
  const RunResult r = show("Wait for me", 2, 2);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(script.steps_left(), 0u);  // the typed key was needed
  EXPECT_EQ(result, WS_OK);
}

TEST_F(ErrorBoxTest, AMessageTooLongForTheScreenShowsNothing) {
  struct Case {
    uint8_t columns;
    size_t length;
  };
  // 77 + 4 is 81 columns on a screen of 80, and 37 + 4 is 41 on one of 40. The length 40000 is
  // above the int16_t limit of 32767, so a width held in 16 signed bits would turn negative and
  // seem to fit.
  const Case cases[] = {{80, 77}, {40, 37}, {80, 40000}};
  for (const Case& c : cases) {
    restart();
    SCOPED_TRACE(std::to_string(c.columns) + " columns, length " + std::to_string(c.length));
    pc_state.bios_columns = c.columns;
    vid_detect();
    fill_screen_distinct();
    const std::vector<ScreenCell> before = screen();
    pc_feed_key(pc_key_for_char('x'));
    const RunResult r = show(std::string(c.length, 'm'), 5, 0);
    EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
    EXPECT_EQ(result, WS_TOO_LONG);
    EXPECT_EQ(window_system.status, WS_TOO_LONG);
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(script.bells, 0);
    EXPECT_TRUE(script.frames.empty()) << "it waited";
    // The message is refused before the keyboard is emptied, so typed keys survive a box that
    // never appeared.
    EXPECT_EQ(pc_keys_buffered(), 1u);  // the key is left for later
    EXPECT_EQ(window_system.window_count, 0);
    EXPECT_EQ(pc_live_allocations(), 0u);
  }
}

TEST_F(ErrorBoxTest, OneCharacterLessFitsANarrowScreen) {
  pc_state.bios_columns = 40;
  vid_detect();
  script.keys("x");
  // 36 + 4 fills all 40 columns, so the box moves from the cursor's column 20 to column 0.
  const RunResult r = show(std::string(36, 'm'), 5, 20);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(result, WS_OK);
  ASSERT_FALSE(script.frames.empty());
  expect_box(script.frames.front(), {7, 0, 39}, message, 0x4F, 0x4E);
}

TEST_F(ErrorBoxTest, AWindowThatCannotOpenGivesItsStatus) {
  struct Case {
    const char* name;
    bool no_memory;
    uint8_t cursor_row;
    int16_t status;
  };
  // A cursor on row 40 puts the box at row 36, four rows above it but still below the last row,
  // 24, so opening the window is refused.
  const Case cases[] = {{"no memory", true, 5, WS_NO_MEMORY}, {"below the screen", false, 40, WS_BAD_POSITION}};
  for (const Case& c : cases) {
    restart();
    SCOPED_TRACE(c.name);
    fill_screen_distinct();
    const std::vector<ScreenCell> before = screen();
    if (c.no_memory) pc_fail_allocations_from(1);
    const RunResult r = show("Out of luck", c.cursor_row, 5);
    // Allocations must work again before the next case restarts the program.
    pc_fail_allocation(0);
    EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
    EXPECT_EQ(result, c.status);
    EXPECT_EQ(window_system.status, c.status);
    EXPECT_TRUE(screen() == before);
    // The bell belongs to a box that is shown, so a window that fails to open leaves it silent.
    EXPECT_EQ(script.bells, 0);
    EXPECT_TRUE(script.frames.empty()) << "it waited";
    EXPECT_EQ(window_system.window_count, 0);
    EXPECT_EQ(pc_live_allocations(), 0u);
  }
}

}  // namespace
