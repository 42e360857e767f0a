/*
 * Checks what titles, border text and shadows do to the cells of an open window, and what status
 * each call leaves behind. Most tests open a window, take a copy of the screen, call one
 * decoration and compare cell by cell. The calls work on the active window in the shared
 * window_system, so a window has to be opened first; the last test covers the case without one.
 * Refused calls are checked as closely as accepted ones: they must report a status and, apart from
 * one title case, leave the screen as it was. Tables of cases cover the limits of widths, offsets
 * and screen edges.
 */
#include "windows/decor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/output.h"
#include "windows/window.h"
#include "window_fixture.h"

namespace {

using namespace window_tests;

// The border and title colours differ, so an attribute alone tells whether a cell of the top row
// belongs to the title.
constexpr Attribute BORDER_ATTR = 0x1F;
constexpr Attribute TITLE_ATTR = 0x4E;
constexpr int TOP = 2, BOTTOM = 6;

class DecorTest : public WindowLayerTest {
 protected:
  // A failed ASSERT_NE returns only from this helper, so the calling test still runs on after the
  // failure is recorded.
  static void open(int left, int right, int16_t style = BOX_SINGLE) {
    ASSERT_NE(win_open(TOP, static_cast<int16_t>(left), BOTTOM, static_cast<int16_t>(right), style, BORDER_ATTR, 0x17),
              0);
  }
  // The top border row between (and including) the corners as text.
  static std::string top_row(int left, int right) { return text_at(TOP, left, right - left + 1); }
  // What a plain top border of this width looks like, with `title` at `column`.
  static std::string bordered(int left, int right, int column, const std::string& title) {
    // Entries 0, 1 and 2 of a box style are used as the left corner, the horizontal line and the
    // right corner. The title then overwrites as many cells as it has characters, which keeps the
    // row's width; `column` is a screen column, hence the subtraction of `left`.
    std::string row(static_cast<size_t>(right - left + 1), static_cast<char>(box_styles[BOX_SINGLE][1]));
    row.front() = static_cast<char>(box_styles[BOX_SINGLE][0]);
    row.back() = static_cast<char>(box_styles[BOX_SINGLE][2]);
    row.replace(static_cast<size_t>(column - left), title.size(), title);
    return row;
  }
};

// ---- Titles -----------------------------------------------------------------------

struct TitleCase {
  // Position 1 puts the title on the left and 2 in the centre; other values, such as 3, 0 and -1
  // in the table, put it on the right.
  const char* name;
  int left, right;
  std::string title;
  int16_t position;
  int column;         // where the title starts
  std::string shown;  // what of it is shown
};

// GoogleTest finds this overload by the type's namespace and prints the case's name instead of its
// raw bytes.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleTest : public DecorTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, LandsBetweenTheCorners) {
  const TitleCase& c = GetParam();
  open(c.left, c.right);
  EXPECT_EQ(win_title(c.title.c_str(), c.position, TITLE_ATTR), WS_OK);
  EXPECT_EQ(top_row(c.left, c.right), bordered(c.left, c.right, c.column, c.shown));
  if (!c.shown.empty()) {
    EXPECT_EQ(attr_at(TOP, c.column), TITLE_ATTR);
    // The cell just after the title must keep the border's colour; when the title fills the row,
    // that cell is the right corner.
    EXPECT_EQ(attr_at(TOP, c.column + static_cast<int>(c.shown.size())), BORDER_ATTR);
  }
  // This compares pointers, not characters: the window keeps the caller's own string, so that
  // string must live as long as the window may use it.
  EXPECT_EQ(window_system.active->title, c.title.c_str());
}

// The string has 73 characters, one more than the 72 cells between corners at columns 3 and 76, so
// exactly the last 'y' is cut.
const std::string SEVENTY_THREE = std::string(36, 'x') + "|" + std::string(36, 'y');

