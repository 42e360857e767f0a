// Item drawing and bar movement: items with their hot-key letter and the
// selection bar, the finders that move the bar, and picking items with the
// mouse.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

struct Menu;
struct MenuItem;

// Direction codes of menu_move.
constexpr int16_t MOVE_PREVIOUS = 0;
constexpr int16_t MOVE_NEXT = 1;
constexpr int16_t MOVE_UP = 2;
constexpr int16_t MOVE_DOWN = 3;
constexpr int16_t MOVE_FIRST = 4;
constexpr int16_t MOVE_LAST = 5;

int16_t win_active_handle();
void menu_hide_mouse();
void menu_show_mouse();
void menu_call_user(Routine function);
void menu_draw_item(MenuItem* item, bool with_bar);
// One-way notes to the platform: the menu on screen (its window's title,
// its items and their cells), told once its items are drawn; the item
// chosen in it. They change nothing the program shows.
void menu_tell_platform(Menu* menu);
void menu_tell_chosen(const MenuItem* chosen);
void menu_set_current(MenuItem* item);
void menu_leave_item(MenuItem* item);
MenuItem* menu_move(MenuItem* item, int16_t direction);
MenuItem* menu_find_previous(MenuItem* item);
MenuItem* menu_find_next(MenuItem* item);
MenuItem* menu_find_above(MenuItem* item);
MenuItem* menu_find_below(MenuItem* item);
MenuItem* menu_find_first();
MenuItem* menu_find_last();
MenuItem* menu_item_at(Menu* menu, int16_t row, int16_t column);
KeyCode menu_poll_mouse(MenuItem* item);
