#include "menus/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "menus/menu.h"
#include "platform/pc/pc.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/primitives.h"
#include "windows/output.h"
#include "windows/window.h"

namespace {

constexpr int16_t NO_KEY_YET = 0x7FFF;
constexpr int16_t NO_ROW_BELOW = 0x7FFF;
constexpr int16_t NO_ROW_ABOVE = -1;
constexpr int NO_DISTANCE = 0x7FFF;
// The rows from which the wrapped searches start: above the top row, and
// below the bottom row an item may have.
constexpr int16_t ROW_ABOVE_TOP = -1;
constexpr int16_t ROW_BELOW_BOTTOM = 255;
// No window interior reaches past this column.
constexpr int LAST_INTERIOR_COLUMN = 255;

constexpr uint16_t LEFT_BUTTON = 0;
constexpr uint16_t RIGHT_BUTTON = 1;

// The mouse cursor keeps the cell's character and shows its colours
// inverted: foreground and background bits flipped, intensity and blink kept.
constexpr uint16_t SOFTWARE_CURSOR = 0;
constexpr uint16_t CURSOR_SCREEN_MASK = 0xFFFF;
constexpr uint16_t CURSOR_XOR_MASK = 0x7700;

// The finders of direction codes 0 to 3; first and last take no item.
constexpr MenuItem* (*const direction_finders[])(MenuItem*) = {menu_find_previous, menu_find_next, menu_find_above,
                                                                menu_find_below};

bool menus_use_mouse() { return (mouse_mode & MOUSE_MENUS) != 0; }

bool disabled(const MenuItem* item) { return (item->item_flags & ITEM_DISABLED) != 0; }

int text_length(const MenuItem* item) { return static_cast<int>(std::strlen(item->text)); }

int display_width(const Menu& menu, const MenuItem* item) {
  return menu.item_width != 0 ? menu.item_width : text_length(item);
}

int item_centre(const MenuItem* item) { return item->column + text_length(item) / 2; }

// Position in reading order, in 16 bits: far rows of a very wide window wrap
// round to negative keys.
int16_t reading_order_key(const MenuItem* item) {
  const Menu& menu = *current_menu;
  const int outer_width = menu.end_col - menu.start_col + 1;
  return static_cast<int16_t>(item->row * outer_width + item->column);
}

int item_count(const Menu& menu) {
  int n = 0;
  for (const MenuItem* item = menu.last_item; item != nullptr; item = item->prev) ++n;
  return n;
}

// ---- One step of each finder, disabled items included ----

MenuItem* first_in_layout(bool selectable_only = false) {
  MenuItem* best = nullptr;
  for (MenuItem* c = current_menu->last_item; c != nullptr; c = c->prev) {
    if (selectable_only && disabled(c)) continue;
    if (best == nullptr || c->row < best->row || (c->row == best->row && c->column < best->column)) best = c;
  }
  return best;
}

MenuItem* last_in_layout(bool selectable_only = false) {
  MenuItem* best = nullptr;
  for (MenuItem* c = current_menu->last_item; c != nullptr; c = c->prev) {
    if (selectable_only && disabled(c)) continue;
    if (best == nullptr || c->row > best->row || (c->row == best->row && c->column > best->column)) best = c;
  }
  return best;
}

MenuItem* previous_in_reading_order(MenuItem* item) {
  const int16_t key = reading_order_key(item);
  int16_t best_key = -1;
  MenuItem* best = nullptr;
  for (MenuItem* c = current_menu->last_item; c != nullptr; c = c->prev) {
    const int16_t k = reading_order_key(c);
    if (k < key && k > best_key) {
      best_key = k;
      best = c;
    }
  }
  return best != nullptr ? best : last_in_layout();
}

MenuItem* next_in_reading_order(MenuItem* item) {
  const int16_t key = reading_order_key(item);
  int16_t best_key = NO_KEY_YET;
  MenuItem* best = nullptr;
  for (MenuItem* c = current_menu->last_item; c != nullptr; c = c->prev) {
    const int16_t k = reading_order_key(c);
    if (k > key && k < best_key) {
      best_key = k;
      best = c;
    }
  }
  return best != nullptr ? best : first_in_layout();
}

enum class Rows { Below, Above };

// The item in the nearest row below (or above) `from`, and in that row the
// one whose centre is nearest to `from`'s.
MenuItem* nearest_in_row(const MenuItem* from, Rows rows) {
  const bool below = rows == Rows::Below;
  const int centre = item_centre(from);
  int16_t best_row = below ? NO_ROW_BELOW : NO_ROW_ABOVE;
  int best_distance = NO_DISTANCE;
  MenuItem* best = nullptr;
  for (MenuItem* c = current_menu->last_item; c != nullptr; c = c->prev) {
    if (below ? c->row <= from->row : c->row >= from->row) continue;
    const int distance = std::abs(item_centre(c) - centre);
    const bool nearer_row = below ? c->row < best_row : c->row > best_row;
    if (nearer_row || (c->row == best_row && distance < best_distance)) {
      best_row = c->row;
      best_distance = distance;
      best = c;
    }
  }
  return best;
}

// With nothing beyond the item, the search starts again from a copy of it
// placed past the opposite edge, so that the bar wraps round. When even that
// finds nothing, or no memory is left for the copy, the bar stays.
MenuItem* nearest_in_row_with_wrap(MenuItem* item, Rows rows) {
  if (MenuItem* found = nearest_in_row(item, rows)) return found;
  void* memory = pc_alloc(sizeof(MenuItem));
  if (memory == nullptr) return item;
  MenuItem* copy = std::construct_at(static_cast<MenuItem*>(memory), *item);
  copy->row = rows == Rows::Below ? ROW_ABOVE_TOP : ROW_BELOW_BOTTOM;
  MenuItem* found = nearest_in_row(copy, rows);
  pc_free(copy);
  return found != nullptr ? found : item;
}

MenuItem* below_with_wrap(MenuItem* item) { return nearest_in_row_with_wrap(item, Rows::Below); }

MenuItem* above_with_wrap(MenuItem* item) { return nearest_in_row_with_wrap(item, Rows::Above); }

// From a disabled candidate the same step is taken again until it lands on a
// selectable item. A walk that has made as many steps as the menu has items
// without landing only circles among disabled items: the bar then stays on
// `stay`.
MenuItem* skip_disabled(MenuItem* candidate, MenuItem* (*step)(MenuItem*), MenuItem* stay) {
  const int steps_allowed = item_count(*current_menu);
  for (int steps = 0; candidate != nullptr && disabled(candidate); ++steps) {
    if (steps >= steps_allowed) return stay;
    candidate = step(candidate);
  }
  return candidate;
}

// Where the bar goes when the walk of first or last finds nothing
// selectable: it stays on a selectable bar; with no bar yet, or a bar on an
// item disabled since, the given selectable item takes it, so that a disabled
// item never carries the bar while the menu has another.
MenuItem* bar_or(MenuItem* candidate, MenuItem* selectable) {
  MenuItem* bar = current_menu->current;
  if (bar != nullptr && !disabled(bar)) return bar;
  if (selectable != nullptr) return selectable;
  return bar != nullptr ? bar : candidate;
}

// The item's cells on the screen inside the active window's interior, as
// the bar over it is told; false when none of it is inside.
bool item_cells(const Window* w, const MenuItem* item, int width, int& row, int& col, int& cells) {
  const int top = w->start_row + w->border, left = w->start_col + w->border;
  const int last_col = w->end_col - w->border;
  row = top + item->row;
  col = left + item->column;
  cells = std::min(width, last_col - col + 1);
  return item->row >= 0 && row <= w->end_row - w->border && cells > 0;
}

// Tells the platform where the bar now stands on the screen: the cells of
// the item drawn inside the active window's interior; and where the other
// items' hot keys are, when the menu draws them in a colour of their own.
void tell_bar(const MenuItem* item, int width) {
  const Window* w = window_system.active;
  int row = 0, col = 0, cells = 0;
  if (w == nullptr || !item_cells(w, item, width, row, col, cells)) return;
  const int top = w->start_row + w->border, left = w->start_col + w->border;
  const int last_col = w->end_col - w->border;
  PcMenuHotKeys hot_keys;
  if (current_menu != nullptr && current_menu->hotkey_attr != current_menu->text_attr)
    hot_keys = {current_menu->hotkey_attr, static_cast<uint8_t>(top), static_cast<uint8_t>(left),
                static_cast<uint8_t>(w->end_row - w->border), static_cast<uint8_t>(last_col)};
  pc_menu_bar(static_cast<uint8_t>(row), static_cast<uint8_t>(col), static_cast<uint8_t>(cells), hot_keys);
}

uint16_t released_count(uint16_t button, uint16_t& row, uint16_t& column) {
  uint16_t buttons = 0, count = 0;
  mouse_get_release(button, buttons, count, row, column);
  return count;
}

}  // namespace

