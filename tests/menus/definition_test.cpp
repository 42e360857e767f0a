// Menu definition: trees built by menu_begin, menu_item and menu_end, the
// tree list, look-up by tag, freeing, and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "menu_fixture.h"

namespace menu_test {
namespace {

using DefinitionTest = MenuTest;

// Serves only as an address to pass and compare: the tests check that on_open and on_select hold
// this very pointer, so it needs no body.
void no_routine() {}

// Counts the records not yet given back. Tests compare it with zero, or with a count taken before
// a call that must be refused, to show that the refusal neither kept nor freed a record.
int live() { return static_cast<int>(pc_live_allocations()); }

// Everything is read from the record straight after menu_begin, with no item added and the menu
// still open, so these are the values begin itself stores.
TEST_F(DefinitionTest, BeginStoresTheWindowAsBytesAndMapsItsColours) {
  // Set before menu_begin because the colours are mapped when they are stored: border_attr and
  // window_attr already hold the monochrome values, not the ones passed.
  video_state.mono_attributes = 1;
  ASSERT_EQ(menu_begin(0x105, 3, 14, 76, BOX_DOUBLE_SINGLE, 0x1E, 0x2F, no_routine), WS_OK);
  const Menu* m = current_menu;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->start_row, 0x05);  // kept as an unsigned byte
  EXPECT_EQ(m->start_col, 3);
  EXPECT_EQ(m->end_row, 14);
  EXPECT_EQ(m->end_col, 76);
  EXPECT_EQ(m->box_style, BOX_DOUBLE_SINGLE);
  EXPECT_EQ(m->border_attr, 0x0F);  // monochrome: bright on black
  EXPECT_EQ(m->window_attr, 0x70);  // a light background: black on light grey
  EXPECT_EQ(m->on_open, no_routine);
  EXPECT_EQ(m->in_window, 0);
  EXPECT_EQ(m->last_item, nullptr);
  EXPECT_EQ(m->parent, nullptr);
  EXPECT_EQ(m->older, nullptr);
  EXPECT_EQ(menu_tree_list, m);
  EXPECT_EQ(menu_depth, 1);
  EXPECT_EQ(window_system.status, WS_OK);
}

// Items hang in a doubly linked list that the menu holds by its last item, so the first one added
// is reached by walking prev to the end.
TEST_F(DefinitionTest, ItemsAreLinkedInTheOrderAdded) {
  begin_menu(1, 1, 10, 30);
  // Called directly, not through add_items, to pass values wider than a byte: 0x102 is kept as
  // 0x02, 0x131 as 0x31 and 0x106 as 0x06, while the shortcut 0x3B00 keeps both its bytes.
  ASSERT_EQ(menu_item(1, 0x102, "One", 0x131, 7, 0x106, no_routine, 0x3B00), WS_OK);
  add_items({{2, 2, "Two", 'T', 8}, {3, 2, "Three", 'H', 9}});
  const Menu* m = current_menu;
  const MenuItem* three = m->last_item;
  ASSERT_NE(three, nullptr);
  const MenuItem* two = three->prev;
  const MenuItem* one = two->prev;
  EXPECT_EQ(one->prev, nullptr);
  EXPECT_EQ(one->next, two);
  EXPECT_EQ(two->next, three);
  EXPECT_EQ(three->next, nullptr);
  EXPECT_EQ(one->row, 1);
  EXPECT_EQ(one->column, 0x02);      // a byte
  EXPECT_EQ(one->hotkey, 0x31);      // a byte
  EXPECT_EQ(one->item_flags, 0x06);  // a byte
  EXPECT_EQ(one->tag, 7);
  EXPECT_EQ(one->shortcut, 0x3B00);
  EXPECT_EQ(one->on_select, no_routine);
  EXPECT_STREQ(one->text, "One");
  EXPECT_EQ(one->submenu, nullptr);
  EXPECT_EQ(item_depth, 1);
}

// Ending the root takes both depths back to 0 but leaves current_menu on it. The start item is
// stored as a tag, and current stays null.
TEST_F(DefinitionTest, EndFinishesTheRootReadyToRun) {
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "A", 'A', 1}, {2, 1, "B", 'B', 2}});
  // The flags 0x122 lose their high byte and become 0x22. The offset 5 is passed with width 0 on
  // purpose, to show that it is dropped.
  ASSERT_EQ(menu_end(2, 0x122, 0, 5, TEXT, HOTKEY, DISABLED, BAR), WS_OK);
  const Menu* m = current_menu;
  EXPECT_EQ(m, menu_tree_list);
  EXPECT_EQ(m->start_tag, 2);
  EXPECT_EQ(m->flags, 0x22);
  EXPECT_EQ(m->item_width, 0);
  EXPECT_EQ(m->text_offset, 0);  // no offset without a width
  EXPECT_EQ(m->text_attr, TEXT);
  EXPECT_EQ(m->hotkey_attr, HOTKEY);
  EXPECT_EQ(m->disabled_attr, DISABLED);
  EXPECT_EQ(m->bar_attr, BAR);
  EXPECT_EQ(m->current, nullptr);
  EXPECT_EQ(menu_depth, 0);
  EXPECT_EQ(item_depth, 0);
}

