/*
 * Draws ScreenImages through a Renderer and replays the bytes into a VtermView, a terminal
 * emulation, so most tests judge what a user would see instead of the exact sequences. A Renderer
 * remembers the frame it last sent: its first output paints the screen, and later ones carry only
 * differences. For that reason the terminal size is set before the first render, and successive
 * outputs go to one view in the order they were made. The tests add limits on bytes sent and cover
 * the colour modes, ASCII terminals, underlining, the cursor, centring and terminals that are too
 * small.
 */
#include "platform/terminal/render.h"

#include <gtest/gtest.h>

#include <string>

#include "support/code_page_437.h"
#include "support/wordings.h"
#include "terminal/vterm_view.h"

namespace {

// Images are stored row by row, so the cell at row r and column c has index r * COLUMNS + c.
constexpr int ROWS = 25, COLUMNS = 80;
// CGA has blue in bit 0 and red in bit 2, ANSI the other way round, so the table swaps these two
// bits: brown, 6 (110), becomes 3 (011), and blue, 1, becomes 4.
constexpr int ansi_of_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Sets only the cells; rows and columns keep ScreenImage's defaults, which must agree with ROWS
// and COLUMNS, as expect_shows walks the image by them.
ScreenImage blank_image(Attribute attr = 0x07) {
  ScreenImage image;
  image.cells.assign(ROWS * COLUMNS, make_cell(' ', attr));
  return image;
}

// Every character byte and every attribute somewhere on the screen.
ScreenImage busy_image() {
  ScreenImage image = blank_image();
  // 7 has no factor in common with 256, so the attributes run through all 256 values before
  // repeating: cell 37 gets 259 % 256 = 3. A given byte has the same attribute wherever it occurs,
  // and neighbouring cells differ in both.
  for (int i = 0; i < ROWS * COLUMNS; ++i)
    image.cells[static_cast<size_t>(i)] = make_cell(static_cast<uint8_t>(i % 256), static_cast<Attribute>((i * 7) % 256));
  return image;
}

// Takes each byte of the text as one code page 437 cell. Nothing is clipped: text too long for its
// row runs on into the next, and the caller must keep it inside the image.
void put_text(ScreenImage& image, int row, int col, const std::string& text, Attribute attr) {
  for (size_t i = 0; i < text.size(); ++i)
    image.cells[static_cast<size_t>(row * COLUMNS + col) + i] = make_cell(static_cast<uint8_t>(text[i]), attr);
}

// An xterm with its line-drawing set, as terminfo describes it.
TerminalCodes xterm_codes() {
  TerminalCodes codes;
  // smacs and rmacs switch the line-drawing set on and off. acsc is read in pairs, the VT100 name
  // of a shape and then the byte that draws it; here both are the same, so "qq" sends q for a
  // horizontal line.
  codes.smacs = "\x1b(0";
  codes.rmacs = "\x1b(B";
  codes.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  return codes;
}

// Returns this frame's bytes alone. The renderer counts the frame as sent even if the caller drops
// the result, so bytes not fed to the view leave the two out of step.
std::string render(Renderer& renderer, const ScreenImage& image) {
  std::string out;
  renderer.render(image, out);
  return out;
}

// Checks that the view shows the image's characters and colours at the origin.
void expect_shows(const VtermView& view, const ScreenImage& image, int top = 0, int left = 0) {
  // Stops after five bad cells, since one misplaced sequence could otherwise report nearly all
  // 2000.
  int mismatches = 0;
  for (int r = 0; r < image.rows && mismatches < 5; ++r)
    for (int c = 0; c < image.columns && mismatches < 5; ++c) {
      const ScreenCell cell = image.cells[static_cast<size_t>(r * image.columns + c)];
      const Attribute a = cell_attr(cell);
      // Bits 0 to 2 are the foreground, bit 3 its brightness, bits 4 to 6 the background and bit 7
      // blink. 0x1E gives foreground 8 + 3 = 11 and background 4. These are sixteen-colour
      // indexes, so this check suits only frames rendered with ColourMode::Sixteen.
      const int fg = (a & 8 ? 8 : 0) + ansi_of_cga[a & 7];
      const int bg = ansi_of_cga[(a >> 4) & 7];
      const VTermScreenCell got = view.cell(top + r, left + c);
      // The emulation reports a cell never written, or erased, as character 0; on the screen that
      // is a space.
      const char32_t ch = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
      const bool ok = ch == published_cp437(cell_char(cell)) && VtermView::index_of(got.fg, true) == fg &&
                      VtermView::index_of(got.bg, false) == bg && (got.attrs.blink != 0) == ((a & 0x80) != 0);
      if (!ok) {
        ++mismatches;
        ADD_FAILURE() << "cell " << r << "," << c << " byte " << int(cell_char(cell)) << " attr " << int(a)
                      << ": got U+" << std::hex << uint32_t(ch) << std::dec << " fg "
                      << VtermView::index_of(got.fg, true) << " bg " << VtermView::index_of(got.bg, false);
      }
    }
}

TEST(Renderer, FirstFrameShowsEveryGlyphAndColour) {
  // With empty TerminalCodes the renderer still has sequences of its own to send. The second
  // option chooses UTF-8 output.
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  const ScreenImage image = busy_image();
  VtermView view(ROWS, COLUMNS);
  view.feed(render(renderer, image));
  expect_shows(view, image);
  EXPECT_FALSE(view.cursor_visible);
}

TEST(Renderer, SecondFrameWritesOnlyWhatChanged) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  // A menu with its bar on the first item. In the second frame the bar is on the other item, and
  // the hot key's own colour shows only on the item without the bar.
  ScreenImage before = blank_image(0x4F);
  put_text(before, 7, 30, "  A. Down Town     ", 0x30);
  put_text(before, 8, 30, "  B. High Rise     ", 0x4F);
  // Comes after the item's text because it overwrites one cell of it: column 32 is the third
  // character, "B".
  put_text(before, 8, 32, "B", 0x4E);
  ScreenImage after = before;
  put_text(after, 7, 30, "  A. Down Town     ", 0x4F);
  put_text(after, 7, 32, "A", 0x4E);
  put_text(after, 8, 30, "  B. High Rise     ", 0x30);
  VtermView view(ROWS, COLUMNS);
  view.feed(render(renderer, before));
  const std::string move = render(renderer, after);
  view.feed(move);
  expect_shows(view, after);
  // Both items change colour over all their 19 cells, so 38 of the 80 bytes are text and 42 are
  // left for cursor moves and colours.
  EXPECT_LE(move.size(), 80u) << "a bar move should cost two short runs";
  EXPECT_TRUE(render(renderer, after).empty()) << "nothing changed, nothing sent";
}

