// Window records and the window stack: bordered text windows that keep the
// cells they cover, so that closing one restores the screen exactly and a
// covered window can be brought to the top.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

// Status of the last window or menu operation.
constexpr int16_t WS_OK = 0;
constexpr int16_t WS_ESCAPE = 1;
constexpr int16_t WS_NO_MEMORY = 2;
constexpr int16_t WS_NOT_FOUND = 3;
constexpr int16_t WS_NO_ACTIVE_WINDOW = 4;
constexpr int16_t WS_BAD_POSITION = 5;
constexpr int16_t WS_TOO_LONG = 8;
constexpr int16_t WS_BAD_BOX_STYLE = 9;
constexpr int16_t WS_NO_BORDER = 10;
constexpr int16_t WS_NO_SELECTABLE_ITEM = 13;
constexpr int16_t WS_MENU_ORDER = 14;
constexpr int16_t WS_MENU_UNFINISHED = 15;
constexpr int16_t WS_NO_MENU = 16;
constexpr int16_t WS_NO_MENU_BEGUN = 17;
constexpr int16_t WS_TAG_NOT_FOUND = 25;

// The cells under a rectangle: a header of four words, then one cell per
// position, row after row.
struct SavedArea {
  int16_t start_row, start_col, end_row, end_col;
};
inline ScreenCell* saved_area_cells(SavedArea* area) { return reinterpret_cast<ScreenCell*>(area + 1); }

struct Window {
  Window* prev;               // below in the stack; null for the bottom window
  Window* next;               // above; null for the active window
  SavedArea* saved_area;      // what lies under the rectangle (owned)
  ScreenCell* shadow_cells;   // what lies under the shadow (owned); null: no shadow
  const char* title;          // the caller's title string (not owned)
  int16_t handle;
  uint8_t start_row, start_col, end_row, end_col;
  uint8_t box_style;
  Attribute window_attr;
  Attribute border_attr;
  uint8_t border;             // 1 with a border, 0 for BOX_NONE
  uint8_t cursor_row, cursor_col;  // window cursor, absolute screen position
  Attribute text_attr;
  Attribute shadow_attr;
};

struct WindowSystem {
  Window* active = nullptr;
  int16_t last_handle = 0;
  int16_t status = WS_OK;
  int16_t window_count = 0;
  uint8_t tab_width = 8;
  uint8_t fill_char = ' ';
  uint16_t error_attr = 0x4F;
  uint16_t error_text_attr = 0x4E;
};

extern WindowSystem window_system;

// Puts window_system back to its load value (tests run the program many times
// in one process); the windows it held went with the PC's heap.
void win_reset_state();

// Leaves `status` as the outcome of the current window or menu operation and
// returns it.
inline int16_t win_set_status(int16_t status) {
  window_system.status = status;
  return status;
}

int16_t win_open(int16_t start_row, int16_t start_col, int16_t end_row, int16_t end_col, int16_t box_style,
                 Attribute border_attr, Attribute window_attr);  // handle, or 0
int16_t win_close();
int16_t win_activate(int16_t handle);
Window* win_find(int16_t handle);
SavedArea* win_save_area(int16_t start_row, int16_t start_col, int16_t end_row, int16_t end_col);
void win_restore_area(SavedArea* area);
