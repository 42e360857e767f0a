// Shared by the window layer's tests: a fixture with screen helpers, and a
// reference model that draws a stack of windows afresh from the bottom up.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/script/script.h"
#include "screen/video.h"
#include "support/program.h"
#include "windows/window.h"

namespace window_tests {

constexpr ScreenCell BLANK = make_cell(' ', 0x07);

inline size_t screen_size() { return size_t{video_state.rows} * video_state.columns; }
inline ScreenCell cell(int row, int column) {
  return vid_memory()[static_cast<size_t>(row) * video_state.columns + static_cast<size_t>(column)];
}
inline uint8_t char_at(int row, int column) { return cell_char(cell(row, column)); }
inline Attribute attr_at(int row, int column) { return cell_attr(cell(row, column)); }
inline std::string text_at(int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(char_at(row, column + i));
  return text;
}
inline std::vector<ScreenCell> screen() { return {vid_memory(), vid_memory() + screen_size()}; }

// Every cell of the screen different from every other, with all kinds of
// attributes, blinking ones included.
inline void fill_screen_distinct(uint16_t seed = 0) {
  ScreenCell* cells = vid_memory();
  for (size_t i = 0; i < screen_size(); ++i) cells[i] = static_cast<ScreenCell>(i * 40503u + seed * 977u + 12345u);
}

// Cells of the segment past the screen that are no longer blank.
inline int cells_changed_off_screen() {
  int changed = 0;
  for (size_t i = screen_size(); i < PC_SEGMENT_CELLS; ++i) changed += vid_memory()[i] != BLANK && vid_memory()[i] != 0;  // 0: past every screen so far
  return changed;
}

// Screen size used by the video state and by the BIOS scroll service alike.
inline void set_screen_size(uint8_t rows, uint8_t columns) {
  video_state.rows = rows;
  video_state.columns = columns;
  pc_state.bios_rows_minus_one = static_cast<uint8_t>(rows - 1);
  pc_state.bios_columns = columns;
}

inline int16_t hardware_row() { return pc_state.cursor_row; }
inline int16_t hardware_col() { return pc_state.cursor_col; }

class WindowLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program(script); }
  void TearDown() override {
    while (window_system.window_count > 0) win_close();
    EXPECT_EQ(pc_live_allocations(), 0u) << "a block outlived its windows";
  }
  ScriptBackend script;
};

// Names parameterised cases by their `name` field.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

// ---- Reference model ---------------------------------------------------------

struct ModelWindow {
  int16_t handle = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  bool shadow = false;
  Attribute shadow_attr = 0;
  std::vector<ScreenCell> body;  // the window's own cells, row after row
};

// What the screen must show: the starting screen with every open window drawn
// on it from the bottom of the stack up, each shadow rendered from the cells
// beneath it. A shadow strip exists only where it lies wholly on the screen.
struct StackModel {
  int rows = 0, columns = 0;
  std::vector<ScreenCell> base;
  std::vector<ModelWindow> stack;  // bottom first

  void start() {
    rows = video_state.rows;
    columns = video_state.columns;
    base = screen();
    stack.clear();
  }
  bool right_strip_fits(const ModelWindow& w) const { return w.right + 2 < columns; }
  bool bottom_strip_fits(const ModelWindow& w) const { return w.bottom + 1 < rows && w.right + 2 < columns; }

  std::vector<ScreenCell> compose() const {
    std::vector<ScreenCell> out = base;
    auto at = [&](int y, int x) -> ScreenCell& { return out[static_cast<size_t>(y * columns + x)]; };
    auto shade = [&](int y, int x, Attribute a) {
      ScreenCell& c = at(y, x);
      c = make_cell(cell_char(c), static_cast<Attribute>(a | (cell_attr(c) & 0x80)));
    };
    for (const ModelWindow& w : stack) {
      size_t i = 0;
      for (int y = w.top; y <= w.bottom; ++y)
        for (int x = w.left; x <= w.right; ++x) at(y, x) = w.body[i++];
      if (!w.shadow) continue;
      if (right_strip_fits(w))
        for (int y = w.top + 1; y <= w.bottom; ++y)
          for (int x = w.right + 1; x <= w.right + 2; ++x) shade(y, x, w.shadow_attr);
      if (bottom_strip_fits(w))
        for (int x = w.left + 2; x <= w.right + 2; ++x) shade(w.bottom + 1, x, w.shadow_attr);
    }
    return out;
  }

  // The top window's own cells are whatever the screen shows in its body.
  void capture_top() {
    ModelWindow& w = stack.back();
    w.body.clear();
    for (int y = w.top; y <= w.bottom; ++y)
      for (int x = w.left; x <= w.right; ++x) w.body.push_back(cell(y, x));
  }
  void push(int16_t handle, int top, int left, int bottom, int right) {
    ModelWindow w;
    w.handle = handle;
    w.top = top;
    w.left = left;
    w.bottom = bottom;
    w.right = right;
    stack.push_back(w);
    capture_top();
  }
  void raise(int16_t handle) {
    auto it = std::find_if(stack.begin(), stack.end(), [&](const ModelWindow& w) { return w.handle == handle; });
    ModelWindow w = *it;
    stack.erase(it);
    stack.push_back(w);
  }
  bool has(int16_t handle) const {
    return std::any_of(stack.begin(), stack.end(), [&](const ModelWindow& w) { return w.handle == handle; });
  }
};

// The first cell (row, column) where two screens differ, for messages.
inline std::string first_difference(const std::vector<ScreenCell>& expected, const std::vector<ScreenCell>& actual,
                                    int columns) {
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
    if (expected[i] != actual[i]) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "first difference at (%d, %d): expected %04X, got %04X",
                    static_cast<int>(i) / columns, static_cast<int>(i) % columns, expected[i], actual[i]);
      return buffer;
    }
  return expected.size() == actual.size() ? "none" : "sizes differ";
}

}  // namespace window_tests
