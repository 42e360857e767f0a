// Menu selection: the keys of menu_get, hot keys, the mouse, submenus and
// pull-down bars, the ways out with their results and statuses, and the
// freeing of the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"
#include "platform/pc/keys.h"

namespace menu_test {
namespace {

using SelectTest = MenuTest;

KeyCode ch(char c) { return pc_key_for_char(static_cast<uint8_t>(c)); }

constexpr KeyCode KEY_F1 = pc_function_key(1);

// Six items in one column (tags 1-6, hot keys A-F) or three in one row
// (tags 11-13, hot keys O, T, S); `special` gets `special_flags`, and
// `special_hotkey` instead of its own hot key when that is not 0.
void define_list(bool horizontal, uint8_t menu_flags, int16_t start_tag, int16_t special = 0,
                 uint8_t special_flags = 0, char special_hotkey = 0) {
  auto flags_of = [&](int16_t tag) { return tag == special ? special_flags : uint8_t{0}; };
  auto hotkey_of = [&](int16_t tag, char hotkey) {
    return tag == special && special_hotkey != 0 ? special_hotkey : hotkey;
  };
  if (horizontal) {
    begin_menu(2, 10, 4, 50);
    add_items({{0, 1, "One", hotkey_of(11, 'O'), 11, flags_of(11)},
               {0, 11, "Two", hotkey_of(12, 'T'), 12, flags_of(12)},
               {0, 21, "Six", hotkey_of(13, 'S'), 13, flags_of(13)}});
  } else {
    begin_menu(2, 10, 10, 40);
    add_items({{1, 2, "Alpha", hotkey_of(1, 'A'), 1, flags_of(1)},
               {2, 2, "Bravo", hotkey_of(2, 'B'), 2, flags_of(2)},
               {3, 2, "Charlie", hotkey_of(3, 'C'), 3, flags_of(3)},
               {4, 2, "Delta", hotkey_of(4, 'D'), 4, flags_of(4)},
               {5, 2, "Echo", hotkey_of(5, 'E'), 5, flags_of(5)},
               {6, 2, "Foxtrot", hotkey_of(6, 'F'), 6, flags_of(6)}});
  }
  end_menu(start_tag, menu_flags);
}

struct KeyCase {
  const char* name;
  bool horizontal;
  uint8_t menu_flags;
  int16_t start_tag;
  int16_t special;
  uint8_t special_flags;
  std::vector<KeyCode> keys;
  int16_t result;
  int16_t status;
  char special_hotkey = 0;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTableTest : public MenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTableTest, KeysActAsTheTableSays) {
  const KeyCase& c = GetParam();
  define_list(c.horizontal, c.menu_flags, c.start_tag, c.special, c.special_flags, c.special_hotkey);
  for (KeyCode k : c.keys) script.key(k);
  EXPECT_EQ(get(), c.result);
  EXPECT_EQ(window_system.status, c.status);
  EXPECT_EQ(script.steps_left(), 0u);  // every key was read: the menu did not end early
  EXPECT_EQ(window_system.window_count, 0);
  EXPECT_EQ(menu_tree_list, nullptr);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

constexpr uint8_t V = MENU_VERTICAL;
constexpr uint8_t H = MENU_HORIZONTAL;
constexpr uint8_t P = MENU_PULLDOWN;

const KeyCase key_cases[] = {
    {"escape_leaves", false, V, 1, 0, 0, {KEY_ESCAPE}, -1, WS_ESCAPE},
    {"enter_chooses_start_item", false, V, 3, 0, 0, {KEY_ENTER}, 3, WS_OK},
    {"down_moves", false, V, 1, 0, 0, {KEY_DOWN, KEY_ENTER}, 2, WS_OK},
    {"down_wraps_from_last", false, V, 6, 0, 0, {KEY_DOWN, KEY_ENTER}, 1, WS_OK},
    {"up_wraps_from_first", false, V, 1, 0, 0, {KEY_UP, KEY_ENTER}, 6, WS_OK},
    {"home_goes_first", false, V, 4, 0, 0, {KEY_HOME, KEY_ENTER}, 1, WS_OK},
    {"end_goes_last", false, V, 2, 0, 0, {KEY_END, KEY_ENTER}, 6, WS_OK},
    {"left_right_idle_in_vertical", false, V, 3, 0, 0, {KEY_LEFT, KEY_RIGHT, KEY_ENTER}, 3, WS_OK},
    {"down_skips_disabled", false, V, 1, 2, ITEM_DISABLED, {KEY_DOWN, KEY_ENTER}, 3, WS_OK},
    {"up_skips_disabled", false, V, 3, 2, ITEM_DISABLED, {KEY_UP, KEY_ENTER}, 1, WS_OK},
    {"home_skips_disabled", false, V, 4, 1, ITEM_DISABLED, {KEY_HOME, KEY_ENTER}, 2, WS_OK},
    {"end_skips_disabled", false, V, 2, 6, ITEM_DISABLED, {KEY_END, KEY_ENTER}, 5, WS_OK},
    {"disabled_start_tag_starts_first", false, V, 3, 3, ITEM_DISABLED, {KEY_ENTER}, 1, WS_OK},
    {"hotkey_upper_case_chooses", false, V, 1, 0, 0, {ch('C')}, 3, WS_OK},
    {"hotkey_lower_case_chooses", false, V, 1, 0, 0, {ch('c')}, 3, WS_OK},
    {"upper_case_key_chooses_lower_case_hotkey", false, V, 1, 4, 0, {ch('D')}, 4, WS_OK, 'd'},
    {"hotkey_of_bar_item_chooses_it", false, V, 3, 0, 0, {ch('c')}, 3, WS_OK},
    {"hotkey_of_disabled_item_ignored", false, V, 1, 3, ITEM_DISABLED, {ch('c'), KEY_ENTER}, 1, WS_OK},
    {"unknown_hotkey_ignored", false, V, 1, 0, 0, {ch('z'), ch('1'), KEY_ENTER}, 1, WS_OK},
    {"hotkey_only_moves", false, V | MENU_HOTKEY_MOVES, 1, 0, 0, {ch('d'), KEY_DOWN, KEY_ENTER}, 5, WS_OK},
    {"keys_without_character_ignored", false, V, 2, 0, 0, {KEY_F1, KEY_PAGE_UP, KEY_DELETE, KEY_ENTER}, 2, WS_OK},
    {"down_on_pulldown_item_chooses", false, V, 1, 1, ITEM_PULLDOWN, {KEY_DOWN}, 1, WS_OK},
    {"pulldown_menu_moves_vertically", false, P, 1, 0, 0, {KEY_DOWN, KEY_DOWN, KEY_UP, KEY_ENTER}, 2, WS_OK},
    {"pulldown_menu_left_leaves", false, P, 1, 0, 0, {KEY_LEFT}, MENU_LEFT, WS_OK},
    {"pulldown_menu_right_leaves", false, P, 1, 0, 0, {KEY_RIGHT}, MENU_RIGHT, WS_OK},
    {"right_moves", true, H, 11, 0, 0, {KEY_RIGHT, KEY_ENTER}, 12, WS_OK},
    {"right_wraps", true, H, 13, 0, 0, {KEY_RIGHT, KEY_ENTER}, 11, WS_OK},
    {"left_wraps", true, H, 11, 0, 0, {KEY_LEFT, KEY_ENTER}, 13, WS_OK},
    {"right_skips_disabled", true, H, 11, 12, ITEM_DISABLED, {KEY_RIGHT, KEY_ENTER}, 13, WS_OK},
    {"up_down_idle_in_horizontal", true, H, 12, 0, 0, {KEY_UP, KEY_DOWN, KEY_ENTER}, 12, WS_OK},
    {"home_end_in_horizontal", true, H, 12, 0, 0, {KEY_END, KEY_HOME, KEY_RIGHT, KEY_ENTER}, 12, WS_OK},
    {"down_on_pulldown_item_in_horizontal", true, H, 12, 12, ITEM_PULLDOWN, {KEY_DOWN}, 12, WS_OK},
};

// Every key of the PC's table that the program does not act on leaves a
// menu as it was, in a column and in a row: the bar stays on its item.
TEST_F(SelectTest, TheKeysTheProgramDoesNotActOnChangeNothing) {
  for (const PcNamedKey& key : pc_named_keys) {
    if (key.acted_on) continue;
    for (const bool horizontal : {false, true}) {
      SCOPED_TRACE(std::string(key.label) + (horizontal ? " in a row" : " in a column"));
      const int16_t start = horizontal ? 12 : 2;
      define_list(horizontal, horizontal ? H : V, start);
      script.key(key.code).key(KEY_ENTER);
      EXPECT_EQ(get(), start);
      EXPECT_EQ(script.steps_left(), 0u);
    }
  }
}

// And every key the program acts on moves the bar or ends the menu, in a
// column or in a row; Ctrl-C is the editor's hot key, tested with it.
TEST_F(SelectTest, TheKeysTheProgramActsOnMoveTheBarOrEndTheMenu) {
  for (const PcNamedKey& key : pc_named_keys) {
    if (!key.acted_on || key.code == KEY_CTRL_C) continue;
    SCOPED_TRACE(std::string(key.label));
    bool acts = false;
    for (const bool horizontal : {false, true}) {
      const int16_t start = horizontal ? 12 : 2;
      define_list(horizontal, horizontal ? H : V, start);
      script.key(key.code).key(KEY_ENTER);
      const int16_t result = get();
      acts = acts || result != start || script.steps_left() != 0;
      script = ScriptBackend();  // a menu that ended on the key left the Enter unread
      SetUp();
    }
    EXPECT_TRUE(acts);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest, ::testing::ValuesIn(key_cases),
                         [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

TEST_F(SelectTest, SharedHotKeysGoToTheNextItemAfterTheBar) {
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "A one", 'A', 1}, {2, 1, "B", 'B', 2}, {3, 1, "A two", 'a', 3}, {4, 1, "A three", 'A', 4}});
  end_menu(1, MENU_VERTICAL);
  script.key(ch('a'));
  EXPECT_EQ(get(), 3);
}

TEST_F(SelectTest, SharedHotKeysStepRoundWhenHotKeysOnlyMove) {
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "A one", 'A', 1}, {2, 1, "B", 'B', 2}, {3, 1, "A two", 'a', 3}, {4, 1, "A three", 'A', 4}});
  end_menu(2, MENU_VERTICAL | MENU_HOTKEY_MOVES);
  script.key(ch('a')).key(ch('a')).key(ch('a')).key(KEY_ENTER);  // 3, 4, then round to 1
  EXPECT_EQ(get(), 1);
}

