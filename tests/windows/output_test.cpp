/*
 * Checks text output into a window by comparing the cells of a simulated screen with the text,
 * colours and cursor positions expected. A test opens a window first, drives the output calls,
 * then reads back interior lines, attributes and both cursors: the window's own and the hardware
 * one. Tables of cases feed the teletype, escape and scroll tests, while single tests handle edges
 * such as windows without an interior, wide screens and calls with no window open. Most of them
 * use interior coordinates counted from zero, which helpers turn into screen positions. Snapshots
 * of the whole screen show that nothing outside the expected cells has changed.
 */
#include "windows/output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/window.h"
#include "window_fixture.h"

namespace {

using namespace window_tests;

// A bordered window whose interior starts at screen (TOP + 1, LEFT + 1).
constexpr int TOP = 4, LEFT = 10;
// Differs from the 0x1F passed for the border, so an interior cell can be told from a frame cell
// by colour. After opening it is also the window's text attribute, until win_text_attr or an
// escape changes it.
constexpr Attribute WINDOW_ATTR = 0x17;

// Keeps the size of the interior and translates between interior and screen coordinates. The
// helpers assume a bordered window at TOP, LEFT that open() created; tests that call win_open
// themselves read window_system.active directly instead.
class OutputTest : public WindowLayerTest {
 protected:
  // Opens the window with an interior of the given size.
  void open(int rows, int cols) {
    // Both corners are inclusive and the border takes one cell on each side, hence the + 1. For
    // open(3, 6) the window covers rows 4 to 8 and columns 10 to 17, which leaves rows 5 to 7 and
    // columns 11 to 16 as interior.
    ASSERT_NE(win_open(TOP, LEFT, static_cast<int16_t>(TOP + rows + 1), static_cast<int16_t>(LEFT + cols + 1),
                       BOX_SINGLE, 0x1F, WINDOW_ATTR),
              0);
    // Set only once the window exists; line(), lines() and the colour map read exactly this many
    // cells.
    rows_ = rows;
    cols_ = cols;
  }
  // The characters of interior line r.
  std::string line(int r) const { return text_at(TOP + 1 + r, LEFT + 1, cols_); }
  // Rows are padded with blanks to the full interior width, so expected strings in the tests must
  // spell out their trailing spaces.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int r = 0; r < rows_; ++r) out.push_back(line(r));
    return out;
  }
  Attribute interior_attr(int r, int c) const { return attr_at(TOP + 1 + r, LEFT + 1 + c); }
  // The window stores its cursor in screen coordinates, so the border and the window's origin come
  // off here. Needs an active window, as the pointer is followed unchecked.
  static int cursor_row() { return window_system.active->cursor_row - TOP - 1; }
  static int cursor_col() { return window_system.active->cursor_col - LEFT - 1; }
  // Compares screen coordinates directly, so it works for a window at any position. Output calls
  // must leave the two cursors together, even after something else has moved the hardware one.
  static void expect_hardware_on_window_cursor() {
    EXPECT_EQ(hardware_row(), window_system.active->cursor_row);
    EXPECT_EQ(hardware_col(), window_system.active->cursor_col);
  }
  // Writes lines of text into the interior at fixed positions.
  static void prefill(const std::vector<std::string>& text, Attribute a = WINDOW_ATTR) {
    // win_print_at moves neither cursor, so filling the window does not disturb the position a
    // test starts from. Lines that are not supplied stay blank in the window attribute.
    for (size_t r = 0; r < text.size(); ++r) win_print_at(static_cast<int16_t>(r), 0, a, text[r].c_str());
  }

  // Interior size as of the last successful open(); zero before that, which makes lines() empty.
  int rows_ = 0, cols_ = 0;
};

// ---- Position, cursor, printing at a position -----------------------------------

TEST_F(OutputTest, GotoPutsBothCursorsOnTheInteriorCell) {
  // Valid positions are rows 0 to 2 and columns 0 to 5.
  open(3, 6);
  EXPECT_EQ(win_goto(0, 0), WS_OK);
  EXPECT_EQ(hardware_row(), TOP + 1);
  EXPECT_EQ(hardware_col(), LEFT + 1);
  EXPECT_EQ(win_goto(2, 5), WS_OK);  // the last interior cell
  EXPECT_EQ(cursor_row(), 2);
  EXPECT_EQ(cursor_col(), 5);
  expect_hardware_on_window_cursor();
  // One step past each of the four edges, then the 16-bit extremes: adding the window's origin to
  // 32767 no longer fits in 16 bits, so a range check made after such an addition could be fooled.
  // A refused move must leave both cursors at (2, 5). The first element spells out std::pair so
  // that the braces after it have a type to convert to.
  for (auto [r, c] : {std::pair{3, 0}, {0, 6}, {-1, 0}, {0, -1}, {-32768, 32767}}) {
    EXPECT_EQ(win_goto(static_cast<int16_t>(r), static_cast<int16_t>(c)), WS_BAD_POSITION) << r << "," << c;
    EXPECT_EQ(cursor_row(), 2);
    EXPECT_EQ(cursor_col(), 5);
    expect_hardware_on_window_cursor();
  }
}

