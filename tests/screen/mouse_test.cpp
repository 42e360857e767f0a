/*
 * Drives the mouse functions against a simulated driver whose state sits in pc_state.mouse. A test
 * plants driver fields or feeds moves and button events, calls the mouse functions, then checks
 * their output arguments, mouse_mode or the driver fields. The fixture resets the program before
 * each test; tests that need a working driver call init_with_driver first, because mouse_mode
 * stays 0 until mouse_init has found one. Positions are driver units on one side and text rows and
 * columns on the other, scaled by the unit sizes in video_state.
 */
#include "screen/mouse.h"

#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "screen/video.h"
#include "support/program.h"

namespace {

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program(script); }
  // A driver that answers, reset through mouse_init.
  void init_with_driver() {
    // Has to be set before mouse_init, which returns 0 when no driver answers.
    pc_state.mouse.installed = true;
    // A failed ASSERT leaves only this helper, so the calling test still runs its remaining lines.
    ASSERT_NE(mouse_init(), 0);
  }
  ScriptBackend script;
};

TEST_F(MouseTest, InitFindsTheDriverOnlyWhereDosLetsItLook) {
  struct Case {
    uint8_t dos;
    bool installed;
    uint32_t vector;
    uint16_t result;
  };
  const Case cases[] = {
      {1, true, 0x12345678, 0},       // DOS 1 has no mouse support
      {2, true, 0, 0},                // DOS 2 with an empty vector: no call
      {2, true, 0x00000001, 0xFFFF},  // DOS 2 with a handler
      {3, true, 0, 0xFFFF},           // from DOS 3 on the vector is not read
      {5, true, 0, 0xFFFF},
      {5, false, 0x12345678, 0},  // no driver answers
  };
  for (const Case& c : cases) {
    // Each case needs a fresh program, or mouse_mode and the driver position would carry over from
    // the case before.
    reset_program(script);
    pc_state.dos_major = c.dos;
    pc_state.mouse.installed = c.installed;
    pc_state.mouse_vector = c.vector;
    pc_state.mouse.x = 5;  // a reset would centre the pointer
    // The braces turn the uint8_t into an int; streamed as it is, it would print as a character.
    EXPECT_EQ(mouse_init(), c.result) << int{c.dos} << " " << c.installed;
    EXPECT_EQ(mouse_mode, c.result != 0 ? MOUSE_KEYS : 0) << int{c.dos};
    // The pointer can tell whether the driver was called only where one is installed, so the last
    // case is left out. For DOS 1 and for DOS 2 with an empty vector, x must still be 5.
    if (c.result == 0 && c.installed) {
      EXPECT_EQ(pc_state.mouse.x, 5) << "driver called for DOS " << int{c.dos};
    }
  }
}

TEST_F(MouseTest, WithoutADriverTheModeStaysOff) {
  EXPECT_EQ(mouse_init(), 0);
  mouse_set_mode(3);
  EXPECT_EQ(mouse_mode, 0);
}

TEST_F(MouseTest, SetModeClampsToTheTwoBits) {
  struct Case {
    int16_t mode;
    uint16_t expected;
  };
  // Too large a mode is limited to 3, not masked: 4 gives 3, where 4 & 3 would give 0.
  const Case cases[] = {{7, 3}, {3, 3}, {2, 2}, {1, 1}, {4, 3}, {INT16_MAX, 3}};
  for (const Case& c : cases) {
    reset_program(script);
    init_with_driver();
    mouse_set_mode(c.mode);
    EXPECT_EQ(mouse_mode, c.expected) << c.mode;
  }
}

TEST_F(MouseTest, ModeZeroOrNegativeTurnsTheMouseOffForGood) {
  for (int16_t off : {int16_t{0}, int16_t{-1}, int16_t{INT16_MIN}}) {
    reset_program(script);
    init_with_driver();
    mouse_set_mode(off);
    EXPECT_EQ(mouse_mode, 0) << off;
    // After a plain init this call would give 3, so a result of 0 shows that switching off is
    // remembered and not just stored as the current mode.
    mouse_set_mode(3);
    EXPECT_EQ(mouse_mode, 0) << off;
  }
}

TEST_F(MouseTest, StatusReadsDriverUnitsAsTextCells) {
  init_with_driver();
  // Both positions are the last unit of a cell 8 units wide: 319 / 8 is 39 remainder 7 and 87 / 8
  // is 10 remainder 7. Rounding up would give the next cell.
  pc_state.mouse.x = 319;
  pc_state.mouse.y = 87;
  pc_feed_mouse_button(1, true);
  uint16_t buttons = 0, row = 0, column = 0;
  mouse_get_status(buttons, row, column);
  EXPECT_EQ(row, 10);
  EXPECT_EQ(column, 39);
  EXPECT_EQ(buttons, 2);  // right button held
}