int16_t win_active_handle() {
  if (window_system.window_count == 0 || window_system.active == nullptr) {
    window_system.status = WS_NO_ACTIVE_WINDOW;
    return 0;
  }
  window_system.status = WS_OK;
  return window_system.active->handle;
}

void menu_hide_mouse() {
  if (menus_use_mouse()) mouse_hide();
}

void menu_show_mouse() {
  if (!menus_use_mouse()) return;
  mouse_show();
  mouse_set_text_cursor(SOFTWARE_CURSOR, CURSOR_SCREEN_MASK, CURSOR_XOR_MASK);
}

void menu_call_user(Routine function) {
  menu_hide_mouse();
  Menu* const menu = current_menu;
  const int16_t handle = win_active_handle();
  function();
  // Whatever windows the function opened or raised, the window that was
  // active before is on top again, and so is the menu.
  win_activate(handle);
  current_menu = menu;
  menu_show_mouse();
}

void menu_draw_item(MenuItem* item, bool with_bar) {
  const Menu& menu = *current_menu;
  menu_hide_mouse();
  const int width = display_width(menu, item);
  const int offset = menu.text_offset;
  const int last_text_cell = offset + text_length(item) - 1;
  win_goto(item->row, item->column);
  bool hotkey_shown = false;
  for (int i = 0; i < width && item->column + i <= LAST_INTERIOR_COLUMN; ++i) {
    const uint8_t c = offset <= i && i <= last_text_cell ? static_cast<uint8_t>(item->text[i - offset]) : uint8_t{' '};
    Attribute a = menu.text_attr;
    if (with_bar) {
      a = menu.bar_attr;
    } else if (disabled(item)) {
      a = menu.disabled_attr;
    } else if (!hotkey_shown && c == item->hotkey) {
      a = menu.hotkey_attr;
      hotkey_shown = true;
    }
    win_print_char_at(item->row, static_cast<int16_t>(item->column + i), a, c);
  }
  if (with_bar) tell_bar(item, width);
  menu_show_mouse();
}