TEST_F(OutputTest, GotoInABorderlessWindowStartsAtItsCorner) {
  // Rows 5 to 7 and columns 6 to 9 with no border give a 3 by 4 interior, so its last cell is (2,
  // 3).
  ASSERT_NE(win_open(5, 6, 7, 9, BOX_NONE, 0x1F, 0x17), 0);
  EXPECT_EQ(win_goto(0, 0), WS_OK);
  EXPECT_EQ(hardware_row(), 5);
  EXPECT_EQ(hardware_col(), 6);
  EXPECT_EQ(win_goto(2, 3), WS_OK);
  EXPECT_EQ(win_goto(3, 3), WS_BAD_POSITION);
  // The result is 1 for a position outside and 0 for one inside, the reverse of what a yes/no test
  // would suggest.
  EXPECT_EQ(win_check_position(2, 4), 1);
  EXPECT_EQ(win_check_position(2, 3), 0);
}

TEST_F(OutputTest, GetCursorReadsTheHardwareCursorInInteriorCoordinates) {
  open(5, 20);
  win_goto(2, 7);
  // Start values outside the expected result, so the call has to write both to pass.
  int16_t row = 99, col = 99;
  EXPECT_EQ(win_get_cursor(row, col), WS_OK);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 7);
  // Moves the hardware cursor alone. Screen (0, 0) is 5 rows above and 11 columns left of the
  // interior's origin, so the answer is (-5, -11): it is neither clamped nor taken from the window
  // cursor.
  pc_set_cursor(0, 0);
  win_get_cursor(row, col);
  EXPECT_EQ(row, -(TOP + 1));
  EXPECT_EQ(col, -(LEFT + 1));
}

TEST_F(OutputTest, PrintAtCutsAtTheRightEdge) {
  open(3, 12);
  win_goto(1, 1);
  // Seven columns remain from column 5 in a line of 12, so "0123456" is printed and the rest
  // dropped. WS_TOO_LONG therefore means cut short, not refused.
  EXPECT_EQ(win_print_at(0, 5, 0x1E, "0123456789"), WS_TOO_LONG);
  EXPECT_EQ(line(0), "     0123456");
  EXPECT_EQ(char_at(TOP + 1, LEFT + 13), box_styles[BOX_SINGLE][4]);  // the border stays
  // Ten characters from column 2 end on column 11, the last one, so an exact fit is not reported
  // as too long.
  EXPECT_EQ(win_print_at(1, 2, 0x1E, "0123456789"), WS_OK);
  EXPECT_EQ(line(1), "  0123456789");
  EXPECT_EQ(interior_attr(1, 2), 0x1E);
  EXPECT_EQ(cursor_row(), 1);  // neither cursor moved
  EXPECT_EQ(cursor_col(), 1);
  expect_hardware_on_window_cursor();
}

TEST_F(OutputTest, PrintAtABadPositionPrintsNothing) {
  open(3, 12);
  // Taken after opening, so the border belongs to the expected picture and a stray write on it
  // would show.
  const std::vector<ScreenCell> before = screen();
  EXPECT_EQ(win_print_at(3, 0, 0x1E, "x"), WS_BAD_POSITION);
  EXPECT_EQ(win_print_at(0, 12, 0x1E, "x"), WS_BAD_POSITION);
  EXPECT_EQ(win_print_at(-1, 0, 0x1E, "x"), WS_BAD_POSITION);
  EXPECT_EQ(win_print_char_at(0, -1, 0x1E, 'x'), WS_BAD_POSITION);
  EXPECT_EQ(screen(), before);
}

TEST_F(OutputTest, PrintCharAtWritesRawBytesWithTheMappedAttribute) {
  open(3, 12);
  // Switched on after the window is open, so only the print below goes through the mapping, which
  // turns 0x1F into 0x0F. The byte 0x0A lands in the last interior cell as a character instead of
  // acting as a line feed, and the cursor stays home.
  video_state.mono_attributes = 1;
  EXPECT_EQ(win_print_char_at(2, 11, 0x1F, 0x0A), WS_OK);
  EXPECT_EQ(cell(TOP + 3, LEFT + 12), make_cell(0x0A, 0x0F));
  EXPECT_EQ(cursor_row(), 0);
  EXPECT_EQ(cursor_col(), 0);
}

// ---- Teletype output ---------------------------------------------------------------

struct TeletypeCase {
  // Printed when a case fails, through PrintTo below.
  const char* name;
  int rows, cols;
  // Interior text before the output, from the top line down; it may have fewer or shorter lines
  // than the window.
  std::vector<std::string> initial;
  int start_row, start_col;
  std::string input;
  int end_row, end_col;
  std::vector<std::string> expected;
  // How often the input must sound the bell; the byte itself takes no cell and moves nothing.
  int bells;
  // The colour of each cell: 't' the text attribute, 'p' the attribute the
  // initial text was printed in, '.' the window attribute (lines a scroll
  // frees take it).
  std::vector<std::string> colours;
};

// GoogleTest finds this through the argument's namespace and uses it to print the parameter, which
// would otherwise appear as a dump of raw bytes.
void PrintTo(const TeletypeCase& c, std::ostream* os) { *os << c.name; }

