// Cursor codes learned once from terminfo must give exactly what terminfo
// gives, and the renderer's quick skipping of unchanged rows must never miss
// a changed cell.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/terminal/render.h"
#include "platform/terminal/terminfo.h"
#include "support/code_page_437.h"
#include "terminal/vterm_view.h"

namespace {

struct CodeCase {
  const char* name;
  const char* pattern;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class ParamCodes : public ::testing::TestWithParam<CodeCase> {};

// Compares ParamCode with ti_expand for every pair of the values below. They lie around changes in
// the number of digits: with %i, 9 is written as 10, 99 as 100 and 9999 as 10000. A pattern with
// one parameter simply gives the same text for every p2.
TEST_P(ParamCodes, GiveWhatTerminfoGives) {
  const std::string pattern = GetParam().pattern;
  const ParamCode code(pattern);
  for (int p1 : {0, 1, 7, 9, 10, 24, 57, 99, 100, 254, 255, 300, 1000, 9999})
    for (int p2 : {0, 1, 8, 10, 79, 99, 100, 199, 255, 512, 10000}) {
      const std::string want = ti_expand(pattern, p1, p2);
      // Starting with text already in the string shows that append adds to it and does not replace
      // it.
      std::string got = "prefix";
      code.append(got, p1, p2);
      EXPECT_EQ(got, "prefix" + want) << p1 << "," << p2;
      // The length is asked for without building the text, so it has to agree with what append
      // writes, also for patterns left to terminfo.
      EXPECT_EQ(code.length(p1, p2), want.size()) << p1 << "," << p2;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ParamCodes,
    ::testing::Values(CodeCase{"AnsiPlace", "\x1b[%i%p1%d;%p2%dH"}, CodeCase{"NoIncrement", "\x1b[%p1%d;%p2%dH"},
                      CodeCase{"ColumnFirst", "\x1b[%i%p2%d;%p1%dH"}, CodeCase{"Forward", "\x1b[%p1%dC"},
                      CodeCase{"WithPadding", "\x1b[%i%p1%d;%p2%dH$<5>"},
                      // Not plain decimal: must be left to terminfo.
                      CodeCase{"Binary", "\x1bY%p1%' '%+%c%p2%' '%+%c"},
                      CodeCase{"ZeroPadded", "\x1b[%i%p1%02d;%p2%02dH"},
                      CodeCase{"Arithmetic", "\x1b[%p1%{2}%*%d;%p2%dH"}),
    [](const ::testing::TestParamInfo<CodeCase>& p) { return std::string(p.param.name); });

// A terminal may lack a code. It then adds nothing and has length 0, so a caller comparing lengths
// must ask empty() first or the missing code would look the cheapest.
TEST(ParamCodes, AbsentCodeIsEmpty) {
  const ParamCode code("");
  EXPECT_TRUE(code.empty());
  std::string out;
  code.append(out, 3, 4);
  EXPECT_EQ(out, "");
  EXPECT_EQ(code.length(3, 4), 0u);
}

constexpr int ROWS = 25, COLUMNS = 80;
// CGA has blue in bit 0 and red in bit 2, ANSI the other way round, so 1 and 4 change places, as
// do 3 and 6.
constexpr int ansi_of_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Counts the cells whose character or colours differ. For attribute 0x71 it wants foreground 4 and
// background 7. Blink is not compared; the frames below use attributes under 128, which never set
// it.
int mismatches(const VtermView& view, const ScreenImage& image) {
  int bad = 0;
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c) {
      const ScreenCell cell = image.cells[static_cast<size_t>(r * COLUMNS + c)];
      const Attribute a = cell_attr(cell);
      const bool ok = view.char_at(r, c) == published_cp437(cell_char(cell)) &&
                      view.fg(r, c) == (a & 8 ? 8 : 0) + ansi_of_cga[a & 7] &&
                      view.bg(r, c) == ansi_of_cga[(a >> 4) & 7];
      if (!ok) ++bad;
    }
  return bad;
}

// Frames that differ in a few cells up to most of the screen, in scattered
// cells and in runs, replayed through a terminal emulator.
TEST(RendererSkipsRows, EveryChangedCellReachesTheTerminal) {
  // The fixed seed gives the same frames on every run, so a failing frame number can be tried
  // again.
  std::mt19937 random(8);
  Renderer renderer(TerminalCodes{}, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage image;
  image.cells.assign(ROWS * COLUMNS, make_cell('.', 0x71));
  VtermView view(ROWS, COLUMNS);
  std::string out;
  renderer.render(image, out);
  view.feed(out);
  for (int frame = 0; frame < 60; ++frame) {
    // Every third frame, starting with the first, makes up to 2000 changes, the others at most 40.
    const int changes = 1 + static_cast<int>(random() % (frame % 3 == 0 ? 2000 : 40));
    for (int k = 0; k < changes; ++k) {
      const size_t at = random() % image.cells.size();
      const size_t run = 1 + random() % 6;
      // A run may go on into the next row but stops at the end of the image.
      for (size_t i = at; i < at + run && i < image.cells.size(); ++i)
        image.cells[i] = make_cell(static_cast<uint8_t>(32 + random() % 200), static_cast<Attribute>(random() % 128));
    }
    out.clear();
    renderer.render(image, out);
    view.feed(out);
    // Stops at the first bad frame: a cell missed once could stay wrong in the view and fail the
    // later frames too.
    ASSERT_EQ(mismatches(view, image), 0) << "frame " << frame << " with " << changes << " changes";
  }
}

// A terminal whose placement is not plain decimal still gets its own code.
TEST(RendererSkipsRows, PlacesWithACodeLeftToTerminfo) {
  TerminalCodes codes;
  codes.cup = "\x1bY%p1%' '%+%c%p2%' '%+%c";
  // With no code for moving forward, the renderer has to place the cursor with cup.
  codes.cuf.clear();
  Renderer renderer(codes, RenderOptions{ColourMode::Sixteen, true});
  renderer.set_terminal_size(ROWS, COLUMNS);
  ScreenImage image;
  image.cells.assign(ROWS * COLUMNS, make_cell(' ', 0x07));
  std::string out;
  renderer.render(image, out);
  image.cells[12 * COLUMNS + 40] = make_cell('X', 0x07);
  out.clear();
  renderer.render(image, out);
  // 12 and 40 are sent as characters 32 higher, ',' and 'H'. No colour code is expected, since the
  // attribute is the one already in use.
  EXPECT_EQ(out, ti_expand(codes.cup, 12, 40) + "X");
}

}  // namespace