// A centred title starts at left + 1 + inside / 2 - length / 2: between 28 and 52 there are 23
// cells, and 18 characters start at 29 + 11 - 9 = 31. With fewer than two spare cells it starts
// right after the corner. Left and right titles leave one border cell beside their corner only
// when at least three cells are spare: 7 characters in 10 cells start at 2 on the left, 8 start at
// 1.
INSTANTIATE_TEST_SUITE_P(
    Decor, TitleTest,
    ::testing::Values(
        TitleCase{"CentredLevelTitle", 28, 52, " Choose New Level ", 2, 31, " Choose New Level "},
        TitleCase{"LongLeftTitleIsCut", 3, 76, SEVENTY_THREE, 1, 4, SEVENTY_THREE.substr(0, 72)},
        TitleCase{"LeftWithThreeSpareCells", 0, 11, "1234567", 1, 2, "1234567"},
        TitleCase{"LeftWithTwoSpareCells", 0, 11, "12345678", 1, 1, "12345678"},
        TitleCase{"CentreWithTwoSpareCells", 0, 11, "12345678", 2, 2, "12345678"},
        TitleCase{"CentreWithOneSpareCell", 0, 11, "123456789", 2, 1, "123456789"},
        TitleCase{"CentreOddHalves", 0, 12, "123", 2, 5, "123"},
        TitleCase{"RightWithThreeSpareCells", 0, 11, "1234567", 3, 3, "1234567"},
        TitleCase{"RightWithTwoSpareCells", 0, 11, "12345678", 3, 3, "12345678"},
        TitleCase{"RightFillingTheBorder", 0, 11, "1234567890", 3, 1, "1234567890"},
        TitleCase{"RightTooLongIsCut", 0, 11, "1234567890AB", 3, 1, "1234567890"},
        TitleCase{"PositionZeroIsRight", 0, 11, "ab", 0, 8, "ab"},
        TitleCase{"NegativePositionIsRight", 0, 11, "ab", -1, 8, "ab"},
        TitleCase{"NoRoomBetweenTheCorners", 10, 11, "abc", 2, 11, ""},
        TitleCase{"EmptyTitle", 0, 11, "", 1, 2, ""}),
    case_name<TitleCase>);

// The second title is shorter than the first, so without a fresh border the ends of the first
// would still show. "Short" lands at 1 + 29 / 2 - 5 / 2 = 13.
TEST_F(DecorTest, ASecondTitleRedrawsTheBorderFirst) {
  open(0, 30);
  const std::string first = "A Rather Long First Title";
  const std::string second = "Short";
  win_title(first.c_str(), 1, TITLE_ATTR);
  EXPECT_EQ(win_title(second.c_str(), 2, TITLE_ATTR), WS_OK);
  EXPECT_EQ(top_row(0, 30), bordered(0, 30, 13, second));
  EXPECT_EQ(window_system.active->title, second.c_str());
  // A null title takes the old one away: the border is plain again, in its own colour, and the
  // window's title pointer is null.
  EXPECT_EQ(win_title(nullptr, 1, TITLE_ATTR), WS_OK);
  EXPECT_EQ(top_row(0, 30), bordered(0, 30, 1, ""));
  EXPECT_EQ(attr_at(TOP, 13), BORDER_ATTR);
  EXPECT_EQ(window_system.active->title, nullptr);
}

// Border text is not kept with the window, so replacing a title loses it; it has to be written
// again after the new title.
TEST_F(DecorTest, RedrawingForATitleWipesBorderText) {
  open(0, 30);
  win_title("One", 1, TITLE_ATTR);
  win_border_text("text", 0, 20, TITLE_ATTR);
  win_title("Two", 1, TITLE_ATTR);
  EXPECT_EQ(top_row(0, 30), bordered(0, 30, 2, "Two"));
}

TEST_F(DecorTest, TitleOnABorderlessWindowIsRecordedButNotShown) {
  ASSERT_NE(win_open(TOP, 0, BOTTOM, 20, BOX_NONE, BORDER_ATTR, 0x17), 0);
  const std::vector<ScreenCell> before = screen();
  const char* title = "hidden";
  EXPECT_EQ(win_title(title, 2, TITLE_ATTR), WS_OK);
  EXPECT_EQ(screen(), before);
  // The call succeeds and the pointer is stored although no cell changes.
  EXPECT_EQ(window_system.active->title, title);
}

TEST_F(DecorTest, TitleWithoutMemoryKeepsTheOldTitle) {
  open(0, 30);
  const std::vector<ScreenCell> before = screen();
  // Only the next allocation fails. With no earlier title the failed call leaves both the screen
  // and the title pointer untouched.
  pc_fail_allocation(1);
  EXPECT_EQ(win_title("New", 1, TITLE_ATTR), WS_NO_MEMORY);
  EXPECT_EQ(window_system.status, WS_NO_MEMORY);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(window_system.active->title, nullptr);
  const char* old_title = "Old";
  win_title(old_title, 1, TITLE_ATTR);
  pc_fail_allocation(1);
  // With an old title in place the border has already been redrawn when the allocation fails, so
  // the row shows no title while the pointer still names the old one.
  EXPECT_EQ(win_title("New", 1, TITLE_ATTR), WS_NO_MEMORY);
  EXPECT_EQ(top_row(0, 30), bordered(0, 30, 1, ""));  // the redraw came first
  EXPECT_EQ(window_system.active->title, old_title);
}