class TeletypeTest : public OutputTest, public ::testing::WithParamInterface<TeletypeCase> {
 protected:
  // Both differ from WINDOW_ATTR, so the colour of a cell tells whether it was typed, was there
  // before, or was blanked by opening or scrolling.
  static constexpr Attribute INITIAL_ATTR = 0x2A, TEXT_ATTR = 0x4E;
  std::vector<std::string> colours() const {
    std::vector<std::string> out;
    for (int r = 0; r < rows_; ++r) {
      std::string line;
      for (int c = 0; c < cols_; ++c) {
        const Attribute a = interior_attr(r, c);
        // An attribute from none of the three sources becomes '?', which no expected map contains,
        // so it fails the comparison.
        line += a == TEXT_ATTR ? 't' : a == INITIAL_ATTR ? 'p' : a == WINDOW_ATTR ? '.' : '?';
      }
      out.push_back(line);
    }
    return out;
  }
};

// Order matters in the setup: the old text goes in under its own colour, then the text attribute
// changes, then the cursor moves to the start.
TEST_P(TeletypeTest, MovesTheCursorAndWrites) {
  const TeletypeCase& c = GetParam();
  open(c.rows, c.cols);
  prefill(c.initial, INITIAL_ATTR);
  win_text_attr(TEXT_ATTR);
  win_goto(static_cast<int16_t>(c.start_row), static_cast<int16_t>(c.start_col));
  // A leftover error is planted so that the WS_OK below must have been stored by win_put_string
  // itself.
  window_system.status = WS_BAD_POSITION;
  EXPECT_EQ(win_put_string(c.input.c_str()), WS_OK);
  EXPECT_EQ(window_system.status, WS_OK);
  EXPECT_EQ(cursor_row(), c.end_row);
  EXPECT_EQ(cursor_col(), c.end_col);
  expect_hardware_on_window_cursor();
  EXPECT_EQ(lines(), c.expected);
  EXPECT_EQ(colours(), c.colours);
  EXPECT_EQ(script.bells, c.bells);
}

// The cursor moves on as soon as the last column is written, not at the next character: with 4
// columns, "xyz" from (0, 2) fills columns 2 and 3, puts z at (1, 0) and ends at (1, 1). In the
// last cell the same rule scrolls at once. Tab stops lie every 8 interior columns, so 0 and 7 both
// go to 8, and 8 goes to 16. In a window 12 wide, a tab from column 9 aims at 16, past the edge,
// and goes to column 0 of the next line instead.
INSTANTIATE_TEST_SUITE_P(
    Output, TeletypeTest,
    ::testing::Values(
        TeletypeCase{"PlainText", 2, 6, {}, 0, 0, "abc", 0, 3, {"abc   ", "      "}, 0, {"ttt...", "......"}},
        TeletypeCase{"WrapsAtTheRightEdge", 2, 4, {}, 0, 2, "xyz", 1, 1, {"  xy", "z   "}, 0, {"..tt", "t..."}},
        TeletypeCase{"LastColumnMovesToTheNextLine", 2, 4, {}, 0, 3, "q", 1, 0, {"   q", "    "}, 0,
                     {"...t", "...."}},
        TeletypeCase{"LastCellScrollsAtOnce", 3, 4, {"1111", "2222", "333"}, 2, 3, "x", 2, 0,
                     {"2222", "333x", "    "}, 0, {"pppp", "pppt", "...."}},
        TeletypeCase{"LineFeedOnTheBottomLineScrolls", 2, 4, {"aaaa", "bbbb"}, 1, 2, "\n", 1, 0, {"bbbb", "    "}, 0,
                     {"pppp", "...."}},
        TeletypeCase{"LineFeedAlsoReturns", 3, 4, {}, 0, 2, "\nk", 1, 1, {"    ", "k   ", "    "}, 0,
                     {"....", "t...", "...."}},
        TeletypeCase{"CarriageReturn", 2, 6, {"abcdef"}, 0, 4, "\rZ", 0, 1, {"Zbcdef", "      "}, 0,
                     {"tppppp", "......"}},
        TeletypeCase{"TabFromZero", 1, 20, {}, 0, 0, "\t", 0, 8, {std::string(20, ' ')}, 0, {std::string(20, '.')}},
        TeletypeCase{"TabFromSeven", 1, 20, {}, 0, 7, "\t", 0, 8, {std::string(20, ' ')}, 0, {std::string(20, '.')}},
        TeletypeCase{"TabFromEight", 1, 20, {}, 0, 8, "\t", 0, 16, {std::string(20, ' ')}, 0, {std::string(20, '.')}},
        TeletypeCase{"TabSkipsWithoutWriting", 1, 12, {"abcdefghijkl"}, 0, 1, "\tX", 0, 9, {"abcdefghXjkl"}, 0,
                     {"pppppppptppp"}},
        TeletypeCase{"TabPastTheEdgeWraps", 2, 12, {}, 0, 9, "\tw", 1, 1, {std::string(12, ' '), "w" + std::string(11, ' ')},
                     0, {"............", "t..........."}},
        TeletypeCase{"TabPastTheEdgeOfTheBottomLineScrolls", 2, 12, {"top", "bottom"}, 1, 9, "\t", 1, 0,
                     {"bottom      ", std::string(12, ' ')}, 0, {"pppppp......", "............"}},
        TeletypeCase{"BackspaceAtTheFirstCellDoesNothing", 4, 5, {}, 0, 0, "\b", 0, 0, {"     ", "     ", "     ", "     "},
                     0, {".....", ".....", ".....", "....."}},
        TeletypeCase{"BackspaceGoesToTheEndOfTheLineAbove", 4, 5, {}, 3, 0, "\b", 2, 4,
                     {"     ", "     ", "     ", "     "}, 0, {".....", ".....", ".....", "....."}},
        TeletypeCase{"BackspaceErasesNothing", 2, 5, {"abcde"}, 0, 3, "\b\bX", 0, 2, {"aXcde", "     "}, 0,
                     {"ptppp", "....."}},
        TeletypeCase{"BellDoesNotMove", 2, 5, {}, 1, 2, "\a\a", 1, 2, {"     ", "     "}, 2, {".....", "....."}},
        // The hardware cursor still sits at (0, 3) when the backspace comes:
        // the window cursor decides, so it stays in the first cell.
        TeletypeCase{"ReturnThenBackspaceStaysInside", 3, 5, {}, 0, 3, "\r\bA", 0, 1, {"A    ", "     ", "     "}, 0,
                     {"t....", ".....", "....."}},
        TeletypeCase{"BackspaceAfterWrapGoesBack", 2, 3, {}, 0, 2, "x\bY", 1, 0, {"  Y", "   "}, 0, {"..t", "..."}},
        TeletypeCase{"ControlBytesOtherThanTheFiveAreWritten", 1, 6, {}, 0, 0, "\x01\x0C\x1F", 0, 3,
                     {"\x01\x0C\x1F   "}, 0, {"ttt..."}}),
    case_name<TeletypeCase>);