TEST_F(MouseTest, PositionsFollowTheUnitsOfTheVideoState) {
  init_with_driver();
  // The two sizes differ so that swapping rows and columns would show. Cell (5, 7) becomes y = 20
  // and x = 112; on the way back 47 / 16 gives column 2 and 23 / 4 gives row 5.
  video_state.mouse_row_units = 4;
  video_state.mouse_column_units = 16;
  mouse_move_to(5, 7);
  EXPECT_EQ(pc_state.mouse.x, 7 * 16);
  EXPECT_EQ(pc_state.mouse.y, 5 * 4);
  pc_state.mouse.x = 47;  // 2 columns and a bit
  pc_state.mouse.y = 23;  // 5 rows and a bit
  uint16_t buttons = 0, row = 0, column = 0;
  mouse_get_status(buttons, row, column);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(column, 2);
}

TEST_F(MouseTest, MoveToTakesTextCells) {
  init_with_driver();
  // The row comes first but ends up in y: 12 * 8 = 96, while column 40 gives x = 320.
  mouse_move_to(12, 40);
  EXPECT_EQ(pc_state.mouse.x, 320);
  EXPECT_EQ(pc_state.mouse.y, 96);
}

TEST_F(MouseTest, ReleaseCountEmptiesWhenRead) {
  init_with_driver();
  pc_feed_mouse_move(4, 9);
  pc_feed_mouse_button(0, true);
  pc_feed_mouse_button(0, false);
  // Starting at 9 shows that both values are really written, since the expected ones are 1 and 0.
  uint16_t buttons = 9, count = 9, row = 0, column = 0;
  mouse_get_release(0, buttons, count, row, column);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(column, 9);
  mouse_get_release(0, buttons, count, row, column);
  EXPECT_EQ(count, 0);
  mouse_get_release(1, buttons, count, row, column);
  EXPECT_EQ(count, 0);  // the right button was never released
}

TEST_F(MouseTest, ClearButtonsEmptiesEveryCounterUntilTheNextRelease) {
  init_with_driver();
  for (int button = 0; button < 2; ++button) {
    pc_feed_mouse_button(button, true);
    pc_feed_mouse_button(button, false);
  }
  mouse_clear_buttons();
  // The driver counters are checked before mouse_get_release is called, because that call empties
  // the counter it reads and would hide a clear that did nothing.
  for (const MouseButtonCounters& c : pc_state.mouse.counters) {
    EXPECT_EQ(c.presses, 0);
    EXPECT_EQ(c.releases, 0);
  }
  uint16_t buttons = 0, count = 0, row = 0, column = 0;
  for (uint16_t button = 0; button < 2; ++button) {
    mouse_get_release(button, buttons, count, row, column);
    EXPECT_EQ(count, 0) << button;
  }
  pc_feed_mouse_button(1, true);
  pc_feed_mouse_button(1, false);
  mouse_get_release(1, buttons, count, row, column);
  EXPECT_EQ(count, 1);
}

TEST_F(MouseTest, ShowAndHideNestInTheDriver) {
  init_with_driver();
  EXPECT_FALSE(pc_mouse_cursor_visible());  // a reset leaves it hidden
  mouse_show();
  EXPECT_TRUE(pc_mouse_cursor_visible());
  // Two hides need two shows: the first show after them leaves the cursor hidden, and the second
  // brings it back.
  mouse_hide();
  mouse_hide();
  mouse_show();
  EXPECT_FALSE(pc_mouse_cursor_visible());
  mouse_show();
  EXPECT_TRUE(pc_mouse_cursor_visible());
}

TEST_F(MouseTest, TextCursorAndRatioReachTheDriver) {
  init_with_driver();
  mouse_set_ratio(16, 8);
  // A screen mask of FFFFh keeps all bits of the cell, and the cursor mask then flips 77h in the
  // attribute byte. 9Eh becomes E9h: the colours invert, while bits 80h and 08h stay set.
  mouse_set_text_cursor(0, 0xFFFF, 0x7700);
  EXPECT_EQ(pc_state.mouse.ratio_x, 16);
  EXPECT_EQ(pc_state.mouse.ratio_y, 8);
  EXPECT_EQ(pc_state.mouse.cursor_type, 0);
  EXPECT_EQ(pc_state.mouse.screen_mask, 0xFFFF);
  EXPECT_EQ(pc_state.mouse.cursor_mask, 0x7700);
  // The look the menus use: colours inverted, character, blink and intensity kept.
  pc_video_memory(PC_SEGMENT_COLOUR)[12 * 80 + 40] = make_cell('A', 0x9E);
  mouse_move_to(12, 40);
  mouse_show();
  EXPECT_EQ(pc_displayed_cell(12, 40), make_cell('A', 0x9E ^ 0x77));
}

}  // namespace
