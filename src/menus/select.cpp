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

// Everything needed of a chosen item, read before the run can end: ending a
// root's run frees the item with its tree.
struct ChosenItem {
  uint8_t flags;
  int16_t tag;
  Menu* submenu;
  Routine on_select;
};

bool has(const ChosenItem& item, uint8_t flag) { return (item.flags & flag) != 0; }

// How a choice went on: the run ended or waits again, or the neighbouring
// pull-down item is chosen next.
struct ChoiceStep {
  Outcome outcome;
  MenuItem* choose_next;
};

ChoiceStep finished(Outcome outcome) { return {outcome, nullptr}; }

// The submenu's run, with the mouse cursor hidden around it and this menu
// current again afterwards; the status it left tells why it ended.
struct SubmenuRun {
  int16_t result;
  int16_t status;
};

SubmenuRun run_submenu(MenuRun& run, Menu* submenu) {
  current_menu = submenu;
  menu_hide_mouse();
  const int16_t result = menu_get();
  const int16_t status = window_system.status;
  menu_show_mouse();
  current_menu = run.menu;
  return {result, status};
}

// Escape leaves a submenu to its parent; any other -1 is a failure that
// closes this menu too.
bool submenu_failed(const SubmenuRun& submenu) { return submenu.result == NO_CHOICE && submenu.status != WS_ESCAPE; }

// Runs the item's select function; an item that closes the menu's window
// first ends the run with it. True when the run ended.
bool select_ends_run(MenuRun& run, const ChosenItem& chosen) {
  const bool close_first = has(chosen, ITEM_CLOSE_FIRST);
  if (close_first) close_own_window(run.menu, run.saved_handle);
  run.menu->start_tag = -1;
  if (chosen.on_select != nullptr) menu_call_user(chosen.on_select);
  if (close_first) menu_finish(run.saved_handle, false);
  return close_first;
}

bool left_sideways(const ChosenItem& chosen, int16_t submenu_result) {
  return has(chosen, ITEM_PULLDOWN) && (submenu_result == MENU_LEFT || submenu_result == MENU_RIGHT);
}

// A pull-down left sideways: the bar moves along, and the neighbour drops
// down at once when it is a pull-down item too; else the bar waits there
// with pull mode still on.
ChoiceStep move_to_neighbour(MenuRun& run, int16_t submenu_result) {
  move_bar(run, submenu_result == MENU_LEFT ? MOVE_PREVIOUS : MOVE_NEXT);
  return {KEEP_WAITING, has(run.bar, ITEM_PULLDOWN) ? run.bar : nullptr};
}

// The end of a choice that stays in this menu's hands: closing every menu,
// ending with the item's tag, or waiting again with the bar on it.
Outcome finish_choice(MenuRun& run, MenuItem* item, const ChosenItem& chosen, int16_t submenu_result) {
  if (submenu_result == MENU_CLOSE_ALL || has(chosen, ITEM_CLOSES_ALL)) {
    menu_draw_item(item, true);
    menu_finish(run.saved_handle, true);
    return end_run(MENU_CLOSE_ALL, WS_OK);
  }
  if ((chosen.submenu == nullptr && chosen.on_select == nullptr) || submenu_result == MENU_END_PARENT ||
      has(chosen, ITEM_ENDS_MENU)) {
    menu_finish(run.saved_handle, true);  // the item stays drawn with the bar
    return end_run(chosen.tag, WS_OK);
  }
  return KEEP_WAITING;
}

// Chooses `item`, which is under the bar.
ChoiceStep choose_item(MenuRun& run, MenuItem* item) {
  const ChosenItem chosen{item->item_flags, item->tag, item->submenu, item->on_select};
  menu_tell_chosen(item);
  if (has(chosen, ITEM_PULLDOWN)) run.pull_mode = true;
  menu_draw_item(item, true);

  int16_t submenu_result = 0;
  if (chosen.submenu != nullptr) {
    const SubmenuRun submenu = run_submenu(run, chosen.submenu);
    if (submenu_failed(submenu)) {
      menu_finish(run.saved_handle, true);
      return finished(end_run(NO_CHOICE, submenu.status));
    }
    submenu_result = submenu.result;
  }

  if (select_ends_run(run, chosen)) return finished(end_run(chosen.tag, WS_OK));
  if (left_sideways(chosen, submenu_result)) return move_to_neighbour(run, submenu_result);
  run.pull_mode = false;
  return finished(finish_choice(run, item, chosen, submenu_result));
}

// Chooses `item`, and in turn each pull-down item reached by leaving the
// last one's submenu sideways.
Outcome choose(MenuRun& run, MenuItem* item) {
  ChoiceStep step = choose_item(run, item);
  while (step.choose_next != nullptr) step = choose_item(run, step.choose_next);
  return step.outcome;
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
  menu_tell_platform(menu);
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