TEST_F(OutputTest, TeletypeWritesInTheTextAttributeAndScrollsInTheWindowAttribute) {
  open(2, 4);
  win_text_attr(0x4E);
  // The h in the last cell triggers the scroll, so "efgh" moves up in the text colour and the
  // freed line takes the window colour.
  win_put_string("abcdefgh");  // fills both lines and scrolls once
  EXPECT_EQ(line(0), "efgh");
  EXPECT_EQ(interior_attr(0, 0), 0x4E);
  EXPECT_EQ(line(1), "    ");
  EXPECT_EQ(interior_attr(1, 0), WINDOW_ATTR);
  EXPECT_EQ(cursor_row(), 1);
  EXPECT_EQ(cursor_col(), 0);
}

TEST_F(OutputTest, PutCharWritesEscapeAsACharacter) {
  open(2, 4);
  // Only strings are searched for escape sequences; a lone 27 is written like any printable
  // character. Line feed, as the call further down shows, still acts as a control here.
  EXPECT_EQ(win_put_char(27), WS_OK);
  EXPECT_EQ(char_at(TOP + 1, LEFT + 1), 27);
  EXPECT_EQ(cursor_col(), 1);
  win_put_char('\n');
  EXPECT_EQ(cursor_row(), 1);
  expect_hardware_on_window_cursor();
}

TEST_F(OutputTest, TeletypeStaysInsideAOneCellWindow) {
  ASSERT_NE(win_open(3, 3, 3, 3, BOX_NONE, 0x1F, 0x17), 0);
  const std::vector<ScreenCell> before = screen();
  // The literal is split wherever a hex escape is followed by a character that could be a hex
  // digit: "\x1bC" would be read as one longer escape, not as ESC and C. It mixes text, controls
  // and moves to rows and columns that do not exist in a 1 by 1 window.
  win_put_string("a\bb\tc\nd\re\x1b" "R\x05" "f\x1b" "C\x7f" "g");
  const std::vector<ScreenCell> after = screen();
  // Cells are stored row by row, 80 to a row, so the skipped index is the window's one cell at (3,
  // 3). Even there each character scrolls immediately and the cursor returns to the same place.
  for (size_t i = 0; i < after.size(); ++i)
    if (i != size_t(3 * 80 + 3)) {
      ASSERT_EQ(after[i], before[i]) << i;
    }
  EXPECT_EQ(window_system.active->cursor_row, 3);
  EXPECT_EQ(window_system.active->cursor_col, 3);
}

