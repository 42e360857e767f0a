/*
 * Draws through the screen calls, then reads the cells back from video memory and compares them
 * with literal expectations. Before each test the fixture resets the program and only then sets a
 * screen of 5 by 10 cells, since the reset covers the video layer too. A misplaced write lands
 * either in a wrong cell of the screen or in the segment behind it, and one counting helper
 * watches each. The box test builds its expected picture from box_styles, while another test pins
 * that table to literal bytes.
 */
#include "screen/primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/script/script.h"
#include "screen/video.h"
#include "support/program.h"

namespace {

// A space in attribute 07h, the value that the counters take for an untouched cell.
constexpr ScreenCell BLANK = make_cell(' ', 0x07);

// A small screen of 5 rows of 10 columns in the colour segment; every cell
// of the segment past the screen must stay blank.
class PrimitivesTest : public ::testing::Test {
 protected:
  static constexpr int ROWS = 5, COLUMNS = 10;

  void SetUp() override {
    reset_program(script);
    video_state.rows = ROWS;
    video_state.columns = COLUMNS;
  }

  // Cells lie row by row: row 2, column 9 is cell 2 * 10 + 9 = 29. The width is the constant, so
  // the lookup holds even while a test changes video_state.
  static ScreenCell cell(int row, int column) { return vid_memory()[row * COLUMNS + column]; }
  static uint8_t ch(int row, int column) { return cell_char(cell(row, column)); }
  static std::string row_text(int row) {
    std::string text;
    for (int c = 0; c < COLUMNS; ++c) text += static_cast<char>(ch(row, c));
    return text;
  }
  static std::vector<ScreenCell> screen() {
    return std::vector<ScreenCell>(vid_memory(), vid_memory() + ROWS * COLUMNS);
  }
  // Number of cells changed anywhere in the segment outside the screen.
  static int cells_written_off_screen() {
    int changed = 0;
    for (size_t i = ROWS * COLUMNS; i < PC_SEGMENT_CELLS; ++i) changed += vid_memory()[i] != BLANK && vid_memory()[i] != 0;  // 0: past every screen so far
    return changed;
  }
  static int cells_changed_on_screen() {
    int changed = 0;
    for (ScreenCell c : screen()) changed += c != BLANK;
    return changed;
  }