// One cell to change in a full screen, and the most bytes its update may take.
struct FramePair {
  const char* name;
  int changed_row, changed_col;
  size_t byte_limit;
};

// googletest finds this by argument type and uses it in its messages; without it a parameter would
// be printed as raw bytes.
void PrintTo(const FramePair& p, std::ostream* os) { *os << p.name; }

class RendererPairs : public ::testing::TestWithParam<FramePair> {};

TEST_P(RendererPairs, ReplayGivesTheNewFrameBack) {
  const FramePair& p = GetParam();
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  const ScreenImage first = busy_image();
  ScreenImage second = first;
  // This is a real change wherever it lands: busy_image gives byte 0xDB the attribute 219 * 7 %
  // 256 = 0xFD, never 0x1E.
  second.cells[static_cast<size_t>(p.changed_row * COLUMNS + p.changed_col)] = make_cell(0xDB, 0x1E);
  VtermView view(ROWS, COLUMNS);
  view.feed(render(renderer, first));
  const std::string update = render(renderer, second);
  view.feed(update);
  expect_shows(view, second);
  EXPECT_LE(update.size(), p.byte_limit) << p.name;
}

// Each limit has to hold a cursor move, a colour change and the three UTF-8 bytes of the full
// block. The corner has the lowest because its address is short: ESC[1;1H is 6 bytes, ESC[25;80H
// is 8.
INSTANTIATE_TEST_SUITE_P(Cells, RendererPairs,
                         ::testing::Values(FramePair{"TopLeft", 0, 0, 20}, FramePair{"Middle", 12, 40, 24},
                                           FramePair{"LastColumn", 3, 79, 24},
                                           FramePair{"BottomRight", 24, 79, 24}),
                         [](const ::testing::TestParamInfo<FramePair>& p) { return std::string(p.param.name); });

