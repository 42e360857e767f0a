// Menu trees generated from the input (submenus to three levels, pull-downs,
// disabled items, every item and menu flag, select functions that open
// windows or run menus of their own, shortcuts, windows partly off the
// screen), then keys and mouse clicks from the input, on the script back
// end, with allocations failing from a point the input chooses.
//
// Rules checked: menu_get returns (the input plus a few Escapes is always
// enough: nothing waits for more); its result and status go together as the
// result table says, the status is one of the table; the tree is freed (or,
// when the menu's own window could not be opened, kept for the caller); no
// menu is left current or half defined; closing leaves the screen as it was
// and gives back every allocation.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "menus/menu.h"
#include "menus/select.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "platform/script/script.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "support/program.h"
#include "windows/decor.h"
#include "windows/output.h"
#include "windows/window.h"

namespace {

const char* const texts[] = {"", "A", "Open", "Close all", "Secret Level 1", "x. Exit", "  padded  ",
                             "A much longer item text than fits", "\x1b[2J\x07", "1234567890"};
const char hotkeys[] = {'A', 'B', 'C', 'O', 'x', '1', ' ', 0};
const KeyCode shortcuts[] = {0x3B00, 0x3C00, 0x2C1A};  // F1, F2, Ctrl-Z

// What a run of the target needs from inside the routines it hands out.
struct RunState {
  int16_t result = 0;
  int routines_run = 0;
};
RunState state;

int16_t interior_size(int16_t low, int16_t high, int16_t style) {
  return static_cast<int16_t>(high - low + 1 - (style == BOX_NONE ? 0 : 2));
}

void decorate() {
  win_title(" Title ", 2, 0x1F);
  win_border_text(" [ESC] ", 1, 2, 0x1F);
  win_shadow(0x07);
}

void note_routine() { ++state.routines_run; }

void window_routine() {
  ++state.routines_run;
  if (win_open(3, 3, 8, 30, BOX_DOUBLE, 0x1E, 0x17) == 0) return;
  win_put_string("\x1b" "A\x4f" "working\r\n\x1b" "D*\x05");
  win_close();
}

// Gives up a menu definition that failed half way (no memory), as a caller
// must: the unfinished tree is taken off the list and freed.
void abandon_definition(Menu* older, Menu* caller_menu) {
  Menu* unfinished = menu_tree_list;
  if (unfinished != older) {
    menu_tree_list = older;
    menu_free_tree(unfinished);
  }
  current_menu = caller_menu;
  menu_depth = 0;
  item_depth = 0;
}

// Defines and runs a small menu of its own, as a select function may.
void nested_menu_routine() {
  ++state.routines_run;
  Menu* const older = menu_tree_list;
  Menu* const caller_menu = current_menu;
  if (menu_begin(14, 40, 19, 60, BOX_SINGLE, 0x1B, 0x1F, nullptr) != WS_OK) return;
  if (menu_item(0, 1, "Inner one", 'I', 901, 0, nullptr, 0) != WS_OK ||
      menu_item(1, 1, "Inner two", 'T', 902, ITEM_DISABLED, nullptr, 0) != WS_OK ||
      menu_item(2, 1, "Inner three", 'H', 903, 0, nullptr, 0) != WS_OK ||
      menu_end(901, MENU_VERTICAL, 0, 0, 0x1F, 0x1E, 0x18, 0x4F) != WS_OK) {
    abandon_definition(older, caller_menu);
    return;
  }
  const int16_t result = menu_get();
  const int16_t status = window_system.status;
  FUZZ_CHECK(result == -1 || result == 901 || result == 903, "the nested menu gave %d", result);
  if (menu_tree_list != older) {
    // Its window could not be opened: the tree is the caller's to free.
    FUZZ_CHECK(result == -1 && (status == WS_NO_MEMORY || status == WS_BAD_POSITION),
               "the nested menu's tree was kept after result %d, status %d", result, status);
    abandon_definition(older, caller_menu);
  }
}

Routine pick_routine(uint8_t pick) {
  switch (pick % 8) {
    case 1:
    case 2: return note_routine;
    case 3: return window_routine;
    case 4: return nested_menu_routine;
    default: return nullptr;
  }
}

struct Generator {
  FuzzedDataProvider& data;
  int16_t next_tag = 1;
  int menus = 0;
  std::set<int16_t> root_tags;
  bool root_pulldown = false;

