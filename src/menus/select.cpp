#include "menus/select.h"

#include "menus/draw.h"
#include "menus/menu.h"
#include "screen/keyboard.h"
#include "windows/window.h"

namespace {

constexpr int16_t NO_CHOICE = -1;

// One run of menu_get; a submenu's run has its own.
struct MenuRun {
  Menu* menu;
  int16_t saved_handle;  // the window active before the menu's own opened
  MenuItem* bar;         // the item under the bar
  bool pull_mode;        // Left and Right drop down the neighbour's submenu
};

// How a key left the run: still waiting, or ended with a result.
struct Outcome {
  bool ended;
  int16_t result;
};

constexpr Outcome KEEP_WAITING{false, 0};

Outcome end_run(int16_t result, int16_t status) {
  win_set_status(status);
  return {true, result};
}

bool has(const MenuItem* item, uint8_t flag) { return (item->item_flags & flag) != 0; }
bool has(const Menu* menu, uint8_t flag) { return (menu->flags & flag) != 0; }
bool moves_vertically(const Menu* menu) { return has(menu, MENU_VERTICAL) || has(menu, MENU_PULLDOWN); }

MenuItem* first_item(Menu* menu) {
  MenuItem* item = menu->last_item;
  while (item != nullptr && item->prev != nullptr) item = item->prev;
  return item;
}

bool belongs_to(const Menu* menu, const MenuItem* wanted) {
  for (const MenuItem* item = menu->last_item; item != nullptr; item = item->prev)
    if (item == wanted) return true;
  return false;
}

bool selectable(const MenuItem* item) { return item != nullptr && !has(item, ITEM_DISABLED); }

MenuItem* start_item(Menu* menu) {
  if (has(menu, MENU_REMEMBER) && menu->current != nullptr && belongs_to(menu, menu->current) &&
      selectable(menu->current))
    return menu->current;
  // Only this menu's own items can carry the bar.
  MenuItem* tagged = menu_find_own_item(menu, menu->start_tag);
  if (selectable(tagged)) return tagged;
  return menu_find_first();
}

// Draws every item, in the order they were added; false when none of them
// can be selected.
bool draw_items(Menu* menu) {
  bool any_selectable = false;
  for (MenuItem* item = first_item(menu); item != nullptr; item = item->next) {
    menu_leave_item(item);
    if (selectable(item)) any_selectable = true;
  }
  return any_selectable;
}

// The first selectable item after the bar whose hot key is c, in either
// case, wrapping from the last item added to the first and ending with the
// item under the bar itself.
MenuItem* hotkey_match(Menu* menu, MenuItem* bar, uint8_t c) {
  const int wanted = ascii_upper(c);
  auto matches = [wanted](const MenuItem* item) { return selectable(item) && ascii_upper(item->hotkey) == wanted; };
  for (MenuItem* item = bar->next; item != nullptr; item = item->next)
    if (matches(item)) return item;
  for (MenuItem* item = first_item(menu); item != nullptr && item != bar; item = item->next)
    if (matches(item)) return item;
  return matches(bar) ? bar : nullptr;
}

// Closes the menu's own window (an in-window menu has none) and makes the
// window that was active before the run active again.
void close_own_window(const Menu* menu, int16_t saved_handle) {
  if (menu->in_window != 0) return;
  menu_hide_mouse();
  win_close();
  win_activate(saved_handle);
  menu_show_mouse();
}

Outcome choose(MenuRun& run, MenuItem* item);

void move_bar(MenuRun& run, int16_t direction) { run.bar = menu_move(run.bar, direction); }

// Left and Right outside a pull-down: along the bar in a horizontal menu,
// dropping down the submenu there while pull mode is on.
Outcome move_sideways(MenuRun& run, int16_t direction) {
  if (has(run.menu, MENU_HORIZONTAL)) move_bar(run, direction);
  if (run.pull_mode && run.bar->submenu != nullptr) return choose(run, run.bar);
  return KEEP_WAITING;
}

Outcome leave_pulldown(MenuRun& run, int16_t result) {
  menu_leave_item(run.bar);
  menu_finish(run.saved_handle, true);
  return end_run(result, WS_OK);
}

Outcome act_on_hotkey(MenuRun& run, uint8_t c) {
  if (c == 0) return KEEP_WAITING;  // function keys and the like
  MenuItem* match = hotkey_match(run.menu, run.bar, c);
  if (match == nullptr) return KEEP_WAITING;
  if (match != run.bar) {
    menu_leave_item(run.bar);
    menu_set_current(match);
    run.bar = match;
  }
  if (has(run.menu, MENU_HOTKEY_MOVES)) return KEEP_WAITING;
  return choose(run, match);
}

Outcome act_on_key(MenuRun& run, KeyCode key) {
  switch (key) {
    case KEY_ESCAPE:
      menu_leave_item(run.bar);
      menu_finish(run.saved_handle, true);
      return end_run(NO_CHOICE, WS_ESCAPE);
    case KEY_HOME: move_bar(run, MOVE_FIRST); return KEEP_WAITING;
    case KEY_END: move_bar(run, MOVE_LAST); return KEEP_WAITING;
    case KEY_UP:
      if (moves_vertically(run.menu)) move_bar(run, MOVE_UP);
      return KEEP_WAITING;
    case KEY_DOWN:
      if (has(run.bar, ITEM_PULLDOWN)) return choose(run, run.bar);
      if (moves_vertically(run.menu)) move_bar(run, MOVE_DOWN);
      return KEEP_WAITING;
    case KEY_LEFT:
      if (has(run.menu, MENU_PULLDOWN)) return leave_pulldown(run, MENU_LEFT);
      return move_sideways(run, MOVE_PREVIOUS);
    case KEY_RIGHT:
      if (has(run.menu, MENU_PULLDOWN)) return leave_pulldown(run, MENU_RIGHT);
      return move_sideways(run, MOVE_NEXT);
    case KEY_ENTER: return choose(run, run.bar);
    default: return act_on_hotkey(run, static_cast<uint8_t>(key & 0xFF));
  }
}

// Chooses `item` (which is under the bar): runs its submenu and its select
// function, then ends the run or goes back to waiting as its flags say.
Outcome choose(MenuRun& run, MenuItem* item) {
  for (;;) {
    // Everything needed of the item is read before the run can end, since
    // ending a root's run frees the item with its tree.
    const uint8_t flags = item->item_flags;
    const int16_t tag = item->tag;
    Menu* const submenu = item->submenu;
    const Routine on_select = item->on_select;

    if ((flags & ITEM_PULLDOWN) != 0) run.pull_mode = true;
    menu_draw_item(item, true);

    int16_t submenu_result = 0;
    if (submenu != nullptr) {
      current_menu = submenu;
      menu_hide_mouse();
      submenu_result = menu_get();
      const int16_t submenu_status = window_system.status;
      menu_show_mouse();
      current_menu = run.menu;
      if (submenu_result == NO_CHOICE && submenu_status != WS_ESCAPE) {
        menu_finish(run.saved_handle, true);
        return end_run(NO_CHOICE, submenu_status);
      }
    }

    const bool close_first = (flags & ITEM_CLOSE_FIRST) != 0;
    if (close_first) close_own_window(run.menu, run.saved_handle);
    run.menu->start_tag = -1;
    if (on_select != nullptr) menu_call_user(on_select);
    if (close_first) {
      menu_finish(run.saved_handle, false);
      return end_run(tag, WS_OK);
    }

    if ((flags & ITEM_PULLDOWN) != 0 && (submenu_result == MENU_LEFT || submenu_result == MENU_RIGHT)) {
      // The pull-down was left sideways: move along the bar and drop down the
      // neighbour when it is a pull-down item too.
      move_bar(run, submenu_result == MENU_LEFT ? MOVE_PREVIOUS : MOVE_NEXT);
      if (has(run.bar, ITEM_PULLDOWN)) {
        item = run.bar;
        continue;
      }
      return KEEP_WAITING;
    }
    run.pull_mode = false;

    if (submenu_result == MENU_CLOSE_ALL || (flags & ITEM_CLOSES_ALL) != 0) {
      menu_draw_item(item, true);
      menu_finish(run.saved_handle, true);
      return end_run(MENU_CLOSE_ALL, WS_OK);
    }
    if ((submenu == nullptr && on_select == nullptr) || submenu_result == MENU_END_PARENT ||
        (flags & ITEM_ENDS_MENU) != 0) {
      menu_finish(run.saved_handle, true);
      return end_run(tag, WS_OK);
    }
    return KEEP_WAITING;
  }
}

}  // namespace