// A bordered window two columns wide or two rows high has no interior. Were
// text written there, each line feed would add two rows and the scroll take
// one away, walking the cursor off the window and in time off video memory.
// The sound behaviour, and the one meant: such a window shows no text at all,
// and its colour and cursor stay as they are.
TEST_F(OutputTest, AWindowWithoutInteriorShowsNoTextAndChangesNoColourOrCursor) {
  fill_screen_distinct();
  // With the top left at (4, 10), these are two columns wide, two rows high, and both at once.
  for (auto [bottom, right] : {std::pair{12, 11}, {5, 30}, {5, 11}}) {
    SCOPED_TRACE(std::to_string(bottom) + "," + std::to_string(right));
    ASSERT_NE(win_open(4, 10, static_cast<int16_t>(bottom), static_cast<int16_t>(right), BOX_SINGLE, 0x1F, 0x17), 0);
    const std::vector<ScreenCell> before = screen();
    // Recorded, not assumed, because with no interior there is no first cell to expect the cursor
    // on.
    const uint8_t row = window_system.active->cursor_row, col = window_system.active->cursor_col;
    // Ten line feeds, text, a tab and ten backspaces, then a repeat command asking for 20 more
    // line feeds and a clear to end of line. All of it must be accepted with WS_OK and have no
    // effect.
    EXPECT_EQ(win_put_string("\n\n\n\n\n\n\n\n\n\nabc\t\b\b\b\b\b\b\b\b\b\b\x1b" "D\n\x14\x1b" "EL"), WS_OK);
    // Asks for text attribute 0x4E; the check below still expects 0x17.
    EXPECT_EQ(win_put_string("\x1b" "A\x4e" "x\x1b" "ES"), WS_OK);
    EXPECT_EQ(win_put_char('\n'), WS_OK);
    EXPECT_EQ(win_repeat_char('\b', 20), WS_OK);
    EXPECT_EQ(win_clear_eol(), WS_OK);
    EXPECT_EQ(win_clear_eos(), WS_OK);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(window_system.active->text_attr, 0x17);
    EXPECT_EQ(window_system.active->cursor_row, row);
    EXPECT_EQ(window_system.active->cursor_col, col);
    expect_hardware_on_window_cursor();
    win_close();
  }
}

TEST_F(OutputTest, TabOnAWideScreenNeverWrapsRoundTheColumnNumber) {
  set_screen_size(25, 255);
  // Columns 250 to 254 give an interior 5 wide. A tab from the first cell aims at screen column
  // 258, which in eight bits would be 2 and look like a place on the screen. The right result is
  // the start of the next line, row 1, column 250.
  ASSERT_NE(win_open(0, 250, 3, 254, BOX_NONE, 0x1F, 0x17), 0);
  win_put_string("\t");
  EXPECT_EQ(window_system.active->cursor_row, 1);
  EXPECT_EQ(window_system.active->cursor_col, 250);
  EXPECT_EQ(cells_changed_off_screen(), 0);
}

// ---- Escape sequences --------------------------------------------------------------

