// Arbitrary strings through the window output operations (teletype output
// with its control characters and in-string escape sequences, repeats,
// printing at a position, clearing, scrolling), in a stack of windows of
// random size, style, colours and shadows on a screen of random size.
//
// Rules checked after every operation: it returns a status from its own
// part of the table and leaves that status stored (repeats of a count of 0
// or less leave the earlier one); no cell of video memory outside the active
// window's interior changes, on the screen or beyond it; the window cursor
// stays inside the interior and the hardware cursor is where the operation
// leaves it; the stack and the records above the interior stay as they
// were. At the end, closing every window gives back the first screen
// exactly and every allocation.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "check.h"
#include "platform/pc/pc.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "support/program.h"
#include "windows/decor.h"
#include "windows/output.h"
#include "windows/window.h"

namespace {

std::vector<ScreenCell> segment_copy() {
  const ScreenCell* memory = vid_memory();
  return std::vector<ScreenCell>(memory, memory + PC_SEGMENT_CELLS);
}

// Keeps the whole segment in a buffer that lives across operations.
void snapshot(std::vector<ScreenCell>& into) {
  const ScreenCell* memory = vid_memory();
  into.assign(memory, memory + PC_SEGMENT_CELLS);
}

// A string in a block of exactly its size, so that reading past its NUL is
// caught by the address sanitizer.
std::unique_ptr<char[]> exact_string(FuzzedDataProvider& data, size_t most) {
  const std::string text = data.ConsumeRandomLengthString(most);
  auto block = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(block.get(), text.c_str(), text.size() + 1);
  return block;
}

struct Interior {
  int top, left, bottom, right;
  bool contains(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
};

Interior interior_of(const Window& w) {
  return {w.start_row + w.border, w.start_col + w.border, w.end_row - w.border, w.end_col - w.border};
}

bool has_interior(const Interior& in) { return in.bottom >= in.top && in.right >= in.left; }

bool same_cells(const std::vector<ScreenCell>& before, size_t from, size_t to) {
  return from >= to || std::memcmp(vid_memory() + from, before.data() + from, (to - from) * sizeof(ScreenCell)) == 0;
}

void check_outside_unchanged(const std::vector<ScreenCell>& before, const Interior& in, int op) {
  const size_t columns = video_state.columns, screen = size_t{video_state.rows} * columns;
  // Row by row the stretches left and right of the interior, whole rows
  // above and below it, then the segment past the screen.
  bool same = same_cells(before, screen, PC_SEGMENT_CELLS);
  for (size_t row = 0; same && row < video_state.rows; ++row) {
    const size_t start = row * columns, end = start + columns;
    const int r = static_cast<int>(row);
    if (r < in.top || r > in.bottom || in.left > in.right) {
      same = same_cells(before, start, end);
    } else {
      same = same_cells(before, start, start + static_cast<size_t>(in.left)) &&
             same_cells(before, start + static_cast<size_t>(in.right) + 1, end);
    }
  }
  if (same) return;
  const ScreenCell* now = vid_memory();
  for (size_t i = 0; i < PC_SEGMENT_CELLS; ++i) {
    if (now[i] == before[i]) continue;
    const bool on_screen = i < screen && columns > 0;
    const int row = on_screen ? static_cast<int>(i / columns) : -1, column = on_screen ? static_cast<int>(i % columns) : -1;
    FUZZ_CHECK(on_screen && in.contains(row, column),
               "operation %d wrote cell %zu (row %d, column %d) outside the interior %d,%d-%d,%d", op, i, row,
               column, in.top, in.left, in.bottom, in.right);
  }
}

enum class Moves { Cursor, Not };

struct Operation {
  int16_t status;
  bool status_kept;  // the operation may leave the earlier status
  Moves cursor;
};

Operation run_operation(uint8_t op, FuzzedDataProvider& data) {
  const auto row = data.ConsumeIntegralInRange<int16_t>(-2, 64);
  const auto column = data.ConsumeIntegralInRange<int16_t>(-2, 132);
  const auto attr = data.ConsumeIntegral<uint8_t>();
  switch (op % 14) {
    case 0:
    case 1:
    case 2: {  // the escape language gets most of the inputs
      auto text = exact_string(data, 512);
      return {win_put_string(text.get()), false, Moves::Cursor};
    }
    case 3: return {win_put_char(data.ConsumeIntegral<uint8_t>()), false, Moves::Cursor};
    case 4: {
      const auto c = data.ConsumeIntegral<uint8_t>();
      const auto count = data.ConsumeIntegralInRange<int16_t>(-300, 300);
      return {win_repeat_char(c, count), count <= 0, Moves::Cursor};
    }
    case 5: {
      auto text = exact_string(data, 64);
      const auto count = data.ConsumeIntegralInRange<int16_t>(-4, 6);
      return {win_repeat_string(text.get(), count), count <= 0, Moves::Cursor};
    }
    case 6: {
      auto text = exact_string(data, 160);
      return {win_print_at(row, column, attr, text.get()), false, Moves::Not};
    }
    case 7: return {win_print_char_at(row, column, attr, data.ConsumeIntegral<uint8_t>()), false, Moves::Not};
    case 8: return {win_goto(row, column), false, Moves::Cursor};
    case 9: return {win_clear(attr), false, Moves::Cursor};
    case 10: return {win_clear_eol(), false, Moves::Not};
    case 11: return {win_clear_eos(), false, Moves::Cursor};
    case 12: {
      const auto count = data.ConsumeIntegralInRange<int16_t>(-3, 70);
      return {win_scroll(count, static_cast<int16_t>(data.ConsumeBool())), false, Moves::Not};
    }
    default: return {win_text_attr(attr), false, Moves::Not};
  }
}

// A bordered window two cells high or wide has no interior: clearing it
// cannot put the cursor at its first interior cell.
bool status_allowed(uint8_t op, int16_t status, bool interior) {
  switch (op % 14) {
    case 9: return status == WS_OK || (!interior && status == WS_BAD_POSITION);
    case 6: return status == WS_OK || status == WS_BAD_POSITION || status == WS_TOO_LONG;
    case 7:
    case 8: return status == WS_OK || status == WS_BAD_POSITION;
    default: return status == WS_OK;
  }
}

// The parts of the window record that output must leave alone.
struct RecordView {
  int16_t handle;
  uint8_t start_row, start_col, end_row, end_col, box_style, border;
  Attribute window_attr, border_attr;
  const ScreenCell* shadow;
  Window* prev;
  int16_t count;
  bool operator==(const RecordView&) const = default;
};

RecordView frame_of(const Window& w) {
  return {w.handle,      w.start_row,   w.start_col,   w.end_row, w.end_col, w.box_style, w.border,
          w.window_attr, w.border_attr, w.shadow_cells, w.prev,    window_system.window_count};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  ScriptBackend script;
  reset_program(script);
  pc_state.video_mode = data.ConsumeBool() ? 7 : 3;
  static const uint8_t row_counts[] = {25, 43, 50, 60, 24, 1};
  pc_state.bios_rows_minus_one = static_cast<uint8_t>(row_counts[data.ConsumeIntegralInRange<size_t>(0, 5)] - 1);
  pc_state.bios_columns = data.ConsumeIntegralInRange<uint8_t>(0, 132);
  vid_detect();

  // A screen of distinct cells, so that any stray write shows.
  ScreenCell* memory = vid_memory();
  for (size_t i = 0; i < PC_SEGMENT_CELLS; ++i) memory[i] = static_cast<ScreenCell>(i * 0x9E37u + 0x1234u);
  const std::vector<ScreenCell> first_screen = segment_copy();

  const int windows = data.ConsumeIntegralInRange<int>(1, 4);
  std::vector<std::unique_ptr<char[]>> titles;
  for (int i = 0; i < windows; ++i) {
    const auto top = data.ConsumeIntegralInRange<int16_t>(-1, 60);
    const auto left = data.ConsumeIntegralInRange<int16_t>(-1, 132);
    const auto bottom = static_cast<int16_t>(top + data.ConsumeIntegralInRange<int16_t>(-1, 30));
    const auto right = static_cast<int16_t>(left + data.ConsumeIntegralInRange<int16_t>(-1, 90));
    const auto style = data.ConsumeIntegralInRange<int16_t>(-1, 6);
    const int16_t handle = win_open(top, left, bottom, right, style, data.ConsumeIntegral<uint8_t>(),
                                    data.ConsumeIntegral<uint8_t>());
    const int16_t status = window_system.status;
    if (handle == 0) {
      FUZZ_CHECK(status == WS_BAD_POSITION || status == WS_BAD_BOX_STYLE, "win_open failed with status %d", status);
      continue;
    }
    FUZZ_CHECK(status == WS_OK, "win_open gave handle %d with status %d", handle, status);
    const uint8_t decoration = data.ConsumeIntegral<uint8_t>();
    if (decoration & 1) FUZZ_CHECK(win_shadow(data.ConsumeIntegral<uint8_t>()) == WS_OK, "win_shadow failed");
    if (decoration & 2) {
      titles.push_back(exact_string(data, 40));
      FUZZ_CHECK(win_title(titles.back().get(), data.ConsumeIntegralInRange<int16_t>(0, 3), 0x1F) == WS_OK,
                 "win_title failed");
    }
  }
  if (window_system.window_count > 1 && data.ConsumeBool()) {
    // Output then goes to a window that came up from below.
    const int16_t handle = data.ConsumeIntegralInRange<int16_t>(1, window_system.last_handle);
    const int16_t status = win_activate(handle);
    FUZZ_CHECK(status == WS_OK || status == WS_NOT_FOUND, "win_activate gave %d", status);
  }

  Window* active = window_system.window_count > 0 ? window_system.active : nullptr;
  static std::vector<ScreenCell> before;
  while (data.remaining_bytes() > 0) {
    const uint8_t op = data.ConsumeIntegral<uint8_t>();
    snapshot(before);
    const int16_t status_before = window_system.status;
    uint8_t cursor_row = 0, cursor_col = 0, shape_start = 0, shape_end = 0;
    pc_get_cursor(cursor_row, cursor_col, shape_start, shape_end);
    const RecordView frame_before = active != nullptr ? frame_of(*active) : RecordView{};

    const Operation result = run_operation(op, data);
    const int16_t stored = window_system.status;
    if (active == nullptr) {
      FUZZ_CHECK(result.status == WS_NO_ACTIVE_WINDOW || result.status_kept, "op %d without a window gave %d", op,
                 result.status);
      FUZZ_CHECK(same_cells(before, 0, PC_SEGMENT_CELLS), "op %d without a window wrote to the screen", op);
      continue;
    }
    if (result.status_kept && stored == status_before) {
      FUZZ_CHECK(result.status == stored, "op %d returned %d and left %d", op, result.status, stored);
    } else {
      FUZZ_CHECK(status_allowed(op, result.status, has_interior(interior_of(*active))), "op %d returned status %d", op, result.status);
      FUZZ_CHECK(stored == result.status, "op %d returned %d but left %d", op, result.status, stored);
    }
    FUZZ_CHECK(window_system.active == active && frame_of(*active) == frame_before, "op %d changed the window record",
               op);
    const Interior in = interior_of(*active);
    check_outside_unchanged(before, in, op);
    if (!has_interior(in)) continue;  // its cursor sits on the border, and output never moves it
    FUZZ_CHECK(in.contains(active->cursor_row, active->cursor_col), "op %d left the window cursor at %d,%d", op,
               active->cursor_row, active->cursor_col);
    uint8_t row_now = 0, col_now = 0;
    pc_get_cursor(row_now, col_now, shape_start, shape_end);
    if (result.cursor == Moves::Cursor)
      FUZZ_CHECK(row_now == active->cursor_row && col_now == active->cursor_col,
                 "op %d left the hardware cursor at %d,%d, the window cursor at %d,%d", op, row_now, col_now,
                 active->cursor_row, active->cursor_col);
    else
      FUZZ_CHECK(row_now == cursor_row && col_now == cursor_col, "op %d moved the hardware cursor", op);
  }

  while (window_system.window_count > 0) FUZZ_CHECK(win_close() == WS_OK, "win_close failed");
  FUZZ_CHECK(win_close() == WS_NO_ACTIVE_WINDOW, "win_close without a window did not say so");
  FUZZ_CHECK(segment_copy() == first_screen, "closing every window did not give the first screen back");
  FUZZ_CHECK(pc_live_allocations() == 0, "%zu allocations left after closing every window", pc_live_allocations());
  return 0;
}