TEST_F(SelectTest, WaitingMenuShowsItsItemsAndTheBar) {
  define_list(false, V, 2);
  const std::vector<ScreenCell> before = screen_cells();
  script.key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  ASSERT_EQ(script.frames.size(), 1u);
  const Frame& f = script.frames[0];
  EXPECT_EQ(f.text(4, 13, 5), "Alpha");
  EXPECT_EQ(f.attr_at(4, 13), HOTKEY);  // 'A'
  EXPECT_EQ(f.attr_at(4, 14), TEXT);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.attr_at(5, 13 + i), BAR) << i;  // Bravo
  EXPECT_EQ(f.char_at(2, 10), box_styles[BOX_SINGLE][0]);
  EXPECT_EQ(screen_cells(), before);  // the menu's window is gone again
}

TEST_F(SelectTest, QueuedKeysAreReadFirst) {
  define_list(false, V, 1);
  ASSERT_EQ(kbd_push_key(KEY_DOWN), 0);
  ASSERT_EQ(kbd_push_key(ch('e')), 0);
  EXPECT_EQ(get(), 5);
  EXPECT_TRUE(script.frames.empty());  // nothing had to be typed
}

// ---- Failures and their statuses ----

TEST_F(SelectTest, NoMenuIsReported) {
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_NO_MENU);
}