// One row of the width table: what is passed to menu_end and what the menu must hold afterwards.
// The passed values are 16 bits wide and the stored ones are bytes.
struct WidthCase {
  const char* name;
  int16_t box_style;
  int16_t item_width, text_offset;
  uint8_t stored_width, stored_offset;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure, not
// the bytes of the struct.
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

// Joins the menu fixture with the parameter interface, which TEST_P needs for GetParam.
class ItemWidthTest : public MenuTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(ItemWidthTest, WidthIsCutToTheInteriorAndOffsetNeedsAWidth) {
  const WidthCase& c = GetParam();
  // Columns 3 to 76 are 76 - 3 + 1 = 74 wide. A border takes one on each side and leaves 72, so a
  // width of 100 is cut to 72 with a box and to 74 without one.
  begin_menu(5, 3, 14, 76, nullptr, c.box_style);
  add_items({{0, 0, "Item", 'I', 1}});
  end_menu(1, MENU_VERTICAL, c.item_width, c.text_offset);
  EXPECT_EQ(current_menu->item_width, c.stored_width);
  EXPECT_EQ(current_menu->text_offset, c.stored_offset);
}

// The name in each row also becomes part of the test's name, so it must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Widths, ItemWidthTest,
                         ::testing::Values(WidthCase{"bordered_cut", BOX_SINGLE, 100, 2, 72, 2},
                                           WidthCase{"bordered_exact", BOX_SINGLE, 72, 1, 72, 1},
                                           WidthCase{"borderless_cut", BOX_NONE, 100, 2, 74, 2},
                                           WidthCase{"narrow_kept", BOX_SINGLE, 20, 2, 20, 2},
                                           WidthCase{"zero_width_drops_offset", BOX_SINGLE, 0, 2, 0, 0}),
                         [](const ::testing::TestParamInfo<WidthCase>& param) { return std::string(param.param.name); });

// In monochrome the bar is worked out from the mapped text colour and the 0x2A passed for it is
// not used. Text 0x1E maps to 0x0F; swapping its 7 on 0 gives 0x70, and the intensity bit 0x08
// stays, which makes 0x78.
TEST_F(DefinitionTest, MonochromeBarIsTheTextReversed) {
  video_state.mono_attributes = 1;
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "A", 'A', 1}});
  ASSERT_EQ(menu_end(1, MENU_VERTICAL, 0, 0, 0x1E, 0x3E, 0x18, 0x2A), WS_OK);
  EXPECT_EQ(current_menu->text_attr, 0x0F);
  EXPECT_EQ(current_menu->hotkey_attr, 0x70);
  EXPECT_EQ(current_menu->disabled_attr, 0x07);  // dark grey would vanish
  EXPECT_EQ(current_menu->bar_attr, 0x78);       // 0x0F reversed, intensity kept
}

