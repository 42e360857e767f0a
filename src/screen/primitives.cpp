#include "screen/primitives.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/pc.h"
#include "screen/video.h"

// Code page 437 pieces: corners, edges, cross, then the four tees.
const uint8_t box_styles[BOX_STYLE_COUNT][14] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9, 0xC5, 0xC3, 0xB4, 0xC2, 0xC1, 0x00},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC, 0xCE, 0xCC, 0xB9, 0xCB, 0xCA, 0x00},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD, 0xD7, 0xC7, 0xB6, 0xD2, 0xD0, 0x00},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE, 0xD8, 0xC6, 0xB5, 0xD1, 0xCF, 0x00},
    {0xDC, 0xDC, 0xDC, 0xDD, 0xDE, 0xDF, 0xDF, 0xDF, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0x00},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00},
};

namespace {

size_t screen_cells() { return size_t{video_state.rows} * video_state.columns; }

size_t cell_index(int row, int column) {
  return static_cast<size_t>(row) * video_state.columns + static_cast<size_t>(column);
}

// Writes one cell, unless it lies off the screen.
void put_cell(int row, int column, Attribute a, uint8_t c) {
  if (vid_on_screen(row, column)) vid_memory()[cell_index(row, column)] = make_cell(c, a);
}

}  // namespace

void scr_print_char(int16_t row, int16_t column, Attribute a, uint8_t c) {
  put_cell(row, column, vid_map_attr(a), c);
}

void scr_print_string(int16_t row, int16_t column, Attribute a, const char* text) {
  a = vid_map_attr(a);
  const int columns = video_state.columns;
  if (columns == 0) return;
  // Past the end of a row the text runs on at the start of the next one, as
  // consecutive cells of video memory do; characters left of column 0 or
  // beyond the last row are dropped.
  int position = column;
  for (const char* p = text; *p != '\0'; ++p, ++position) {
    if (position < 0) continue;
    const int r = row + position / columns;
    if (r >= video_state.rows) break;
    put_cell(r, position % columns, a, static_cast<uint8_t>(*p));
  }
}

Attribute scr_reverse_attr(Attribute a) {
  return static_cast<Attribute>(((a >> 4) & 0x07) | ((a << 4) & 0x70) | (a & 0x80) | (a & 0x08));
}

void scr_fill(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t c, Attribute a) {
  a = vid_map_attr(a);
  // Only the part of the rectangle that lies on the screen is written.
  const int first_row = std::max<int>(top, 0);
  const int last_row = std::min<int>(bottom, video_state.rows - 1);
  const int first_col = std::max<int>(left, 0);
  const int last_col = std::min<int>(right, video_state.columns - 1);
  ScreenCell* cells = vid_memory();
  for (int r = first_row; r <= last_row; ++r)
    for (int col = first_col; col <= last_col; ++col) cells[cell_index(r, col)] = make_cell(c, a);
}

void scr_box(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style, Attribute a) {
  if (style < 0 || style >= BOX_STYLE_COUNT) return;  // no such set of pieces
  a = vid_map_attr(a);
  const uint8_t* s = box_styles[style];
  // Edges first, then the corners over them; a one-row box thus gets the
  // bottom pieces over the top ones.
  for (int col = left + 1; col <= right - 1; ++col) {
    put_cell(top, col, a, s[1]);
    put_cell(bottom, col, a, s[6]);
  }
  for (int r = top + 1; r <= bottom - 1; ++r) {
    put_cell(r, left, a, s[3]);
    put_cell(r, right, a, s[4]);
  }
  put_cell(top, left, a, s[0]);
  put_cell(top, right, a, s[2]);
  put_cell(bottom, left, a, s[5]);
  put_cell(bottom, right, a, s[7]);
}

ScreenCell* scr_save_screen() {
  const size_t bytes = screen_cells() * sizeof(ScreenCell);
  auto* saved = static_cast<ScreenCell*>(pc_alloc(bytes));
  if (saved == nullptr) return nullptr;
  std::memcpy(saved, vid_memory(), bytes);
  return saved;
}

void scr_restore_screen(ScreenCell* saved) {
  if (saved == nullptr) return;
  std::memcpy(vid_memory(), saved, screen_cells() * sizeof(ScreenCell));
  pc_free(saved);
}

void scr_console_char(uint8_t c) { pc_console_char(c); }

int16_t scr_next_tab_stop(int16_t column, int16_t width) {
  if (width == 0) return column;  // no tab stops to move to
  const int reach = column + width;
  return static_cast<int16_t>(reach - reach % width);
}
