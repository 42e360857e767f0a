#include "windows/window.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/pc/pc.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/decor.h"
#include "windows/geometry.h"

WindowSystem window_system;

void win_reset_state() { window_system = WindowSystem{}; }

using namespace win_geometry;

namespace {

constexpr int16_t HIGHEST_HANDLE = 32767;

// The handle the next open gives out: one past the last, continuing at 1
// after the highest, and never one that an open window still has. 0 when
// every handle is taken.
int16_t next_free_handle() {
  int16_t candidate = window_system.last_handle;
  for (int tries = 0; tries < HIGHEST_HANDLE; ++tries) {
    candidate = candidate >= HIGHEST_HANDLE || candidate < 0 ? int16_t{1} : static_cast<int16_t>(candidate + 1);
    if (win_find(candidate) == nullptr) return candidate;
  }
  return 0;
}

// Which part of a window lies over a screen cell.
enum class Part { None, Body, RightStrip, BottomStrip };

Part part_at(const Window& w, int y, int x) {
  if (in_body(w, y, x)) return Part::Body;
  if (in_right_strip(w, y, x)) return Part::RightStrip;
  if (in_bottom_strip(w, y, x)) return Part::BottomStrip;
  return Part::None;
}

// The cell a window keeps for (y, x) under the part that covers it.
ScreenCell& kept_cell(Window& w, Part part, int y, int x) {
  if (part == Part::Body) return saved_cell(w, y, x);
  if (part == Part::RightStrip) return w.shadow_cells[right_strip_index(w, y, x)];
  return w.shadow_cells[bottom_strip_index(w, x)];
}

// One cell of an activation. `mine` is what T keeps for (y, x), `theirs` what
// W, the first window above T over (y, x), keeps there. Afterwards the screen
// shows T's part on top, W keeps what lay under T, and T keeps the picture of
// every other window at (y, x). Each shadow is rendered from the layer right
// beneath it, so a blink bit or a shadow colour never leaks between layers.
void win_swap_cell(int y, int x, ScreenCell& mine, ScreenCell& theirs, const Window& t, bool t_is_shadow,
                   const Window& w, bool w_is_shadow) {
  const ScreenCell visible = read_screen(y, x);
  write_screen(y, x, t_is_shadow ? shadow_over(visible, t.shadow_attr) : theirs);
  const ScreenCell under_t = mine;
  theirs = under_t;
  if (!w_is_shadow) {
    mine = visible;
    return;
  }
  // W's shadow now falls on what lay under T; the windows above W that cover
  // the cell are rendered again from there up to the first body.
  ScreenCell picture = shadow_over(under_t, w.shadow_attr);
  for (Window* above = w.next; above != nullptr; above = above->next) {
    const Part part = part_at(*above, y, x);
    if (part == Part::None) continue;
    kept_cell(*above, part, y, x) = picture;
    if (part == Part::Body) {
      mine = visible;
      return;
    }
    picture = shadow_over(picture, above->shadow_attr);
  }
  mine = picture;
}

// Exchanges T's cell at (y, x) with the first window above T that covers it.
void bring_cell_up(Window& t, int y, int x, ScreenCell& mine, bool t_is_shadow) {
  for (Window* w = t.next; w != nullptr; w = w->next) {
    const Part part = part_at(*w, y, x);
    if (part == Part::None) continue;
    win_swap_cell(y, x, mine, kept_cell(*w, part, y, x), t, t_is_shadow, *w, part != Part::Body);
    return;
  }
}

void move_to_top(Window& t) {
  if (t.prev != nullptr) t.prev->next = t.next;
  if (t.next != nullptr) t.next->prev = t.prev;
  Window* old_active = window_system.active;
  old_active->next = &t;
  t.prev = old_active;
  t.next = nullptr;
  window_system.active = &t;
}

}  // namespace

int16_t win_open(int16_t start_row, int16_t start_col, int16_t end_row, int16_t end_col, int16_t box_style,
                 Attribute border_attr, Attribute window_attr) {
  if (box_style < 0 || box_style > BOX_NONE) {
    win_set_status(WS_BAD_BOX_STYLE);
    return 0;
  }
  const uint8_t border = box_style == BOX_NONE ? 0 : 1;
  // Too small for its border, or a corner off the screen.
  if (end_row - border < start_row || end_col - border < start_col || !vid_on_screen(start_row, start_col) ||
      !vid_on_screen(end_row, end_col)) {
    win_set_status(WS_BAD_POSITION);
    return 0;
  }
  const int16_t handle = next_free_handle();
  if (handle == 0) {
    win_set_status(WS_NO_MEMORY);
    return 0;
  }
  border_attr = vid_map_attr(border_attr);
  window_attr = vid_map_attr(window_attr);

  void* memory = pc_alloc(sizeof(Window));
  if (memory == nullptr) {
    win_set_status(WS_NO_MEMORY);
    return 0;
  }
  Window* w = std::construct_at(static_cast<Window*>(memory));
  SavedArea* area = win_save_area(start_row, start_col, end_row, end_col);
  if (area == nullptr) {
    pc_free(w);
    win_set_status(WS_NO_MEMORY);
    return 0;
  }

  w->prev = window_system.active;
  w->next = nullptr;
  if (window_system.active != nullptr) window_system.active->next = w;
  window_system.active = w;

  if (border == 1) scr_box(start_row, start_col, end_row, end_col, box_style, border_attr);
  scr_fill(static_cast<int16_t>(start_row + border), static_cast<int16_t>(start_col + border),
           static_cast<int16_t>(end_row - border), static_cast<int16_t>(end_col - border), window_system.fill_char,
           window_attr);

  window_system.last_handle = handle;
  w->saved_area = area;
  w->shadow_cells = nullptr;
  w->title = nullptr;
  w->handle = handle;
  w->start_row = static_cast<uint8_t>(start_row);
  w->start_col = static_cast<uint8_t>(start_col);
  w->end_row = static_cast<uint8_t>(end_row);
  w->end_col = static_cast<uint8_t>(end_col);
  w->box_style = static_cast<uint8_t>(box_style);
  w->window_attr = window_attr;
  w->border_attr = border_attr;
  w->border = border;
  w->cursor_row = static_cast<uint8_t>(start_row + border);
  w->cursor_col = static_cast<uint8_t>(start_col + border);
  w->text_attr = window_attr;
  w->shadow_attr = 0;
  ++window_system.window_count;

  vid_set_cursor(w->cursor_row, w->cursor_col);
  window_system.status = WS_OK;
  return handle;
}