// The hot key takes its colour through the monochrome mapping like every
// other attribute, even where that gives it its item's look (bright white
// and bright yellow both become bright white): the screen holds exactly the
// mapped attributes, and the terminal marks the hot keys on its own.
TEST_F(DefinitionTest, MonochromeHotKeyIsItsColourMapped) {
  // The first pair is what menu_end is given, the second what the menu must store.
  struct Case {
    int16_t text, hotkey;
    Attribute text_attr, hotkey_attr;
  };
  // On this dark background the colour goes to 7 on 0, while blink (0x80) and intensity (0x08)
  // survive: 0xCF becomes 0x80 + 0x08 + 0x07 = 0x8F. In the last case 0x40 has no intensity and
  // gives 0x07, so there the hot key does stand out.
  for (const Case& c : {Case{0x4F, 0x4E, 0x0F, 0x0F}, Case{0x47, 0x46, 0x07, 0x07}, Case{0xCF, 0xCE, 0x8F, 0x8F},
                        Case{0x40, 0x4E, 0x07, 0x0F}}) {
    video_state.mono_attributes = 1;
    // Each pass puts one more finished root on the list. The checks read current_menu, which is
    // the one just ended, so the earlier roots don't matter.
    begin_menu(1, 1, 10, 30);
    add_items({{1, 1, "A", 'A', 1}});
    ASSERT_EQ(menu_end(1, MENU_VERTICAL, 0, 0, c.text, c.hotkey, 0x18, 0x2A), WS_OK);
    EXPECT_EQ(current_menu->text_attr, c.text_attr) << std::hex << c.text;
    EXPECT_EQ(current_menu->hotkey_attr, c.hotkey_attr) << std::hex << c.text << " " << c.hotkey;
  }
}

// Without monochrome the bar is not derived from the text: it is only cut to a byte, 0x1AA to
// 0xAA.
TEST_F(DefinitionTest, ColourBarIsTakenAsPassed) {
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "A", 'A', 1}});
  ASSERT_EQ(menu_end(1, MENU_VERTICAL, 0, 0, 0x1E, 0x4E, 0x18, 0x1AA), WS_OK);
  EXPECT_EQ(current_menu->bar_attr, 0xAA);
}

// Follows current_menu down into a submenu and back. Whatever is defined next goes into the menu
// it points to, so ending the submenu must return it to the root before "Edit" is added.
TEST_F(DefinitionTest, SubmenusHangFromTheLastItemAndEndBackInTheParent) {
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "File", 'F', 1}});
  // Root and item are kept here because the next begin moves current_menu to the submenu.
  Menu* root = current_menu;
  MenuItem* file = root->last_item;
  begin_menu(2, 2, 8, 20);
  Menu* sub = current_menu;
  EXPECT_EQ(file->submenu, sub);
  EXPECT_EQ(sub->parent, root);
  EXPECT_EQ(menu_tree_list, root);  // a submenu is not a tree of its own
  EXPECT_EQ(menu_depth, 2);
  add_items({{0, 0, "New", 'N', 11}});
  EXPECT_EQ(item_depth, 2);
  end_menu(11, MENU_PULLDOWN);
  EXPECT_EQ(current_menu, root);
  EXPECT_EQ(menu_depth, 1);
  EXPECT_EQ(item_depth, 1);
  add_items({{2, 1, "Edit", 'E', 2}});
  end_menu(1, MENU_HORIZONTAL);
  // Unlike a submenu, a root has no parent to go back to, so current_menu stays on it and
  // menu_depth alone shows that the definition is closed.
  EXPECT_EQ(current_menu, root);
  EXPECT_EQ(menu_depth, 0);
}

// The second begin makes a new root although current_menu still points to the first tree and its
// item: a finished tree takes no submenus. The newest root heads the list and older leads to the
// one before.
TEST_F(DefinitionTest, RootsStackOnTheTreeList) {
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "A", 'A', 1}});
  end_menu(1, MENU_VERTICAL);
  Menu* first = menu_tree_list;
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "B", 'B', 2}});
  end_menu(2, MENU_VERTICAL);
  EXPECT_EQ(menu_tree_list->older, first);
  EXPECT_EQ(current_menu, menu_tree_list);
  EXPECT_EQ(first->older, nullptr);
}