TEST_F(SelectTest, OpenDefinitionIsReportedAndCanStillBeFinished) {
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "A", 'A', 1}});
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_MENU_UNFINISHED);
  EXPECT_EQ(window_system.window_count, 0);
  end_menu(1, MENU_VERTICAL);
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 1);
  EXPECT_EQ(window_system.status, WS_OK);
}

// Without a show after the hide, every later menu would wait one hide too
// deep and the pointer never show again: the menu gives its hide back.
TEST_F(SelectTest, WindowThatCannotOpenKeepsTheTreeAndTheMouseBalanced) {
  use_mouse();
  define_list(false, V, 1);
  Menu* root = current_menu;
  const int16_t visibility = pc_state.mouse.visibility;
  pc_fail_allocation(1);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_NO_MEMORY);
  EXPECT_EQ(pc_state.mouse.visibility, visibility);  // as many shows as hides
  EXPECT_EQ(menu_tree_list, root);
  EXPECT_EQ(current_menu, root);
  // The kept tree runs, and the pointer shows while it waits.
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 1);
  ASSERT_EQ(script.frames.size(), 1u);
  EXPECT_TRUE(script.frames[0].mouse_visible);
}

TEST_F(SelectTest, WindowOffTheScreenIsRefusedWithTheWindowStatus) {
  begin_menu(20, 10, 30, 40);
  add_items({{1, 1, "A", 'A', 1}});
  end_menu(1, MENU_VERTICAL);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_BAD_POSITION);
  EXPECT_EQ(window_system.window_count, 0);
}

TEST_F(SelectTest, EveryItemDisabledEndsWithoutWaiting) {
  const std::vector<ScreenCell> before = screen_cells();
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "A", 'A', 1, ITEM_DISABLED}, {2, 1, "B", 'B', 2, ITEM_DISABLED}});
  end_menu(1, MENU_VERTICAL);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_NO_SELECTABLE_ITEM);
  EXPECT_TRUE(script.frames.empty());
  EXPECT_EQ(window_system.window_count, 0);
  EXPECT_EQ(screen_cells(), before);
  EXPECT_EQ(menu_tree_list, nullptr);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(SelectTest, TheBarNeverStartsOnADisabledItem) {
  // Both items share a cell and the disabled one was added last: the search
  // for the first item circles on it.
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Good", 'G', 1}, {1, 1, "Dead", 'D', 2, ITEM_DISABLED}});
  end_menu(2, MENU_VERTICAL);
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 1);
  EXPECT_EQ(window_system.status, WS_OK);
}