void menu_tell_platform(Menu* menu) {
  const Window* w = window_system.active;
  if (w == nullptr) return;
  const auto interior = [](int edge, int inward) { return static_cast<uint8_t>(std::clamp(edge + inward, 0, 255)); };
  pc_menu_open(w->title, interior(w->start_row, w->border), interior(w->start_col, w->border),
               interior(w->end_row, -w->border), interior(w->end_col, -w->border), (menu->flags & MENU_HORIZONTAL) != 0);
  MenuItem* first = menu->last_item;
  while (first != nullptr && first->prev != nullptr) first = first->prev;
  for (const MenuItem* item = first; item != nullptr; item = item->next) {
    int row = 0, col = 0, cells = 0;
    if (!item_cells(w, item, display_width(*menu, item), row, col, cells)) row = col = cells = 0;
    pc_menu_item(item->text, item->hotkey, !disabled(item), static_cast<uint8_t>(row), static_cast<uint8_t>(col),
                 static_cast<uint8_t>(cells));
  }
}

void menu_tell_chosen(const MenuItem* chosen) {
  int index = 0;
  for (const MenuItem* item = chosen->prev; item != nullptr; item = item->prev) ++index;
  pc_menu_chosen(index);
}

void menu_set_current(MenuItem* item) {
  current_menu->current = item;
  menu_draw_item(item, true);
}