int16_t win_close() {
  if (window_system.window_count == 0 || window_system.active == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  Window* w = window_system.active;
  if (w->shadow_cells != nullptr) win_unshadow();
  win_restore_area(w->saved_area);
  --window_system.window_count;
  Window* below = w->prev;
  pc_free(w);
  window_system.active = below;
  if (below != nullptr) {
    below->next = nullptr;
    vid_set_cursor(below->cursor_row, below->cursor_col);
  }
  window_system.status = WS_OK;
  return WS_OK;
}

int16_t win_activate(int16_t handle) {
  if (window_system.window_count == 0 || window_system.active == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  if (window_system.active->handle == handle) {
    window_system.status = WS_OK;
    return WS_OK;
  }
  Window* t = win_find(handle);
  if (t == nullptr) return win_set_status(WS_NOT_FOUND);

  for (int y = t->start_row; y <= t->end_row; ++y)
    for (int x = t->start_col; x <= t->end_col; ++x) bring_cell_up(*t, y, x, saved_cell(*t, y, x), false);
  if (t->shadow_cells != nullptr && right_strip_fits(*t)) {
    for (int y = t->start_row + 1; y <= t->end_row; ++y)
      for (int x = t->end_col + 1; x <= t->end_col + 2; ++x)
        bring_cell_up(*t, y, x, t->shadow_cells[right_strip_index(*t, y, x)], true);
  }
  if (t->shadow_cells != nullptr && bottom_strip_fits(*t)) {
    const int y = t->end_row + 1;
    for (int x = t->start_col + 2; x <= t->end_col + 2; ++x)
      bring_cell_up(*t, y, x, t->shadow_cells[bottom_strip_index(*t, x)], true);
  }

  move_to_top(*t);
  vid_set_cursor(t->cursor_row, t->cursor_col);
  window_system.status = WS_OK;
  return WS_OK;
}

Window* win_find(int16_t handle) {
  for (Window* w = window_system.active; w != nullptr; w = w->prev)
    if (w->handle == handle) return w;
  return nullptr;
}

SavedArea* win_save_area(int16_t start_row, int16_t start_col, int16_t end_row, int16_t end_col) {
  // An inverted rectangle holds no cells.
  const size_t height = end_row >= start_row ? static_cast<size_t>(end_row - start_row + 1) : 0;
  const size_t width = end_col >= start_col ? static_cast<size_t>(end_col - start_col + 1) : 0;
  void* memory = pc_alloc(sizeof(SavedArea) + height * width * sizeof(ScreenCell));
  if (memory == nullptr) return nullptr;
  auto* area = static_cast<SavedArea*>(memory);
  *area = SavedArea{start_row, start_col, end_row, end_col};
  ScreenCell* cells = saved_area_cells(area);
  // Row runs are copied whole; any part off the screen is kept blank.
  const int first_col = std::max<int>(start_col, 0);
  const int last_col = std::min<int>(end_col, video_state.columns - 1);
  for (size_t r = 0; r < height; ++r) {
    ScreenCell* row_cells = cells + r * width;
    std::fill_n(row_cells, width, make_cell(' ', 0x07));
    const int y = start_row + static_cast<int>(r);
    if (y < 0 || y >= video_state.rows || first_col > last_col) continue;
    std::memcpy(row_cells + (first_col - start_col),
                vid_memory() + static_cast<size_t>(y) * video_state.columns + static_cast<size_t>(first_col),
                static_cast<size_t>(last_col - first_col + 1) * sizeof(ScreenCell));
  }
  return area;
}

void win_restore_area(SavedArea* area) {
  if (area == nullptr) return;
  const size_t height = area->end_row >= area->start_row ? static_cast<size_t>(area->end_row - area->start_row + 1) : 0;
  const size_t width = area->end_col >= area->start_col ? static_cast<size_t>(area->end_col - area->start_col + 1) : 0;
  const ScreenCell* cells = saved_area_cells(area);
  const int first_col = std::max<int>(area->start_col, 0);
  const int last_col = std::min<int>(area->end_col, video_state.columns - 1);
  for (size_t r = 0; r < height; ++r) {
    const int y = area->start_row + static_cast<int>(r);
    if (y < 0 || y >= video_state.rows || first_col > last_col) continue;
    std::memcpy(vid_memory() + static_cast<size_t>(y) * video_state.columns + static_cast<size_t>(first_col),
                cells + r * width + (first_col - area->start_col),
                static_cast<size_t>(last_col - first_col + 1) * sizeof(ScreenCell));
  }
  pc_free(area);
}
