/*
 * Builds trees of menus and their items from a sequence of calls, searches them by tag or shortcut
 * key, and frees them. A definition opens with menu_begin, takes items through menu_item and
 * closes with menu_end; a submenu is a nested begin and end made right after the item it hangs
 * from. The two depth counters enforce that order, and current_menu tells each call which menu it
 * works on. Roots form a stack linked through `older`, and the tag and shortcut look-ups search
 * the newest tree alone. Calls that build report through the window status, which they also
 * return.
 */
#include "menus/menu.h"

#include <memory>

#include "platform/pc/pc.h"
#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/window.h"

Menu* menu_tree_list = nullptr;
Menu* current_menu = nullptr;
int16_t menu_depth = 0;
// Equal to menu_depth once the menu being defined has an item, and one less while it is still
// empty. With a root and its first item both are 1; beginning a submenu makes them 2 and 1, and
// its first item makes them 2 and 2.
int16_t item_depth = 0;

namespace {

uint8_t low_byte(int16_t value) { return static_cast<uint8_t>(value & 0xFF); }

Attribute mapped(int16_t colour) { return vid_map_attr(low_byte(colour)); }

bool has_border(const Menu& menu) { return menu.box_style != BOX_NONE; }

// Interior width of the menu's window: the outer width less the border.
int interior_width(const Menu& menu) {
  // Columns are inclusive: a bordered menu from column 10 to 29 has 29 - 10 + 1 - 2 = 18 cells
  // inside.
  return menu.end_col - menu.start_col + 1 - (has_border(menu) ? 2 : 0);
}

// Depth first from the item added last, each item before its own submenu, so with duplicate tags
// the first one met in that order wins.
MenuItem* find_in_tree(Menu* menu, int16_t tag) {
  for (MenuItem* item = menu->last_item; item != nullptr; item = item->prev) {
    if (item->tag == tag) return item;
    if (item->submenu != nullptr)
      if (MenuItem* found = find_in_tree(item->submenu, tag)) return found;
  }
  return nullptr;
}

bool item_runs_shortcut(const MenuItem* item, KeyCode key) {
  return item->shortcut == key && (item->item_flags & ITEM_DISABLED) == 0 && item->on_select != nullptr;
}

Routine shortcut_routine(KeyCode key) {
  // The search dereferences the menu it is given, so the case of no tree has to end here.
  if (menu_tree_list == nullptr) return nullptr;
  const MenuItem* item = kbd_find_shortcut_item(menu_tree_list, key);
  return item != nullptr ? item->on_select : nullptr;
}

// The routine may define or run menus of its own; only the current_menu pointer is put back, not
// the depths.
void run_keeping_current_menu(Routine routine) {
  Menu* const menu = current_menu;
  routine();
  current_menu = menu;
}

// The key reader lies below this layer and never names it, so the layer hands
// it the shortcut look-up and the keeping of the current menu as the program
// loads. Done in this file, which every program that has menus links.
[[maybe_unused]] const bool key_reader_hooked =
    (kbd_install_menu_hooks({shortcut_routine, run_keeping_current_menu}), true);

}  // namespace

void menu_reset_state() {
  menu_tree_list = nullptr;
  current_menu = nullptr;
  menu_depth = 0;
  item_depth = 0;
}

// A disabled item cannot match, but its submenu is still searched, so enabled shortcuts below it
// keep working.
MenuItem* kbd_find_shortcut_item(Menu* menu, KeyCode key) {
  for (MenuItem* item = menu->last_item; item != nullptr; item = item->prev) {
    if (item_runs_shortcut(item, key)) return item;
    if (item->submenu != nullptr)
      if (MenuItem* found = kbd_find_shortcut_item(item->submenu, key)) return found;
  }
  return nullptr;
}

MenuItem* menu_find_own_item(Menu* menu, int16_t tag) {
  for (MenuItem* item = menu->last_item; item != nullptr; item = item->prev)
    if (item->tag == tag) return item;
  return nullptr;
}

int16_t menu_begin(int16_t start_row, int16_t start_col, int16_t end_row, int16_t end_col, int16_t box_style,
                   int16_t border_colour, int16_t interior_colour, Routine on_open) {
  // A submenu hangs from the item added last; without one there is nothing
  // to hang it from, and an item keeps the one submenu it already has.
  if (menu_depth > item_depth) return win_set_status(WS_MENU_ORDER);
  const bool is_root = menu_depth == 0;
  if (!is_root && current_menu->last_item->submenu != nullptr) return win_set_status(WS_MENU_ORDER);

  // Both order checks come before the allocation and linking comes after it, so a refused or
  // failed call leaves the tree and the depths as they were.
  void* memory = pc_alloc(sizeof(Menu));
  if (memory == nullptr) return win_set_status(WS_NO_MEMORY);
  Menu* menu = std::construct_at(static_cast<Menu*>(memory));

  if (is_root) {
    menu->older = menu_tree_list;
    menu->parent = nullptr;
    menu_tree_list = menu;
  } else {
    menu->older = nullptr;
    menu->parent = current_menu;
    current_menu->last_item->submenu = menu;
  }
  current_menu = menu;

  // Coordinates are kept as bytes, so values outside 0 to 255 wrap: 300 becomes 44.
  menu->start_row = low_byte(start_row);
  menu->start_col = low_byte(start_col);
  menu->end_row = low_byte(end_row);
  menu->end_col = low_byte(end_col);
  menu->box_style = low_byte(box_style);
  menu->border_attr = mapped(border_colour);
  menu->window_attr = mapped(interior_colour);
  menu->on_open = on_open;
  menu->in_window = 0;
  menu->last_item = nullptr;
  menu->current = nullptr;

  ++menu_depth;
  return win_set_status(WS_OK);
}