  void define(int depth, bool in_window) {
    ++menus;
    int16_t top = 0, left = 0, bottom = 0, right = 0, style = 0;
    if (in_window) {
      FUZZ_CHECK(menu_begin_in_window() == WS_OK, "menu_begin_in_window failed: %d", window_system.status);
      const Window& w = *window_system.active;
      top = w.start_row, left = w.start_col, bottom = w.end_row, right = w.end_col, style = w.box_style;
    } else {
      style = data.ConsumeIntegralInRange<int16_t>(0, 5);
      const int16_t border = style == BOX_NONE ? 0 : 1;
      top = data.ConsumeIntegralInRange<int16_t>(0, 22);
      left = data.ConsumeIntegralInRange<int16_t>(0, 74);
      // Now and then a window that runs off the screen: it cannot open.
      bottom = static_cast<int16_t>(top + 2 * border + data.ConsumeIntegralInRange<int16_t>(0, 12));
      right = static_cast<int16_t>(left + 2 * border + data.ConsumeIntegralInRange<int16_t>(0, 40));
      const Routine on_open = data.ConsumeBool() ? decorate : nullptr;
      FUZZ_CHECK(menu_begin(top, left, bottom, right, style, data.ConsumeIntegral<uint8_t>(),
                            data.ConsumeIntegral<uint8_t>(), on_open) == WS_OK,
                 "menu_begin failed: %d", window_system.status);
    }
    const int16_t rows = interior_size(top, bottom, style), columns = interior_size(left, right, style);
    const int items = data.ConsumeIntegralInRange<int>(1, 6);
    std::vector<int16_t> own_tags;
    for (int i = 0; i < items; ++i) {
      const auto row = data.ConsumeIntegralInRange<int16_t>(0, static_cast<int16_t>(rows - 1));
      const auto column = data.ConsumeIntegralInRange<int16_t>(0, static_cast<int16_t>(columns - 1));
      const char* text = texts[data.ConsumeIntegralInRange<size_t>(0, std::size(texts) - 1)];
      const char hotkey = hotkeys[data.ConsumeIntegralInRange<size_t>(0, std::size(hotkeys) - 1)];
      // Tags are meant to be unique; now and then one repeats.
      const int16_t tag = data.ConsumeIntegralInRange<int>(0, 15) == 0 && !own_tags.empty() ? own_tags.back() : next_tag++;
      uint8_t flags = data.ConsumeIntegral<uint8_t>();
      flags = static_cast<uint8_t>(flags & (ITEM_PULLDOWN | ITEM_DISABLED | ITEM_ENDS_MENU | ITEM_CLOSES_ALL |
                                            ITEM_CLOSE_FIRST));
      if ((flags & ITEM_CLOSE_FIRST) != 0 && data.ConsumeBool()) flags &= static_cast<uint8_t>(~ITEM_CLOSE_FIRST);
      const Routine on_select = pick_routine(data.ConsumeIntegral<uint8_t>());
      const KeyCode shortcut = on_select != nullptr && data.ConsumeIntegralInRange<int>(0, 7) == 0
                                   ? shortcuts[data.ConsumeIntegralInRange<size_t>(0, std::size(shortcuts) - 1)]
                                   : 0;
      FUZZ_CHECK(menu_item(row, column, text, hotkey, tag, flags, on_select, shortcut) == WS_OK, "menu_item failed: %d",
                 window_system.status);
      own_tags.push_back(tag);
      if (depth == 0) root_tags.insert(tag);
      if (depth < 3 && menus < 12 && data.ConsumeIntegralInRange<int>(0, 3) == 0) define(depth + 1, false);
    }
    uint8_t menu_flags = data.ConsumeIntegral<uint8_t>();
    menu_flags = static_cast<uint8_t>(menu_flags & (MENU_HORIZONTAL | MENU_VERTICAL | MENU_PULLDOWN |
                                                    MENU_HOTKEY_MOVES | MENU_REMEMBER));
    if (depth == 0) root_pulldown = (menu_flags & MENU_PULLDOWN) != 0;
    const auto width = data.ConsumeIntegralInRange<int16_t>(0, 30);
    const auto offset = data.ConsumeIntegralInRange<int16_t>(0, 5);
    const auto text_colour = data.ConsumeIntegral<uint8_t>(), bar_colour = data.ConsumeIntegral<uint8_t>();
    // A start tag of another menu is refused and the definition stays open.
    if (data.ConsumeIntegralInRange<int>(0, 7) == 0)
      FUZZ_CHECK(menu_end(-5, menu_flags, width, offset, text_colour, 0x1E, 0x18, bar_colour) == WS_TAG_NOT_FOUND,
                 "menu_end took a start tag that no item has");
    const int16_t start = own_tags[data.ConsumeIntegralInRange<size_t>(0, own_tags.size() - 1)];
    FUZZ_CHECK(menu_end(start, menu_flags, width, offset, text_colour, 0x1E, 0x18, bar_colour) == WS_OK,
               "menu_end failed: %d", window_system.status);
  }
};

void add_input(ScriptBackend& script, FuzzedDataProvider& data, bool mouse) {
  static const KeyCode navigation[] = {KEY_ESCAPE, KEY_ENTER, KEY_HOME, KEY_END,  KEY_UP,
                                       KEY_DOWN,   KEY_LEFT,  KEY_RIGHT, KEY_PAGE_UP, 0x0000};
  while (data.remaining_bytes() > 0) {
    const uint8_t pick = data.ConsumeIntegral<uint8_t>();
    switch (pick % 8) {
      case 0:
      case 1:
      case 2: script.key(navigation[data.ConsumeIntegralInRange<size_t>(0, std::size(navigation) - 1)]); break;
      case 3:
        script.step({char_event(hotkeys[data.ConsumeIntegralInRange<size_t>(0, std::size(hotkeys) - 2)])});
        break;
      case 4: script.key(data.ConsumeIntegral<uint16_t>()); break;
      case 5: script.key(shortcuts[data.ConsumeIntegralInRange<size_t>(0, std::size(shortcuts) - 1)]); break;
      default: {
        const auto row = data.ConsumeIntegralInRange<uint16_t>(0, 24);
        const auto column = data.ConsumeIntegralInRange<uint16_t>(0, 79);
        const int button = data.ConsumeIntegralInRange<int>(0, 3) == 0 ? 1 : 0;
        if (!mouse) break;
        if (data.ConsumeBool()) script.click(row, column, button);
        else script.step({mouse_move_event(row, column)});
        break;
      }
    }
  }
  // Enough to leave the deepest chain, a nested menu in each of its levels.
  for (int i = 0; i < 64; ++i) script.key(KEY_ESCAPE);
}

void run_menu() { state.result = menu_get(); }

bool in_status_table(int16_t status) {
  static const std::set<int16_t> table = {WS_OK,           WS_ESCAPE,      WS_NO_MEMORY,       WS_NOT_FOUND,
                                          WS_NO_ACTIVE_WINDOW, WS_BAD_POSITION, WS_TOO_LONG,   WS_BAD_BOX_STYLE,
                                          WS_NO_BORDER,    WS_NO_SELECTABLE_ITEM, WS_MENU_ORDER, WS_MENU_UNFINISHED,
                                          WS_NO_MENU,      WS_NO_MENU_BEGUN, WS_TAG_NOT_FOUND};
  return table.count(status) == 1;
}

std::vector<ScreenCell> screen() {
  const ScreenCell* memory = vid_memory();
  return std::vector<ScreenCell>(memory, memory + size_t{video_state.rows} * video_state.columns);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  ScriptBackend script;
  reset_program(script);
  state = RunState{};
  pc_state.video_mode = data.ConsumeIntegralInRange<int>(0, 3) == 0 ? 7 : 3;
  vid_detect();
  ScreenCell* memory = vid_memory();
  for (size_t i = 0; i < size_t{video_state.rows} * video_state.columns; ++i)
    memory[i] = make_cell(static_cast<uint8_t>('a' + i % 26), static_cast<Attribute>(i % 251));
  const bool mouse = data.ConsumeBool();
  if (mouse) {
    pc_state.mouse.installed = true;
    FUZZ_CHECK(mouse_init() != 0, "no mouse driver");
    mouse_set_mode(static_cast<int16_t>(MOUSE_KEYS | MOUSE_MENUS));
  }
  const std::vector<ScreenCell> first_screen = screen();

  // The root lives in a window of the caller's, or opens its own.
  const bool in_window = data.ConsumeIntegralInRange<int>(0, 3) == 0;
  if (in_window) FUZZ_CHECK(win_open(6, 10, 18, 70, BOX_DOUBLE_SINGLE, 0x6E, 0x4F) != 0, "the caller's window");
  Generator generator{data, 1, 0, {}, false};
  generator.define(0, in_window);
  Menu* const root = menu_tree_list;
  FUZZ_CHECK(menu_depth == 0 && item_depth == 0 && current_menu == root, "the definition is not closed");

  const long fail_at = data.ConsumeIntegralInRange<long>(0, 60);
  add_input(script, data, mouse);
  pc_fail_allocation(fail_at);
  const RunResult run = script.run(run_menu);
  pc_fail_allocation(0);
  FUZZ_CHECK(run.end == RunEnd::Returned, "menu_get did not return: %s", run.message.c_str());

  const int16_t result = state.result, status = window_system.status;
  FUZZ_CHECK(in_status_table(status), "status %d is not in the table", status);
  if (result == -1) {
    FUZZ_CHECK(status == WS_ESCAPE || status == WS_NO_SELECTABLE_ITEM || status == WS_NO_MEMORY ||
                   status == WS_BAD_POSITION,
               "result -1 with status %d", status);
  } else {
    FUZZ_CHECK(status == WS_OK, "result %d with status %d", result, status);
    const bool sideways = result == MENU_LEFT || result == MENU_RIGHT;
    FUZZ_CHECK(generator.root_tags.count(result) == 1 || result == MENU_CLOSE_ALL ||
                   (sideways && generator.root_pulldown),
               "result %d is no root item's tag", result);
  }
  if (menu_tree_list == root) {
    // Only a root whose own window could not be opened keeps its tree.
    FUZZ_CHECK(result == -1 && (status == WS_NO_MEMORY || status == WS_BAD_POSITION),
               "the tree was kept after result %d, status %d", result, status);
    menu_tree_list = root->older;
    current_menu = menu_tree_list;
    menu_free_tree(root);
  }
  FUZZ_CHECK(menu_tree_list == nullptr && current_menu == nullptr, "a menu is left current");
  FUZZ_CHECK(menu_depth == 0 && item_depth == 0, "a definition is left open");
  FUZZ_CHECK(input_state.menu_waiting == 0, "menu_waiting left set");

  if (in_window) FUZZ_CHECK(win_close() == WS_OK, "the caller's window is gone");
  FUZZ_CHECK(window_system.window_count == 0, "%d windows left open", window_system.window_count);
  FUZZ_CHECK(screen() == first_screen, "the screen is not as it was");
  // A click on a pull-down's parent may leave a hot key queued for the next reader.
  while (input_state.pending_keys != nullptr) kbd_get_key();
  FUZZ_CHECK(pc_live_allocations() == 0, "%zu allocations left", pc_live_allocations());
  return 0;
}
