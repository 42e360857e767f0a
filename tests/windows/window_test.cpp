/*
 * Checks opening, closing, finding and raising windows, and the saved areas of screen cells,
 * through both the screen and the fields of window_system. Simple cases compare single cells and
 * fields with fixed values. Overlapping windows and shadows are checked against a StackModel
 * instead: each win_ call is repeated on the model through open_marked(), shadow_top(), raise() or
 * pop_back(), and expect_composed() then compares the two screens. A change made on one side only
 * makes the next comparison fail. The fixture resets the program before each test and closes
 * leftover windows after it, so a test may end with windows open.
 */
#include "windows/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/decor.h"
#include "windows/output.h"
#include "window_fixture.h"

namespace {

using namespace window_tests;

class WindowStackTest : public WindowLayerTest {};

// Fills the interior of the active window with its handle's letter, so that
// each window's own cells can be told apart.
void mark_interior(char letter) {
  // The interior leaves out the border on both sides: rows 2 to 10 with a border of 1 give 10 - 2
  // + 1 - 2 = 7 rows.
  const Window* w = window_system.active;
  const int rows = w->end_row - w->start_row + 1 - 2 * w->border;
  const int cols = w->end_col - w->start_col + 1 - 2 * w->border;
  // Each row gets its own colour, counting up from 0x10, so cells put back on the wrong row differ
  // even though the letter is the same.
  for (int r = 0; r < rows; ++r)
    win_print_at(static_cast<int16_t>(r), 0, static_cast<Attribute>(0x10 + r), std::string(cols, letter).c_str());
}

TEST_F(WindowStackTest, HandlesCountUpAndAreNotReused) {
  EXPECT_EQ(win_open(0, 0, 5, 5, BOX_SINGLE, 0x1F, 0x17), 1);
  EXPECT_EQ(win_open(1, 1, 6, 6, BOX_SINGLE, 0x1F, 0x17), 2);
  EXPECT_EQ(win_open(2, 2, 7, 7, BOX_SINGLE, 0x1F, 0x17), 3);
  EXPECT_EQ(window_system.window_count, 3);
  // Closing frees handle 3, yet the next window gets 4: the number comes from last_handle, not
  // from the count of open windows.
  win_close();
  EXPECT_EQ(win_open(2, 2, 7, 7, BOX_SINGLE, 0x1F, 0x17), 4);
  EXPECT_EQ(window_system.last_handle, 4);
}

TEST_F(WindowStackTest, OpenDrawsBorderFillsInteriorAndPlacesCursor) {
  fill_screen_distinct();
  const int16_t handle = win_open(3, 10, 7, 20, BOX_DOUBLE, 0x1E, 0x2A);
  ASSERT_EQ(handle, 1);
  EXPECT_EQ(window_system.status, WS_OK);
  // Entries 0, 2, 5 and 7 of a box style are its top left, top right, bottom left and bottom right
  // corners.
  EXPECT_EQ(cell(3, 10), make_cell(box_styles[BOX_DOUBLE][0], 0x1E));
  EXPECT_EQ(cell(3, 20), make_cell(box_styles[BOX_DOUBLE][2], 0x1E));
  EXPECT_EQ(cell(7, 10), make_cell(box_styles[BOX_DOUBLE][5], 0x1E));
  EXPECT_EQ(cell(7, 20), make_cell(box_styles[BOX_DOUBLE][7], 0x1E));
  for (int y = 4; y <= 6; ++y)
    for (int x = 11; x <= 19; ++x) ASSERT_EQ(cell(y, x), make_cell(' ', 0x2A)) << y << "," << x;
  const Window* w = window_system.active;
  EXPECT_EQ(w->handle, handle);
  EXPECT_EQ(w->border, 1);
  EXPECT_EQ(w->text_attr, 0x2A);
  EXPECT_EQ(w->shadow_cells, nullptr);
  EXPECT_EQ(w->title, nullptr);
  // The cursor starts in the first interior cell, one row and one column inside the corner at (3,
  // 10).
  EXPECT_EQ(hardware_row(), 4);
  EXPECT_EQ(hardware_col(), 11);
}

TEST_F(WindowStackTest, OpenMapsItsColoursOnAMonochromeScreen) {
  video_state.mono_attributes = 1;
  ASSERT_NE(win_open(0, 0, 4, 9, BOX_SINGLE, 0x1F, 0x30), 0);
  const Window* w = window_system.active;
  // The window keeps the mapped colours, not the ones it was given: 0x1F becomes 0x0F and 0x30
  // becomes 0x70. Later drawing from these fields therefore suits the screen too.
  EXPECT_EQ(w->border_attr, 0x0F);
  EXPECT_EQ(w->window_attr, 0x70);
  EXPECT_EQ(w->text_attr, 0x70);
  EXPECT_EQ(attr_at(0, 0), 0x0F);
  EXPECT_EQ(attr_at(1, 1), 0x70);
}

TEST_F(WindowStackTest, BorderlessOneCellWindowIsItsOwnInterior) {
  // The last cell of the screen, where an error of one in either direction would spill over or be
  // refused.
  ASSERT_EQ(win_open(24, 79, 24, 79, BOX_NONE, 0x1F, 0x4E), 1);
  EXPECT_EQ(cell(24, 79), make_cell(' ', 0x4E));
  EXPECT_EQ(cell(24, 78), BLANK);
  EXPECT_EQ(hardware_row(), 24);
  EXPECT_EQ(hardware_col(), 79);
  // win_goto() counts from the interior's first cell, so in a window one column wide column 1 is
  // already outside.
  EXPECT_EQ(win_goto(0, 1), WS_BAD_POSITION);
}

// One call that win_open() must turn down, with the status it must leave. The name becomes part of
// the test's name, so it has to be unique and made of letters and digits.
struct RefusedOpen {
  const char* name;
  int16_t top, left, bottom, right, style;
  int16_t status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedOpen. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusedOpen& c, std::ostream* os) { *os << c.name; }

class RefusedOpenTest : public WindowLayerTest, public ::testing::WithParamInterface<RefusedOpen> {};

TEST_P(RefusedOpenTest, ChangesNothing) {
  const RefusedOpen& c = GetParam();
  fill_screen_distinct();
  const std::vector<ScreenCell> before = screen();
  // Puts the cursor where no window would place it, so that even a brief move by the refused call
  // would show.
  pc_set_cursor(3, 4);
  EXPECT_EQ(win_open(c.top, c.left, c.bottom, c.right, c.style, 0x1F, 0x17), 0);
  EXPECT_EQ(window_system.status, c.status);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(cells_changed_off_screen(), 0);
  EXPECT_EQ(window_system.window_count, 0);
  EXPECT_EQ(window_system.active, nullptr);
  EXPECT_EQ(window_system.last_handle, 0);
  EXPECT_EQ(pc_live_allocations(), 0u);
  EXPECT_EQ(hardware_row(), 3);
  EXPECT_EQ(hardware_col(), 4);
  // The refusal consumed no handle.
  EXPECT_EQ(win_open(0, 0, 1, 1, BOX_SINGLE, 0x1F, 0x17), 1);
}

// Most cases sit right at a limit: styles -1 and 6 enclose the valid range, row 25 and column 80
// are the first ones past a 25 by 80 screen, and a bordered window one cell high or wide has no
// room for both its sides.
INSTANTIATE_TEST_SUITE_P(
    Open, RefusedOpenTest,
    ::testing::Values(RefusedOpen{"StyleMinusOne", 0, 0, 5, 5, -1, WS_BAD_BOX_STYLE},
                      RefusedOpen{"StyleSix", 0, 0, 5, 5, 6, WS_BAD_BOX_STYLE},
                      RefusedOpen{"StyleFarOut", 0, 0, 5, 5, -32768, WS_BAD_BOX_STYLE},
                      RefusedOpen{"BorderedOneRowHigh", 3, 3, 3, 10, BOX_SINGLE, WS_BAD_POSITION},
                      RefusedOpen{"BorderedOneColumnWide", 3, 3, 10, 3, BOX_BLOCK, WS_BAD_POSITION},
                      RefusedOpen{"BorderlessInverted", 5, 5, 4, 5, BOX_NONE, WS_BAD_POSITION},
                      RefusedOpen{"TopAboveTheScreen", -1, 0, 5, 5, BOX_SINGLE, WS_BAD_POSITION},
                      RefusedOpen{"LeftOfTheScreen", 0, -3, 5, 5, BOX_SINGLE, WS_BAD_POSITION},
                      RefusedOpen{"BottomPastTheLastRow", 20, 0, 25, 5, BOX_SINGLE, WS_BAD_POSITION},
                      RefusedOpen{"RightPastTheLastColumn", 0, 70, 5, 80, BOX_SINGLE, WS_BAD_POSITION},
                      RefusedOpen{"WhollyOffTheScreen", 100, 200, 110, 250, BOX_NONE, WS_BAD_POSITION}),
    case_name<RefusedOpen>);

TEST_F(WindowStackTest, OpenOnAWideScreenReachesItsLastColumnOnly) {
  // 255 is the largest width a byte can hold, so the last column is 254 and a right edge of 255
  // must be refused, not wrapped.
  set_screen_size(25, 255);
  EXPECT_EQ(win_open(0, 200, 4, 254, BOX_SINGLE, 0x1F, 0x17), 1);
  EXPECT_EQ(win_open(0, 200, 4, 255, BOX_SINGLE, 0x1F, 0x17), 0);
  EXPECT_EQ(window_system.status, WS_BAD_POSITION);
}

TEST_F(WindowStackTest, OpenWithoutMemoryFreesWhatItTookAndConsumesNoHandle) {
  // Opening takes two blocks. Failing the first tests the plain refusal, failing the second tests
  // that the first is given back.
  for (long failing : {1L, 2L}) {
    SCOPED_TRACE(failing);
    fill_screen_distinct();
    const std::vector<ScreenCell> before = screen();
    pc_fail_allocation(failing);
    EXPECT_EQ(win_open(2, 2, 8, 30, BOX_SINGLE, 0x1F, 0x17), 0);
    EXPECT_EQ(window_system.status, WS_NO_MEMORY);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(window_system.window_count, 0);
    EXPECT_EQ(window_system.last_handle, 0);
    EXPECT_EQ(pc_live_allocations(), 0u);
  }
}

TEST_F(WindowStackTest, CloseRestoresTheScreenAndTheCursorBelow) {
  fill_screen_distinct();
  const std::vector<ScreenCell> before = screen();
  pc_set_cursor(11, 12);
  ASSERT_EQ(win_open(2, 2, 12, 40, BOX_SINGLE, 0x1F, 0x17), 1);
  win_goto(3, 4);
  ASSERT_EQ(win_open(5, 20, 15, 60, BOX_DOUBLE, 0x1F, 0x47), 2);
  win_put_string("over");
  EXPECT_EQ(win_close(), WS_OK);
  EXPECT_EQ(window_system.active->handle, 1);
  EXPECT_EQ(window_system.active->next, nullptr);
  // win_goto(3, 4) counted from the interior's corner at (3, 3), which makes (6, 7). Closing the
  // upper window must bring back this position, not the one where "over" ended.
  EXPECT_EQ(hardware_row(), 6);
  EXPECT_EQ(hardware_col(), 7);
  win_goto(0, 0);
  EXPECT_EQ(win_close(), WS_OK);
  EXPECT_EQ(window_system.active, nullptr);
  EXPECT_EQ(window_system.window_count, 0);
  EXPECT_EQ(screen(), before);
  // With no window left the hardware cursor stays where the last one had it.
  EXPECT_EQ(hardware_row(), 3);
  EXPECT_EQ(hardware_col(), 3);
}

TEST_F(WindowStackTest, CloseWithNoWindowOpen) {
  // A status left from before that no call here produces, so the check proves that win_close()
  // sets it even when it has nothing to close.
  window_system.status = WS_TOO_LONG;
  EXPECT_EQ(win_close(), WS_NO_ACTIVE_WINDOW);
  EXPECT_EQ(window_system.status, WS_NO_ACTIVE_WINDOW);
}

TEST_F(WindowStackTest, CloseKeepsTheCallersTitle) {
  const std::string title = " Mine ";
  ASSERT_NE(win_open(0, 0, 5, 20, BOX_SINGLE, 0x1F, 0x17), 0);
  win_title(title.c_str(), 2, 0x1F);
  win_shadow(0x07);
  // The title belongs to the caller and the shadow's cells to the window: closing must release the
  // second and leave the first untouched.
  EXPECT_EQ(win_close(), WS_OK);
  EXPECT_EQ(title, " Mine ");
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(WindowStackTest, FindFollowsTheStackAndLeavesTheStatus) {
  win_open(0, 0, 5, 5, BOX_SINGLE, 0x1F, 0x17);
  win_open(1, 1, 6, 6, BOX_SINGLE, 0x1F, 0x17);
  // win_find() must not report through the status, found or not, so the value set here has to
  // survive all the lookups.
  window_system.status = WS_TOO_LONG;
  ASSERT_NE(win_find(1), nullptr);
  EXPECT_EQ(win_find(1)->handle, 1);
  EXPECT_EQ(win_find(2), window_system.active);
  EXPECT_EQ(win_find(3), nullptr);
  EXPECT_EQ(win_find(0), nullptr);
  EXPECT_EQ(window_system.status, WS_TOO_LONG);
}

TEST_F(WindowStackTest, ActivateWithNothingOpenOrAnUnknownHandle) {
  EXPECT_EQ(win_activate(1), WS_NO_ACTIVE_WINDOW);
  win_open(0, 0, 5, 10, BOX_SINGLE, 0x1F, 0x17);
  win_open(2, 2, 8, 14, BOX_SINGLE, 0x1F, 0x27);
  win_shadow(0x07);
  const std::vector<ScreenCell> before = screen();
  const Window* top = window_system.active;
  // Handle 7 was never given out. The refusal must come before any relinking or redrawing, so the
  // shadow, the order and the screen all stay as they were.
  EXPECT_EQ(win_activate(7), WS_NOT_FOUND);
  EXPECT_EQ(window_system.status, WS_NOT_FOUND);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(window_system.active, top);
  EXPECT_EQ(top->prev->handle, 1);
}

TEST_F(WindowStackTest, ActivatingTheActiveWindowDoesNothing) {
  win_open(0, 0, 5, 10, BOX_SINGLE, 0x1F, 0x17);
  const std::vector<ScreenCell> before = screen();
  // Moves the cursor away from the window to show that this call leaves it there, unlike an
  // activation that brings another window to the top.
  pc_set_cursor(20, 70);
  window_system.status = WS_TOO_LONG;
  EXPECT_EQ(win_activate(1), WS_OK);
  EXPECT_EQ(window_system.status, WS_OK);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(hardware_row(), 20);
  EXPECT_EQ(hardware_col(), 70);
}

// Opens a window, writes its letter in it, and records it in the model.
int16_t open_marked(StackModel& model, int top, int left, int bottom, int right, char letter) {
  const int16_t handle = win_open(static_cast<int16_t>(top), static_cast<int16_t>(left),
                                  static_cast<int16_t>(bottom), static_cast<int16_t>(right), BOX_SINGLE, 0x1F, 0x17);
  // The letters must be written before push(), which copies the window's cells from the screen. In
  // the other order the model would hold an empty interior.
  mark_interior(letter);
  model.push(handle, top, left, bottom, right);
  return handle;
}

// Works on the active window, which must also be the last in the model. The body needs no new
// capture, since the strips lie outside the window, and the colour is stored as mapped because
// compose() uses it as it is.
void shadow_top(StackModel& model, Attribute a) {
  ASSERT_EQ(win_shadow(a), WS_OK);
  model.stack.back().shadow = true;
  model.stack.back().shadow_attr = vid_map_attr(a);
}

void expect_composed(const StackModel& model) {
  const std::vector<ScreenCell> expected = model.compose();
  const std::vector<ScreenCell> actual = screen();
  EXPECT_EQ(actual, expected) << first_difference(expected, actual, model.columns);
}

TEST_F(WindowStackTest, ActivateTheBottomOfThreeAndCloseInStackOrder) {
  fill_screen_distinct();
  StackModel model;
  model.start();
  // The three windows share rows 8 to 10 and columns 20 to 30, so a wrong order shows in the cells
  // as well as in the links.
  open_marked(model, 2, 2, 10, 30, 'a');
  shadow_top(model, 0x07);
  open_marked(model, 5, 20, 14, 50, 'b');
  shadow_top(model, 0x07);
  open_marked(model, 8, 10, 18, 40, 'c');
  shadow_top(model, 0x07);
  ASSERT_EQ(win_activate(1), WS_OK);
  model.raise(1);
  expect_composed(model);
  EXPECT_EQ(window_system.active->handle, 1);
  // Raising 1 keeps the others in their order: from the top down the stack is now 1, 3, 2.
  EXPECT_EQ(window_system.active->prev->handle, 3);
  EXPECT_EQ(window_system.active->prev->prev->handle, 2);
  EXPECT_EQ(window_system.active->prev->prev->prev, nullptr);
  // The cursor goes to the activated window's cursor.
  EXPECT_EQ(hardware_row(), window_system.active->cursor_row);
  EXPECT_EQ(hardware_col(), window_system.active->cursor_col);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(win_close(), WS_OK);
    model.stack.pop_back();
    expect_composed(model);
  }
  EXPECT_EQ(screen(), model.base);
}

TEST_F(WindowStackTest, ActivatingAWindowUnderAShadowShowsItsOwnCells) {
  fill_screen_distinct();
  StackModel model;
  model.start();
  open_marked(model, 4, 4, 12, 40, 'a');
  // Its shadow covers columns 21 and 22 on rows 3 to 8, and row 9 from column 4 to 22, all beside
  // or below the window itself.
  open_marked(model, 2, 2, 8, 20, 'b');  // its shadow falls on window 1's interior
  shadow_top(model, 0x08);
  ASSERT_EQ(win_activate(1), WS_OK);
  model.raise(1);
  expect_composed(model);
  EXPECT_EQ(char_at(5, 21), 'a');  // was under window 2's right strip
  EXPECT_EQ(char_at(9, 10), 'a');  // was under its bottom strip
  // Back on top, window 2's shadow falls on window 1's cells again.
  ASSERT_EQ(win_activate(2), WS_OK);
  model.raise(2);
  expect_composed(model);
  // A shadow keeps the character and replaces the colour. The cell was 'a' in 0x10, without the
  // blink bit, so plain 0x08 remains.
  EXPECT_EQ(cell(5, 21), make_cell('a', 0x08));
  win_close();
  model.stack.pop_back();
  expect_composed(model);
  win_close();
  EXPECT_EQ(screen(), model.base);
}

TEST_F(WindowStackTest, ActivatingAShadowedWindowMovesItsShadowOnTop) {
  fill_screen_distinct();
  StackModel model;
  model.start();
  open_marked(model, 3, 3, 9, 25, 'a');
  shadow_top(model, 0x07);
  open_marked(model, 6, 20, 15, 50, 'b');  // covers part of window 1's shadow
  // Window 1's right strip is on columns 26 and 27, rows 4 to 9. Once it is on top, the strip must
  // be drawn from window 2's cells and not from those it was first laid over.
  ASSERT_EQ(win_activate(1), WS_OK);
  model.raise(1);
  expect_composed(model);
  EXPECT_EQ(cell(7, 26), make_cell('b', 0x07));  // window 1's shadow over window 2's interior
  win_close();
  model.stack.pop_back();
  expect_composed(model);
  win_close();
  EXPECT_EQ(screen(), model.base);
}

// Two shadows of different colours stacked over a cell of T, on a blinking
// screen: each layer must be rendered from the one right beneath it.
TEST_F(WindowStackTest, ActivationRendersEachShadowFromTheLayerBeneath) {
  // Bit 0x80 is set in every cell, and shadows carry that bit over from the cell beneath. This
  // makes it visible which layer a shadow was drawn from.
  for (int i = 0; i < static_cast<int>(screen_size()); ++i)
    vid_memory()[i] = make_cell(static_cast<uint8_t>('0' + i % 10), static_cast<Attribute>(0x80 | (i % 0x7F)));
  StackModel model;
  model.start();
  open_marked(model, 5, 5, 12, 30, 't');
  open_marked(model, 2, 2, 6, 10, 'w');
  shadow_top(model, 0x30);
  open_marked(model, 1, 1, 6, 10, 'x');  // its shadow strips lie on window 2's
  // Cell (7, 8) lies in both bottom strips: row 7 from column 4 to 12 for window 2 and from column
  // 3 to 12 for window 3.
  shadow_top(model, 0x50);
  ASSERT_EQ(win_activate(1), WS_OK);
  model.raise(1);
  expect_composed(model);
  // T's own cell under both shadows shows without any blink.
  EXPECT_EQ(cell(7, 8), model.stack.back().body[size_t(2 * 26 + 3)]);
  // The text there was written in 0x11. A blink bit would mean that the starting screen had shown
  // through.
  EXPECT_EQ(attr_at(7, 8) & 0x80, 0x00);
  // With T gone, the starting cell at (7, 8) blinks, window 2's shadow makes it 0x30 | 0x80, and
  // window 3's shadow over that makes it 0x50 | 0x80.
  ASSERT_EQ(win_close(), WS_OK);
  model.stack.pop_back();
  expect_composed(model);
  // Under T there is again window 3's shadow over window 2's shadow.
  EXPECT_EQ(attr_at(7, 8), 0x50 | 0x80);
  // Swaps the two shadowed windows, so the same strips must now be rendered in the opposite order.
  ASSERT_EQ(win_activate(2), WS_OK);
  model.raise(2);
  expect_composed(model);
  while (!model.stack.empty()) {
    win_close();
    model.stack.pop_back();
    expect_composed(model);
  }
}

TEST_F(WindowStackTest, HandlesWrapToOneAfterTheHighest) {
  // Sets the counter directly to just below the largest int16_t. Counting on would go negative,
  // and 0 is what a failed open returns, so the next handle must be 1.
  window_system.last_handle = 32766;
  EXPECT_EQ(win_open(0, 0, 3, 3, BOX_SINGLE, 0x1F, 0x17), 32767);
  EXPECT_EQ(win_open(0, 0, 3, 3, BOX_SINGLE, 0x1F, 0x17), 1);
  EXPECT_EQ(window_system.last_handle, 1);
}

TEST_F(WindowStackTest, WrappedHandlesSkipThoseStillOpen) {
  for (int i = 0; i < 3; ++i) win_open(0, 0, 3, 3, BOX_SINGLE, 0x1F, 0x17);  // 1, 2, 3
  // The count wraps to 1, but 1, 2 and 3 are still open, so the search has to go on to 4.
  window_system.last_handle = 32767;
  EXPECT_EQ(win_open(0, 0, 3, 3, BOX_SINGLE, 0x1F, 0x17), 4);
  win_close();
  win_close();  // 3 is free again
  // The two closings took away 4 and then 3. Counting on from 2 must therefore find 3 free, and 4
  // after it.
  window_system.last_handle = 2;
  EXPECT_EQ(win_open(0, 0, 3, 3, BOX_SINGLE, 0x1F, 0x17), 3);
  EXPECT_EQ(win_open(0, 0, 3, 3, BOX_SINGLE, 0x1F, 0x17), 4);
}

TEST_F(WindowStackTest, SixtyFiveThousandOpensNeverReturnZero) {
  win_open(0, 0, 24, 79, BOX_SINGLE, 0x1F, 0x17);  // handle 1 stays open throughout
  // With 1 taken, a full round has 32766 handles, from 2 to 32767, so 65536 opens go round twice
  // and start a third time. Closing at once keeps the stack at two windows.
  for (int i = 0; i < 65536; ++i) {
    const int16_t handle = win_open(1, 1, 3, 3, BOX_SINGLE, 0x1F, 0x17);
    ASSERT_GE(handle, 2) << "open number " << i;
    win_close();
  }
}

TEST_F(WindowStackTest, SaveAndRestoreAreaRoundTrip) {
  fill_screen_distinct();
  const std::vector<ScreenCell> before = screen();
  SavedArea* area = win_save_area(3, 5, 6, 12);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->start_row, 3);
  EXPECT_EQ(area->end_col, 12);
  EXPECT_EQ(saved_area_cells(area)[0], cell(3, 5));
  // The cells are stored row after row. Columns 5 to 12 make rows of 8, so index 8 + 1 is the
  // second cell of the second row, at (4, 6).
  EXPECT_EQ(saved_area_cells(area)[8 + 1], cell(4, 6));
  scr_fill(0, 0, 24, 79, '#', 0x4F);
  win_restore_area(area);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool inside = y >= 3 && y <= 6 && x >= 5 && x <= 12;
      ASSERT_EQ(cell(y, x), inside ? before[y * 80 + x] : make_cell('#', 0x4F)) << y << "," << x;
    }
  // win_restore_area() also frees the area, so the pointer must not be used after it.
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(WindowStackTest, SaveAreaOutOfMemory) {
  pc_fail_allocation(1);
  window_system.status = WS_TOO_LONG;
  EXPECT_EQ(win_save_area(0, 0, 1, 1), nullptr);
  // The failure shows only in the null result. The status stays as it was and is left for the
  // caller to set.
  EXPECT_EQ(window_system.status, WS_TOO_LONG);
}

TEST_F(WindowStackTest, AreasReachingOffTheScreenTouchOnlyTheScreen) {
  fill_screen_distinct();
  const std::vector<ScreenCell> before = screen();
  // Reaches two rows above and below the screen and five columns past its right edge. Of each row
  // only columns 75 to 79 exist, and these must come back without the rest wrapping into the next
  // row.
  SavedArea* area = win_save_area(-2, 75, 26, 84);
  ASSERT_NE(area, nullptr);
  scr_fill(0, 0, 24, 79, '#', 0x4F);
  win_restore_area(area);
  for (int y = 0; y < 25; ++y) ASSERT_EQ(cell(y, 77), before[y * 80 + 77]);
  EXPECT_EQ(cells_changed_off_screen(), 0);
  SavedArea* inverted = win_save_area(5, 5, 4, 4);  // holds no cells
  // An area without cells is still a real block, not a failure, and has to be restored like any
  // other so that it is freed.
  ASSERT_NE(inverted, nullptr);
  win_restore_area(inverted);
  EXPECT_EQ(cells_changed_off_screen(), 0);
}

}  // namespace
