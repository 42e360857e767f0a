// Menu definition: menu trees built by menu_begin, menu_item and menu_end,
// looked up by tag and freed when their root's selection ends.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

// Menu type flags.
constexpr uint8_t MENU_HORIZONTAL = 0x01;
constexpr uint8_t MENU_VERTICAL = 0x02;
constexpr uint8_t MENU_PULLDOWN = 0x08;
constexpr uint8_t MENU_HOTKEY_MOVES = 0x10;
constexpr uint8_t MENU_REMEMBER = 0x20;

// Item flags.
constexpr uint8_t ITEM_PULLDOWN = 0x01;
constexpr uint8_t ITEM_DISABLED = 0x02;
constexpr uint8_t ITEM_ENDS_MENU = 0x04;
constexpr uint8_t ITEM_CLOSES_ALL = 0x08;
constexpr uint8_t ITEM_CLOSE_FIRST = 0x10;

// Results of menu_get with meanings of their own.
constexpr int16_t MENU_END_PARENT = 0x7FFC;
constexpr int16_t MENU_CLOSE_ALL = 0x7FFD;
constexpr int16_t MENU_LEFT = 0x7FFE;
constexpr int16_t MENU_RIGHT = 0x7FFF;

struct MenuItem;

struct Menu {
  Menu* older;          // roots: the tree that was newest when this one began
  Menu* parent;         // submenus: the menu owning the item it hangs from
  MenuItem* last_item;  // the item added last
  MenuItem* current;    // the item under the bar
  Routine on_open;
  int16_t start_tag;
  uint8_t in_window;
  uint8_t start_row, start_col, end_row, end_col;
  uint8_t box_style;
  Attribute border_attr;
  Attribute window_attr;
  uint8_t flags;
  uint8_t item_width;   // 0: each item as wide as its text
  uint8_t text_offset;
  Attribute text_attr;
  Attribute hotkey_attr;
  Attribute disabled_attr;
  Attribute bar_attr;
};

struct MenuItem {
  MenuItem* prev;
  MenuItem* next;
  Menu* submenu;
  const char* text;  // the caller's string
  Routine on_select;
  KeyCode shortcut;
  int16_t tag;
  int16_t row;
  uint8_t column;
  uint8_t hotkey;
  uint8_t item_flags;
};

// Menu globals.
extern Menu* menu_tree_list;  // root of the newest menu tree
extern Menu* current_menu;
extern int16_t menu_depth;
extern int16_t item_depth;

// Puts the menu globals back to their load values (tests run the program many
// times in one process); the trees went with the PC's heap.
void menu_reset_state();

int16_t menu_begin(int16_t start_row, int16_t start_col, int16_t end_row, int16_t end_col, int16_t box_style,
                   int16_t border_colour, int16_t interior_colour, Routine on_open);
int16_t menu_begin_in_window();
int16_t menu_item(int16_t row, int16_t column, const char* text, int16_t hotkey, int16_t tag, int16_t item_flags,
                  Routine on_select, KeyCode shortcut);
int16_t menu_end(int16_t start_tag, int16_t flags, int16_t item_width, int16_t text_offset, int16_t text_colour,
                 int16_t hotkey_colour, int16_t disabled_colour, int16_t bar_colour);
MenuItem* menu_find_tag(int16_t tag);
// The item of `menu` itself (not of its submenus) with the tag, searched from
// the item added last; none when it has none. Leaves the status alone.
MenuItem* menu_find_own_item(Menu* menu, int16_t tag);
void menu_free_tree(Menu* menu);
// Drops a definition that was begun and not ended (a call of it failed):
// its whole tree is freed, the tree that was newest before it is newest and
// current again, and a new definition can begin. Nothing happens when no
// definition is open. Leaves the status alone.
void menu_discard();
// The key reader's shortcut search, kept with the menu records it walks: the
// first enabled item with a select function whose shortcut is key, from the
// item added last and depth first into submenus; none when there is none.
MenuItem* kbd_find_shortcut_item(Menu* menu, KeyCode key);
