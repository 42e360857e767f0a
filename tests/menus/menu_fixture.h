// Shared set-up for the menu tests: a fresh program per test, menus defined
// from tables of items, menu_get run on the script back end, and routines
// that note when they run.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "menus/draw.h"
#include "menus/menu.h"
#include "menus/select.h"
#include "platform/pc/pc.h"
#include "platform/script/script.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "support/program.h"
#include "windows/window.h"

namespace menu_test {

// Colours of the test menus.
constexpr Attribute BORDER = 0x1B;
constexpr Attribute INTERIOR = 0x1F;
constexpr Attribute TEXT = 0x1F;
constexpr Attribute HOTKEY = 0x1E;
constexpr Attribute DISABLED = 0x18;
constexpr Attribute BAR = 0x4F;

// What the routines under test saw, in the order they ran.
inline std::vector<int> selected;       // tags of select functions that ran
inline std::vector<int> opened;         // numbers of open callbacks that ran
inline std::vector<bool> mouse_shown;   // the mouse cursor's state inside each routine
inline int16_t menu_result = 0;
inline std::function<void()> body;

template <int N>
void select_routine() {
  selected.push_back(N);
  mouse_shown.push_back(pc_mouse_cursor_visible());
}

template <int N>
void open_routine() {
  opened.push_back(N);
  mouse_shown.push_back(pc_mouse_cursor_visible());
}

inline void run_body() { body(); }

struct ItemDef {
  int16_t row;
  int16_t column;
  const char* text;
  char hotkey;
  int16_t tag;
  uint8_t flags = 0;
  Routine on_select = nullptr;
};

inline void add_items(std::initializer_list<ItemDef> items) {
  for (const ItemDef& s : items)
    ASSERT_EQ(menu_item(s.row, s.column, s.text, s.hotkey, s.tag, s.flags, s.on_select, 0), WS_OK) << s.text;
}

inline void begin_menu(int16_t top, int16_t left, int16_t bottom, int16_t right, Routine on_open = nullptr,
                       int16_t box_style = BOX_SINGLE) {
  ASSERT_EQ(menu_begin(top, left, bottom, right, box_style, BORDER, INTERIOR, on_open), WS_OK);
}

inline void end_menu(int16_t start_tag, uint8_t flags, int16_t item_width = 0, int16_t text_offset = 0) {
  ASSERT_EQ(menu_end(start_tag, flags, item_width, text_offset, TEXT, HOTKEY, DISABLED, BAR), WS_OK);
}

// The screen cell at (row, column) of the video memory.
inline ScreenCell cell(int row, int column) {
  return vid_memory()[static_cast<size_t>(row) * video_state.columns + static_cast<size_t>(column)];
}

inline std::vector<ScreenCell> screen_cells() {
  const ScreenCell* memory = vid_memory();
  return std::vector<ScreenCell>(memory, memory + size_t{video_state.rows} * video_state.columns);
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program(script);
    selected.clear();
    opened.clear();
    mouse_shown.clear();
    menu_result = 0;
    body = nullptr;
  }
  void TearDown() override { body = nullptr; }

  static void use_mouse() {
    pc_state.mouse.installed = true;
    mouse_init();
    mouse_set_mode(3);
  }

  RunResult run(std::function<void()> fn) {
    body = std::move(fn);
    return script.run(run_body);
  }

  // Runs menu_get on the current menu and expects it to return.
  int16_t get() {
    const RunResult r = run([] { menu_result = menu_get(); });
    EXPECT_EQ(r.end, RunEnd::Returned) << r.message;
    return menu_result;
  }

  ScriptBackend script;
};

}  // namespace menu_test