struct EscapeCase {
  const char* name;
  Attribute start_attr;
  std::string input;  // may hold NULs: the string ends at the first
  Attribute end_attr;
  int end_row, end_col;
  std::vector<std::string> expected;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapeTest : public OutputTest, public ::testing::WithParamInterface<EscapeCase> {};

// Every case starts at (1, 2) in a 3 by 6 field of dots, with room on all sides, so any cell
// written or cleared stands out. The start colour is set after the filling, which does not use it.
TEST_P(EscapeTest, ChangesColourAndPosition) {
  const EscapeCase& c = GetParam();
  open(3, 6);
  prefill({"......", "......", "......"});
  win_goto(1, 2);
  win_text_attr(c.start_attr);
  EXPECT_EQ(win_put_string(c.input.c_str()), WS_OK);
  EXPECT_EQ(window_system.active->text_attr, c.end_attr);
  EXPECT_EQ(cursor_row(), c.end_row);
  EXPECT_EQ(cursor_col(), c.end_col);
  expect_hardware_on_window_cursor();
  EXPECT_EQ(lines(), c.expected);
}

// Expected text for cases that change only the colour or the cursor, or nothing at all.
const std::vector<std::string> UNTOUCHED = {"......", "......", "......"};

// Builds a string that keeps zero bytes in the middle, which a plain literal would lose on
// conversion. c_str() then ends early with known bytes behind the zero, so reading a parameter
// past the end would change the result.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Output, EscapeTest,
    ::testing::Values(
        EscapeCase{"Plus", 0x07, "\x1b+", 0x08, 1, 2, UNTOUCHED},
        EscapeCase{"PlusWrapsInEightBits", 0xFF, "\x1b+", 0x00, 1, 2, UNTOUCHED},
        EscapeCase{"Minus", 0x07, "\x1b-", 0x06, 1, 2, UNTOUCHED},
        EscapeCase{"PlusTwiceInOneRun", 0x07, "\x1b+\x1b+", 0x09, 1, 2, UNTOUCHED},
        EscapeCase{"Attribute", 0x07, "\x1b" "A\x1f", 0x1F, 1, 2, UNTOUCHED},
        EscapeCase{"Foreground", 0x97, "\x1b" "F\x0c", 0x94, 1, 2, UNTOUCHED},
        EscapeCase{"Background", 0x9F, "\x1b" "B\x4a", 0xCF, 1, 2, UNTOUCHED},
        EscapeCase{"Intensity", 0x07, "\x1bI", 0x0F, 1, 2, UNTOUCHED},
        EscapeCase{"Blink", 0x07, "\x1bL", 0x87, 1, 2, UNTOUCHED},
        EscapeCase{"Reverse", 0x1F, "\x1bX", 0x79, 1, 2, UNTOUCHED},
        // Within a run the colour commands compute from the base.
        EscapeCase{"RunComputesFromTheBase", 0x07, "\x1b" "A\x1f\x1b" "F\x04", 0x04, 1, 2, UNTOUCHED},
        EscapeCase{"PlusMovesTheBaseForTheRest", 0x07, "\x1b+\x1bI", 0x00, 1, 2, UNTOUCHED},
        EscapeCase{"ACharacterEndsTheRun", 0x07, "\x1b" "A\x1f" "x\x1b" "F\x04", 0x1C, 1, 3,
                   {"......", "..x...", "......"}},
        // An ESC that follows an ESC starts a sequence of its own.
        EscapeCase{"EscapeAfterEscapeStartsAfresh", 0x07, "\x1b" "A\x1f\x1b\x1b" "F\x04", 0x1C, 1, 2, UNTOUCHED},
        EscapeCase{"NoCommandDropsTheEscape", 0x07, "\x1bZq", 0x07, 1, 4, {"......", "..Zq..", "......"}},
        EscapeCase{"TrailingEscapeIsIgnored", 0x07, "ab\x1b", 0x07, 1, 4, {"......", "..ab..", "......"}},
        EscapeCase{"RowKeepsTheColumn", 0x07, "\x1bR\x02", 0x07, 2, 2, UNTOUCHED},
        EscapeCase{"ColumnKeepsTheRow", 0x07, "\x1b" "C\x05", 0x07, 1, 5, UNTOUCHED},
        // The window cursor, not the stale hardware cursor, gives the row
        // and column that stay.
        EscapeCase{"RowAfterTextKeepsTheNewColumn", 0x07, "ab\x1bR\x02", 0x07, 2, 4, {"......", "..ab..", "......"}},
        EscapeCase{"ColumnAfterALineFeedKeepsTheNewRow", 0x07, "\n\x1b" "C\x03" "z", 0x07, 2, 4,
                   {"......", "......", "...z.."}},
        EscapeCase{"RowOutsideIsRefused", 0x07, "\x1bR\x03" "k", 0x07, 1, 3, {"......", "..k...", "......"}},
        EscapeCase{"NegativeColumnIsRefused", 0x07, "\x1b" "C\xff" "k", 0x07, 1, 3, {"......", "..k...", "......"}},
        EscapeCase{"Repeat", 0x07, "\x1b" "D*\x03", 0x07, 1, 5, {"......", "..***.", "......"}},
        EscapeCase{"RepeatWraps", 0x07, "\x1b" "D#\x05", 0x07, 2, 1,
                   {"......", "..####", "#....."}},
        EscapeCase{"RepeatNegativeCountWritesNothing", 0x07, "\x1b" "D*\x80" "k", 0x07, 1, 3,
                   {"......", "..k...", "......"}},
        EscapeCase{"RepeatMinusOneWritesNothing", 0x07, "\x1b" "D*\xff", 0x07, 1, 2, UNTOUCHED},
        EscapeCase{"ClearToEndOfLine", 0x07, "\x1b" "EL", 0x07, 1, 2, {"......", "..    ", "......"}},
        EscapeCase{"ClearToEndOfScreen", 0x07, "\x1b" "ES", 0x07, 1, 2, {"......", "..    ", "      "}},
        EscapeCase{"ClearToEndOfScreenFromTheWindowCursor", 0x07, "abc\x1b" "ES", 0x07, 1, 5,
                   {"......", "..abc ", "      "}},
        EscapeCase{"ClearWindow", 0x07, "\x1b" "EWq", 0x07, 0, 1, {"q     ", "      ", "      "}},
        EscapeCase{"UnknownClearConsumesItsCharacter", 0x07, "\x1b" "EQz", 0x07, 1, 3, {"......", "..z...", "......"}},
        // A string that ends inside a sequence's parameters ends there; the
        // bytes behind its terminating zero are never read.
        EscapeCase{"EndsInsideAttribute", 0x07, bytes({27, 'A', 0, 'x', 'y'}), 0x07, 1, 2, UNTOUCHED},
        EscapeCase{"EndsInsideRepeatCharacter", 0x07, bytes({27, 'D', 0, 'x', 5}), 0x07, 1, 2, UNTOUCHED},
        EscapeCase{"EndsInsideRepeatCount", 0x07, bytes({27, 'D', 'x', 0, 5, 'y'}), 0x07, 1, 2, UNTOUCHED},
        EscapeCase{"EndsInsideClear", 0x07, bytes({27, 'E', 0, 'W'}), 0x07, 1, 2, UNTOUCHED},
        EscapeCase{"EndsInsideRow", 0x07, bytes({27, 'R', 0, 0, 'x'}), 0x07, 1, 2, UNTOUCHED},
        EscapeCase{"EndsAfterTheCommandInALaterSequence", 0x07, bytes({27, '+', 27, 'B', 0, 0x70}), 0x08, 1, 2,
                   UNTOUCHED}),
    case_name<EscapeCase>);

