// Video state and screen access: the text mode, screen size and video
// memory found at start-up, the monochrome colour mapping, and the hardware
// cursor.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

struct VideoState {
  uint16_t segment = 0xB800;       // text video memory (or a multitasker's buffer)
  uint8_t rows = 25;
  uint8_t columns = 80;
  uint8_t mouse_row_units = 8;     // mouse driver units per text row
  uint8_t mouse_column_units = 8;  // mouse driver units per text column
  uint8_t monochrome = 0;          // 1 in video mode 7
  uint8_t mono_attributes = 0;     // 1: attributes pass through vid_map_attr's mapping
};

extern VideoState video_state;

// Puts video_state back to its load value (tests run the program many times
// in one process).
void vid_reset_state();

void vid_detect();
uint8_t vid_get_mode();
Attribute vid_map_attr(Attribute a);
void vid_get_cursor(int16_t& row, int16_t& column);
void vid_set_cursor(int16_t row, int16_t column);
void vid_get_cursor_shape(int16_t& start_line, int16_t& end_line);
void vid_set_cursor_shape(int16_t start_line, int16_t end_line);

// The cells of the video memory at video_state.segment, row after row.
ScreenCell* vid_memory();
// True when (row, column) lies on the screen of video_state.rows x columns.
bool vid_on_screen(int row, int column);
