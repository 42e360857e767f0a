// The web back end's translations, by tables: browser keys to the PC's
// keys, screen rows to the page's markup, pointer positions to cells, and
// the program's screens to what a screen reader is told.
#include "platform/web/translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "editor/editor_screens.h"
#include "support/code_page_437.h"

namespace {

// An expected value of 0 means that the key gives nothing and is left to the browser.
struct KeyCase {
  const char* key;
  bool ctrl;
  KeyCode expected;
};

// A key code holds the scan code in its high byte and the character in its low byte: "a" is
// 0x1E61, scan code 0x1E and 'a' (0x61). With Ctrl a letter keeps the scan code and its low byte
// becomes its place in the alphabet, so "a" gives 0x1E01 and "z" 0x2C1A (26). Ctrl with a digit or
// a named key gives 0, as does a character outside ASCII, which arrives as UTF-8 bytes.
constexpr KeyCase key_cases[] = {
    {"ArrowUp", false, KEY_UP},     {"ArrowDown", false, KEY_DOWN},   {"ArrowLeft", false, KEY_LEFT},
    {"ArrowRight", false, KEY_RIGHT}, {"Home", false, KEY_HOME},      {"End", false, KEY_END},
    {"Enter", false, KEY_ENTER},    {"Escape", false, KEY_ESCAPE},    {"Esc", false, KEY_ESCAPE},
    {"Up", false, KEY_UP},          {"a", false, 0x1E61},             {"A", false, 0x1E41},
    {"y", false, 0x1579},           {"N", false, 0x314E},             {"0", false, 0x0B30},
    {"5", false, 0x0635},           {" ", false, 0x3920},             {"c", true, KEY_CTRL_C},
    {"C", true, KEY_CTRL_C},        {"a", true, 0x1E01},              {"z", true, 0x2C1A},
    {"5", true, 0},                 {"Enter", true, 0},               {"Shift", false, 0},
    {"F1", false, 0},               {"Control", true, 0},             {"\xC3\xA9", false, 0},  // é
    {"", false, 0},                 {"PageUp", false, 0},             {"Tab", false, 0},
};

TEST(WebKey, BrowserKeysBecomeThePcKeys) {
  for (const KeyCase& c : key_cases)
    EXPECT_EQ(web_key(c.key, c.ctrl), c.expected) << "'" << c.key << "' ctrl " << c.ctrl;
}

// Every named key of the page gives a key of the PC's table, or none.
TEST(WebKey, NamedKeysGiveKeysOfThePcsTable) {
  for (const WebNamedKey& named : web_named_keys()) {
    // The table is checked through web_key itself, so the list of names and the translation cannot
    // drift apart.
    EXPECT_EQ(web_key(named.name, false), named.key) << named.name;
    if (named.key != 0) {
      EXPECT_TRUE(std::any_of(std::begin(pc_named_keys), std::end(pc_named_keys),
                              [&](const PcNamedKey& key) { return key.code == named.key; }))
          << named.name;
    }
  }
}

// Every key the program acts on comes from some key of the browser; the
// others of the PC's table (Insert, the function keys, ...) stay the
// browser's.
TEST(WebKey, EveryKeyTheProgramActsOnComesFromTheBrowser) {
  // Gathers the codes the browser can produce: the named keys first, then each printable ASCII
  // character with and without Ctrl. Untranslated ones put a 0 in the set, which does no harm
  // because only the codes of keys acted on are looked up.
  std::set<KeyCode> given;
  for (const WebNamedKey& named : web_named_keys()) given.insert(web_key(named.name, false));
  for (char c = 0x20; c < 0x7F; ++c)
    for (const bool ctrl : {false, true}) given.insert(web_key(std::string(1, c), ctrl));
  for (const PcNamedKey& key : pc_named_keys) {
    if (key.acted_on) {
      EXPECT_EQ(given.count(key.code), 1u) << key.label;
    }
  }
}

// The page keeps from the browser the named keys the translation knows, no
// more and no fewer: its list in page.js is read and compared.
TEST(WebKey, ThePageKeepsTheTranslationsKeysFromTheBrowser) {
  // If page.js cannot be opened the script stays empty, and the search for TAKEN_KEYS below ends
  // the test with its message.
  std::ifstream in(std::string(BMLEVEL_SOURCE_DIR) + "/src/platform/web/page/page.js", std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch list;
  // The pattern fixes how the list must be written in page.js: this declaration, with no ']'
  // before the closing one. Group 1 is the text between the brackets. The match points into
  // script, so script has to live as long as list is used.
  ASSERT_TRUE(std::regex_search(script, list, std::regex(R"(const TAKEN_KEYS = new Set\(\[([^\]]*)\]\))")))
      << "page.js: no TAKEN_KEYS";
  std::vector<std::string> taken, known;
  const std::string names = list[1].str();
  // Only names in single quotes are found; one written in double quotes would be missing from
  // taken and make the comparison fail.
  const std::regex quoted(R"('([^']*)')");
  for (auto it = std::sregex_iterator(names.begin(), names.end(), quoted); it != std::sregex_iterator(); ++it)
    taken.push_back((*it)[1].str());
  for (const WebNamedKey& named : web_named_keys()) known.emplace_back(named.name);
  // Both lists are sorted because their order has no meaning here. They stay vectors rather than
  // sets, so a name listed twice on one side alone still shows as a difference.
  std::sort(taken.begin(), taken.end());
  std::sort(known.begin(), known.end());
  EXPECT_EQ(taken, known);
}

// Makes one cell for each byte, so the text is in the screen's code page and not in UTF-8.
std::vector<ScreenCell> row_of(const std::string& text, Attribute attr) {
  std::vector<ScreenCell> cells;
  for (char c : text) cells.push_back(make_cell(static_cast<uint8_t>(c), attr));
  return cells;
}

TEST(WebRowMarkup, RunsOfOneAttributeShareASpan) {
  // The classes follow from the attribute: the low four bits give the foreground, bits 4 to 6 the
  // background. 0x1F is therefore f15 b1, and 0x4E is f14 b4. The last argument of web_row_markup
  // is the cursor's column, with -1 for no cursor in the row.
  std::vector<ScreenCell> cells = row_of("ab", 0x1F);
  const std::vector<ScreenCell> more = row_of("cd", 0x4E);
  cells.insert(cells.end(), more.begin(), more.end());
  EXPECT_EQ(web_row_markup(cells.data(), 4, -1),
            "<span class=\"f15 b1\">ab</span><span class=\"f14 b4\">cd</span>");
}

TEST(WebRowMarkup, BitSevenBlinksOverTheLowBackground) {
  // Without bit 7, 0xCE is 0x4E, so the colour classes are those of yellow on 4 and only k is
  // added. Reading four bits of background would give 12 instead.
  const std::vector<ScreenCell> cells = row_of("x", 0xCE);  // blink, background 4, yellow
  EXPECT_EQ(web_row_markup(cells.data(), 1, -1), "<span class=\"f14 b4 k\">x</span>");
}

TEST(WebRowMarkup, TheCursorCellStandsAlone) {
  const std::vector<ScreenCell> cells = row_of("abc", 0x07);
  EXPECT_EQ(web_row_markup(cells.data(), 3, 1),
            "<span class=\"f7 b0\">a</span><span class=\"f7 b0 c\">b</span><span class=\"f7 b0\">c</span>");
  // With the cursor in the first cell there is nothing before it, and no empty span may be written
  // for that.
  EXPECT_EQ(web_row_markup(cells.data(), 3, 0),
            "<span class=\"f7 b0 c\">a</span><span class=\"f7 b0\">bc</span>");
}

TEST(WebRowMarkup, HtmlCharactersAreEscaped) {
  // The quote stays as it is: the text stands between tags, not within an attribute's value, where
  // a quote would end it.
  const std::vector<ScreenCell> cells = row_of("<&>\"", 0x07);
  EXPECT_EQ(web_row_markup(cells.data(), 4, -1), "<span class=\"f7 b0\">&lt;&amp;&gt;\"</span>");
}

// Every byte shows as its published glyph (byte 0 as a blank).
TEST(WebRowMarkup, EveryByteShowsItsCodePage437Glyph) {
  for (int byte = 0; byte < 256; ++byte) {
    // These three become entities and are checked in the test above; the expectation built here
    // holds plain characters only.
    if (byte == '<' || byte == '>' || byte == '&') continue;
    const ScreenCell cell = make_cell(static_cast<uint8_t>(byte), 0x07);
    std::string expected = "<span class=\"f7 b0\">";
    char32_t glyph = byte == 0 ? U' ' : published_cp437(static_cast<uint8_t>(byte));
    // UTF-8 by hand, apart from the program's encoder.
    if (glyph < 0x80) {
      expected += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
      // Two bytes serve glyphs below 0x800: é, U+00E9, gives 0xC0 | 3 and 0x80 | 0x29, that is C3
      // A9.
      expected += static_cast<char>(0xC0 | (glyph >> 6));
      expected += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
      // Three bytes serve the rest: U+2502 gives E2 94 82, from its top 4, middle 6 and low 6
      // bits. No fourth byte is needed, since the code page's glyphs lie below U+10000.
      expected += static_cast<char>(0xE0 | (glyph >> 12));
      expected += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
      expected += static_cast<char>(0x80 | (glyph & 0x3F));
    }
    expected += "</span>";
    EXPECT_EQ(web_row_markup(&cell, 1, -1), expected) << "byte " << byte;
  }
}

TEST(WebRowMarkup, TheMenusMarksBreakRunsAndNameTheirCells) {
  // All five cells have the same attribute, so each break in the expected spans comes from the
  // marks alone. The two neighbouring bar cells still share one span.
  const std::vector<ScreenCell> cells = row_of("abcde", 0x4F);
  const WebMark marks[5] = {WebMark::none, WebMark::hot_key, WebMark::none, WebMark::bar, WebMark::bar};
  EXPECT_EQ(web_row_markup(cells.data(), 5, -1, marks),
            "<span class=\"f15 b4\">a</span><span class=\"f15 b4 h\">b</span><span class=\"f15 b4\">c</span>"
            "<span class=\"f15 b4 m\">de</span>");
  // Marks left at their zero value must change nothing: the markup equals that of a call without
  // marks.
  const WebMark none[5] = {};
  EXPECT_EQ(web_row_markup(cells.data(), 5, -1, none), web_row_markup(cells.data(), 5, -1));
}

// The expected cell is given as row, then column, the reverse of the order of x and y.
struct CellCase {
  double x, y;
  WebCell expected;
};

// The offset from the box's corner is divided by the cell's size and rounded down, then held
// within the screen. For (415, 265) that is 405 / 10 = 40.5 and 245 / 20 = 12.25, so row 12,
// column 40. Points at or beyond the right and bottom edges give 24 and 79, and (-50, 300) keeps
// its row, 280 / 20 = 14, with column 0.
TEST(WebCellAt, ThePointersCellFromTheElementsBox) {
  // A box at (10, 20), 800 x 500: cells of 10 x 20 pixels.
  const CellCase cases[] = {
      {10, 20, {0, 0}},     {19.9, 39.9, {0, 0}},  {20, 40, {1, 1}},     {809.9, 519.9, {24, 79}},
      {810, 520, {24, 79}}, {2000, 2000, {24, 79}}, {0, 0, {0, 0}},      {-50, 300, {14, 0}},
      {415, 265, {12, 40}}, {405, 259.99, {11, 39}},
  };
  for (const CellCase& c : cases)
    EXPECT_EQ(web_cell_at(c.x, c.y, 10, 20, 800, 500, 25, 80), c.expected) << c.x << ", " << c.y;
}

// An element not laid out yet can have no width or height, and the cell's size would then be a
// division by zero.
TEST(WebCellAt, AnEmptyBoxGivesTheFirstCell) {
  EXPECT_EQ(web_cell_at(100, 100, 0, 0, 0, 0, 25, 80), (WebCell{0, 0}));
}

}  // namespace

// ---- What a screen reader is told ----

namespace {

// Runs the editor on a scripted list of keys and turns the frames it records into words. The
// script is filled first, then run() plays it, and only after that does script.frames hold the
// screens.
class WebWords : public editor_screens::EditorRun {
 protected:
  static std::string menu_words(const Frame& f) {
    // Without a bar shown the position in menu_bar means nothing, so a frame such as the one after
    // the program's end must not be passed here.
    EXPECT_TRUE(f.menu_bar_shown);
    return web_menu_words(f.raw.data(), f.rows, f.columns, f.menu_bar);
  }
  static std::string error_words(const Frame& f) { return web_error_box_words(f.raw.data(), f.rows, f.columns); }
};

// Runs of blanks said as one, as the words are.
std::string said(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Drops a blank at the start or after another blank; the one blank that may be left at the end
    // is removed after the loop.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST_F(WebWords, EachMenuIsSaidByItsTitleAndTheItemUnderTheBar) {
  // Nine keys give ten frames, the first drawn before any key. They go to slot 1, level B and
  // Medium, then to NO in the verify window. The first Escape leads back to the slot list with the
  // bar on slot 0, and the second ends the program, so the last frame has no menu and is left out
  // of the expected words.
  script.key(KEY_DOWN).key(KEY_ENTER).key(KEY_DOWN).key(KEY_ENTER).key(KEY_RIGHT).key(KEY_ENTER);
  script.key(KEY_RIGHT).key(KEY_ESCAPE).key(KEY_ESCAPE);
  expect_clean_end(run());
  const std::string slots = said(editor_screens::SLOT_HEADING) + ": ";
  const auto lines = editor_screens::standard_lines();
  const std::vector<std::string> expected = {
      slots + said(lines[0]),
      slots + said(lines[1]),
      "Choose New Level: A. Down Town",
      "Choose New Level: B. High Rise",
      "Choose Difficulty Setting: Easy",
      "Choose Difficulty Setting: Medium",
      "Verify Choices: < YES >",
      "Verify Choices: < NO >",
      slots + said(lines[0]),
  };
  ASSERT_EQ(script.frames.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(menu_words(script.frames[i]), expected[i]) << "frame " << i;
    EXPECT_EQ(error_words(script.frames[i]), "") << "frame " << i << ": no error box";
  }
}

TEST_F(WebWords, TheErrorBoxIsSaidByItsMessage) {
  // The frames are the slot list, the level menu after 3, the difficulty menu after D, the error
  // box after H, and the end after Enter closes the box.
  script.keys("3DH").key(KEY_ENTER);  // slot 3 is EMPTY: the open fails
  expect_clean_end(run());
  ASSERT_EQ(script.frames.size(), 5u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(error_words(script.frames[i]), "") << "frame " << i;
  EXPECT_EQ(error_words(script.frames[3]), "Error: " + editor_screens::OPEN_ERROR);
  EXPECT_EQ(error_words(script.last_frame()), "");
}

// A confirmed change another program kept from being made is said as the
// box shows it, over the verify window.
TEST_F(WebWords, TheBoxOfAChangeNotMadeIsSaidByItsMessage) {
  script.keys("2DH");
  // Both events belong to one step and so to one frame. The slot's file is replaced after the
  // verify window was drawn and before the Y is read, which is the moment the program has to
  // notice the change.
  script.step({call_event([] { write_file(slot_file_name(2), make_save("Saved By The Game", 6, 1, 9)); }),
               char_event('Y')});
  // The q closes the box, so frame 5 shows none, and Escape then ends the program.
  script.keys("q").key(KEY_ESCAPE);
  expect_clean_end(run());
  ASSERT_EQ(script.frames.size(), 7u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(error_words(script.frames[i]), "") << "frame " << i;
  EXPECT_EQ(error_words(script.frames[4]), std::string("Error: ") + editor_screens::CHANGED_ERROR);
  EXPECT_EQ(error_words(script.frames[5]), "");
}

// A screen of blanks with a box drawn on it, for the cases the program's
// screens do not show.
struct BoxScreen {
  // The cells lie row after row, 80 to a row. The drawing helpers do not clip: a text that passes
  // column 79 goes on in the next row, so callers must stay within the 25 rows.
  std::vector<ScreenCell> cells = std::vector<ScreenCell>(25 * 80, make_cell(' ', 0x07));
  void text(int row, int col, const std::string& s, Attribute a) {
    for (size_t i = 0; i < s.size(); ++i)
      cells[static_cast<size_t>(row * 80 + col) + i] = make_cell(static_cast<uint8_t>(s[i]), a);
  }
  void glyph(int row, int col, uint8_t c, Attribute a) { cells[static_cast<size_t>(row * 80 + col)] = make_cell(c, a); }
  // A single-line box three rows high, "[ Error ]" on its top border.
  void error_box(int top, int left, const std::string& message, Attribute border, Attribute title) {
    // The message starts two columns in and has one blank on each side. With its 25 characters and
    // left = 10, the right border stands in column 38.
    const int right = left + static_cast<int>(message.size()) + 3;
    for (int c = left + 1; c < right; ++c) {
      glyph(top, c, 0xC4, border);
      glyph(top + 2, c, 0xC4, border);
    }
    // For each of the box's three rows, the glyph of its left and of its right border.
    const uint8_t corners[3][2] = {{0xDA, 0xBF}, {0xB3, 0xB3}, {0xC0, 0xD9}};
    for (int r = 0; r < 3; ++r) {
      glyph(top + r, left, corners[r][0], border);
      glyph(top + r, right, corners[r][1], border);
    }
    // Drawn after the border, since it replaces part of it. The nine characters are centred: for
    // left 10 and right 38 they start at 10 + 21 / 2 = 20, which leaves nine border cells on
    // either side.
    text(top, left + (right - left - 7) / 2, "[ Error ]", title);
    text(top + 1, left + 2, message, 0x4E);
  }
};

TEST(WebErrorBoxWords, OnlyAWholeErrorBoxIsRead) {
  const std::string message = "Something went wrong here";
  {
    // The whole box comes first, to show that the helper's drawing is recognised; otherwise the
    // empty results below would prove nothing.
    BoxScreen s;
    s.error_box(4, 10, message, 0x4F, 0x4F);
    EXPECT_EQ(web_error_box_words(s.cells.data(), 25, 80), "Error: " + message);
  }
  {
    SCOPED_TRACE("the title in another colour than the border");
    BoxScreen s;
    s.error_box(4, 10, message, 0x4F, 0x1F);
    EXPECT_EQ(web_error_box_words(s.cells.data(), 25, 80), "");
  }
  {
    SCOPED_TRACE("no bottom border");
    BoxScreen s;
    s.error_box(4, 10, message, 0x4F, 0x4F);
    // Blanks the box's last row, columns 10 to 38, which is the message's length and four more.
    s.text(6, 10, std::string(message.size() + 4, ' '), 0x07);
    EXPECT_EQ(web_error_box_words(s.cells.data(), 25, 80), "");
  }
  {
    SCOPED_TRACE("the words alone, in text");
    BoxScreen s;
    s.text(4, 10, "[ Error ] " + message, 0x4F);
    EXPECT_EQ(web_error_box_words(s.cells.data(), 25, 80), "");
  }
  {
    SCOPED_TRACE("on the bottom row, with no room below");
    BoxScreen s;
    // A top at row 22 puts the bottom border on row 24, the last of the screen, where the box must
    // still be read whole.
    s.error_box(22, 10, message, 0x4F, 0x4F);
    EXPECT_EQ(web_error_box_words(s.cells.data(), 25, 80), "Error: " + message);
    BoxScreen t;
    t.error_box(22, 10, message, 0x4F, 0x4F);
    // With the last row blank the reader finds no bottom border and has no further row to look in.
    t.text(24, 0, std::string(80, ' '), 0x07);
    EXPECT_EQ(web_error_box_words(t.cells.data(), 25, 80), "");
  }
}

TEST(WebMenuWords, ABarInNoBoxIsSaidAlone) {
  BoxScreen s;
  // The blanks around the word are part of the bar's nine cells but not of what is said.
  s.text(3, 5, "  Load   ", 0x30);
  PcMenuBar bar;
  bar.row = 3;
  bar.column = 5;
  bar.width = 9;
  EXPECT_EQ(web_menu_words(s.cells.data(), 25, 80, bar), "Load");
  // A side with no corner above it is no box either.
  s.glyph(3, 2, 0xB3, 0x07);
  EXPECT_EQ(web_menu_words(s.cells.data(), 25, 80, bar), "Load");
  // Rows count from 0 to 24, so 25 is the first one beyond the screen; the words must be empty
  // rather than read from outside the cells.
  bar.row = 25;
  EXPECT_EQ(web_menu_words(s.cells.data(), 25, 80, bar), "") << "off the screen";
}

// ---- The menu on screen, mirrored for the page ----

PcMenuItem item(const std::string& text, char hotkey, uint8_t row, uint8_t column, bool enabled = true) {
  // The item's width is the length of its text, so a tap or the bar covers just the cells of the
  // text. It is held in a byte, as are the row and column.
  return PcMenuItem{text, static_cast<uint8_t>(hotkey), enabled, row, column, static_cast<uint8_t>(text.size())};
}

TEST(WebItemWords, EachItemIsSaidWithoutItsFrameOrFiller) {
  const std::string line = editor_screens::slot_line(2, "Jungle Run", "No Man's Land", "Hard");
  // The slot's number comes from the item's hot key and not from its text: EMPTY under '1' is slot
  // 1, while under 'E' it stays a plain word. A digit alone is not enough either, as the last case
  // shows, where the text is not laid out as a slot's line. The text is in the code page, so byte
  // 0x82 has to come out as the UTF-8 bytes of é.
  const struct {
    PcMenuItem item;
    std::string words;
  } cases[] = {
      {item("< YES >", 'Y', 0, 0), "YES"},
      {item("< NO  >", 'N', 0, 0), "NO"},
      {item("K. No Man's Land ", 'K', 0, 0), "K. No Man's Land"},
      {item("a<b >c", 'A', 0, 0), "a<b >c"},  // brackets within words stay
      {item("EMPTY", '1', 0, 0), "Slot 1, SAVEGAM1.BM1: empty"},
      {item(line, '2', 0, 0), "Slot 2, SAVEGAM2.BM1: Jungle Run, No Man's Land, Hard"},
      {item("EMPTY", 'E', 0, 0), "EMPTY"},  // no slot's digit
      {item("Caf\x82 - x", '3', 0, 0), "Caf\xc3\xa9 - x"},  // no slot line: the text
  };
  for (const auto& c : cases) EXPECT_EQ(web_item_words(c.item), c.words) << c.item.text;
}

// The tests below count on these items: Alpha and Charlie share the hot key A, and Delta, number
// 3, is disabled. Changing either alters the expected keys.
PcMenu column_menu() {
  PcMenu m;
  m.top = 6, m.left = 4, m.bottom = 13, m.right = 75;
  m.items = {item("Alpha", 'A', 7, 5), item("Bravo", 'B', 8, 5), item("Charlie", 'A', 9, 5),
             item("Delta", 'D', 10, 5, false), item("Echo", 'E', 11, 5)};
  m.serial = 3;
  return m;
}

TEST(WebMenuKeys, ControlsChooseByTheHotKeyOrByMovingTheBar) {
  // The same items side by side, starting at columns 5, 15, 25, 35 and 45, so the longest name, of
  // seven letters, does not reach the next. Here the bar moves by Right instead of Down.
  PcMenu row = column_menu();
  row.horizontal = true;
  for (size_t i = 0; i < row.items.size(); ++i) {
    row.items[i].row = 7;
    row.items[i].column = static_cast<uint8_t>(5 + 10 * i);
  }
  // A route to an item starts with Home, which makes it independent of where the bar stands. Echo
  // is number 4 but needs three Downs, since Delta is passed over. An item that is disabled or
  // does not exist gives no keys at all.
  const struct {
    const PcMenu menu;
    int current, index;
    std::vector<KeyCode> choose, move;
  } cases[] = {
      {column_menu(), 0, 1, {pc_key_for_char('B')}, {KEY_HOME, KEY_DOWN}},
      // A hot key another item shares: the bar goes there and Enter.
      {column_menu(), 1, 2, {KEY_HOME, KEY_DOWN, KEY_DOWN, KEY_ENTER}, {KEY_HOME, KEY_DOWN, KEY_DOWN}},
      {column_menu(), 1, 0, {KEY_HOME, KEY_ENTER}, {KEY_HOME}},
      // Disabled items are stepped over, and never chosen.
      {column_menu(), 0, 4, {pc_key_for_char('E')}, {KEY_HOME, KEY_DOWN, KEY_DOWN, KEY_DOWN}},
      {column_menu(), 0, 3, {}, {}},
      {column_menu(), 0, 9, {}, {}},
      {column_menu(), 0, -1, {}, {}},
      // The bar's own item: its key chooses it; the bar has nowhere to go.
      {column_menu(), 1, 1, {pc_key_for_char('B')}, {}},
      {row, 0, 4, {pc_key_for_char('E')}, {KEY_HOME, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.index) + (c.menu.horizontal ? " along a row" : " down a column"));
    EXPECT_EQ(web_keys_to_choose(c.menu, c.current, c.index), c.choose);
    EXPECT_EQ(web_keys_to_move_bar(c.menu, c.current, c.index), c.move);
  }
}

TEST(WebMenuKeys, AFingerMeansTheItemUnderItOrTheNearestOnItsRowInTheWindow) {
  PcMenu m = column_menu();
  // Far stands on Echo's row, to test the choice between two items. Echo ends in column 8 and Far
  // starts in column 30: column 15 is 7 cells from Echo and 15 from Far, so Echo is meant; column
  // 25 is 17 from Echo and 5 from Far, so Far is.
  m.items.push_back(item("Far", 'F', 11, 30));
  // Expected -1 means no item: the tap is outside the window's columns or on a row without items.
  const struct {
    int row, column, item;
  } cases[] = {{7, 5, 0}, {7, 9, 0}, {7, 40, 0}, {8, 74, 1}, {11, 15, 4}, {11, 25, 5}, {11, 60, 5},
               {6, 5, -1}, {12, 5, -1}, {7, 3, -1}, {7, 76, -1}, {20, 5, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(web_item_for_tap(m, c.row, c.column), c.item) << "row " << c.row << ", column " << c.column;
}

// The mirror fed the frames of a whole run, as the back end feeds it.
std::vector<WebMirrorUpdate> mirror_run(const std::vector<Frame>& frames) {
  // One mirror serves the whole run, because each update depends on the frame before it: what has
  // been said already is not said again. The frames must be fed in order.
  WebMenuMirror mirror;
  std::vector<WebMirrorUpdate> updates;
  int bells = 0;
  for (const Frame& f : frames) {
    WebFrameFacts facts;
    facts.cells = f.raw.data();
    facts.rows = f.rows;
    facts.columns = f.columns;
    facts.bar_shown = f.menu_bar_shown;
    facts.bar = f.menu_bar;
    facts.menu = &f.menu;
    facts.choices = f.choices;
    // A frame carries the count of bells so far, while the mirror wants to know whether one rang
    // in this frame, so the count is compared with the previous frame's.
    facts.bell = f.bells > bells;
    bells = f.bells;
    updates.push_back(mirror.update(facts));
  }
  return updates;
}

// Returns a field's value as it stands in the JSON, a string with its quotes, or "" if there is no
// such field. It takes the first field of that name and knows neither escapes nor nested values,
// so it suits numbers and simple strings only.
std::string json_field(const std::string& json, const std::string& name) {
  const size_t at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return "";
  // Skips the name, its two quotes and the colon.
  const size_t from = at + name.size() + 3;
  size_t to = from;
  if (json[from] == '"') {
    to = json.find('"', from + 1) + 1;
  } else {
    while (to < json.size() && json[to] != ',' && json[to] != '}') ++to;
  }
  return json.substr(from, to - from);
}

TEST_F(WebWords, AWholePatchIsSaidStepByStepOnce) {
  // The keys are given in lower case. Each frame's words first confirm the choice just made and
  // then name the new menu with the item under its bar, as the expected list shows; a mere move of
  // the bar says the item alone.
  script.key(KEY_DOWN).keys("2kh").keys("y").key(KEY_ESCAPE);
  expect_clean_end(run());
  const std::string list = "FileName Save Name Current Level Difficulty: ";
  const std::string slot0 = "Slot 0, SAVEGAM0.BM1: Snake Logan, Down Town, Easy";
  const std::vector<std::string> expected = {
      list + slot0,
      "Slot 1, SAVEGAM1.BM1: Mangle Hunter, Lab Entrance, Medium",
      "Slot 2, SAVEGAM2.BM1: Ripper, The Caves, Medium. Choose New Level: A. Down Town",
      "Level K, No Man's Land. Choose Difficulty Setting: Easy",
      "Hard. Verify Choices. File SAVEGAM2.BM1. Name Ripper. Level No Man's Land. Mode Hard. Is This What You Want? YES",
      "SAVEGAM2.BM1 is now No Man's Land, Hard. " + list + slot0,
      "",
  };
  // The depth of the menu: 0 for the slot list, 1 for levels, 2 for difficulty, 3 for the verify
  // window. It returns to 0 after the patch, and is "" at the end because the controls are then
  // null.
  const std::vector<std::string> levels = {"0", "0", "1", "2", "3", "0", ""};
  const auto updates = mirror_run(script.frames);
  ASSERT_EQ(updates.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(updates[i].words, expected[i]);
    EXPECT_TRUE(updates[i].controls_changed);
    EXPECT_EQ(json_field(updates[i].controls, "level"), levels[i]);
  }
  EXPECT_EQ(updates[1].controls.find("\"current\":1"), updates[1].controls.find("\"current\""));
  // The line above would also hold if the field were missing, as both searches would fail alike,
  // or if the number were 10. The comma here rules out both.
  EXPECT_NE(updates[1].controls.find("\"current\":1,"), std::string::npos);
  EXPECT_NE(updates[4].controls.find("{\"words\":\"YES\",\"key\":\"Y\",\"enabled\":true}"), std::string::npos);
  EXPECT_EQ(json_field(updates[4].controls, "title"), "\"Verify Choices\"");
  EXPECT_EQ(updates.back().controls, "null") << "the controls go with the screen";
}

TEST_F(WebWords, AnEmptySlotIsSaidByItsNumberAndFileAndTheErrorBoxAfterIt) {
  script.keys("3dh").key(KEY_ENTER);
  expect_clean_end(run());
  const auto updates = mirror_run(script.frames);
  ASSERT_EQ(updates.size(), 5u);
  EXPECT_EQ(updates[1].words, "Slot 3, SAVEGAM3.BM1: empty. Choose New Level: A. Down Town");
  EXPECT_EQ(updates[2].words, "Level D, Secret Level 1. Choose Difficulty Setting: Easy");
  EXPECT_EQ(updates[3].words, std::string("Hard. Error: ") + editor_screens::OPEN_ERROR);
  EXPECT_EQ(updates[3].controls, "null") << "no controls over an error box";
  EXPECT_EQ(updates[4].words, "");
  // The controls were already null under the error box, so the program's end brings no change to
  // report.
  EXPECT_FALSE(updates[4].controls_changed);
}

TEST_F(WebWords, AFrameWithNothingNewSaysNothing) {
  script.step({mouse_move_event(2, 2)}).step({mouse_move_event(3, 3)}).key(KEY_ESCAPE);
  expect_clean_end(run());
  const auto updates = mirror_run(script.frames);
  ASSERT_EQ(updates.size(), 4u);
  // Frame 0 announces the list and frame 3 is the end; only the two mouse moves between them must
  // be silent.
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(updates[i].words, "") << "frame " << i;
    EXPECT_FALSE(updates[i].controls_changed) << "frame " << i;
  }
}

}  // namespace

// ---- The menu's marks, for forced colours ----

namespace {

class WebMarks : public editor_screens::EditorRun {};

struct MarkCount {
  int bar = 0, hot = 0;
};

MarkCount count_marks(const std::vector<WebMark>& marks) {
  MarkCount n;
  for (WebMark m : marks) {
    // A comparison adds 1 or 0.
    n.bar += m == WebMark::bar;
    n.hot += m == WebMark::hot_key;
  }
  return n;
}

}  // namespace

// Through every menu of a patch: the bar's cells are marked, and of the
// cells in the hot keys' colour only those of the menu the bar is in.
TEST_F(WebMarks, TheBarAndTheHotKeysOfItsMenuAreMarked) {
  script.key(KEY_DOWN).key(KEY_DOWN).key(KEY_ENTER).key(KEY_ENTER).key(KEY_ENTER).key(KEY_ESCAPE).key(KEY_ESCAPE);
  expect_clean_end(run());
  constexpr Attribute HOT = 0x4E;
  // The last frame follows the program's end and has no bar, so the loop stops before it. Written
  // as i + 1 the condition also holds for an empty list, where size() - 1 would wrap round.
  for (size_t i = 0; i + 1 < script.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Frame& f = script.frames[i];
    ASSERT_TRUE(f.menu_bar_shown);
    const std::vector<WebMark> marks = web_menu_marks(f.raw.data(), f.rows, f.columns, f.menu_bar, true);
    const PcMenuHotKeys& hot = f.menu_bar.hot_keys;
    EXPECT_EQ(hot.attr, HOT);
    const MarkCount n = count_marks(marks);
    EXPECT_EQ(n.bar, f.menu_bar.width);
    EXPECT_GT(n.hot, 0);
    for (int r = 0; r < f.rows; ++r) {
      for (int c = 0; c < f.columns; ++c) {
        const WebMark m = marks[static_cast<size_t>(r * f.columns + c)];
        // The bar is given by its start and width, so its end is exclusive, while the menu's
        // rectangle on the next line includes its last row and column.
        const bool on_bar = r == f.menu_bar.row && c >= f.menu_bar.column && c < f.menu_bar.column + f.menu_bar.width;
        const bool in_menu = r >= hot.top && r <= hot.bottom && c >= hot.left && c <= hot.right;
        const bool hot_colour = cell_attr(f.raw[static_cast<size_t>(r * f.columns + c)]) == HOT;
        // The bar goes first: a cell of the hot keys' colour under the bar counts as bar.
        EXPECT_EQ(m, on_bar ? WebMark::bar : in_menu && hot_colour ? WebMark::hot_key : WebMark::none)
            << "at " << r << ", " << c;
      }
    }
  }
}

// Cells of the hot keys' colour beyond the menu's rectangle (another
// window's), and no bar shown: nothing marked there.
TEST(WebMenuMarks, OnlyTheMenusRectangleHasHotKeys) {
  BoxScreen s;
  s.text(5, 10, "a", 0x4E);   // in the menu
  s.text(5, 12, "b", 0x4F);   // in the menu, not a hot key
  s.text(9, 10, "c", 0x4E);   // below it
  s.text(5, 30, "d", 0x4E);   // beside it
  s.text(6, 10, "Load", 0x30);
  PcMenuBar bar;
  bar.row = 6;
  bar.column = 10;
  bar.width = 4;
  // The colour, then top, left, bottom and right: rows 4 to 8, columns 9 to 20. So the "c" on row
  // 9 and the "d" in column 30 are just the cells it must leave out.
  bar.hot_keys = {0x4E, 4, 9, 8, 20};
  std::vector<WebMark> marks = web_menu_marks(s.cells.data(), 25, 80, bar, true);
  EXPECT_EQ(marks[5 * 80 + 10], WebMark::hot_key);
  EXPECT_EQ(marks[5 * 80 + 12], WebMark::none);
  EXPECT_EQ(marks[9 * 80 + 10], WebMark::none);
  EXPECT_EQ(marks[5 * 80 + 30], WebMark::none);
  for (int c = 10; c < 14; ++c) EXPECT_EQ(marks[6 * 80 + c], WebMark::bar);
  EXPECT_EQ(count_marks(marks).hot, 1);
  EXPECT_EQ(count_marks(marks).bar, 4);
  // A colour of 0 stands for no separate hot keys, so even the "a" within the rectangle loses its
  // mark.
  bar.hot_keys.attr = 0;  // the menu's hot keys in its text colour
  EXPECT_EQ(count_marks(web_menu_marks(s.cells.data(), 25, 80, bar, true)).hot, 0);
  EXPECT_EQ(count_marks(web_menu_marks(s.cells.data(), 25, 80, bar, false)).bar, 0) << "no bar shown";
}

// ---- The page's colours ----

namespace {

// The colour given by a CSS rule "SELECTOR { color: #rrggbb; }" of the sheet.
std::optional<WebRgb> rule_colour(const std::string& css, const std::string& selector) {
  // The selector's dots are escaped, as a bare dot would match any character. A rule must start
  // its line, so asking for ".b4" does not find the end of ".f0.b4", and the blank and brace after
  // it keep ".f1" from matching ".f15". Group 3 holds the hex digits.
  const std::regex rule("(^|\n)" + std::regex_replace(selector, std::regex("\\."), "\\.") +
                        " \\{ (color|background): #([0-9a-f]{6}); \\}");
  std::smatch match;
  if (!std::regex_search(css, match, rule)) return std::nullopt;
  return static_cast<WebRgb>(std::stoul(match[3], nullptr, 16));
}

}  // namespace

TEST(WebColours, ContrastIsWcagsRatio) {
  // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so white and black give
  // 1.05 / 0.05 = 21, and the order of the arguments does not matter.
  EXPECT_DOUBLE_EQ(web_contrast(0xFFFFFF, 0x000000), 21.0);
  EXPECT_DOUBLE_EQ(web_contrast(0x000000, 0xFFFFFF), 21.0);
  EXPECT_DOUBLE_EQ(web_contrast(0xAA0000, 0xAA0000), 1.0);
  EXPECT_NEAR(web_contrast(0x767676, 0xFFFFFF), 4.54, 0.005);  // the lightest grey that passes on white
  EXPECT_NEAR(web_contrast(0x777777, 0xFFFFFF), 4.48, 0.005);
  EXPECT_NEAR(web_contrast(0x000000, 0xAA0000), 2.71, 0.005);  // the verify window's text
}

TEST(WebColours, EveryPairOfThePcsColoursIsReadableAndKeptWhereItWas) {
  int changed = 0;
  // Eight backgrounds only, because bit 7 of an attribute means blinking and not a brighter
  // background.
  for (int b = 0; b < 8; ++b) {
    for (int f = 0; f < 16; ++f) {
      SCOPED_TRACE("foreground " + std::to_string(f) + " on " + std::to_string(b));
      const WebRgb fg = web_pc_colour(f), bg = web_pc_colour(b);
      const WebRgb shown = web_readable_colour(fg, bg);
      // This case has to come first: equal colours have a ratio of 1 and would otherwise count as
      // too dim and be made visible.
      if (fg == bg) {
        EXPECT_EQ(shown, fg) << "text meant unseen stays so";
      } else if (web_contrast(fg, bg) > WEB_MIN_CONTRAST) {
        EXPECT_EQ(shown, fg);
      } else {
        ++changed;
        EXPECT_GT(web_contrast(shown, bg), WEB_MIN_CONTRAST);
        // As near the original as reaches the ratio: barely past it.
        EXPECT_LT(web_contrast(shown, bg), WEB_MIN_CONTRAST + 0.15);
      }
    }
  }
  // Makes sure that the branch for dim pairs really ran; without it the test would pass if no pair
  // were ever changed.
  EXPECT_GT(changed, 10);
}

// The colour moves towards white or black alone: its hue stays.
TEST(WebColours, AReadableColourKeepsItsHue) {
  struct Case {
    WebRgb fg, bg;
    bool lighter;
  };
  const Case cases[] = {
      {0x000000, 0xAA0000, true},   // black on red: only lighter text reaches 4.5
      {0x555555, 0xAA5500, true},   // dark grey on brown: lighter is nearer
      {0x5555FF, 0x00AAAA, false},  // light blue on cyan
      {0x0000AA, 0x000000, true},   // blue on black
      {0xFF5555, 0xAAAAAA, false},  // light red on grey
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fg) + " on " + std::to_string(c.bg));
    const WebRgb shown = web_readable_colour(c.fg, c.bg);
    EXPECT_GT(web_contrast(shown, c.bg), WEB_MIN_CONTRAST);
    const WebRgb towards = c.lighter ? 0xFFFFFF : 0x000000;
    // Each channel the same share of the way from the original to the end.
    double share = -1;
    // Takes red, green and blue in turn. If black becomes a grey of 0x80 on its way to white, each
    // channel has gone 128 / 255 of the way, about 0.5; unequal shares would tint the colour.
    for (int shift : {16, 8, 0}) {
      const int from = static_cast<int>((c.fg >> shift) & 0xFF), to = static_cast<int>((towards >> shift) & 0xFF);
      const int now = static_cast<int>((shown >> shift) & 0xFF);
      // A channel already at the end, such as FF on the way to white, cannot move, and its share
      // would be a division by zero.
      if (from == to) {
        EXPECT_EQ(now, from);
        continue;
      }
      const double s = static_cast<double>(now - from) / (to - from);
      EXPECT_GT(s, 0);
      if (share >= 0) {
        // Compared with the previous channel's share. The tolerance covers the rounding of each
        // channel to a whole number; the first channel has nothing to be compared with, which the
        // -1 marks.
        EXPECT_NEAR(s, share, 1.0 / 128);
      }
      share = s;
    }
  }
}

TEST(WebColours, TheStyleSheetHasThePaletteAndARuleForEachPairTooDim) {
  const std::string css = web_colour_css();
  // A missing rule fails too, since an empty optional equals no colour.
  for (int f = 0; f < 16; ++f) EXPECT_EQ(rule_colour(css, ".f" + std::to_string(f)), web_pc_colour(f)) << f;
  for (int b = 0; b < 8; ++b) EXPECT_EQ(rule_colour(css, ".b" + std::to_string(b)), web_pc_colour(b)) << b;
  for (int b = 0; b < 8; ++b) {
    for (int f = 0; f < 16; ++f) {
      const std::string pair = ".f" + std::to_string(f) + ".b" + std::to_string(b);
      const WebRgb fg = web_pc_colour(f), bg = web_pc_colour(b);
      const std::optional<WebRgb> rule = rule_colour(css, pair);
      // What the browser would show: a rule for two classes outranks the one for a single class,
      // so the pair's colour wins, and without such a rule the plain foreground stays.
      const WebRgb shown = rule.value_or(fg);
      // The condition is the exact opposite of the one under which web_readable_colour keeps a
      // colour, so there is neither a dim pair without a rule nor a rule that is not needed.
      EXPECT_EQ(rule.has_value(), fg != bg && web_contrast(fg, bg) <= WEB_MIN_CONTRAST) << pair;
      if (fg != bg) {
        EXPECT_GT(web_contrast(shown, bg), WEB_MIN_CONTRAST) << pair;
      }
    }
  }
  // A fixed example beside the computed ones: black on red has a ratio of 2.71, so its rule must
  // exist whatever the loop above works out.
  EXPECT_TRUE(rule_colour(css, ".f0.b4").has_value()) << "black on red";
}