int16_t menu_get() {
  Menu* const menu = current_menu;
  if (menu == nullptr) return end_run(NO_CHOICE, WS_NO_MENU).result;
  if (menu_depth != 0 || item_depth != 0) return end_run(NO_CHOICE, WS_MENU_UNFINISHED).result;

  MenuRun run{menu, 0, nullptr, false};
  if (menu->in_window == 0) {
    run.saved_handle = win_active_handle();
    menu_hide_mouse();
    if (win_open(menu->start_row, menu->start_col, menu->end_row, menu->end_col, menu->box_style, menu->border_attr,
                 menu->window_attr) == 0) {
      // The status is the one the open left; the cursor is shown as often as
      // it was hidden, so that later menus are not left one hide too deep.
      menu_show_mouse();
      return NO_CHOICE;
    }
    menu_show_mouse();
    if (menu->on_open != nullptr) menu_call_user(menu->on_open);
  }
  menu_show_mouse();  // also undoes the hide the last run left in place

  if (!draw_items(menu)) {
    menu_finish(run.saved_handle, true);
    return end_run(NO_CHOICE, WS_NO_SELECTABLE_ITEM).result;
  }
  menu_set_current(start_item(menu));
  run.bar = menu->current;

  for (;;) {
    menu->current = run.bar;
    input_state.menu_waiting = 1;
    KeyCode key = menu_poll_mouse(run.bar);
    run.bar = menu->current;  // a click may have moved the bar
    if (key == 0) key = kbd_get_key();
    input_state.menu_waiting = 0;
    const Outcome outcome = act_on_key(run, key);
    if (outcome.ended) return outcome.result;
  }
}

void menu_finish(int16_t saved_handle, bool close_window) {
  menu_hide_mouse();  // left in place: the caller redraws with the cursor hidden
  Menu* const menu = current_menu;
  if (close_window) close_own_window(menu, saved_handle);
  if (menu == menu_tree_list) {
    menu_tree_list = menu->older;
    menu_free_tree(menu);
    current_menu = menu_tree_list;
  }
}