// ---- The tree list ----

// The tag is read before the tree is freed, never from freed memory.
TEST_F(SelectTest, ChoiceReturnsTheTagOfATreeItFrees) {
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Keep", 'K', 0x1234}});
  end_menu(0x1234, MENU_VERTICAL);
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 0x1234);
  EXPECT_EQ(menu_tree_list, nullptr);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(SelectTest, FinishedRootHandsTheListBackToTheOlderTree) {
  define_list(false, V, 1);
  Menu* older = menu_tree_list;
  define_list(true, H, 11);
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 11);
  EXPECT_EQ(menu_tree_list, older);
  EXPECT_EQ(current_menu, older);
  script.key(ch('f'));
  EXPECT_EQ(get(), 6);
  EXPECT_EQ(menu_tree_list, nullptr);
  EXPECT_EQ(current_menu, nullptr);
}

void run_inner_tree() {
  selected.push_back(100);
  begin_menu(5, 30, 9, 60);
  add_items({{0, 0, "Inner", 'I', 77}});
  end_menu(77, MENU_VERTICAL);
  selected.push_back(menu_get());
}

TEST_F(SelectTest, SelectFunctionCanRunATreeOfItsOwn) {
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Run", 'R', 1, 0, run_inner_tree}, {2, 1, "Quit", 'Q', 2}});
  end_menu(1, MENU_VERTICAL);
  Menu* outer = menu_tree_list;
  script.key(KEY_ENTER).key(KEY_ENTER).call([outer] {
    EXPECT_EQ(menu_tree_list, outer);
    EXPECT_EQ(current_menu, outer);
    EXPECT_EQ(window_system.window_count, 1);
  });
  script.key(ch('q'));
  EXPECT_EQ(get(), 2);
  EXPECT_EQ(selected, (std::vector<int>{100, 77}));
  EXPECT_EQ(pc_live_allocations(), 0u);
}

// ---- Choosing: select functions and item flags ----

int window_count_seen = -1;
void note_window_count() { window_count_seen = window_system.window_count; }

TEST_F(SelectTest, SelectFunctionRunsAndTheMenuWaitsOn) {
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Run", 'R', 1, 0, select_routine<1>}, {2, 1, "Quit", 'Q', 2}});
  end_menu(1, MENU_VERTICAL);
  script.key(KEY_ENTER).key(ch('r')).key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_ESCAPE);
  EXPECT_EQ(selected, (std::vector<int>{1, 1}));
}

TEST_F(SelectTest, EndsMenuItemReturnsAfterItsFunction) {
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Run", 'R', 7, ITEM_ENDS_MENU, select_routine<7>}});
  end_menu(7, MENU_VERTICAL);
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 7);
  EXPECT_EQ(window_system.status, WS_OK);
  EXPECT_EQ(selected, std::vector<int>{7});
}

TEST_F(SelectTest, CloseFirstItemClosesTheWindowBeforeItsFunction) {
  window_count_seen = -1;
  ASSERT_GT(win_open(0, 0, 24, 79, BOX_NONE, 0x07, 0x07), 0);
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Run", 'R', 8, ITEM_CLOSE_FIRST, note_window_count}});
  end_menu(8, MENU_VERTICAL);
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 8);
  EXPECT_EQ(window_system.status, WS_OK);
  EXPECT_EQ(window_count_seen, 1);  // only the window beneath was open
  EXPECT_EQ(window_system.window_count, 1);
  EXPECT_EQ(pc_live_allocations(), 2u);  // that window and its saved area
}

TEST_F(SelectTest, InWindowMenuLeavesItsWindowWithTheBarDrawn) {
  const int16_t handle = win_open(8, 10, 16, 60, BOX_DOUBLE, BORDER, INTERIOR);
  ASSERT_GT(handle, 0);
  ASSERT_EQ(menu_begin_in_window(), WS_OK);
  add_items({{6, 5, "< YES >", 'Y', 'Y'}, {6, 15, "< NO  >", 'N', 'N'}});
  end_menu('Y', MENU_HORIZONTAL);
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 'Y');
  EXPECT_EQ(window_system.window_count, 1);
  EXPECT_EQ(window_system.active->handle, handle);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(cell_attr(cell(15, 16 + i)), BAR) << i;
  EXPECT_EQ(cell_attr(cell(15, 26)), TEXT);
}

// ---- Submenus ----

// Root (vertical, tags 1-3); item 1 carries a submenu of tags 11-13 whose
// start tag is 12. Flags of the root item and of the submenu items vary.
void define_with_submenu(uint8_t root_item_flags, Routine root_select, uint8_t sub_flags,
                         std::initializer_list<ItemDef> sub_items, int16_t sub_start = 12) {
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Sub", 'S', 1, root_item_flags, root_select}});
  begin_menu(3, 30, 9, 60, open_routine<2>);
  add_items(sub_items);
  end_menu(sub_start, sub_flags);
  add_items({{2, 1, "Two", 'T', 2}, {3, 1, "Three", 'H', 3}});
  end_menu(1, MENU_VERTICAL);
}