  ScriptBackend script;
};

TEST_F(PrimitivesTest, PrintCharWritesOneCellWithItsAttribute) {
  scr_print_char(2, 9, 0x1E, 'Z');
  EXPECT_EQ(cell(2, 9), make_cell('Z', 0x1E));
  EXPECT_EQ(cells_changed_on_screen(), 1);
  EXPECT_EQ(cells_written_off_screen(), 0);
}

TEST_F(PrimitivesTest, PrintCharOffTheScreenWritesNothing) {
  // One step past each edge, then the int16_t extremes. Without a column check {0, COLUMNS} would
  // be cell 10, which is row 1, column 0, so the count on the screen matters as much as the one
  // behind it.
  const int16_t positions[][2] = {{-1, 0}, {0, -1}, {ROWS, 0}, {0, COLUMNS}, {-32768, -32768}, {32767, 32767}};
  for (const auto& p : positions) scr_print_char(p[0], p[1], 0x4F, '#');
  EXPECT_EQ(cells_changed_on_screen(), 0);
  EXPECT_EQ(cells_written_off_screen(), 0);
}

TEST_F(PrimitivesTest, AttributesAreMappedOnAMonochromeScreen) {
  // 1Fh and 4Eh are expected as 0Fh, 71h and 30h as 70h. Each drawing call gets a cell of its own,
  // so one that skips the mapping shows up.
  video_state.mono_attributes = 1;
  scr_print_char(0, 0, 0x1F, 'a');
  scr_print_string(1, 0, 0x4E, "b");
  scr_fill(2, 0, 2, 0, 'c', 0x71);
  scr_box(3, 0, 4, 1, BOX_SINGLE, 0x30);
  EXPECT_EQ(cell(0, 0), make_cell('a', 0x0F));
  EXPECT_EQ(cell(1, 0), make_cell('b', 0x0F));
  EXPECT_EQ(cell(2, 0), make_cell('c', 0x70));
  EXPECT_EQ(cell_attr(cell(3, 0)), 0x70);
}

TEST_F(PrimitivesTest, StringRunsOnIntoTheNextRow) {
  scr_print_string(0, 7, 0x17, "ABCDE");
  EXPECT_EQ(row_text(0), "       ABC");
  EXPECT_EQ(row_text(1), "DE        ");
  EXPECT_EQ(cell(1, 1), make_cell('E', 0x17));
}

TEST_F(PrimitivesTest, StringStopsAtTheEndOfTheScreen) {
  // W and X take cells 48 and 49, the last two; Y and Z would be cells 50 and 51, where the
  // off-screen count starts.
  scr_print_string(ROWS - 1, 8, 0x17, "WXYZ");
  EXPECT_EQ(row_text(ROWS - 1), "        WX");
  EXPECT_EQ(cells_changed_on_screen(), 2);
  EXPECT_EQ(cells_written_off_screen(), 0);
}

TEST_F(PrimitivesTest, StringLeftOfTheScreenDropsTheCharactersOutside) {
  // A bare index of 1 * 10 - 2 = 8 would put A and B at the end of row 0, so that row is checked
  // for blanks.
  scr_print_string(1, -2, 0x17, "ABCD");
  EXPECT_EQ(row_text(0), std::string(COLUMNS, ' '));
  EXPECT_EQ(row_text(1), "CD        ");
  // The text starts at cell -1 * 10 + 8 = -2, so a and b are lost and c and d reach cells 0 and 1.
  scr_print_string(-1, 8, 0x17, "abcd");  // runs on from above into row 0
  EXPECT_EQ(row_text(0), "cd        ");
  EXPECT_EQ(cells_written_off_screen(), 0);
}

TEST_F(PrimitivesTest, EmptyStringWritesNothingAndBytesStayRaw) {
  scr_print_string(0, 0, 0x17, "");
  EXPECT_EQ(cells_changed_on_screen(), 0);
  // These bytes are negative where char is signed, and must come back as the same unsigned values.
  scr_print_string(0, 0, 0x17, "\xB0\xDB\xFF");
  EXPECT_EQ(ch(0, 0), 0xB0);
  EXPECT_EQ(ch(0, 1), 0xDB);
  EXPECT_EQ(ch(0, 2), 0xFF);
}

TEST_F(PrimitivesTest, ScreenWithoutColumnsTakesNoWrites) {
  video_state.columns = 0;
  scr_print_string(0, 0, 0x17, "ABC");
  scr_print_char(0, 0, 0x17, 'A');
  scr_fill(0, 0, 4, 9, 'F', 0x17);
  scr_box(0, 0, 4, 9, BOX_SINGLE, 0x17);
  video_state.columns = COLUMNS;
  EXPECT_EQ(cells_changed_on_screen(), 0);
  EXPECT_EQ(cells_written_off_screen(), 0);
}

TEST_F(PrimitivesTest, FillWritesExactlyTheRectangle) {
  scr_fill(1, 2, 3, 4, '*', 0x2A);
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c) {
      // Both corners belong to the rectangle: rows 1 to 3 and columns 2 to 4 make nine cells.
      const bool inside = r >= 1 && r <= 3 && c >= 2 && c <= 4;
      EXPECT_EQ(cell(r, c), inside ? make_cell('*', 0x2A) : BLANK) << r << "," << c;
    }
}

TEST_F(PrimitivesTest, FillOfAnEmptyRectangleWritesNothing) {
  scr_fill(3, 2, 2, 4, '*', 0x2A);  // bottom above top
  scr_fill(1, 4, 3, 3, '*', 0x2A);  // right left of left
  EXPECT_EQ(cells_changed_on_screen(), 0);
}

TEST_F(PrimitivesTest, FillIsClippedToTheScreen) {
  // 32767 is the largest int16_t, so a 16-bit loop counter that had to pass it would wrap.
  scr_fill(-3, -3, 32767, 32767, '*', 0x2A);
  EXPECT_EQ(cells_changed_on_screen(), ROWS * COLUMNS);
  EXPECT_EQ(cells_written_off_screen(), 0);
}