TEST(Renderer, ShortGapsAreRewrittenInsteadOfJumped) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage first = blank_image(0x17);
  ScreenImage second = first;
  put_text(second, 5, 10, "x", 0x17);
  put_text(second, 5, 12, "y", 0x17);
  VtermView view(ROWS, COLUMNS);
  view.feed(render(renderer, first));
  const std::string update = render(renderer, second);
  view.feed(update);
  expect_shows(view, second);
  // Positions are sent counting from 1, so row 5, column 10 becomes 6;11. The unchanged blank
  // between the letters costs one byte to rewrite, less than any jump, and no colour is sent
  // because the first frame left the right one set.
  EXPECT_EQ(update, "\x1b[6;11Hx y");
}

TEST(Renderer, CentresTheScreenInALargerTerminal) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(31, 100);
  const ScreenImage image = busy_image();
  VtermView view(31, 100);
  view.feed(render(renderer, image));
  // Half of what is left over on each axis: (31 - 25) / 2 = 3 rows and (100 - 80) / 2 = 10
  // columns.
  EXPECT_EQ(renderer.origin_row(), 3);
  EXPECT_EQ(renderer.origin_col(), 10);
  expect_shows(view, image, 3, 10);
  // The screen covers columns 10 to 89 and rows 3 to 27, so the cells looked at here and below lie
  // just outside its edges. -1 stands for the terminal's default colour.
  for (int r = 0; r < 31; ++r) {
    EXPECT_EQ(view.bg(r, 9), -1) << "left margin keeps the terminal's own colours";
    EXPECT_EQ(view.bg(r, 90), -1);
  }
  EXPECT_EQ(view.bg(2, 50), -1);
  EXPECT_EQ(view.bg(28, 50), -1);
}

TEST(Renderer, SmallTerminalGetsANoticeAndTheScreenComesBackWhenLarger) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(20, 70);
  const ScreenImage image = busy_image();
  VtermView view(20, 70);
  view.feed(render(renderer, image));
  // Two lines, the sizes then the keys, each centred, the block centred top
  // to bottom; nothing else on the terminal.
  const std::string notice = wording::size_notice("terminal", 70, 20);
  // The notice is one string broken at the space before "Ctrl-C"; that space belongs to neither
  // line, hence keys + 1 below.
  const size_t keys = notice.find(" Ctrl-C");
  ASSERT_NE(keys, std::string::npos) << notice;
  const std::string lines[] = {notice.substr(0, keys), notice.substr(keys + 1)};
  // Two lines in 20 rows start at row 9. Where a line leaves an odd number of columns over, the
  // division puts the smaller half on the left.
  const int first_row = (20 - 2) / 2;
  for (int i = 0; i < 2; ++i) {
    const auto length = static_cast<int>(lines[i].size());
    EXPECT_EQ(view.ascii(first_row + i, (70 - length) / 2, length), lines[i]);
  }
  EXPECT_FALSE(renderer.screen_fits());
  for (int r = 0; r < 20; ++r)
    if (r != first_row && r != first_row + 1) {
      EXPECT_EQ(view.ascii(r, 0, 70), std::string(70, ' ')) << "row " << r;
    }
  EXPECT_TRUE(render(renderer, busy_image()).empty()) << "nothing drawn while too small";

  renderer.set_terminal_size(ROWS, COLUMNS);
  // The view has to grow before it is fed, or positions beyond row 20 and column 70 would be
  // pulled back to its old edge.
  view.resize(ROWS, COLUMNS);
  view.feed(render(renderer, image));
  expect_shows(view, image);
}

