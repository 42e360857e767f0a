#include "windows/decor.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/pc.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/geometry.h"
#include "windows/window.h"

using namespace win_geometry;

namespace {

Window* active_window() { return window_system.window_count == 0 ? nullptr : window_system.active; }

// First column of a title of n characters in the top border, whose cells
// between the corners start at `left` and number `width`. No title reaches
// a corner; a long one starts right after the left corner and is cut.
long long title_column(int16_t position, long long left, long long width, long long n) {
  if (position == TITLE_LEFT) return n <= width - 3 ? left + 1 : left;
  if (position == TITLE_CENTRE) return n <= width - 2 ? left + width / 2 - n / 2 : left;
  if (n > width) return left;
  return left + (width - n) - (width - n > 2 ? 1 : 0);
}

// The shadow's cells in their stored order, right strip first (row by row,
// the two columns left to right), then the bottom strip; a strip that does
// not fit on the screen has none.
template <typename Visit>
void for_each_shadow_cell(const Window& w, Visit visit) {
  if (right_strip_fits(w)) {
    for (int y = w.start_row + 1; y <= w.end_row; ++y)
      for (int x = w.end_col + 1; x <= w.end_col + 2; ++x) visit(y, x, right_strip_index(w, y, x));
  }
  if (bottom_strip_fits(w)) {
    const int y = w.end_row + 1;
    for (int x = w.start_col + 2; x <= w.end_col + 2; ++x) visit(y, x, bottom_strip_index(w, x));
  }
}

}  // namespace

int16_t win_title(const char* title, int16_t position, Attribute a) {
  Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  a = vid_map_attr(a);
  // A border redraw wipes an earlier title (and any border text).
  if (w->border == 1 && (title == nullptr || w->title != nullptr))
    scr_box(w->start_row, w->start_col, w->end_row, w->end_col, w->box_style, w->border_attr);
  if (title != nullptr && w->border == 1) {
    const long long left = w->start_col + 1;
    const long long width = w->end_col - w->start_col - 1;
    const size_t n = std::strlen(title);
    const long long column = title_column(position, left, width, static_cast<long long>(n));
    const size_t kept = std::min(n, static_cast<size_t>(width));
    auto* scratch = static_cast<char*>(pc_alloc(std::max(static_cast<size_t>(width), n) + 1));
    if (scratch == nullptr) return win_set_status(WS_NO_MEMORY);
    std::memcpy(scratch, title, kept);
    scratch[kept] = '\0';
    scr_print_string(w->start_row, static_cast<int16_t>(column), a, scratch);
    pc_free(scratch);
  }
  w->title = title;
  return win_set_status(WS_OK);
}

int16_t win_border_text(const char* text, int16_t where, int16_t offset, Attribute a) {
  const Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  if (w->border == 0) return win_set_status(WS_NO_BORDER);
  // Offset 0 is the left corner; nothing may start left of it or pass the
  // right corner.
  const auto length = static_cast<long long>(std::strlen(text));
  if (offset < 0 || length + w->start_col + offset - 1 > w->end_col) return win_set_status(WS_TOO_LONG);
  scr_print_string(where != 0 ? w->end_row : w->start_row, static_cast<int16_t>(w->start_col + offset), a, text);
  return win_set_status(WS_OK);
}

int16_t win_shadow(Attribute a) {
  Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  if (w->shadow_cells != nullptr) return win_set_status(WS_OK);
  const size_t count = shadow_cell_count(*w);
  auto* cells = static_cast<ScreenCell*>(pc_alloc(count * sizeof(ScreenCell)));
  if (cells == nullptr) return win_set_status(WS_NO_MEMORY);
  std::fill_n(cells, count, make_cell(' ', 0x07));  // slots of a strip that does not fit stay unused
  a = vid_map_attr(a);
  for_each_shadow_cell(*w, [&](int y, int x, size_t index) {
    const ScreenCell beneath = read_screen(y, x);
    cells[index] = beneath;
    const ScreenCell shown = shadow_over(beneath, a);
    scr_print_char(static_cast<int16_t>(y), static_cast<int16_t>(x), cell_attr(shown), cell_char(shown));
  });
  w->shadow_cells = cells;
  w->shadow_attr = a;
  return win_set_status(WS_OK);
}

int16_t win_unshadow() {
  Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  if (w->shadow_cells == nullptr) return win_set_status(WS_OK);
  // The kept cells go back exactly as they were, not through the colour
  // mapping: what lay there need not have been drawn by this program.
  for_each_shadow_cell(*w, [&](int y, int x, size_t index) { write_screen(y, x, w->shadow_cells[index]); });
  pc_free(w->shadow_cells);
  w->shadow_cells = nullptr;
  return win_set_status(WS_OK);
}
