#include "editor/startup.h"

int16_t saved_cursor_row = 0;
int16_t saved_cursor_col = 0;
ScreenCell* saved_screen = nullptr;