TEST(Renderer, TrueColourSendsTheCgaColours) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::TrueColour, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage image = blank_image();
  put_text(image, 0, 0, "a", 0x6E);  // yellow on brown
  put_text(image, 0, 1, "b", 0x18);  // dark grey on blue
  VtermView view(ROWS, COLUMNS);
  view.feed(render(renderer, image));
  const VTermScreenCell a = view.cell(0, 0), b = view.cell(0, 1);
  // VTermColor is a union, so the rgb fields mean something only once this has passed.
  ASSERT_TRUE(VTERM_COLOR_IS_RGB(&a.fg));
  EXPECT_EQ((std::array<int, 3>{a.fg.rgb.red, a.fg.rgb.green, a.fg.rgb.blue}), (std::array<int, 3>{0xFF, 0xFF, 0x55}));
  // Brown breaks the regular CGA pattern: its green is halved to 0x55, where the bits alone would
  // give 0xAA and a dark yellow.
  EXPECT_EQ((std::array<int, 3>{a.bg.rgb.red, a.bg.rgb.green, a.bg.rgb.blue}), (std::array<int, 3>{0xAA, 0x55, 0x00}));
  EXPECT_EQ((std::array<int, 3>{b.fg.rgb.red, b.fg.rgb.green, b.fg.rgb.blue}), (std::array<int, 3>{0x55, 0x55, 0x55}));
  EXPECT_EQ((std::array<int, 3>{b.bg.rgb.red, b.bg.rgb.green, b.bg.rgb.blue}), (std::array<int, 3>{0x00, 0x00, 0xAA}));
}

// A 256-colour terminal without truecolor gets the palette's fixed entries,
// never its first sixteen, which themes change (brown often to yellow).
TEST(Renderer, Palette256SendsBrownAsThePalettesBrown) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Palette256, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage image = blank_image();
  put_text(image, 0, 0, "a", 0x6E);  // yellow on brown, the menu windows' border
  put_text(image, 0, 1, "b", 0x06);  // brown on black
  const std::string out = render(renderer, image);
  // The start of the escape is left out, so other codes may precede the colours in the first
  // cell's sequence. The next search wants the sequence whole: going from "a" to "b" only the two
  // colours change. The letter after "m" is the cell's own character.
  EXPECT_NE(out.find("38;5;227;48;5;130ma"), std::string::npos);
  EXPECT_NE(out.find("\x1b[38;5;130;48;5;16mb"), std::string::npos);
  VtermView view(ROWS, COLUMNS);
  view.feed(out);
  EXPECT_EQ(view.bg(0, 0), 130);
  EXPECT_EQ(view.fg(0, 1), 130);
}

// Each CGA colour's entry is the nearest of the cube (levels 0, 95, 135,
// 175, 215, 255) and the grey ramp (8 to 238 by 10).
TEST(Renderer, EachCgaColourHasItsNearestPaletteEntry) {
  // Brown, AA 55 00, is nearest to levels 175, 95 and 0, the cube's steps 3, 1 and 0: 16 + 36 * 3
  // + 6 * 1 + 0 = 130. Dark grey, 85 in each part, is nearer to the ramp's 88 than to the cube's
  // 95, which gives 232 + 8 = 240.
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(palette_entry_of_cga(colour), expected[colour]) << colour;
}