class BoxStyleTest : public PrimitivesTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(BoxStyleTest, DrawsTheStylesPiecesAndLeavesTheInsideAlone) {
  const int16_t style = GetParam();
  // Pieces 0 to 2 are the top left corner, top edge and top right corner, 3 and 4 the left and
  // right sides, 5 to 7 the bottom row in the same order as the top.
  const uint8_t* s = box_styles[style];
  // Dots, because style 5 consists of spaces: on a blank screen its border and a wrongly cleared
  // inside would not show.
  scr_fill(0, 0, ROWS - 1, COLUMNS - 1, '.', 0x07);
  scr_box(1, 2, 4, 6, style, 0x1F);
  // Expected rows as pieces of the style: corners, edges, untouched inside.
  const std::vector<std::vector<uint8_t>> expected = {
      {s[0], s[1], s[1], s[1], s[2]},
      {s[3], '.', '.', '.', s[4]},
      {s[3], '.', '.', '.', s[4]},
      {s[5], s[6], s[6], s[6], s[7]},
  };
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) {
      const bool border = r == 0 || r == 3 || c == 0 || c == 4;
      EXPECT_EQ(cell(1 + r, 2 + c), make_cell(expected[r][c], border ? 0x1F : 0x07)) << r << "," << c;
    }
  // The neighbours of the box must keep their dots: the row above it, and columns 1 and 7 beside
  // its sides at 2 and 6.
  for (int c = 0; c < COLUMNS; ++c) EXPECT_EQ(ch(0, c), '.');
  EXPECT_EQ(ch(2, 1), '.');
  EXPECT_EQ(ch(2, 7), '.');
}

INSTANTIATE_TEST_SUITE_P(AllStyles, BoxStyleTest, ::testing::Values(0, 1, 2, 3, 4, 5));

TEST_F(PrimitivesTest, BoxStylesHoldTheirCodePagePieces) {
  const std::string single = "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9\xC5\xC3\xB4\xC2\xC1";
  const std::string doubled = "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC\xCE\xCC\xB9\xCB\xCA";
  const std::string single_double = "\xD6\xC4\xB7\xBA\xBA\xD3\xC4\xBD\xD7\xC7\xB6\xD2\xD0";
  const std::string double_single = "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE\xD8\xC6\xB5\xD1\xCF";
  const std::string block = "\xDC\xDC\xDC\xDD\xDE\xDF\xDF\xDF\xDD\xDD\xDD\xDD\xDD";
  const std::string none(13, ' ');
  const std::string sets[] = {single, doubled, single_double, double_single, block, none};
  // The array of sets needs an entry for each style up to BOX_STYLE_COUNT, or sets[style] reads
  // past its end.
  for (int style = 0; style < BOX_STYLE_COUNT; ++style) {
    EXPECT_EQ(reinterpret_cast<const char*>(box_styles[style]), sets[style]) << style;
    EXPECT_EQ(box_styles[style][13], 0) << style;
  }
}

TEST_F(PrimitivesTest, OneRowBoxShowsTheBottomPiecesOverTheTop) {
  // Double top and bottom edges are both CDh, so only the corners, C8h and BCh instead of C9h and
  // BBh, tell which row was drawn last.
  scr_box(2, 1, 2, 5, BOX_DOUBLE, 0x1F);
  EXPECT_EQ(row_text(2), " \xC8\xCD\xCD\xCD\xBC    ");
  EXPECT_EQ(cells_changed_on_screen(), 5);
}

TEST_F(PrimitivesTest, NarrowBoxDrawsNoHorizontalEdge) {
  // Columns 3 and 4 are both sides, with no column between them for an edge: four rows of two
  // pieces make eight cells.
  scr_box(0, 3, 3, 4, BOX_SINGLE, 0x1F);
  EXPECT_EQ(row_text(0), "   \xDA\xBF     ");
  EXPECT_EQ(row_text(1), "   \xB3\xB3     ");
  EXPECT_EQ(row_text(2), "   \xB3\xB3     ");
  EXPECT_EQ(row_text(3), "   \xC0\xD9     ");
  EXPECT_EQ(cells_changed_on_screen(), 8);
}

TEST_F(PrimitivesTest, BoxWithAStyleOutsideTheTableDrawsNothing) {
  for (int16_t style : {int16_t{-1}, int16_t{6}, int16_t{7}, int16_t{255}, int16_t{-32768}, int16_t{32767}})
    scr_box(0, 0, 4, 9, style, 0x1F);
  EXPECT_EQ(cells_changed_on_screen(), 0);
  EXPECT_EQ(cells_written_off_screen(), 0);
}