void menu_leave_item(MenuItem* item) { menu_draw_item(item, false); }

MenuItem* menu_move(MenuItem* item, int16_t direction) {
  MenuItem* moved = item;
  if (direction == MOVE_FIRST) moved = menu_find_first();
  else if (direction == MOVE_LAST) moved = menu_find_last();
  else if (direction >= MOVE_PREVIOUS && direction <= MOVE_DOWN) moved = direction_finders[direction](item);
  if (moved == nullptr) return item;
  if (moved != item) {
    menu_leave_item(item);
    menu_set_current(moved);
  }
  return moved;
}

MenuItem* menu_find_previous(MenuItem* item) {
  return skip_disabled(previous_in_reading_order(item), previous_in_reading_order, item);
}

MenuItem* menu_find_next(MenuItem* item) {
  return skip_disabled(next_in_reading_order(item), next_in_reading_order, item);
}

MenuItem* menu_find_above(MenuItem* item) { return skip_disabled(above_with_wrap(item), above_with_wrap, item); }

MenuItem* menu_find_below(MenuItem* item) { return skip_disabled(below_with_wrap(item), below_with_wrap, item); }

MenuItem* menu_find_first() {
  MenuItem* first = first_in_layout();
  return skip_disabled(first, next_in_reading_order, bar_or(first, first_in_layout(true)));
}

MenuItem* menu_find_last() {
  MenuItem* last = last_in_layout();
  return skip_disabled(last, previous_in_reading_order, bar_or(last, last_in_layout(true)));
}

MenuItem* menu_item_at(Menu* menu, int16_t row, int16_t column) {
  const int border = menu->box_style == BOX_NONE ? 0 : 1;
  for (MenuItem* item = menu->last_item; item != nullptr; item = item->prev) {
    const int first_col = menu->start_col + border + item->column;
    const int last_col = first_col + display_width(*menu, item) - 1;
    if (menu->start_row + border + item->row == row && first_col <= column && column <= last_col) return item;
  }
  return nullptr;
}

KeyCode menu_poll_mouse(MenuItem* item) {
  if (!menus_use_mouse()) return 0;
  mouse_clear_buttons();  // clicks made before the menu waited are forgotten
  Menu* const menu = current_menu;
  while (!kbd_key_waiting() && input_state.pending_keys == nullptr) {
    uint16_t row = 0, column = 0;
    if (released_count(LEFT_BUTTON, row, column) != 0) {
      const auto r = static_cast<int16_t>(row), c = static_cast<int16_t>(column);
      MenuItem* clicked = menu_item_at(menu, r, c);
      if (clicked == nullptr && (menu->flags & MENU_PULLDOWN) != 0 && menu->parent != nullptr) {
        // A click on the bar a pull-down hangs from: close the pull-down and
        // let the parent take the item by its hot key.
        MenuItem* parent_item = menu_item_at(menu->parent, r, c);
        if (parent_item != nullptr && !disabled(parent_item)) {
          kbd_push_key(parent_item->hotkey);
          return KEY_ESCAPE;
        }
      } else if (clicked != nullptr && !disabled(clicked)) {
        if (clicked != item) {
          menu_leave_item(item);
          menu_set_current(clicked);
        }
        return KEY_ENTER;
      }
    }
    if (released_count(RIGHT_BUTTON, row, column) != 0) return KEY_ESCAPE;
  }
  return 0;
}