TEST(Renderer, EightColoursShowBrightAsBold) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Eight, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage image = blank_image();
  put_text(image, 0, 0, "a", 0x4E);  // yellow on red
  put_text(image, 0, 1, "b", 0x46);  // brown on red
  // Repeats the first attribute, so bold must come back after "b" has turned it off.
  put_text(image, 0, 2, "c", 0x4E);
  VtermView view(ROWS, COLUMNS);
  view.feed(render(renderer, image));
  // Yellow (14) and brown (6) share colour 3 here; only bold tells them apart.
  EXPECT_EQ(view.fg(0, 0), 3);
  EXPECT_TRUE(view.cell(0, 0).attrs.bold);
  EXPECT_EQ(view.fg(0, 1), 3);
  EXPECT_FALSE(view.cell(0, 1).attrs.bold);
  EXPECT_TRUE(view.cell(0, 2).attrs.bold);
  EXPECT_EQ(view.bg(0, 1), 1);
}

TEST(Renderer, MonochromeShowsNormalBrightReverseAndBlink) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Monochrome, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage image = blank_image();
  put_text(image, 0, 0, "n", 0x07);
  put_text(image, 0, 1, "b", 0x0F);
  // Black on light grey becomes reverse video; 0x87 below is the normal attribute with the blink
  // bit added.
  put_text(image, 0, 2, "r", 0x70);
  put_text(image, 0, 3, "k", 0x87);
  // The first attribute again: bold, reverse and blink must all be off after the cells before it.
  put_text(image, 0, 4, "n", 0x07);
  VtermView view(ROWS, COLUMNS);
  view.feed(render(renderer, image));
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(view.fg(0, c), -1) << "no colour is sent";
    EXPECT_EQ(view.bg(0, c), -1);
  }
  EXPECT_FALSE(view.cell(0, 0).attrs.bold || view.cell(0, 0).attrs.reverse || view.cell(0, 0).attrs.blink);
  EXPECT_TRUE(view.cell(0, 1).attrs.bold);
  EXPECT_TRUE(view.cell(0, 2).attrs.reverse);
  EXPECT_FALSE(view.cell(0, 2).attrs.bold);
  EXPECT_TRUE(view.cell(0, 3).attrs.blink);
  EXPECT_FALSE(view.cell(0, 4).attrs.bold || view.cell(0, 4).attrs.reverse || view.cell(0, 4).attrs.blink);
}

// A hot key with its item's attribute, as on a monochrome screen: the cell
// marked underlined is underlined and keeps its brightness, its neighbours
// are not; the marks alone changing redraw just the cells they leave and
// reach, in UTF-8 and in ASCII terminals alike.
TEST(Renderer, UnderlinedCellsOnlyAreUnderlined) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Monochrome, utf8});
    renderer.set_terminal_size(ROWS, COLUMNS);
    ScreenImage image = blank_image();
    put_text(image, 7, 6, "SAVEGAM2.BM1", 0x0F);
    put_text(image, 8, 6, "SAVEGAM3.BM1", 0x70);
    // One mark for each cell, with the same index as in cells. Column 13 is the eighth character
    // of the name, its digit.
    image.underlined.assign(image.cells.size(), 0);
    image.underlined[7 * COLUMNS + 13] = 1;
    VtermView view(ROWS, COLUMNS);
    view.feed(render(renderer, image));
    for (int c = 6; c < 18; ++c) {
      EXPECT_EQ(view.cell(7, c).attrs.underline != 0, c == 13) << c;
      EXPECT_TRUE(view.cell(7, c).attrs.bold) << c;
      EXPECT_FALSE(view.cell(8, c).attrs.underline) << c;
      EXPECT_TRUE(view.cell(8, c).attrs.reverse) << c;
    }
    EXPECT_EQ(render(renderer, image), "") << "nothing changed, nothing sent";

    image.underlined[7 * COLUMNS + 13] = 0;
    image.underlined[8 * COLUMNS + 13] = 1;
    // The cells are the same as in the last frame, so the renderer has to compare the marks as
    // well to find this change.
    const std::string moved = render(renderer, image);
    EXPECT_LT(moved.size(), 40u) << "only the two cells";
    view.feed(moved);
    EXPECT_FALSE(view.cell(7, 13).attrs.underline);
    EXPECT_TRUE(view.cell(7, 13).attrs.bold);
    EXPECT_TRUE(view.cell(8, 13).attrs.underline);
    EXPECT_TRUE(view.cell(8, 13).attrs.reverse);
    EXPECT_FALSE(view.cell(8, 14).attrs.underline);

    // An empty list means no cell is underlined, so the mark still standing at row 8 has to be
    // taken off the terminal.
    image.underlined.clear();
    view.feed(render(renderer, image));
    for (int r = 0; r < ROWS; ++r)
      for (int c = 0; c < COLUMNS; ++c) ASSERT_FALSE(view.cell(r, c).attrs.underline) << r << "," << c;
    EXPECT_TRUE(view.cell(8, 13).attrs.reverse);
    EXPECT_EQ(view.char_at(8, 13), U'3');
  }
}