TEST_F(DecorTest, TitleColourIsMapped) {
  // With this flag set, colours are turned into monochrome ones before they reach the screen: 0x4E
  // is written as 0x0F.
  video_state.mono_attributes = 1;
  open(0, 30);
  win_title("Mono", 1, 0x4E);
  EXPECT_EQ(attr_at(TOP, 2), 0x0F);
}

// ---- Border text ------------------------------------------------------------------

struct BorderTextCase {
  // `where` is 0 for the top border and any other value for the bottom one; `offset` counts from
  // the left corner, which is itself offset 0.
  const char* name;
  int left, right;
  std::string text;
  int16_t where, offset;
  int16_t status;
  int row, column;  // where the text lands when accepted
};

void PrintTo(const BorderTextCase& c, std::ostream* os) { *os << c.name; }

class BorderTextTest : public DecorTest, public ::testing::WithParamInterface<BorderTextCase> {};

TEST_P(BorderTextTest, IsPlacedOrRefused) {
  const BorderTextCase& c = GetParam();
  // Distinct cells under the window make a stray write visible wherever it lands.
  fill_screen_distinct();
  open(c.left, c.right);
  const std::vector<ScreenCell> before = screen();
  EXPECT_EQ(win_border_text(c.text.c_str(), c.where, c.offset, 0x1E), c.status);
  EXPECT_EQ(window_system.status, c.status);
  if (c.status != WS_OK) {
    // A refused text must not be written in part, not even the characters that would have fitted.
    EXPECT_EQ(screen(), before);
    return;
  }
  EXPECT_EQ(text_at(c.row, c.column, static_cast<int>(c.text.size())), c.text);
  if (!c.text.empty()) {
    EXPECT_EQ(attr_at(c.row, c.column), 0x1E);
  }
  const std::vector<ScreenCell> after = screen();
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += after[i] != before[i];
  // The text's attribute 0x1E differs from the border's 0x1F, so each placed character changes its
  // cell; one write beyond the text would push the count over its length.
  EXPECT_LE(changed, static_cast<int>(c.text.size()));
}

// With the left corner at 3, ten characters at offset 64 cover columns 67 to 76 and end on the
// right corner; offset 65 would end at 77 and is refused. The far offsets guard the sum against
// wrapping: 3 + 32767 no longer fits in an int16_t.
INSTANTIATE_TEST_SUITE_P(
    Decor, BorderTextTest,
    ::testing::Values(
        BorderTextCase{"FooterAtThirtyThree", 3, 76, " [ESC] To Exit ", 1, 33, WS_OK, BOTTOM, 36},
        BorderTextCase{"TopBorder", 3, 76, "top", 0, 4, WS_OK, TOP, 7},
        BorderTextCase{"AnyNonZeroIsTheBottom", 3, 76, "low", -5, 4, WS_OK, BOTTOM, 7},
        BorderTextCase{"OffsetZeroIsTheLeftCorner", 3, 76, "corner", 1, 0, WS_OK, BOTTOM, 3},
        BorderTextCase{"MayReachTheRightCorner", 3, 76, "0123456789", 1, 64, WS_OK, BOTTOM, 67},
        BorderTextCase{"OnePastTheRightCorner", 3, 76, "0123456789", 1, 65, WS_TOO_LONG, 0, 0},
        BorderTextCase{"NegativeOffset", 3, 76, "abc", 1, -1, WS_TOO_LONG, 0, 0},
        BorderTextCase{"FarNegativeOffset", 3, 76, "abc", 0, -32768, WS_TOO_LONG, 0, 0},
        BorderTextCase{"FarPositiveOffset", 3, 76, "abc", 0, 32767, WS_TOO_LONG, 0, 0},
        // An unsigned length test would wrap here (0 + 0 + 0 - 1) and refuse;
        // the sound result, and the one meant: an empty text always fits.
        BorderTextCase{"EmptyTextAtTheScreensFirstColumnFits", 0, 20, "", 1, 0, WS_OK, BOTTOM, 0}),
    case_name<BorderTextCase>);

TEST_F(DecorTest, BorderTextNeedsABorder) {
  ASSERT_NE(win_open(TOP, 0, BOTTOM, 20, BOX_NONE, BORDER_ATTR, 0x17), 0);
  const std::vector<ScreenCell> before = screen();
  EXPECT_EQ(win_border_text("x", 1, 1, 0x1E), WS_NO_BORDER);
  EXPECT_EQ(screen(), before);
}