// Place, box and colours come from the window opened just before. The call takes no routine, so
// on_open is null, and in_window tells this menu from one with a window of its own.
TEST_F(DefinitionTest, InWindowMenuTakesTheActiveWindow) {
  ASSERT_GT(win_open(4, 6, 12, 60, BOX_DOUBLE, 0x1C, 0x3F), 0);
  ASSERT_EQ(menu_begin_in_window(), WS_OK);
  const Menu* m = current_menu;
  EXPECT_EQ(m->start_row, 4);
  EXPECT_EQ(m->start_col, 6);
  EXPECT_EQ(m->end_row, 12);
  EXPECT_EQ(m->end_col, 60);
  EXPECT_EQ(m->box_style, BOX_DOUBLE);
  EXPECT_EQ(m->border_attr, 0x1C);
  EXPECT_EQ(m->window_attr, 0x3F);
  EXPECT_EQ(m->on_open, nullptr);
  EXPECT_EQ(m->in_window, 1);
  EXPECT_EQ(window_system.status, WS_OK);
}

// With no window to live in, the sound answer: refused as every window operation refuses, nothing begun.
TEST_F(DefinitionTest, InWindowMenuWithoutAWindowIsRefused) {
  EXPECT_EQ(menu_begin_in_window(), WS_NO_ACTIVE_WINDOW);
  EXPECT_EQ(window_system.status, WS_NO_ACTIVE_WINDOW);
  EXPECT_EQ(menu_tree_list, nullptr);
  EXPECT_EQ(current_menu, nullptr);
  EXPECT_EQ(menu_depth, 0);
  EXPECT_EQ(live(), 0);
}

TEST_F(DefinitionTest, InWindowMenuPassesOnTheBeginFailure) {
  ASSERT_GT(win_open(4, 6, 12, 60, BOX_DOUBLE, 0x1C, 0x3F), 0);
  // Armed after win_open, so that the next allocation, the one for the menu record, is what fails
  // and not the window's.
  pc_fail_allocation(1);
  EXPECT_EQ(menu_begin_in_window(), WS_NO_MEMORY);
  EXPECT_EQ(window_system.status, WS_NO_MEMORY);
  EXPECT_EQ(menu_tree_list, nullptr);
  EXPECT_EQ(menu_depth, 0);
}

// A submenu needs an item to hang from, and the open menu has none yet. The refusal must come with
// no record kept, hence the count before and after.
TEST_F(DefinitionTest, SecondBeginWithoutAnItemIsOutOfOrder) {
  begin_menu(1, 1, 10, 30);
  const int blocks = live();
  EXPECT_EQ(menu_begin(2, 2, 8, 20, BOX_SINGLE, BORDER, INTERIOR, nullptr), WS_MENU_ORDER);
  EXPECT_EQ(window_system.status, WS_MENU_ORDER);
  EXPECT_EQ(menu_depth, 1);
  EXPECT_EQ(live(), blocks);
}

// A second submenu would leave the first out of reach and never freed: refused, nothing changed.
TEST_F(DefinitionTest, SecondSubmenuForOneItemIsRefused) {
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "File", 'F', 1}});
  MenuItem* file = current_menu->last_item;
  begin_menu(2, 2, 8, 20);
  Menu* first_sub = current_menu;
  add_items({{0, 0, "New", 'N', 11}});
  end_menu(11, MENU_VERTICAL);
  const int blocks = live();
  EXPECT_EQ(menu_begin(3, 3, 9, 21, BOX_SINGLE, BORDER, INTERIOR, nullptr), WS_MENU_ORDER);
  EXPECT_EQ(file->submenu, first_sub);
  // The refused begin leaves the root as the open menu, so the definition can go on with the next
  // item.
  EXPECT_EQ(current_menu, first_sub->parent);
  EXPECT_EQ(menu_depth, 1);
  EXPECT_EQ(item_depth, 1);
  EXPECT_EQ(live(), blocks);
  // The definition goes on, and the whole tree is freed with its root.
  add_items({{2, 1, "Edit", 'E', 2}});
  end_menu(1, MENU_VERTICAL);
  menu_free_tree(menu_tree_list);
  EXPECT_EQ(live(), 0);
}