TEST(Renderer, AsciiTerminalGetsLineDrawingAndLookAlikesOnly) {
  Renderer renderer(xterm_codes(), RenderOptions{ColourMode::Sixteen, false});
  renderer.set_terminal_size(ROWS, COLUMNS);
  const ScreenImage image = busy_image();
  const std::string out = render(renderer, image);
  // Without the cast a byte of 0x80 or more would be negative where char is signed, and would
  // pass.
  for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "a byte outside ASCII was sent";
  VtermView view(ROWS, COLUMNS);
  view.feed(out);
  // Gives what the view shows at the first cell holding this byte. busy_image has every byte value
  // within its first 256 cells, so the search finds one.
  auto shown = [&](uint8_t byte) {
    for (int i = 0; i < ROWS * COLUMNS; ++i)
      if (cell_char(image.cells[static_cast<size_t>(i)]) == byte) return view.char_at(i / COLUMNS, i % COLUMNS);
    return U'\0';
  };
  EXPECT_EQ(shown(0xC4), U'\u2500');  // single horizontal
  EXPECT_EQ(shown(0xCD), U'\u2500');  // double horizontal, drawn single
  EXPECT_EQ(shown(0xBA), U'\u2502');
  EXPECT_EQ(shown(0xC9), U'\u250C');
  EXPECT_EQ(shown(0xBC), U'\u2518');
  EXPECT_EQ(shown(0xB1), U'\u2592');  // the checkerboard
  EXPECT_EQ(shown(0x82), U'e');       // e acute
  // In the line-drawing set q is the horizontal line, so this fails if the set is left switched on
  // after a line.
  EXPECT_EQ(shown('q'), U'q') << "plain letters outside the line-drawing set";
  EXPECT_EQ(shown(0), U' ');
}

TEST(Renderer, AsciiTerminalWithoutLineDrawingUsesPlainAscii) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, false});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage image = blank_image();
  // Code page 437 bytes: two double corners with a double line between them, a single vertical, a
  // single horizontal, the light shade and the full block.
  put_text(image, 0, 0, "\xC9\xCD\xBB\xB3\xC4\xB0\xDB", 0x07);
  VtermView view(ROWS, COLUMNS);
  view.feed(render(renderer, image));
  EXPECT_EQ(view.ascii(0, 0, 7), "+=+|-##");
}

TEST(Renderer, NoByteOfTheScreenReachesTheTerminalRaw) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage image = blank_image(0x4F);
  // The length is given because the text holds a NUL, where a plain C string would end. "Z"
  // follows these 11 bytes and stands at column 10 + 11 only if each of them took exactly one
  // cell.
  const std::string hostile = std::string("A\x1b[2J\x07\x08\r\n\x9b\x00\x7f", 11) + "Z";
  put_text(image, 3, 10, hostile, 0x4F);
  const std::string out = render(renderer, image);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    // Only bytes below 0x20 can be judged alone: 0x9B may rightly occur inside a UTF-8 character,
    // and expect_shows checks the cells of such bytes.
    if (b < 0x20) {
      ASSERT_EQ(b, 0x1B) << "control byte " << int(b) << " at " << i;
      ASSERT_LT(i + 1, out.size());
      ASSERT_EQ(out[i + 1], '[') << "every escape is one of the renderer's own sequences";
    }
  }
  VtermView view(ROWS, COLUMNS);
  view.feed(out);
  expect_shows(view, image);
  EXPECT_EQ(view.char_at(3, 10 + 11), U'Z') << "the layout stays intact";
}