// ---- Shadows ------------------------------------------------------------------

class ShadowTest : public DecorTest {
 protected:
  static constexpr int T = 3, L = 5, B = 8, R = 20;
  // The right strip is two columns wide and starts one row below the window's top; the bottom
  // strip is one row high and starts two columns in. The corner where they meet counts as part of
  // the bottom strip, so no cell is in both.
  static bool in_strips(int y, int x) {
    const bool right = y >= T + 1 && y <= B && (x == R + 1 || x == R + 2);
    const bool bottom = y == B + 1 && x >= L + 2 && x <= R + 2;
    return right || bottom;
  }
};

TEST_F(ShadowTest, DarkensTheStripsKeepingCharactersAndBlink) {
  fill_screen_distinct();
  // `under` is the screen before the window and `before` the screen with it; the saved shadow
  // cells are compared with the first, the darkened ones with the second.
  const std::vector<ScreenCell> under = screen();
  ASSERT_NE(win_open(T, L, B, R, BOX_SINGLE, BORDER_ATTR, 0x17), 0);
  const std::vector<ScreenCell> before = screen();
  EXPECT_EQ(win_shadow(0x08), WS_OK);
  int shaded = 0;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      const ScreenCell was = before[static_cast<size_t>(y * 80 + x)];
      if (!in_strips(y, x)) {
        ASSERT_EQ(cell(y, x), was) << y << "," << x;
        continue;
      }
      ++shaded;
      // Only the blink bit of the old attribute survives: a cell with 0x9E becomes 0x08 | 0x80 =
      // 0x88.
      ASSERT_EQ(cell(y, x), make_cell(cell_char(was), static_cast<Attribute>(0x08 | (cell_attr(was) & 0x80))))
          << y << "," << x;
    }
  // For this window that is 2 * 5 cells on the right and 16 below, 26 in all.
  EXPECT_EQ(shaded, 2 * (B - T) + (R - L + 1));
  const Window* w = window_system.active;
  EXPECT_EQ(w->shadow_attr, 0x08);
  ASSERT_NE(w->shadow_cells, nullptr);
  // The saved cells hold the right strip first, two for each row, and then the bottom strip from
  // index 10 to 25. Code that puts them back must keep to this order.
  EXPECT_EQ(w->shadow_cells[0], under[(T + 1) * 80 + R + 1]);
  EXPECT_EQ(w->shadow_cells[1], under[(T + 1) * 80 + R + 2]);
  EXPECT_EQ(w->shadow_cells[2 * (B - T)], under[(B + 1) * 80 + L + 2]);
  EXPECT_EQ(w->shadow_cells[2 * (B - T) + (R - L)], under[(B + 1) * 80 + R + 2]);
}

// Saving the strips a second time would store the darkened cells and lose the real ones, so a
// further call succeeds without changing the colour or allocating.
TEST_F(ShadowTest, ASecondShadowChangesNothing) {
  fill_screen_distinct();
  ASSERT_NE(win_open(T, L, B, R, BOX_SINGLE, BORDER_ATTR, 0x17), 0);
  win_shadow(0x08);
  const std::vector<ScreenCell> before = screen();
  const size_t blocks = pc_live_allocations();
  EXPECT_EQ(win_shadow(0x70), WS_OK);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(window_system.active->shadow_attr, 0x08);
  EXPECT_EQ(pc_live_allocations(), blocks);
}

TEST_F(ShadowTest, WithoutMemoryTheWindowStaysWithoutShadow) {
  fill_screen_distinct();
  ASSERT_NE(win_open(T, L, B, R, BOX_SINGLE, BORDER_ATTR, 0x17), 0);
  const std::vector<ScreenCell> before = screen();
  pc_fail_allocation(1);
  EXPECT_EQ(win_shadow(0x08), WS_NO_MEMORY);
  EXPECT_EQ(window_system.status, WS_NO_MEMORY);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(window_system.active->shadow_cells, nullptr);
  EXPECT_EQ(win_shadow(0x08), WS_OK);  // a later one still works
}

