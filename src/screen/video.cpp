#include "screen/video.h"

#include "platform/pc/pc.h"

VideoState video_state;

void vid_reset_state() { video_state = VideoState{}; }

namespace {

constexpr uint8_t MONOCHROME_TEXT_MODE = 7;

// The row counts a text mode can have; any other BIOS value means the
// adapter keeps no row count and the screen has the standard 25 rows.
bool supported_row_count(uint8_t rows) { return rows == 25 || rows == 43 || rows == 50 || rows == 60; }

}  // namespace

uint8_t vid_get_mode() { return pc_video_mode(); }

void vid_detect() {
  const uint8_t mode = vid_get_mode();
  const uint8_t mono = mode == MONOCHROME_TEXT_MODE ? 1 : 0;
  video_state.segment = mono ? PC_SEGMENT_MONO : PC_SEGMENT_COLOUR;
  video_state.rows = static_cast<uint8_t>(pc_bios_byte(BIOS_ROWS_MINUS_ONE) + 1);
  video_state.columns = pc_bios_byte(BIOS_COLUMNS);
  video_state.monochrome = mono;
  video_state.mono_attributes = mono;
  if (!supported_row_count(video_state.rows)) video_state.rows = 25;
  // Under a multitasker the screen is written into its buffer instead.
  if (pc_multitasker_present()) video_state.segment = pc_multitasker_buffer(video_state.segment);
}

Attribute vid_map_attr(Attribute a) {
  if (video_state.mono_attributes == 0) return a;
  const unsigned background = a & 0x70u;
  if (background == 0x20 || background == 0x30 || background == 0x60 || background == 0x70)
    return static_cast<Attribute>((a & 0xF0u) | 0x70u);  // black on light grey
  // Dark grey on black would be invisible on a monochrome screen.
  if ((a & 0x0Fu) == 0x08) a = static_cast<Attribute>(a & 0xF7u);
  return static_cast<Attribute>((a & 0x88u) | 0x07u);  // light grey or white on black
}

void vid_get_cursor(int16_t& row, int16_t& column) {
  uint8_t r = 0, c = 0, start = 0, end = 0;
  pc_get_cursor(r, c, start, end);
  row = r;
  column = c;
}

void vid_set_cursor(int16_t row, int16_t column) {
  pc_set_cursor(static_cast<uint8_t>(row & 0xFF), static_cast<uint8_t>(column & 0xFF));
}

void vid_get_cursor_shape(int16_t& start_line, int16_t& end_line) {
  uint8_t r = 0, c = 0, start = 0, end = 0;
  pc_get_cursor(r, c, start, end);
  start_line = start;
  end_line = end;
}

void vid_set_cursor_shape(int16_t start_line, int16_t end_line) {
  pc_set_cursor_shape(static_cast<uint8_t>(start_line & 0xFF), static_cast<uint8_t>(end_line & 0xFF));
}

ScreenCell* vid_memory() { return pc_video_memory(video_state.segment); }

bool vid_on_screen(int row, int column) {
  return row >= 0 && row < video_state.rows && column >= 0 && column < video_state.columns;
}