TEST(Renderer, CursorShownWhereThePcHasIt) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  // Two rows and two columns more than the screen put its origin at 1, 1, so a cursor sent without
  // the offset would be caught below.
  renderer.set_terminal_size(27, 82);
  ScreenImage image = blank_image();
  image.cursor_visible = true;
  image.cursor_row = 3;
  image.cursor_col = 4;
  VtermView view(27, 82);
  view.feed(render(renderer, image));
  EXPECT_TRUE(view.cursor_visible);
  EXPECT_EQ(view.cursor().row, 4);
  EXPECT_EQ(view.cursor().col, 5);
  // No cell changes in this frame, yet the cursor's new state must still be sent.
  image.cursor_visible = false;
  view.feed(render(renderer, image));
  EXPECT_FALSE(view.cursor_visible);
}

// A parked cursor stays hidden but stands where it is put, after the
// cells drawn: screen readers read from there.
TEST(Renderer, ParkedCursorIsHiddenWhereItIsPut) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(27, 82);
  ScreenImage image = blank_image();
  image.cursor_parked = true;
  image.cursor_row = 7;
  image.cursor_col = 6;
  VtermView view(27, 82);
  view.feed(render(renderer, image));
  EXPECT_FALSE(view.cursor_visible);
  EXPECT_EQ(view.cursor().row, 8);
  EXPECT_EQ(view.cursor().col, 7);
  // A change elsewhere, the cursor parked one row down: it follows.
  put_text(image, 20, 30, "moved", 0x1F);
  // Drawing the word leaves the terminal's cursor near row 20, so the renderer has to bring it
  // back after the cells.
  image.cursor_row = 8;
  view.feed(render(renderer, image));
  EXPECT_FALSE(view.cursor_visible);
  EXPECT_EQ(view.cursor().row, 9);
  EXPECT_EQ(view.cursor().col, 7);
  // Not parked: it stays where the last cell left it, and hidden.
  image.cursor_parked = false;
  // Each letter differs from the one in "moved" at its place, so the whole word is redrawn at
  // screen row 20, terminal row 21.
  put_text(image, 20, 30, "again", 0x1F);
  view.feed(render(renderer, image));
  EXPECT_FALSE(view.cursor_visible);
  EXPECT_EQ(view.cursor().row, 21);
}

TEST(Renderer, NeverWritesTheCellThatWouldScroll) {
  TerminalCodes codes;
  codes.last_cell_scrolls = true;
  Renderer renderer(codes, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage image = blank_image();
  put_text(image, 0, 0, "top", 0x07);
  // The "X" falls on row 24, column 79, the one cell that may not be written. Had it scrolled the
  // terminal, "top" would be gone from row 0; the "X" itself is not looked for.
  put_text(image, 24, 76, "endX", 0x07);
  const std::string out = render(renderer, image);
  VtermView view(ROWS, COLUMNS);
  view.feed(out);
  EXPECT_EQ(view.ascii(0, 0, 3), "top");
  EXPECT_EQ(view.ascii(24, 76, 3), "end");
}

TEST(Renderer, InvalidateRepaintsEverything) {
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  const ScreenImage image = busy_image();
  // The output is dropped, but the renderer now takes the terminal to show this image. Without
  // invalidate the next render would send nothing and the view would keep its garbage.
  render(renderer, image);
  renderer.invalidate();
  VtermView view(ROWS, COLUMNS);
  view.feed("garbage everywhere");
  view.feed(render(renderer, image));
  expect_shows(view, image);
}

}  // namespace
