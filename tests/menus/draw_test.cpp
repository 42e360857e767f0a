// Item drawing, the bar finders and moves, items under the mouse, and the
// helpers that run user functions and show or hide the mouse cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"

namespace menu_test {
namespace {

using DrawTest = MenuTest;

// ---- Layouts for the finders ----

enum class Layout { Vertical, Horizontal, FreeForm, Ties, Circling, WideRows, SameCell };

// Defines a root menu of the layout; every item's tag is its hot key.
void define(Layout layout, const std::vector<int16_t>& disabled = {}) {
  auto flags_of = [&disabled](int16_t tag) {
    for (int16_t d : disabled)
      if (d == tag) return ITEM_DISABLED;
    return uint8_t{0};
  };
  auto item = [&flags_of](int16_t row, int16_t column, const char* text, char tag) {
    ASSERT_EQ(menu_item(row, column, text, tag, tag, flags_of(tag), nullptr, 0), WS_OK);
  };
  switch (layout) {
    case Layout::Vertical:  // one column, rows 1 to 6
      begin_menu(2, 10, 10, 40);
      item(1, 2, "Alpha", '1');
      item(2, 2, "Bravo", '2');
      item(3, 2, "Charlie", '3');
      item(4, 2, "Delta", '4');
      item(5, 2, "Echo", '5');
      item(6, 2, "Foxtrot", '6');
      end_menu('1', MENU_VERTICAL);
      break;
    case Layout::Horizontal:  // one row
      begin_menu(2, 10, 4, 50);
      item(0, 1, "One", '1');
      item(0, 11, "Two", '2');
      item(0, 21, "Six", '3');
      end_menu('1', MENU_HORIZONTAL);
      break;
    case Layout::FreeForm:  // outer width 40; centres A 2, B 22, C 9, D 33, E 16
      begin_menu(0, 0, 10, 39);
      item(0, 0, "AAAA", 'A');
      item(0, 20, "BBBB", 'B');
      item(2, 8, "CC", 'C');
      item(2, 30, "DDDDDD", 'D');
      item(5, 14, "EEEE", 'E');
      end_menu('A', MENU_VERTICAL | MENU_HORIZONTAL);
      break;
    case Layout::Ties:  // P and Q, X and Y lie at equal distance from M's centre
      begin_menu(0, 0, 10, 39);
      item(0, 0, "PP", 'P');
      item(0, 10, "QQ", 'Q');
      item(1, 5, "MM", 'M');
      item(3, 0, "XX", 'X');
      item(3, 10, "YY", 'Y');
      end_menu('M', MENU_VERTICAL);
      break;
    case Layout::Circling:  // down from S the walk would alternate between X and Y
      begin_menu(0, 0, 10, 79);
      item(0, 60, "SS", 'S');
      item(0, 9, "XX", 'X');
      item(1, 9, "YY", 'Y');
      end_menu('S', MENU_VERTICAL);
      break;
    case Layout::WideRows:  // outer width 255: row 150's key passes 7FFFh
      begin_menu(0, 0, 24, 254, nullptr, BOX_NONE);
      item(0, 0, "Top", '1');
      item(100, 0, "Middle", '2');
      item(150, 0, "Low", '3');
      end_menu('1', MENU_VERTICAL);
      break;
    case Layout::SameCell:  // two items on one cell
      begin_menu(0, 0, 10, 39);
      item(3, 4, "GG", 'G');
      item(3, 4, "HH", 'H');
      end_menu('G', MENU_VERTICAL);
      break;
  }
}

MenuItem* item_tagged(int16_t tag) { return menu_find_own_item(current_menu, tag); }

MenuItem* find(int16_t direction, MenuItem* from) {
  switch (direction) {
    case MOVE_PREVIOUS: return menu_find_previous(from);
    case MOVE_NEXT: return menu_find_next(from);
    case MOVE_UP: return menu_find_above(from);
    case MOVE_DOWN: return menu_find_below(from);
    case MOVE_FIRST: return menu_find_first();
    default: return menu_find_last();
  }
}

struct FinderCase {
  const char* name;
  Layout layout;
  std::vector<int16_t> disabled;
  char from;
  int16_t direction;
  char expected;
};

void PrintTo(const FinderCase& c, std::ostream* os) { *os << c.name; }

class FinderTest : public MenuTest, public ::testing::WithParamInterface<FinderCase> {};

TEST_P(FinderTest, BarLandsOnTheExpectedItem) {
  const FinderCase& c = GetParam();
  define(c.layout, c.disabled);
  MenuItem* from = item_tagged(c.from);
  ASSERT_NE(from, nullptr);
  const size_t blocks = pc_live_allocations();
  const MenuItem* found = find(c.direction, from);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->tag, c.expected) << "landed on " << found->text;
  EXPECT_EQ(pc_live_allocations(), blocks);  // the copies made for wrapping are given back
}

const FinderCase finder_cases[] = {
    // One column: Up and Down wrap, Home and End go to the ends.
    {"vertical_down", Layout::Vertical, {}, '1', MOVE_DOWN, '2'},
    {"vertical_down_wraps", Layout::Vertical, {}, '6', MOVE_DOWN, '1'},
    {"vertical_up", Layout::Vertical, {}, '3', MOVE_UP, '2'},
    {"vertical_up_wraps", Layout::Vertical, {}, '1', MOVE_UP, '6'},
    {"vertical_first", Layout::Vertical, {}, '4', MOVE_FIRST, '1'},
    {"vertical_last", Layout::Vertical, {}, '2', MOVE_LAST, '6'},
    {"vertical_next_wraps", Layout::Vertical, {}, '6', MOVE_NEXT, '1'},
    {"vertical_previous_wraps", Layout::Vertical, {}, '1', MOVE_PREVIOUS, '6'},
    {"vertical_down_skips_disabled", Layout::Vertical, {'2'}, '1', MOVE_DOWN, '3'},
    {"vertical_up_skips_disabled", Layout::Vertical, {'2'}, '3', MOVE_UP, '1'},
    {"vertical_first_disabled", Layout::Vertical, {'1'}, '4', MOVE_FIRST, '2'},
    {"vertical_last_disabled", Layout::Vertical, {'6'}, '2', MOVE_LAST, '5'},
    {"vertical_down_wraps_past_disabled", Layout::Vertical, {'1'}, '6', MOVE_DOWN, '2'},
    {"vertical_up_wraps_past_disabled", Layout::Vertical, {'6'}, '1', MOVE_UP, '5'},
    {"vertical_up_through_two_disabled_wraps", Layout::Vertical, {'1', '2'}, '3', MOVE_UP, '6'},
    // One row: next and previous wrap; up and down find only the item itself.
    {"horizontal_next", Layout::Horizontal, {}, '1', MOVE_NEXT, '2'},
    {"horizontal_next_wraps", Layout::Horizontal, {}, '3', MOVE_NEXT, '1'},
    {"horizontal_previous_wraps", Layout::Horizontal, {}, '1', MOVE_PREVIOUS, '3'},
    {"horizontal_down_stays", Layout::Horizontal, {}, '2', MOVE_DOWN, '2'},
    {"horizontal_up_stays", Layout::Horizontal, {}, '2', MOVE_UP, '2'},
    {"horizontal_next_skips_disabled", Layout::Horizontal, {'2'}, '1', MOVE_NEXT, '3'},
    {"horizontal_previous_skips_disabled", Layout::Horizontal, {'2'}, '3', MOVE_PREVIOUS, '1'},
    // Scattered items: reading order, and nearest row then nearest centre.
    {"free_next_in_row", Layout::FreeForm, {}, 'A', MOVE_NEXT, 'B'},
    {"free_next_to_next_row", Layout::FreeForm, {}, 'B', MOVE_NEXT, 'C'},
    {"free_next_wraps", Layout::FreeForm, {}, 'E', MOVE_NEXT, 'A'},
    {"free_previous", Layout::FreeForm, {}, 'C', MOVE_PREVIOUS, 'B'},
    {"free_previous_wraps", Layout::FreeForm, {}, 'A', MOVE_PREVIOUS, 'E'},
    {"free_below_nearest_centre_left", Layout::FreeForm, {}, 'A', MOVE_DOWN, 'C'},
    {"free_below_nearest_centre_right", Layout::FreeForm, {}, 'B', MOVE_DOWN, 'D'},
    {"free_below_skips_rows", Layout::FreeForm, {}, 'C', MOVE_DOWN, 'E'},
    {"free_below_wraps_to_nearest_top", Layout::FreeForm, {}, 'E', MOVE_DOWN, 'B'},
    {"free_above_nearest", Layout::FreeForm, {}, 'E', MOVE_UP, 'C'},
    {"free_above_right", Layout::FreeForm, {}, 'D', MOVE_UP, 'B'},
    {"free_above_wraps_to_bottom", Layout::FreeForm, {}, 'A', MOVE_UP, 'E'},
    {"free_first", Layout::FreeForm, {}, 'D', MOVE_FIRST, 'A'},
    {"free_last", Layout::FreeForm, {}, 'B', MOVE_LAST, 'E'},
    {"free_below_past_disabled", Layout::FreeForm, {'C'}, 'A', MOVE_DOWN, 'E'},
    {"free_next_past_disabled", Layout::FreeForm, {'C'}, 'B', MOVE_NEXT, 'D'},
    {"free_first_disabled_goes_next", Layout::FreeForm, {'A'}, 'E', MOVE_FIRST, 'B'},
    {"free_last_disabled_goes_previous", Layout::FreeForm, {'E'}, 'A', MOVE_LAST, 'D'},
    // Equal distances go to the item added later.
    {"tie_below_takes_later", Layout::Ties, {}, 'M', MOVE_DOWN, 'Y'},
    {"tie_above_takes_later", Layout::Ties, {}, 'M', MOVE_UP, 'Q'},
    // A walk that only circles among disabled items leaves the bar alone.
    {"circling_down_stays", Layout::Circling, {'X', 'Y'}, 'S', MOVE_DOWN, 'S'},
    {"circling_up_stays", Layout::Circling, {'X', 'Y'}, 'S', MOVE_UP, 'S'},
    // With no bar yet, a first or last whose walk only circles among disabled
    // items takes a selectable item, never a disabled one.
    {"same_cell_first_without_a_bar", Layout::SameCell, {'H'}, 'G', MOVE_FIRST, 'G'},
    {"same_cell_last_without_a_bar", Layout::SameCell, {'H'}, 'G', MOVE_LAST, 'G'},
    // Reading order is worked out in 16 bits: row 150 of 255 columns wraps
    // below row 0, so next from row 100 goes round to row 0.
    {"wide_next_in_16_bits", Layout::WideRows, {}, '2', MOVE_NEXT, '1'},
    {"wide_next_from_top", Layout::WideRows, {}, '1', MOVE_NEXT, '2'},
};

INSTANTIATE_TEST_SUITE_P(Layouts, FinderTest, ::testing::ValuesIn(finder_cases),
                         [](const ::testing::TestParamInfo<FinderCase>& param) { return std::string(param.param.name); });

TEST_F(DrawTest, FindersEndWhenEveryItemIsDisabled) {
  define(Layout::FreeForm, {'A', 'B', 'C', 'D', 'E'});
  for (char from : std::string("ABCDE")) {
    MenuItem* item = item_tagged(from);
    for (int16_t direction : {MOVE_PREVIOUS, MOVE_NEXT, MOVE_UP, MOVE_DOWN})
      EXPECT_EQ(find(direction, item), item) << from << " direction " << direction;
  }
  EXPECT_NE(menu_find_first(), nullptr);
  EXPECT_NE(menu_find_last(), nullptr);
  MenuItem* bar = item_tagged('C');
  current_menu->current = bar;  // with a bar, first and last leave it there
  EXPECT_EQ(menu_find_first(), bar);
  EXPECT_EQ(menu_find_last(), bar);
}

TEST_F(DrawTest, FindersOnASingleItemReturnIt) {
  begin_menu(2, 10, 10, 40);
  add_items({{3, 4, "Only", 'O', 1}});
  end_menu(1, MENU_VERTICAL);
  MenuItem* only = item_tagged(1);
  for (int16_t direction = MOVE_PREVIOUS; direction <= MOVE_LAST; ++direction)
    EXPECT_EQ(find(direction, only), only) << "direction " << direction;
}

// A wrapped search that finds nothing would leave no item under the bar;
// the sound result is the item itself.
TEST_F(DrawTest, WrappedSearchThatFindsNothingKeepsTheBar) {
  begin_menu(0, 0, 10, 39);
  add_items({{-3, 0, "Minus three", 'A', 1}, {-1, 0, "Minus one", 'B', 2}});
  end_menu(1, MENU_VERTICAL);
  MenuItem* lowest = item_tagged(2);
  EXPECT_EQ(menu_find_below(lowest), lowest);  // no row lies below it, nor below row -1
  EXPECT_EQ(menu_find_below(item_tagged(1)), lowest);

  reset_program(script);
  begin_menu(0, 0, 10, 39);
  add_items({{255, 0, "Row 255", 'A', 1}, {256, 0, "Row 256", 'B', 2}});
  end_menu(1, MENU_VERTICAL);
  MenuItem* top = item_tagged(1);
  EXPECT_EQ(menu_find_above(top), top);  // the wrap starts from row 255, not beyond
  EXPECT_EQ(menu_find_above(item_tagged(2)), top);
}

TEST_F(DrawTest, WrapWithoutMemoryKeepsTheBar) {
  define(Layout::Vertical);
  const size_t blocks = pc_live_allocations();
  MenuItem* last = item_tagged('6');
  pc_fail_allocation(1);
  EXPECT_EQ(menu_find_below(last), last);
  MenuItem* first = item_tagged('1');
  pc_fail_allocation(1);
  EXPECT_EQ(menu_find_above(first), first);
  EXPECT_EQ(pc_live_allocations(), blocks);
  EXPECT_EQ(menu_find_below(last), first);  // with memory the bar wraps again
  EXPECT_EQ(pc_live_allocations(), blocks);
}

// ---- Drawing ----

constexpr int TOP = 2, LEFT = 10;                       // the test window's corner
constexpr int INNER_ROW = TOP + 1, INNER_COL = LEFT + 1;  // its first interior cell

void open_test_window() { ASSERT_GT(win_open(TOP, LEFT, 10, 40, BOX_SINGLE, BORDER, INTERIOR), 0); }

struct DrawCase {
  const char* name;
  int16_t item_width, text_offset;
  const char* text;
  char hotkey;
  uint8_t item_flags;
  bool with_bar;
  const char* chars;   // the cells expected, from the item's column on
  const char* looks;   // per cell: t text, h hot key, d disabled, b bar, - untouched
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class ItemDrawTest : public MenuTest, public ::testing::WithParamInterface<DrawCase> {};

Attribute look_attr(char look) {
  switch (look) {
    case 'h': return HOTKEY;
    case 'd': return DISABLED;
    case 'b': return BAR;
    default: return TEXT;
  }
}

TEST_P(ItemDrawTest, CellsShowTextFillerAndColours) {
  const DrawCase& c = GetParam();
  window_system.fill_char = '.';  // so that untouched cells show
  open_test_window();
  begin_menu(TOP, LEFT, 10, 40);
  ASSERT_EQ(menu_item(1, 2, c.text, c.hotkey, 1, c.item_flags, nullptr, 0), WS_OK);
  end_menu(1, MENU_VERTICAL, c.item_width, c.text_offset);
  menu_draw_item(current_menu->last_item, c.with_bar);
  const std::string chars = c.chars, looks = c.looks;
  ASSERT_EQ(chars.size(), looks.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    const ScreenCell got = cell(INNER_ROW + 1, INNER_COL + 2 + static_cast<int>(i));
    EXPECT_EQ(cell_char(got), static_cast<uint8_t>(chars[i])) << "cell " << i;
    const Attribute want = looks[i] == '-' ? INTERIOR : look_attr(looks[i]);
    EXPECT_EQ(cell_attr(got), want) << "cell " << i;
  }
}

const DrawCase draw_cases[] = {
    {"hotkey_first_exact_match", 0, 0, "Alpha", 'l', 0, false, "Alpha.", "thttt-"},
    {"hotkey_digit_in_name", 0, 0, "SAVEGAM2.BM1  Game", '2', 0, false, "SAVEGAM2.B", "ttttttthtt"},
    {"hotkey_absent_shows_none", 0, 0, "EMPTY", '3', 0, false, "EMPTY.", "ttttt-"},
    {"hotkey_case_matters", 0, 0, "EASY", 'e', 0, false, "EASY.", "tttt-"},
    {"hotkey_only_first_of_several", 0, 0, "banana", 'a', 0, false, "banana", "thtttt"},
    {"width_and_offset", 20, 2, "ABCD", 'X', 0, false, "  ABCD              .", "tttttttttttttttttttt-"},
    {"filler_space_can_be_the_hotkey", 8, 0, "AB", ' ', 0, false, "AB      .", "tthttttt-"},
    {"long_text_cut_at_bar_end", 3, 0, "ABCDEF", 'F', 0, false, "ABC.", "ttt-"},
    {"offset_pushes_text_out", 4, 2, "ABCD", 'D', 0, false, "  AB.", "tttt-"},
    {"disabled_hides_hotkey", 0, 0, "Alpha", 'A', ITEM_DISABLED, false, "Alpha.", "ddddd-"},
    {"bar_covers_every_cell", 8, 1, "Alpha", 'A', 0, true, " Alpha  .", "bbbbbbbb-"},
    {"bar_wins_over_disabled", 0, 0, "Alpha", 'A', ITEM_DISABLED, true, "Alpha", "bbbbb"},
};

INSTANTIATE_TEST_SUITE_P(Items, ItemDrawTest, ::testing::ValuesIn(draw_cases),
                         [](const ::testing::TestParamInfo<DrawCase>& param) { return std::string(param.param.name); });

TEST_F(DrawTest, MonochromeBarShowsTheTextReversed) {
  video_state.mono_attributes = 1;
  open_test_window();
  begin_menu(TOP, LEFT, 10, 40);
  add_items({{0, 0, "Mono", 'M', 1}});
  ASSERT_EQ(menu_end(1, MENU_VERTICAL, 0, 0, 0x1E, 0x3E, 0x18, 0x4F), WS_OK);
  menu_set_current(current_menu->last_item);
  // The bar is the text (0x0F) reversed, 0x78, which the screen shows as
  // black on light grey like every light background.
  EXPECT_EQ(current_menu->bar_attr, 0x78);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cell_attr(cell(INNER_ROW, INNER_COL + i)), 0x70) << i;
  menu_leave_item(current_menu->last_item);
  EXPECT_EQ(cell_attr(cell(INNER_ROW, INNER_COL)), 0x70);  // the hot key
  EXPECT_EQ(cell_attr(cell(INNER_ROW, INNER_COL + 1)), 0x0F);
}

TEST_F(DrawTest, NameBytesAreShownRaw) {
  open_test_window();
  begin_menu(TOP, LEFT, 10, 40);
  static const char raw[] = {'\x07', '\x08', '\x0A', '\x0D', '\x1B', '\xDB', 0};
  add_items({{0, 0, raw, 'Z', 1}});
  end_menu(1, MENU_VERTICAL);
  menu_leave_item(current_menu->last_item);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(cell_char(cell(INNER_ROW, INNER_COL + i)), static_cast<uint8_t>(raw[i])) << i;
  EXPECT_EQ(script.bells, 0);
}

TEST_F(DrawTest, MoveRedrawsTheOldAndNewItem) {
  open_test_window();
  define(Layout::Vertical);
  MenuItem* first = item_tagged('1');
  menu_set_current(first);
  EXPECT_EQ(current_menu->current, first);
  EXPECT_EQ(cell_attr(cell(INNER_ROW + 1, INNER_COL + 2)), BAR);
  MenuItem* moved = menu_move(first, MOVE_DOWN);
  EXPECT_EQ(moved, item_tagged('2'));
  EXPECT_EQ(current_menu->current, moved);
  EXPECT_EQ(cell_attr(cell(INNER_ROW + 1, INNER_COL + 2)), TEXT);
  EXPECT_EQ(cell_attr(cell(INNER_ROW + 2, INNER_COL + 2)), BAR);
  EXPECT_EQ(menu_move(moved, MOVE_LAST), item_tagged('6'));
  EXPECT_EQ(menu_move(item_tagged('6'), MOVE_FIRST), first);
  EXPECT_EQ(menu_move(first, 9), first);  // no such direction: the bar stays
  EXPECT_EQ(current_menu->current, first);
}

TEST_F(DrawTest, MoveThatFindsTheSameItemDrawsNothing) {
  open_test_window();
  define(Layout::Vertical);
  MenuItem* first = item_tagged('1');
  const std::vector<ScreenCell> before = screen_cells();
  EXPECT_EQ(menu_move(first, MOVE_FIRST), first);
  EXPECT_EQ(screen_cells(), before);
}

// ---- Items under the mouse ----

struct HitCase {
  const char* name;
  int16_t box_style, item_width, text_offset;
  int16_t screen_row, screen_col;
  bool hit;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class ItemAtTest : public MenuTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(ItemAtTest, FindsTheItemUnderAScreenCell) {
  const HitCase& c = GetParam();
  begin_menu(TOP, LEFT, 10, 40, nullptr, c.box_style);
  add_items({{1, 2, "ABCD", 'A', 1, ITEM_DISABLED}});  // disabled items are found too
  end_menu(1, MENU_VERTICAL, c.item_width, c.text_offset);
  const MenuItem* found = menu_item_at(current_menu, c.screen_row, c.screen_col);
  EXPECT_EQ(found != nullptr, c.hit);
}

// The item is at interior (1, 2): screen (4, 13) with a border, (3, 12) without.
const HitCase hit_cases[] = {
    {"first_cell", BOX_SINGLE, 0, 0, 4, 13, true},     {"last_cell", BOX_SINGLE, 0, 0, 4, 16, true},
    {"after_text", BOX_SINGLE, 0, 0, 4, 17, false},    {"before_text", BOX_SINGLE, 0, 0, 4, 12, false},
    {"row_above", BOX_SINGLE, 0, 0, 3, 13, false},     {"row_below", BOX_SINGLE, 0, 0, 5, 13, false},
    {"borderless_first", BOX_NONE, 0, 0, 3, 12, true}, {"borderless_shifted", BOX_NONE, 0, 0, 4, 16, false},
    {"wide_bar_start", BOX_SINGLE, 20, 2, 4, 13, true}, {"wide_bar_end", BOX_SINGLE, 20, 2, 4, 32, true},
    {"wide_bar_past_end", BOX_SINGLE, 20, 2, 4, 33, false},
};

INSTANTIATE_TEST_SUITE_P(Cells, ItemAtTest, ::testing::ValuesIn(hit_cases),
                         [](const ::testing::TestParamInfo<HitCase>& param) { return std::string(param.param.name); });

TEST_F(DrawTest, ItemAtPrefersTheItemAddedLast) {
  begin_menu(TOP, LEFT, 10, 40);
  add_items({{0, 0, "Under", 'U', 1}, {0, 2, "Over", 'O', 2}});
  end_menu(1, MENU_VERTICAL);
  EXPECT_EQ(menu_item_at(current_menu, INNER_ROW, INNER_COL + 3)->tag, 2);
  EXPECT_EQ(menu_item_at(current_menu, INNER_ROW, INNER_COL + 1)->tag, 1);
}

// ---- Handles, user functions and the mouse cursor ----

TEST_F(DrawTest, ActiveHandleNeedsAnOpenWindow) {
  EXPECT_EQ(win_active_handle(), 0);
  EXPECT_EQ(window_system.status, WS_NO_ACTIVE_WINDOW);
  const int16_t first = win_open(0, 0, 5, 5, BOX_SINGLE, BORDER, INTERIOR);
  const int16_t second = win_open(1, 1, 6, 6, BOX_SINGLE, BORDER, INTERIOR);
  EXPECT_EQ(win_active_handle(), second);
  EXPECT_EQ(window_system.status, WS_OK);
  win_activate(first);
  EXPECT_EQ(win_active_handle(), first);
}

void open_a_window_and_forget_the_menu() {
  mouse_shown.push_back(pc_mouse_cursor_visible());
  win_open(5, 5, 9, 30, BOX_DOUBLE, BORDER, INTERIOR);
  current_menu = nullptr;
}

TEST_F(DrawTest, CallUserPutsBackTheWindowAndTheMenu) {
  use_mouse();
  menu_show_mouse();
  const int16_t menu_window = win_open(TOP, LEFT, 10, 40, BOX_SINGLE, BORDER, INTERIOR);
  define(Layout::Vertical);
  Menu* menu = current_menu;
  menu_call_user(open_a_window_and_forget_the_menu);
  EXPECT_EQ(mouse_shown, std::vector<bool>{false});  // hidden while the function draws
  EXPECT_TRUE(pc_mouse_cursor_visible());
  EXPECT_EQ(window_system.active->handle, menu_window);
  EXPECT_EQ(window_system.window_count, 2);
  EXPECT_EQ(current_menu, menu);
  EXPECT_EQ(window_system.status, WS_OK);
}

TEST_F(DrawTest, CallUserWithoutAWindowCarriesOn) {
  define(Layout::Vertical);
  menu_call_user(open_a_window_and_forget_the_menu);
  // Handle 0 is no window's: the window layer refuses to raise it.
  EXPECT_EQ(window_system.status, WS_NOT_FOUND);
  EXPECT_NE(current_menu, nullptr);
}

TEST_F(DrawTest, MouseCursorCallsOnlyWhileMenusUseTheMouse) {
  pc_state.mouse.installed = true;
  mouse_init();  // keys only
  const int16_t hidden = pc_state.mouse.visibility;
  menu_show_mouse();
  menu_hide_mouse();
  EXPECT_EQ(pc_state.mouse.visibility, hidden);

  mouse_set_mode(3);
  menu_show_mouse();
  EXPECT_EQ(pc_state.mouse.visibility, 0);
  EXPECT_EQ(pc_state.mouse.cursor_type, 0);
  EXPECT_EQ(pc_state.mouse.screen_mask, 0xFFFF);
  EXPECT_EQ(pc_state.mouse.cursor_mask, 0x7700);
  menu_hide_mouse();
  menu_hide_mouse();
  EXPECT_EQ(pc_state.mouse.visibility, -2);  // hides nest
}

TEST_F(DrawTest, DrawingLeavesTheMouseCursorAsItWas) {
  use_mouse();
  open_test_window();
  define(Layout::Vertical);
  menu_show_mouse();
  menu_set_current(item_tagged('1'));
  menu_move(item_tagged('1'), MOVE_DOWN);
  EXPECT_EQ(pc_state.mouse.visibility, 0);
}

void poll_once() { menu_result = static_cast<int16_t>(menu_poll_mouse(current_menu->last_item)); }

TEST_F(DrawTest, PollWithoutMenuMouseReturnsAtOnce) {
  pc_state.mouse.installed = true;
  mouse_init();
  mouse_set_mode(1);  // the mouse gives keys, menus don't take clicks
  open_test_window();
  define(Layout::Vertical);
  menu_result = -5;
  const RunResult r = run(poll_once);
  EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
  EXPECT_EQ(menu_result, 0);
  EXPECT_TRUE(script.frames.empty());  // it never waited
}

}  // namespace
}  // namespace menu_test