// Refused in two states: with no menu at all, and with a finished one. In the second, current_menu
// is not null, so a null check alone would let the item into the closed tree.
TEST_F(DefinitionTest, ItemWithoutABegunMenuIsRefused) {
  EXPECT_EQ(menu_item(1, 1, "A", 'A', 1, 0, nullptr, 0), WS_NO_MENU_BEGUN);
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "A", 'A', 1}});
  end_menu(1, MENU_VERTICAL);
  const int blocks = live();
  EXPECT_EQ(menu_item(2, 1, "B", 'B', 2, 0, nullptr, 0), WS_NO_MENU_BEGUN);
  EXPECT_EQ(window_system.status, WS_NO_MENU_BEGUN);
  // The last item is still tag 1: "B" was not linked in.
  EXPECT_EQ(current_menu->last_item->tag, 1);
  EXPECT_EQ(live(), blocks);
}

// Three ways to be out of order: nothing begun, a root with no item, and a submenu with no item
// below a root that has one. The last shows that the parent's items don't count for the submenu.
TEST_F(DefinitionTest, EndOutOfOrderIsRefused) {
  EXPECT_EQ(menu_end(1, 0, 0, 0, TEXT, HOTKEY, DISABLED, BAR), WS_MENU_ORDER);
  begin_menu(1, 1, 10, 30);
  EXPECT_EQ(menu_end(1, 0, 0, 0, TEXT, HOTKEY, DISABLED, BAR), WS_MENU_ORDER);  // no item yet
  EXPECT_EQ(menu_depth, 1);
  add_items({{1, 1, "A", 'A', 1}});
  begin_menu(2, 2, 8, 20);
  EXPECT_EQ(menu_end(1, 0, 0, 0, TEXT, HOTKEY, DISABLED, BAR), WS_MENU_ORDER);  // the submenu has none
  EXPECT_EQ(menu_depth, 2);
}

TEST_F(DefinitionTest, StartTagMustBeOneOfTheMenusOwnItems) {
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "File", 'F', 1}});
  begin_menu(2, 2, 8, 20);
  add_items({{0, 0, "New", 'N', 11}});
  end_menu(11, MENU_VERTICAL);
  Menu* root = current_menu;
  // Tag 11 exists in the tree, but in the submenu, not among the root's own items. The refusal
  // leaves the root open, so the same end can be called again with tag 1.
  EXPECT_EQ(menu_end(11, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR), WS_TAG_NOT_FOUND);
  EXPECT_EQ(window_system.status, WS_TAG_NOT_FOUND);
  EXPECT_EQ(menu_depth, 1);  // still open
  EXPECT_EQ(current_menu, root);
  EXPECT_EQ(root->flags, 0);  // nothing stored
  EXPECT_EQ(menu_end(1, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR), WS_OK);
  EXPECT_EQ(menu_depth, 0);
}

TEST_F(DefinitionTest, FindTagSearchesTheNewestTreeDepthFirstFromTheLastItem) {
  // An empty tree list gives WS_NO_MENU, which differs from the WS_NOT_FOUND that a search through
  // an existing tree ends with.
  EXPECT_EQ(menu_find_tag(1), nullptr);
  EXPECT_EQ(window_system.status, WS_NO_MENU);

  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "File", 'F', 1}});
  begin_menu(2, 2, 8, 20);
  add_items({{0, 0, "New", 'N', 11}, {1, 0, "Same", 'S', 5}});
  end_menu(11, MENU_VERTICAL);
  add_items({{2, 1, "Same", 'S', 5}, {3, 1, "Edit", 'E', 2}});
  end_menu(1, MENU_VERTICAL);
  // The last root item is "Edit", so the one before it is the root's "Same". Both items with tag 5
  // have the same text, and only the address tells them apart.
  const MenuItem* root_same = current_menu->last_item->prev;

  EXPECT_EQ(menu_find_tag(5), root_same);  // the root's item, met before the earlier item's submenu
  EXPECT_EQ(window_system.status, WS_OK);
  // Tag 11 is found only below "File", so the search has to pass "Edit" and "Same" and go down
  // into the submenu.
  const MenuItem* fresh = menu_find_tag(11);
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh->text, "New");
  EXPECT_EQ(menu_find_tag(99), nullptr);
  EXPECT_EQ(window_system.status, WS_NOT_FOUND);
}