TEST_F(PrimitivesTest, BoxPartlyOffTheScreenDrawsOnlyItsVisibleCells) {
  scr_box(-1, -1, ROWS, COLUMNS, BOX_SINGLE, 0x1F);
  EXPECT_EQ(row_text(1), std::string(COLUMNS, ' '));  // every edge lies off the screen
  EXPECT_EQ(cells_changed_on_screen(), 0);
  // Of rows 3 to 7 and columns 7 to 12 only rows 3 and 4 and columns 7 to 9 are visible: a corner,
  // two edge cells and one side cell.
  scr_box(3, 7, 7, 12, BOX_SINGLE, 0x1F);
  EXPECT_EQ(row_text(3), "       \xDA\xC4\xC4");
  EXPECT_EQ(row_text(4), "       \xB3  ");
  EXPECT_EQ(cells_written_off_screen(), 0);
}

TEST_F(PrimitivesTest, SaveAndRestoreGiveBackTheWholeScreen) {
  scr_fill(0, 0, ROWS - 1, COLUMNS - 1, 'o', 0x1E);
  scr_print_string(2, 3, 0x4F, "saved");
  const std::vector<ScreenCell> before = screen();
  ScreenCell* saved = scr_save_screen();
  ASSERT_NE(saved, nullptr);
  // The save is a single block of 50 cells on the PC's heap. The restore frees it, as the count of
  // 0 below shows, so a saved pointer serves for one restore only.
  EXPECT_EQ(pc_live_allocations(), 1u);
  EXPECT_EQ(pc_live_bytes(), size_t{ROWS * COLUMNS * sizeof(ScreenCell)});
  scr_fill(0, 0, ROWS - 1, COLUMNS - 1, ' ', 0x70);
  scr_box(0, 0, ROWS - 1, COLUMNS - 1, BOX_DOUBLE, 0x4F);
  scr_restore_screen(saved);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(PrimitivesTest, SaveFailsWhenMemoryIsShort) {
  pc_fail_allocation(1);
  // A failed save leaves no block behind. The x drawn next shows that restoring null keeps the
  // screen as it is.
  EXPECT_EQ(scr_save_screen(), nullptr);
  EXPECT_EQ(pc_live_allocations(), 0u);
  scr_print_char(0, 0, 0x1F, 'x');
  scr_restore_screen(nullptr);  // nothing to put back
  EXPECT_EQ(cell(0, 0), make_cell('x', 0x1F));
}

TEST_F(PrimitivesTest, SaveOfAFullSizeScreenCoversEveryCell) {
  video_state.rows = 60;
  video_state.columns = 132;
  // The screen now takes 60 * 132 = 7920 cells, so this is the first one behind it. It is compared
  // with its own earlier value, whatever that was.
  const ScreenCell past_the_screen = vid_memory()[60 * 132];
  scr_fill(0, 0, 59, 131, 'x', 0x1F);
  ScreenCell* saved = scr_save_screen();
  ASSERT_NE(saved, nullptr);
  scr_fill(0, 0, 59, 131, ' ', 0x07);
  scr_restore_screen(saved);
  EXPECT_EQ(vid_memory()[59 * 132 + 131], make_cell('x', 0x1F));
  EXPECT_EQ(vid_memory()[60 * 132], past_the_screen);
}

TEST_F(PrimitivesTest, ConsoleBellReachesTheBackEnd) {
  scr_console_char(7);
  EXPECT_EQ(script.bells, 1);
}

TEST_F(PrimitivesTest, NextTabStop) {
  // Column, tab width, expected stop. A column already on a stop moves to the next one: 8 with
  // width 8 gives (8 / 8 + 1) * 8 = 16. Width 0 has no stops and gives the column back.
  const int16_t cases[][3] = {{0, 8, 8}, {1, 8, 8}, {7, 8, 8}, {8, 8, 16}, {15, 8, 16}, {16, 8, 24}, {3, 4, 4}, {5, 0, 5}};
  for (const auto& c : cases) EXPECT_EQ(scr_next_tab_stop(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

}  // namespace