const std::initializer_list<ItemDef> plain_sub = {
    {0, 0, "Eleven", 'E', 11}, {1, 0, "Twelve", 'W', 12}, {2, 0, "Thirteen", 'R', 13}};

TEST_F(SelectTest, EscapeInASubmenuGoesBackToTheParent) {
  define_with_submenu(0, select_routine<1>, MENU_VERTICAL, plain_sub);
  script.key(KEY_ENTER).key(KEY_ESCAPE).key(KEY_DOWN).key(KEY_ENTER);
  EXPECT_EQ(get(), 2);
  EXPECT_EQ(opened, std::vector<int>{2});
  EXPECT_EQ(selected, std::vector<int>{1});  // the item's function runs after an Escape too
  ASSERT_EQ(script.frames.size(), 4u);
  EXPECT_EQ(script.frames[2].attr_at(4, 12), BAR);  // back on the item the submenu hangs from
  EXPECT_EQ(script.frames[1].attr_at(5, 31), BAR);  // the submenu began on its start tag
}

TEST_F(SelectTest, SubmenuChoiceKeepsTheParentWaiting) {
  define_with_submenu(0, nullptr, MENU_VERTICAL, plain_sub);
  script.key(KEY_ENTER).key(KEY_ENTER).key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_ESCAPE);
  EXPECT_EQ(script.steps_left(), 0u);
}

TEST_F(SelectTest, EndsMenuItemEndsTheParentAfterItsSubmenu) {
  define_with_submenu(ITEM_ENDS_MENU, nullptr, MENU_VERTICAL, plain_sub);
  script.key(KEY_ENTER).key(KEY_ESCAPE);
  EXPECT_EQ(get(), 1);
  EXPECT_EQ(window_system.status, WS_OK);
}

TEST_F(SelectTest, EndParentResultEndsTheParentWithItsItem) {
  define_with_submenu(0, nullptr, MENU_VERTICAL, {{0, 0, "Leave", 'L', MENU_END_PARENT}}, MENU_END_PARENT);
  script.key(KEY_ENTER).key(KEY_ENTER);
  EXPECT_EQ(get(), 1);
  EXPECT_EQ(window_system.status, WS_OK);
  EXPECT_EQ(window_system.window_count, 0);
}