TEST_F(DefinitionTest, FreeTreeGivesBackEveryRecord) {
  begin_menu(1, 1, 10, 30);
  add_items({{1, 1, "File", 'F', 1}});
  begin_menu(2, 2, 8, 20);
  add_items({{0, 0, "New", 'N', 11}});
  begin_menu(3, 3, 8, 20);
  add_items({{0, 0, "Deep", 'D', 111}, {1, 0, "Deeper", 'E', 112}});
  end_menu(111, MENU_VERTICAL);
  end_menu(11, MENU_VERTICAL);
  add_items({{2, 1, "Edit", 'E', 2}});
  end_menu(1, MENU_VERTICAL);
  // Three menus and five items make the eight records; an item's text takes none of its own.
  EXPECT_EQ(live(), 8);
  menu_free_tree(menu_tree_list);
  EXPECT_EQ(live(), 0);
}

// A tree with two submenus, defined call by call; records each status.
std::vector<int16_t> define_tree() {
  // Goes on after a failure, so later calls meet a state they weren't written for. If the third
  // allocation fails, "New" and "Open" join the root, menu_end(11) closes it, "Edit" is refused,
  // and the next begin starts a second root.
  std::vector<int16_t> s;
  s.push_back(menu_begin(1, 1, 10, 30, BOX_SINGLE, BORDER, INTERIOR, nullptr));
  s.push_back(menu_item(1, 1, "File", 'F', 1, 0, nullptr, 0));
  s.push_back(menu_begin(2, 2, 8, 20, BOX_SINGLE, BORDER, INTERIOR, nullptr));
  s.push_back(menu_item(0, 0, "New", 'N', 11, 0, nullptr, 0));
  s.push_back(menu_item(1, 0, "Open", 'O', 12, 0, nullptr, 0));
  s.push_back(menu_end(11, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR));
  s.push_back(menu_item(2, 1, "Edit", 'E', 2, 0, nullptr, 0));
  s.push_back(menu_begin(3, 3, 8, 20, BOX_SINGLE, BORDER, INTERIOR, nullptr));
  s.push_back(menu_item(0, 0, "Cut", 'C', 21, 0, nullptr, 0));
  s.push_back(menu_end(21, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR));
  s.push_back(menu_end(1, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR));
  return s;
}

// Records of a menu and everything below it; checks the links on the way.
int count_records(const Menu* m) {
  // Starts at one for the menu itself. The menu must not be null.
  int n = 1;
  for (const MenuItem* i = m->last_item; i != nullptr; i = i->prev) {
    ++n;
    // Only the last item may have no next. With the check on prev below, this proves that the
    // forward links mirror the backward ones.
    if (i->next == nullptr) {
      EXPECT_EQ(i, m->last_item);
    }
    if (i->prev != nullptr) {
      EXPECT_EQ(i->prev->next, i);
    }
    if (i->submenu != nullptr) {
      EXPECT_EQ(i->submenu->parent, m);
      n += count_records(i->submenu);
    }
  }
  return n;
}

TEST_F(DefinitionTest, AFailedAllocationAnywhereLeavesConsistentTrees) {
  for (long n = 1; n <= 8; ++n) {  // the tree takes eight records
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    // Each pass starts from a fresh state, so trees and counts of the pass before don't mix with
    // this one's.
    reset_program(script);
    pc_fail_allocation(n);
    const std::vector<int16_t> statuses = define_tree();
    // The failure strikes once, and each n up to eight is reached, so exactly one call reports it.
    // Other calls may be refused for other reasons.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), WS_NO_MEMORY), 1);
    // Whatever the failure kept out, every live record belongs to one of
    // the trees on the list, and each tree is linked soundly.
    int records = 0;
    for (const Menu* root = menu_tree_list; root != nullptr; root = root->older) records += count_records(root);
    // A record that was allocated but not linked would make live() the larger number.
    EXPECT_EQ(records, live());
    while (menu_tree_list != nullptr) {
      Menu* root = menu_tree_list;
      // The list moves on before the root is freed, because older can't be read from a freed
      // record.
      menu_tree_list = root->older;
      menu_free_tree(root);
    }
    EXPECT_EQ(live(), 0);
  }
}

