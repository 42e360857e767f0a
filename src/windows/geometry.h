// Geometry shared by the window layer's files: interior limits, the shadow
// strips, which part of a window covers a screen cell, and guarded access to
// single cells of video memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc/types.h"
#include "screen/video.h"
#include "windows/window.h"

namespace win_geometry {

constexpr Attribute BLINK_BIT = 0x80;

// Screen limits of a window's interior.
inline int first_row(const Window& w) { return w.start_row + w.border; }
inline int last_row(const Window& w) { return w.end_row - w.border; }
inline int first_col(const Window& w) { return w.start_col + w.border; }
inline int last_col(const Window& w) { return w.end_col - w.border; }

// A shadow strip exists only where it lies wholly on the screen. The right
// strip takes the two columns past the window; the bottom strip takes the
// row below it and also reaches two columns past it.
inline bool right_strip_fits(const Window& w) { return w.end_col + 2 < video_state.columns; }
inline bool bottom_strip_fits(const Window& w) {
  return w.end_row + 1 < video_state.rows && w.end_col + 2 < video_state.columns;
}

// Cells of shadow_cells: the right strip, two per row, then the bottom strip.
inline size_t shadow_cell_count(const Window& w) {
  return size_t{2} * (w.end_row - w.start_row) + (w.end_col - w.start_col + 1);
}
inline size_t right_strip_index(const Window& w, int y, int x) {
  return static_cast<size_t>(2 * (y - w.start_row - 1) + (x - w.end_col - 1));
}
inline size_t bottom_strip_index(const Window& w, int x) {
  return static_cast<size_t>(2 * (w.end_row - w.start_row) + (x - w.start_col - 2));
}

inline bool in_body(const Window& w, int y, int x) {
  return y >= w.start_row && y <= w.end_row && x >= w.start_col && x <= w.end_col;
}
inline bool in_right_strip(const Window& w, int y, int x) {
  return w.shadow_cells != nullptr && right_strip_fits(w) && y >= w.start_row + 1 && y <= w.end_row &&
         (x == w.end_col + 1 || x == w.end_col + 2);
}
inline bool in_bottom_strip(const Window& w, int y, int x) {
  return w.shadow_cells != nullptr && bottom_strip_fits(w) && y == w.end_row + 1 && x >= w.start_col + 2 &&
         x <= w.end_col + 2;
}

// The window's record of what lies beneath it at (y, x), inside its body.
inline ScreenCell& saved_cell(Window& w, int y, int x) {
  SavedArea* area = w.saved_area;
  const int width = area->end_col - area->start_col + 1;
  return saved_area_cells(area)[static_cast<size_t>((y - area->start_row) * width + (x - area->start_col))];
}

// How a shadow shows the cell beneath it: that cell's character in the
// shadow's colour, blinking when the cell beneath blinks.
inline ScreenCell shadow_over(ScreenCell beneath, Attribute shadow_attr) {
  return make_cell(cell_char(beneath), static_cast<Attribute>(shadow_attr | (cell_attr(beneath) & BLINK_BIT)));
}

// Single cells of video memory; nothing off the screen is read or written.
inline ScreenCell read_screen(int y, int x) {
  if (!vid_on_screen(y, x)) return make_cell(' ', 0x07);
  return vid_memory()[static_cast<size_t>(y) * video_state.columns + static_cast<size_t>(x)];
}
inline void write_screen(int y, int x, ScreenCell cell) {
  if (vid_on_screen(y, x)) vid_memory()[static_cast<size_t>(y) * video_state.columns + static_cast<size_t>(x)] = cell;
}

}  // namespace win_geometry