TEST_F(SelectTest, SubmenuFailureClosesTheWholeChain) {
  define_with_submenu(0, select_routine<1>, MENU_VERTICAL, {{0, 0, "Dead", 'D', 11, ITEM_DISABLED}}, 11);
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_NO_SELECTABLE_ITEM);
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(window_system.window_count, 0);
  EXPECT_EQ(menu_tree_list, nullptr);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(SelectTest, ClosesAllItemTwoDeepClosesEveryMenu) {
  const std::vector<ScreenCell> before = screen_cells();
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Sub", 'S', 1}});
  begin_menu(3, 30, 9, 60);
  add_items({{0, 0, "Deeper", 'D', 11}});
  begin_menu(5, 40, 9, 70);
  add_items({{0, 0, "Close all", 'C', 111, ITEM_CLOSES_ALL, select_routine<111>}});
  end_menu(111, MENU_VERTICAL);
  end_menu(11, MENU_VERTICAL);
  end_menu(1, MENU_VERTICAL);
  script.key(KEY_ENTER).key(KEY_ENTER).key(KEY_ENTER);
  EXPECT_EQ(get(), MENU_CLOSE_ALL);
  EXPECT_EQ(window_system.status, WS_OK);
  EXPECT_EQ(selected, std::vector<int>{111});
  EXPECT_EQ(window_system.window_count, 0);
  EXPECT_EQ(screen_cells(), before);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

// Sub items end the submenu after noting their tag.
const std::initializer_list<ItemDef> noting_sub = {{0, 0, "Eleven", 'E', 11, ITEM_ENDS_MENU, select_routine<11>},
                                                    {1, 0, "Twelve", 'W', 12, ITEM_ENDS_MENU, select_routine<12>},
                                                    {2, 0, "Thirteen", 'R', 13, ITEM_ENDS_MENU, select_routine<13>}};

TEST_F(SelectTest, ReopenedSubmenuStartsFirstAfterAChoice) {
  define_with_submenu(0, nullptr, MENU_VERTICAL, noting_sub);
  // Opens on 12 (its start tag), Down to 13, chosen; opened again it starts
  // on the first item, since a choice dropped the start tag.
  script.key(KEY_ENTER).key(KEY_DOWN).key(KEY_ENTER).key(KEY_ENTER).key(KEY_ENTER).key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(selected, (std::vector<int>{13, 11}));
}

TEST_F(SelectTest, RememberingSubmenuStartsWhereItsBarWas) {
  define_with_submenu(0, nullptr, MENU_VERTICAL | MENU_REMEMBER, noting_sub);
  script.key(KEY_ENTER).key(KEY_DOWN).key(KEY_ENTER).key(KEY_ENTER).key(KEY_ENTER).key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(selected, (std::vector<int>{13, 13}));
}

TEST_F(SelectTest, RememberSkipsAnItemDisabledSince) {
  define_with_submenu(0, nullptr, MENU_VERTICAL | MENU_REMEMBER, noting_sub);
  Menu* sub = menu_tree_list->last_item->prev->prev->submenu;
  script.key(KEY_ENTER).key(KEY_DOWN).key(KEY_ENTER).call([sub] { sub->last_item->item_flags = ITEM_DISABLED; });
  script.key(KEY_ENTER).key(KEY_ENTER).key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(selected, (std::vector<int>{13, 11}));
}

TEST_F(SelectTest, StartTagIsLookedUpAmongTheMenusOwnItems) {
  // The root's later item 13 carries the submenu's start tag too; the whole
  // tree would find the root's item first.
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Sub", 'S', 1}});
  begin_menu(3, 30, 9, 60);
  add_items(noting_sub);
  end_menu(13, MENU_VERTICAL);
  add_items({{2, 1, "Same tag", 'M', 13}});
  end_menu(1, MENU_VERTICAL);
  script.key(KEY_ENTER).key(KEY_ENTER).key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(selected, std::vector<int>{13});
}

TEST_F(SelectTest, RootStartTagFoundInASubmenuFirstStaysInTheRoot) {
  begin_menu(2, 10, 10, 40);
  add_items({{1, 1, "Five", 'F', 5}, {2, 1, "Sub", 'S', 9}});
  begin_menu(3, 30, 9, 60);
  add_items({{0, 0, "Also five", 'A', 5}});
  end_menu(5, MENU_VERTICAL);
  end_menu(5, MENU_VERTICAL);
  script.key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  ASSERT_EQ(script.frames.size(), 1u);
  EXPECT_EQ(script.frames[0].attr_at(4, 12), BAR);  // "Five" carries the bar
  EXPECT_NE(script.frames[0].attr_at(3, 11), BAR);  // not the submenu's item, at its place in this window
}

// ---- Pull-down bars ----

// A horizontal bar: File and Edit drop down pull-down submenus, Help is a
// plain item. Each submenu notes its opening.
void define_bar(uint8_t edit_flags = ITEM_PULLDOWN) {
  begin_menu(0, 0, 2, 79);
  add_items({{0, 1, "File", 'F', 1, ITEM_PULLDOWN}});
  begin_menu(1, 0, 5, 20, open_routine<1>);
  add_items({{0, 0, "New", 'N', 101}, {1, 0, "Open", 'O', 102}});
  end_menu(101, MENU_PULLDOWN);
  add_items({{0, 10, "Edit", 'E', 2, edit_flags}});
  begin_menu(1, 9, 5, 29, open_routine<2>);
  add_items({{0, 0, "Cut", 'C', 201}, {1, 0, "Copy", 'P', 202}});
  end_menu(201, MENU_PULLDOWN);
  add_items({{0, 20, "Help", 'H', 3}});
  end_menu(1, MENU_HORIZONTAL);
}

struct BarCase {
  const char* name;
  std::vector<KeyCode> keys;
  std::vector<int> opened;
  int16_t result;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class PullDownTest : public MenuTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(PullDownTest, BarDropsDownItsSubmenus) {
  const BarCase& c = GetParam();
  define_bar();
  for (KeyCode k : c.keys) script.key(k);
  EXPECT_EQ(get(), c.result);
  EXPECT_EQ(opened, c.opened);
  EXPECT_EQ(script.steps_left(), 0u);
  EXPECT_EQ(window_system.window_count, 0);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

const BarCase bar_cases[] = {
    {"right_drops_the_neighbour", {KEY_DOWN, KEY_RIGHT, KEY_ESCAPE, KEY_ESCAPE}, {1, 2}, -1},
    {"right_onto_plain_item_rests_then_drops_on",
     {KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_ESCAPE, KEY_ESCAPE},
     {1, 2, 1},
     -1},
    {"left_wraps_to_plain_item_then_drops", {KEY_DOWN, KEY_LEFT, KEY_LEFT, KEY_ESCAPE, KEY_ESCAPE}, {1, 2}, -1},
    {"escape_ends_pull_mode", {KEY_DOWN, KEY_ESCAPE, KEY_RIGHT, KEY_ESCAPE}, {1}, -1},
    {"choice_ends_pull_mode", {KEY_ENTER, KEY_ENTER, KEY_RIGHT, KEY_ESCAPE}, {1}, -1},
    {"hot_key_on_the_bar_drops_down", {ch('e'), KEY_ESCAPE, KEY_ESCAPE}, {2}, -1},
    {"plain_item_ends_the_bar", {KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_ENTER}, {1, 2}, 3},
};

INSTANTIATE_TEST_SUITE_P(Bar, PullDownTest, ::testing::ValuesIn(bar_cases),
                         [](const ::testing::TestParamInfo<BarCase>& param) { return std::string(param.param.name); });

TEST_F(SelectTest, RightOntoAnItemWithoutPullDownLeavesItClosed) {
  define_bar(0);  // Edit still has its submenu but does not drop down
  script.key(KEY_DOWN).key(KEY_RIGHT).key(KEY_DOWN).key(KEY_ESCAPE).key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  // Right rests on Edit with pull mode on; Down on it only moves (it is not
  // a pull-down item, the bar is horizontal).
  EXPECT_EQ(opened, std::vector<int>{1});
  EXPECT_EQ(script.steps_left(), 1u);  // the second Escape was never needed
}

TEST_F(SelectTest, PullModeInAVerticalMenuDropsTheSubmenuUnderTheBar) {
  // File drops down; Right there moves the bar on to Plain, which is no
  // pull-down item: the bar rests with pull mode on. Left in this vertical
  // menu does not move the bar, but drops down Plain's submenu.
  begin_menu(2, 10, 12, 40);
  add_items({{0, 1, "File", 'F', 1, ITEM_PULLDOWN}});
  begin_menu(3, 30, 8, 50, open_routine<1>);
  add_items({{0, 0, "New", 'N', 101}});
  end_menu(101, MENU_PULLDOWN);
  add_items({{1, 1, "Plain", 'P', 2}});
  begin_menu(4, 30, 8, 50, open_routine<2>);
  add_items({{0, 0, "Sub", 'S', 201}});
  end_menu(201, MENU_VERTICAL);
  end_menu(1, MENU_VERTICAL);
  script.key(KEY_DOWN).key(KEY_RIGHT).key(KEY_LEFT).key(KEY_ESCAPE).key(KEY_LEFT).key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_ESCAPE);
  EXPECT_EQ(opened, (std::vector<int>{1, 2}));  // after the Escape pull mode is off: Left does nothing
  EXPECT_EQ(script.steps_left(), 0u);
}

int shortcut_runs = 0;
void count_shortcut() { ++shortcut_runs; }

TEST_F(SelectTest, AShortcutRoutineRestartsTheWaitWithTheMouse) {
  use_mouse();
  shortcut_runs = 0;
  begin_menu(2, 10, 10, 40);
  ASSERT_EQ(menu_item(1, 1, "Alpha", 'A', 1, 0, nullptr, 0), WS_OK);
  ASSERT_EQ(menu_item(2, 1, "Bravo", 'B', 2, 0, count_shortcut, KEY_F1), WS_OK);
  ASSERT_EQ(menu_item(3, 1, "Charlie", 'C', 3, 0, nullptr, 0), WS_OK);
  end_menu(1, MENU_VERTICAL);
  // F1 runs Bravo's routine from the key reader, which hands back 0: the
  // menu waits again and picks the clicked item. Had the reader read on, it
  // would have made the click an Enter on the bar's item.
  script.key(KEY_F1).click(6, 13);  // on "Charlie"
  EXPECT_EQ(get(), 3);
  EXPECT_EQ(shortcut_runs, 1);
  EXPECT_EQ(script.steps_left(), 0u);
}

// ---- The mouse ----

// Screen cells of the vertical list's items: item n at row 3 + n, from column 13.
constexpr uint16_t ITEM_COL = 13;
uint16_t item_row(int tag) { return static_cast<uint16_t>(3 + tag); }

TEST_F(SelectTest, LeftClickChoosesTheItemUnderIt) {
  use_mouse();
  define_list(false, V, 1);
  script.click(item_row(4), ITEM_COL + 3);
  EXPECT_EQ(get(), 4);
  EXPECT_EQ(window_system.status, WS_OK);
}

TEST_F(SelectTest, ClickBesideTheItemsOrOnADisabledOneIsIgnored) {
  use_mouse();
  define_list(false, V, 1, 3, ITEM_DISABLED);
  script.click(item_row(4), ITEM_COL + 5);  // just past "Delta"
  script.click(2, 10);                      // the border
  script.click(20, 70);                     // outside the window
  script.click(item_row(3), ITEM_COL);      // disabled "Charlie"
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 1);
  EXPECT_EQ(script.steps_left(), 0u);
}

TEST_F(SelectTest, RightClickIsEscapeEvenOverAnItem) {
  use_mouse();
  define_list(false, V, 1);
  script.click(item_row(2), ITEM_COL, 1);
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(window_system.status, WS_ESCAPE);
}

TEST_F(SelectTest, LeftButtonIsLookedAtBeforeTheRight) {
  use_mouse();
  define_list(false, V, 1);
  script.step({mouse_move_event(item_row(5), ITEM_COL), mouse_button_event(1, true), mouse_button_event(1, false),
               mouse_button_event(0, true), mouse_button_event(0, false)});
  EXPECT_EQ(get(), 5);
}

TEST_F(SelectTest, ClicksBeforeTheMenuWaitedAreForgotten) {
  use_mouse();
  define_list(false, V, 1);
  pc_feed_mouse_move(item_row(3), ITEM_COL);
  pc_feed_mouse_button(0, true);
  pc_feed_mouse_button(0, false);
  script.key(KEY_ENTER);
  EXPECT_EQ(get(), 1);
}

TEST_F(SelectTest, ClickIsOnlyEnterWhileMenusDoNotTakeClicks) {
  pc_state.mouse.installed = true;
  mouse_init();  // the mouse gives keys only
  define_list(false, V, 1);
  script.click(item_row(4), ITEM_COL);  // a release is Enter to the key reader
  EXPECT_EQ(get(), 1);
}

TEST_F(SelectTest, ClickOnTheParentsItemReachesTheParent) {
  use_mouse();
  define_bar();
  script.key(KEY_DOWN).click(1, 21);  // "Help" on the bar, beside the File pull-down
  EXPECT_EQ(get(), 3);
  EXPECT_EQ(opened, std::vector<int>{1});
  EXPECT_EQ(input_state.pending_keys, nullptr);
}

TEST_F(SelectTest, ClickOnADisabledParentItemIsIgnored) {
  use_mouse();
  define_bar(ITEM_PULLDOWN | ITEM_DISABLED);
  script.key(KEY_DOWN).click(1, 11).key(KEY_ESCAPE).key(KEY_ESCAPE);  // "Edit"
  EXPECT_EQ(get(), -1);
  EXPECT_EQ(opened, std::vector<int>{1});
  EXPECT_EQ(script.steps_left(), 0u);
}

TEST_F(SelectTest, ClickOnTheParentWithoutMemoryStillClosesThePullDown) {
  use_mouse();
  define_bar();
  script.key(KEY_DOWN)
      .step({call_event([] { pc_fail_allocation(1); }), mouse_move_event(1, 21), mouse_button_event(0, true),
             mouse_button_event(0, false)})
      .key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);  // the click was lost, the bar waited for the Escape
  EXPECT_EQ(opened, std::vector<int>{1});
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(SelectTest, ClickInAPullDownOnItsOwnItemChoosesIt) {
  use_mouse();
  define_bar();
  script.key(KEY_DOWN).click(3, 1).key(ch('h'));  // "Open", then Help on the bar
  EXPECT_EQ(get(), 3);
  EXPECT_EQ(opened, std::vector<int>{1});
}

// ---- The mouse cursor ----

TEST_F(SelectTest, MouseCursorShowsWhileWaitingAndHidesWhileDrawing) {
  use_mouse();
  define_with_submenu(0, select_routine<1>, MENU_VERTICAL, plain_sub);
  const int16_t visibility = pc_state.mouse.visibility;
  script.key(KEY_DOWN).key(KEY_UP).key(KEY_ENTER).key(KEY_DOWN).key(KEY_ESCAPE).key(KEY_ENTER).key(KEY_ENTER);
  script.key(KEY_ESCAPE);
  EXPECT_EQ(get(), -1);
  ASSERT_EQ(script.frames.size(), 8u);  // one per key
  for (size_t i = 0; i < script.frames.size(); ++i) EXPECT_TRUE(script.frames[i].mouse_visible) << "frame " << i;
  // The open callback and the item's function drew with the cursor hidden.
  EXPECT_EQ(opened, (std::vector<int>{2, 2}));
  EXPECT_EQ(selected, (std::vector<int>{1, 1}));
  EXPECT_EQ(mouse_shown, (std::vector<bool>{false, false, false, false}));
  // The run ends with the hide that the next menu's start undoes.
  EXPECT_EQ(pc_state.mouse.visibility, visibility);
  EXPECT_FALSE(pc_mouse_cursor_visible());
}

TEST_F(SelectTest, MouseCursorBalancedOverManyRuns) {
  use_mouse();
  const int16_t visibility = pc_state.mouse.visibility;
  for (int run = 0; run < 3; ++run) {
    define_bar();
    script.key(KEY_DOWN).key(KEY_RIGHT).key(KEY_ESCAPE).key(KEY_ESCAPE);
    EXPECT_EQ(get(), -1);
    EXPECT_EQ(pc_state.mouse.visibility, visibility) << "run " << run;
  }
  for (const Frame& f : script.frames) EXPECT_TRUE(f.mouse_visible);
}

}  // namespace
}  // namespace menu_test