TEST_F(OutputTest, EscapeColoursAreMappedOnAMonochromeScreen) {
  open(2, 6);
  video_state.mono_attributes = 1;
  win_put_string("\x1b" "A\x1f" "a");
  // The mapped value is what the window stores, so the mapping happens when the escape is handled,
  // not only when a cell is written.
  EXPECT_EQ(window_system.active->text_attr, 0x0F);
  EXPECT_EQ(interior_attr(0, 0), 0x0F);
}

TEST_F(OutputTest, CursorMoveOutsideLeavesOkAtTheEnd) {
  open(2, 6);
  // Row 9 does not exist in a window of two rows. The move is refused, but the string as a whole
  // still reports success, so callers cannot detect it from the status.
  win_put_string("\x1bR\x09");
  EXPECT_EQ(window_system.status, WS_OK);
}

TEST_F(OutputTest, ReturnBackspaceFromTheFourthCellNeverLeavesTheWindow) {
  fill_screen_distinct();
  open(3, 8);
  // Taken after opening, so that drawing the window does not count as a change.
  const std::vector<ScreenCell> before = screen();
  win_goto(0, 3);
  win_put_string("\r\bXY");
  const std::vector<ScreenCell> after = screen();
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      // X and Y belong in the first two interior cells, as the backspace after the return must
      // stay in column 0. Every other cell of the 25 by 80 screen, border included, has to be
      // unchanged.
      if (y == TOP + 1 && (x == LEFT + 1 || x == LEFT + 2)) continue;
      ASSERT_EQ(after[y * 80 + x], before[y * 80 + x]) << y << "," << x;
    }
  EXPECT_EQ(line(0), "XY      ");
}

// ---- Repeating, clearing, scrolling, colour ----------------------------------------------

TEST_F(OutputTest, RepeatCharAndString) {
  open(3, 8);
  EXPECT_EQ(win_repeat_char('-', 3), WS_OK);
  // Six characters follow the three dashes: "ababa" fills columns 3 to 7 and the last b wraps to
  // the start of the next line.
  EXPECT_EQ(win_repeat_string("ab", 3), WS_OK);
  EXPECT_EQ(line(0), "---ababa");
  EXPECT_EQ(line(1), "b       ");
  expect_hardware_on_window_cursor();
}

TEST_F(OutputTest, RepeatWithNoCountLeavesEverythingAlone) {
  open(3, 8);
  const std::vector<ScreenCell> before = screen();
  // With a count of zero or less the call returns the status already stored and does not reset it
  // to WS_OK, which the planted WS_TOO_LONG makes visible.
  for (int16_t count : {int16_t{0}, int16_t{-1}, int16_t{-128}, int16_t{-32768}}) {
    window_system.status = WS_TOO_LONG;
    EXPECT_EQ(win_repeat_char('x', count), WS_TOO_LONG) << count;
    EXPECT_EQ(win_repeat_string("xy", count), WS_TOO_LONG) << count;
    EXPECT_EQ(window_system.status, WS_TOO_LONG);
  }
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(cursor_col(), 0);
}

TEST_F(OutputTest, ClearFillsTheInteriorAndHomesTheCursor) {
  open(3, 8);
  prefill({"aaaaaaaa", "bbbbbbbb", "cccccccc"});
  win_text_attr(0x4E);
  win_goto(2, 5);
  // The colour passed applies to this clearing alone: the checks below expect the window's own
  // attribute and its text attribute to be unchanged.
  EXPECT_EQ(win_clear(0x2F), WS_OK);
  EXPECT_EQ(lines(), (std::vector<std::string>{"        ", "        ", "        "}));
  EXPECT_EQ(interior_attr(2, 7), 0x2F);
  EXPECT_EQ(cursor_row(), 0);
  EXPECT_EQ(cursor_col(), 0);
  expect_hardware_on_window_cursor();
  EXPECT_EQ(window_system.active->window_attr, WINDOW_ATTR);
  EXPECT_EQ(window_system.active->text_attr, 0x4E);
  EXPECT_EQ(char_at(TOP, LEFT), box_styles[BOX_SINGLE][0]);
}

TEST_F(OutputTest, ClearToEndOfLineAndScreenKeepTheCursor) {
  open(3, 8);
  prefill({"aaaaaaaa", "bbbbbbbb", "cccccccc"});
  win_text_attr(0x4E);
  win_goto(0, 6);
  // Clears from the cursor's own cell to the edge, here columns 6 and 7. The blanks take the text
  // attribute, unlike lines freed by a scroll, which take the window attribute.
  EXPECT_EQ(win_clear_eol(), WS_OK);
  EXPECT_EQ(line(0), "aaaaaa  ");
  EXPECT_EQ(interior_attr(0, 7), 0x4E);
  win_goto(1, 3);
  // Someone moved the hardware cursor. Clearing from there would clear
  // outside the window; the sound choice, made here, is the window cursor.
  pc_set_cursor(0, 0);
  // From (1, 3) this blanks the rest of row 1 and all of row 2, leaves row 0 alone, and brings the
  // hardware cursor back to the window's.
  EXPECT_EQ(win_clear_eos(), WS_OK);
  EXPECT_EQ(lines(), (std::vector<std::string>{"aaaaaa  ", "bbb     ", "        "}));
  EXPECT_EQ(cursor_row(), 1);
  EXPECT_EQ(cursor_col(), 3);
  expect_hardware_on_window_cursor();
}