TEST_F(ShadowTest, UnshadowAndCloseGiveBackEveryCellExactly) {
  fill_screen_distinct();
  // The saved cells must go back as they were; sending them through the monochrome mapping would
  // change their attributes.
  video_state.mono_attributes = 1;  // what lies beneath was never mapped
  const std::vector<ScreenCell> under = screen();
  ASSERT_NE(win_open(T, L, B, R, BOX_SINGLE, BORDER_ATTR, 0x17), 0);
  const std::vector<ScreenCell> opened = screen();
  win_shadow(0x07);
  EXPECT_EQ(win_unshadow(), WS_OK);
  EXPECT_EQ(screen(), opened);
  EXPECT_EQ(window_system.active->shadow_cells, nullptr);
  EXPECT_EQ(win_unshadow(), WS_OK);  // no shadow: nothing to do
  EXPECT_EQ(screen(), opened);
  win_shadow(0x07);
  // Closing with the shadow still on must restore the strips as well as the window's own area.
  win_close();
  EXPECT_EQ(screen(), under);
}

TEST_F(ShadowTest, ShadowColourIsMapped) {
  video_state.mono_attributes = 1;
  ASSERT_NE(win_open(T, L, B, R, BOX_SINGLE, BORDER_ATTR, 0x17), 0);
  // The mapped colour 0x70 is both stored in the window and painted.
  win_shadow(0x30);
  EXPECT_EQ(window_system.active->shadow_attr, 0x70);
  EXPECT_EQ(attr_at(T + 1, R + 1), 0x70);
}

struct EdgeShadowCase {
  const char* name;
  int16_t top, left, bottom, right;
  bool right_strip, bottom_strip;
};

void PrintTo(const EdgeShadowCase& c, std::ostream* os) { *os << c.name; }

class EdgeShadowTest : public DecorTest, public ::testing::WithParamInterface<EdgeShadowCase> {};

TEST_P(EdgeShadowTest, AddsOnlyStripsThatLieOnTheScreen) {
  const EdgeShadowCase& c = GetParam();
  fill_screen_distinct();
  const std::vector<ScreenCell> under = screen();
  ASSERT_NE(win_open(c.top, c.left, c.bottom, c.right, BOX_SINGLE, BORDER_ATTR, 0x17), 0);
  const std::vector<ScreenCell> before = screen();
  EXPECT_EQ(win_shadow(0x08), WS_OK);
  // Checked once after the shadow and again after closing, since saving, darkening and restoring
  // could each run past the edge.
  EXPECT_EQ(cells_changed_off_screen(), 0);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool right = c.right_strip && y >= c.top + 1 && y <= c.bottom && (x == c.right + 1 || x == c.right + 2);
      const bool bottom = c.bottom_strip && y == c.bottom + 1 && x >= c.left + 2 && x <= c.right + 2;
      const ScreenCell was = before[static_cast<size_t>(y * 80 + x)];
      const ScreenCell expected =
          right || bottom ? make_cell(cell_char(was), static_cast<Attribute>(0x08 | (cell_attr(was) & 0x80))) : was;
      ASSERT_EQ(cell(y, x), expected) << y << "," << x;
    }
  win_close();
  EXPECT_EQ(screen(), under);
  EXPECT_EQ(cells_changed_off_screen(), 0);
}

// The last column is 79, so a window ending at 77 has just enough room. From 78 on both strips are
// dropped, because the bottom one also reaches to right + 2. A window ending on row 24 loses only
// the bottom strip.
INSTANTIATE_TEST_SUITE_P(Decor, EdgeShadowTest,
                         ::testing::Values(EdgeShadowCase{"RoomForBoth", 10, 10, 20, 77, true, true},
                                           EdgeShadowCase{"OneColumnShort", 10, 10, 20, 78, false, false},
                                           EdgeShadowCase{"AtTheRightEdge", 10, 10, 20, 79, false, false},
                                           EdgeShadowCase{"AtTheBottom", 15, 10, 24, 40, true, false},
                                           EdgeShadowCase{"WholeScreen", 0, 0, 24, 79, false, false}),
                         case_name<EdgeShadowCase>);

TEST_F(DecorTest, EveryDecorationNeedsAWindow) {
  fill_screen_distinct();
  const std::vector<ScreenCell> before = screen();
  EXPECT_EQ(win_title("x", 1, 0x07), WS_NO_ACTIVE_WINDOW);
  EXPECT_EQ(win_border_text("x", 1, 1, 0x07), WS_NO_ACTIVE_WINDOW);
  EXPECT_EQ(win_shadow(0x07), WS_NO_ACTIVE_WINDOW);
  EXPECT_EQ(win_unshadow(), WS_NO_ACTIVE_WINDOW);
  EXPECT_EQ(window_system.status, WS_NO_ACTIVE_WINDOW);
  EXPECT_EQ(screen(), before);
}

}  // namespace
