// Menu selection: running the current menu until an item is chosen or the
// menu is left.
#pragma once
#include <cstdint>

int16_t menu_get();
void menu_finish(int16_t saved_handle, bool close_window);