struct ScrollCase {
  const char* name;
  // A direction of zero moves the lines down and a nonzero one moves them up; 5 serves as well as
  // 1.
  int16_t count, direction;
  std::vector<std::string> expected;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollTest : public OutputTest, public ::testing::WithParamInterface<ScrollCase> {};

// Lines are filled in 0x4E, so a blank line in the window attribute must have been freed by the
// scroll. The cursor stays at (1, 1) and does not follow the text.
TEST_P(ScrollTest, MovesTheInteriorLines) {
  const ScrollCase& c = GetParam();
  open(4, 3);
  prefill({"aaa", "bbb", "ccc", "ddd"}, 0x4E);
  win_goto(1, 1);
  EXPECT_EQ(win_scroll(c.count, c.direction), WS_OK);
  EXPECT_EQ(lines(), c.expected);
  for (int r = 0; r < 4; ++r)
    if (c.expected[r] == "   ") {
      EXPECT_EQ(interior_attr(r, 0), WINDOW_ATTR);
    }
  EXPECT_EQ(cursor_row(), 1);
  EXPECT_EQ(cursor_col(), 1);
  // The horizontal border cells just above and below the interior must not be dragged along by the
  // scroll.
  EXPECT_EQ(char_at(TOP, LEFT + 1), box_styles[BOX_SINGLE][1]);
  EXPECT_EQ(char_at(TOP + 5, LEFT + 1), box_styles[BOX_SINGLE][6]);
}

// A count of zero means blank everything, not do nothing. So does any count that reaches the
// interior height of 4, including one far beyond it.
INSTANTIATE_TEST_SUITE_P(
    Output, ScrollTest,
    ::testing::Values(ScrollCase{"UpOne", 1, 1, {"bbb", "ccc", "ddd", "   "}},
                      ScrollCase{"UpTwo", 2, 5, {"ccc", "ddd", "   ", "   "}},
                      ScrollCase{"DownOne", 1, 0, {"   ", "aaa", "bbb", "ccc"}},
                      ScrollCase{"ZeroBlanks", 0, 1, {"   ", "   ", "   ", "   "}},
                      ScrollCase{"InteriorHeightBlanks", 4, 0, {"   ", "   ", "   ", "   "}},
                      ScrollCase{"PastTheWindowHeightBlanks", 200, 1, {"   ", "   ", "   ", "   "}}),
    case_name<ScrollCase>);

TEST_F(OutputTest, TextAttributeIsMapped) {
  open(2, 2);
  // On a colour screen the value is stored as it is, blink bit included; with the monochrome flag
  // set, 0x4E is stored as 0x0F.
  EXPECT_EQ(win_text_attr(0x88), WS_OK);
  EXPECT_EQ(window_system.active->text_attr, 0x88);
  video_state.mono_attributes = 1;
  win_text_attr(0x4E);
  EXPECT_EQ(window_system.active->text_attr, 0x0F);
}

TEST_F(OutputTest, EveryOperationNeedsAWindow) {
  const std::vector<ScreenCell> before = screen();
  // Values that win_get_cursor must leave as they are when it fails, checked after the loop.
  int16_t row = 42, col = 43;
  // std::function gives the lambdas one common type, and the name identifies a failing entry. Note
  // the repeat_char entry with count 0: it must still report the absent window, so that check
  // comes before the early return for empty counts.
  const std::vector<std::pair<const char*, std::function<int16_t()>>> operations = {
      {"goto", [] { return win_goto(0, 0); }},
      {"get_cursor", [&] { return win_get_cursor(row, col); }},
      {"print_at", [] { return win_print_at(0, 0, 0x07, "x"); }},
      {"print_char_at", [] { return win_print_char_at(0, 0, 0x07, 'x'); }},
      {"put_char", [] { return win_put_char('x'); }},
      {"put_string", [] { return win_put_string("x"); }},
      {"repeat_char", [] { return win_repeat_char('x', 0); }},
      {"repeat_string", [] { return win_repeat_string("x", 2); }},
      {"clear", [] { return win_clear(0x07); }},
      {"clear_eol", [] { return win_clear_eol(); }},
      {"clear_eos", [] { return win_clear_eos(); }},
      {"scroll", [] { return win_scroll(1, 1); }},
      {"text_attr", [] { return win_text_attr(0x07); }},
  };
  for (const auto& [name, operation] : operations) {
    // Reset each time, otherwise the error stored by the previous operation would satisfy the
    // check for this one.
    window_system.status = WS_OK;
    EXPECT_EQ(operation(), WS_NO_ACTIVE_WINDOW) << name;
    EXPECT_EQ(window_system.status, WS_NO_ACTIVE_WINDOW) << name;
  }
  EXPECT_EQ(row, 42);
  EXPECT_EQ(col, 43);
  // With no window open, even (0, 0) counts as outside.
  EXPECT_EQ(win_check_position(0, 0), 1);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(script.bells, 0);
}

}  // namespace