int16_t menu_begin_in_window() {
  const Window* w = window_system.window_count == 0 ? nullptr : window_system.active;
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  const int16_t status = menu_begin(w->start_row, w->start_col, w->end_row, w->end_col, w->box_style,
                                    w->border_attr, w->window_attr, nullptr);
  if (status != WS_OK) return window_system.status;
  // Set only now because menu_begin clears the flag in the new menu.
  current_menu->in_window = 1;
  return win_set_status(WS_OK);
}

int16_t menu_item(int16_t row, int16_t column, const char* text, int16_t hotkey, int16_t tag, int16_t item_flags,
                  Routine on_select, KeyCode shortcut) {
  if (menu_depth == 0) return win_set_status(WS_NO_MENU_BEGUN);
  void* memory = pc_alloc(sizeof(MenuItem));
  if (memory == nullptr) return win_set_status(WS_NO_MEMORY);
  MenuItem* item = std::construct_at(static_cast<MenuItem*>(memory));

  Menu* menu = current_menu;
  item->prev = menu->last_item;
  item->next = nullptr;
  if (menu->last_item != nullptr) menu->last_item->next = item;
  menu->last_item = item;

  item->row = row;
  item->column = low_byte(column);
  // Only the pointer is stored, so the string must outlive the tree.
  item->text = text;
  item->hotkey = low_byte(hotkey);
  item->tag = tag;
  item->item_flags = low_byte(item_flags);
  item->on_select = on_select;
  item->shortcut = shortcut;
  item->submenu = nullptr;

  // Marks the menu as having an item, which allows it to be ended or a submenu to be begun.
  item_depth = menu_depth;
  return win_set_status(WS_OK);
}

int16_t menu_end(int16_t start_tag, int16_t flags, int16_t item_width, int16_t text_offset, int16_t text_colour,
                 int16_t hotkey_colour, int16_t disabled_colour, int16_t bar_colour) {
  // A menu without items cannot be ended. A refusal here or for the tag below leaves the
  // definition open, to be corrected or dropped with menu_discard.
  if (menu_depth == 0 || menu_depth > item_depth) return win_set_status(WS_MENU_ORDER);
  Menu* menu = current_menu;
  if (menu_find_own_item(menu, start_tag) == nullptr) return win_set_status(WS_TAG_NOT_FOUND);

  const int room = interior_width(*menu);
  // With 18 cells of room, a width of 30 becomes 18; a width of 0 stays 0, and the text offset is
  // then dropped too.
  if (item_width > room) item_width = static_cast<int16_t>(room);

  menu->current = nullptr;
  menu->start_tag = start_tag;
  menu->flags = low_byte(flags);
  menu->item_width = low_byte(item_width);
  menu->text_offset = menu->item_width != 0 ? low_byte(text_offset) : uint8_t{0};
  menu->text_attr = mapped(text_colour);
  menu->hotkey_attr = mapped(hotkey_colour);
  menu->disabled_attr = mapped(disabled_colour);
  // A monochrome screen has no bar colour of its own: the bar is the text
  // in reverse video.
  menu->bar_attr = video_state.mono_attributes != 0 ? scr_reverse_attr(menu->text_attr) : low_byte(bar_colour);

  // A root's parent is none: the root itself stays current, ready to run.
  current_menu = menu->parent != nullptr ? menu->parent : menu_tree_list;
  --menu_depth;
  --item_depth;
  return win_set_status(WS_OK);
}

MenuItem* menu_find_tag(int16_t tag) {
  if (current_menu == nullptr) {
    win_set_status(WS_NO_MENU);
    return nullptr;
  }
  // The search starts at the root of the newest tree, not at current_menu, so items outside the
  // current submenu are found as well.
  MenuItem* found = menu_tree_list != nullptr ? find_in_tree(menu_tree_list, tag) : nullptr;
  win_set_status(found != nullptr ? WS_OK : WS_NOT_FOUND);
  return found;
}

void menu_discard() {
  if (menu_depth == 0) return;
  // While a definition is open its root is the newest tree.
  Menu* root = menu_tree_list;
  // The link to the older tree is read before the root that holds it is freed.
  menu_tree_list = root->older;
  menu_free_tree(root);
  current_menu = menu_tree_list;
  menu_depth = 0;
  item_depth = 0;
}

// Frees submenus before the items that own them. It does not unlink the menu from menu_tree_list
// or from a parent item, so the caller must drop those pointers.
void menu_free_tree(Menu* menu) {
  while (MenuItem* item = menu->last_item) {
    if (item->submenu != nullptr) menu_free_tree(item->submenu);
    // The list moves on before the item is freed, since `prev` lies in the memory being released.
    menu->last_item = item->prev;
    if (item->prev != nullptr) item->prev->next = nullptr;
    pc_free(item);
  }
  pc_free(menu);
}