// The definition calls of define_tree, stopping at the first that fails;
// the status of that call, or WS_OK.
int16_t define_tree_until_a_failure() {
  // The calls are held as a list so that the loop can stop between them. They repeat define_tree's
  // arguments, and the eight-record count used by the tests holds for both.
  const std::vector<std::function<int16_t()>> calls = {
      [] { return menu_begin(1, 1, 10, 30, BOX_SINGLE, BORDER, INTERIOR, nullptr); },
      [] { return menu_item(1, 1, "File", 'F', 1, 0, nullptr, 0); },
      [] { return menu_begin(2, 2, 8, 20, BOX_SINGLE, BORDER, INTERIOR, nullptr); },
      [] { return menu_item(0, 0, "New", 'N', 11, 0, nullptr, 0); },
      [] { return menu_item(1, 0, "Open", 'O', 12, 0, nullptr, 0); },
      [] { return menu_end(11, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR); },
      [] { return menu_item(2, 1, "Edit", 'E', 2, 0, nullptr, 0); },
      [] { return menu_begin(3, 3, 8, 20, BOX_SINGLE, BORDER, INTERIOR, nullptr); },
      [] { return menu_item(0, 0, "Cut", 'C', 21, 0, nullptr, 0); },
      [] { return menu_end(21, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR); },
      [] { return menu_end(1, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR); },
  };
  for (const auto& call : calls)
    if (const int16_t status = call(); status != WS_OK) return status;
  return WS_OK;
}

// Discards after a failure at each of the eight records. With n = 1 the root itself was not made,
// so nothing is open and the older tree must still come through whole.
TEST_F(DefinitionTest, DiscardDropsAFailedDefinitionWholeAndTheOlderTreeIsNewestAgain) {
  for (long n = 1; n <= 8; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    reset_program(script);
    begin_menu(0, 0, 5, 20);
    add_items({{1, 1, "Older", 'O', 5}});
    ASSERT_EQ(menu_end(5, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR), WS_OK);
    Menu* const older = menu_tree_list;
    const int older_records = live();

    // Armed after the older tree is finished, so n counts the records of the new definition alone.
    pc_fail_allocation(n);
    EXPECT_EQ(define_tree_until_a_failure(), WS_NO_MEMORY);
    menu_discard();
    // A successful discard must not overwrite the status, or the caller would lose the reason for
    // the failure.
    EXPECT_EQ(window_system.status, WS_NO_MEMORY) << "the status stays the failure's";
    EXPECT_EQ(menu_depth, 0);
    EXPECT_EQ(item_depth, 0);
    EXPECT_EQ(menu_tree_list, older);
    EXPECT_EQ(current_menu, older);
    EXPECT_EQ(live(), older_records) << "every record of the failed definition given back";

    // The next definition is a root again, on top of the older tree.
    EXPECT_EQ(define_tree_until_a_failure(), WS_OK);
    EXPECT_EQ(menu_depth, 0);
    ASSERT_NE(menu_tree_list, older);
    EXPECT_EQ(menu_tree_list->parent, nullptr);
    EXPECT_EQ(menu_tree_list->older, older);
    EXPECT_EQ(current_menu, menu_tree_list);
  }
}

// current_menu points to the finished tree here, so discard must go by whether a definition is
// open and not by that pointer, or it would free a menu still in use.
TEST_F(DefinitionTest, DiscardWithoutAnOpenDefinitionChangesNothing) {
  begin_menu(0, 0, 5, 20);
  add_items({{1, 1, "Kept", 'K', 5}});
  ASSERT_EQ(menu_end(5, MENU_VERTICAL, 0, 0, TEXT, HOTKEY, DISABLED, BAR), WS_OK);
  Menu* const tree = menu_tree_list;
  const int records = live();
  menu_discard();
  EXPECT_EQ(menu_tree_list, tree);
  EXPECT_EQ(current_menu, tree);
  EXPECT_EQ(live(), records);
  EXPECT_EQ(window_system.status, WS_OK);
}

}  // namespace
}  // namespace menu_test
