#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/web/translate.h"
#include "platform/web/web.h"

// The page's side (page.js), reached through Module.web.
namespace {

EM_JS(int, web_page_present, (), { return typeof Module.web === 'object' ? 1 : 0; });

// The next input event, or 0: 1 a key (its KeyboardEvent.key in `key`, bit
// 8 set with Ctrl), 2 the pointer over the screen (its position and the
// screen's box in `geometry`), 3 a button (bit 8 the right one, bit 9 down);
// bit 10 on a pointer event when it came from a finger; 4 one of the page's
// controls of a menu chosen (the menu's serial and the item's index in
// `geometry`).
EM_JS(int, web_next_event, (char* key, int key_size, double* geometry), {
  const e = Module.web.nextEvent();
  if (!e) return 0;
  if (e.type === 'key') {
    stringToUTF8(e.key, key, key_size);
    return 1 | (e.ctrl ? 256 : 0);
  }
  if (e.type === 'choose') {
    HEAPF64[geometry >> 3] = e.serial;
    HEAPF64[(geometry >> 3) + 1] = e.item;
    return 4;
  }
  const at = [e.x, e.y, e.left, e.top, e.width, e.height];
  for (let i = 0; i < at.length; ++i) HEAPF64[(geometry >> 3) + i] = at[i];
  const touch = e.touch ? 1024 : 0;
  if (e.type === 'move') return 2 | touch;
  return 3 | (e.button === 1 ? 256 : 0) | (e.pressed ? 512 : 0) | touch;
});

// Whether the page's primary pointer is a finger (a phone or a tablet).
EM_JS(int, web_pointer_is_coarse, (), { return matchMedia('(pointer: coarse)').matches ? 1 : 0; });

EM_JS(void, web_draw_row, (int row, const char* markup), { Module.web.drawRow(row, UTF8ToString(markup)); });
EM_JS(void, web_frame_done, (), { Module.web.frameDone(); });
EM_JS(void, web_bell, (), { Module.web.bell(); });
EM_JS(void, web_announce, (const char* text), { Module.web.announce(UTF8ToString(text)); });
// The menu on screen as the page's own controls (JSON, translate.h), or
// "null" when none is shown.
EM_JS(void, web_show_menu, (const char* json), { Module.web.menu(JSON.parse(UTF8ToString(json))); });
EM_JS(void, web_line, (const char* line, int error), { Module.web.line(UTF8ToString(line), error !== 0); });
// The end of the run: the page shows what was printed and drops this
// instance of the module, which never resumes (a new run is a new
// instance), so nothing unwinds through the page's callbacks.
EM_ASYNC_JS(void, web_end, (int code), {
  Module.web.exited(code);
  await new Promise(() => {});
});

// The slot files the program wrote since the last call, by their names in
// the current folder, joined by '/' (which no file name holds): the page
// carries the changes on to where it had the files from.
EM_JS(void, web_files_written, (const char* names), { Module.web.filesWritten(UTF8ToString(names).split('/')); });

void hand_over_written_files() {
  std::string names;
  for (const std::string& name : file_take_written()) names += (names.empty() ? "" : "/") + name;
  if (!names.empty()) web_files_written(names.c_str());
}

// Waits until an input event is queued, or `timeout_ms` passed (negative:
// no limit). The page first settles the files the program may have changed.
EM_ASYNC_JS(void, web_wait, (int timeout_ms), { await Module.web.wait(timeout_ms); });

constexpr int ROWS = 25, COLUMNS = 80;
constexpr size_t KEY_NAME_SIZE = 32;

}  // namespace

// The program's allocations, ending it when memory runs out. The C++
// library's own operator new calls the new handler through a pointer, of the
// signature of the menus' actions, which can wait: the waits'
// instrumentation (cmake/web.cmake) would then take every allocation for a
// possible wait. The program never sets a new handler.
void* operator new(std::size_t size) {
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  std::abort();
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  void* memory = nullptr;
  if (posix_memalign(&memory, std::max(static_cast<std::size_t>(alignment), sizeof(void*)), size == 0 ? 1 : size) == 0)
    return memory;
  std::abort();
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }

bool WebBackend::start(std::string& error) {
  if (web_page_present() == 0) {
    error = "no page to show the screen on";
    return false;
  }
  start_ms_ = emscripten_get_now();
  return true;
}

void WebBackend::install() {
  pc_reset(this);
  pc_state.video_mode = 3;
  pc_state.bios_rows_minus_one = ROWS - 1;
  pc_state.bios_columns = COLUMNS;
  pc_state.mouse.installed = true;
  pc_state.mouse_vector = 0xC8000010u;
  drawn_ = false;
  mirror_ = WebMenuMirror{};
  bell_rung_ = false;
  touch_held_ = false;
  // Where the pointer is a finger, the program's pointer is not shown until
  // a mouse moves: there is nothing under it to point at.
  finger_ = web_pointer_is_coarse() != 0;
}

uint64_t WebBackend::elapsed_us() const {
  return static_cast<uint64_t>((emscripten_get_now() - start_ms_) * 1000.0);
}

void WebBackend::present() {
  // The page always has room for the 80 x 25 cells: no size notice. The
  // BIOS bytes say 80 x 25 from install on, so the image has those cells.
  pc_displayed_screen(image_);
  image_.resize(static_cast<size_t>(ROWS * COLUMNS), make_cell(' ', 0x07));
  hide_finger_pointer();
  const bool cursor_visible = (pc_state.cursor_start & 0x20) == 0 && pc_state.cursor_row < ROWS &&
                              pc_state.cursor_col < COLUMNS;
  const int cursor_row = cursor_visible ? pc_state.cursor_row : -1;
  const int cursor_col = cursor_visible ? pc_state.cursor_col : -1;
  PcMenuBar bar;
  const bool bar_shown = pc_menu_bar_shown(bar);
  marks_ = web_menu_marks(image_.data(), ROWS, COLUMNS, bar, bar_shown);
  bool changed = false;
  for (int r = 0; r < ROWS; ++r) {
    const size_t first = static_cast<size_t>(r * COLUMNS);
    const ScreenCell* row = &image_[first];
    const bool has_cursor = r == cursor_row, had_cursor = r == shown_cursor_row_;
    const bool same = drawn_ && std::equal(row, row + COLUMNS, &shown_[first]) &&
                      std::equal(&marks_[first], &marks_[first] + COLUMNS, &shown_marks_[first]) &&
                      has_cursor == had_cursor && (!has_cursor || cursor_col == shown_cursor_col_);
    if (same) continue;
    web_draw_row(r, web_row_markup(row, COLUMNS, has_cursor ? cursor_col : -1, &marks_[first]).c_str());
    changed = true;
  }
  std::swap(shown_, image_);
  std::swap(shown_marks_, marks_);
  shown_cursor_row_ = cursor_row;
  shown_cursor_col_ = cursor_col;
  drawn_ = true;
  if (changed) web_frame_done();
  announce();
}

// What changed since the last frame, for a screen reader (said once, in the
// live region) and for the page's controls of the menu on screen.
void WebBackend::announce() {
  WebFrameFacts facts;
  facts.cells = pc_video_memory(pc_display_segment());
  facts.rows = pc_screen_rows();
  facts.columns = pc_screen_columns();
  facts.bar_shown = pc_menu_bar_shown(facts.bar);
  facts.menu = &pc_menu_told();
  facts.choices = pc_take_menu_choices();
  facts.bell = std::exchange(bell_rung_, false);
  const WebMirrorUpdate update = mirror_.update(facts);
  if (update.controls_changed) web_show_menu(update.controls.c_str());
  if (!update.words.empty()) web_announce(update.words.c_str());
}

void WebBackend::feed_keys(const std::vector<KeyCode>& keys) {
  for (const KeyCode key : keys) pc_feed_key(key);
}

// The menu the page's controls and a finger act on: the one whose controls
// are shown, while its bar is.
const PcMenu* WebBackend::menu_on_screen() const {
  PcMenuBar bar;
  const PcMenu& menu = pc_menu_told();
  if (!pc_menu_bar_shown(bar) || menu.serial != mirror_.shown().serial) return nullptr;
  return &menu;
}

int WebBackend::current_item() const {
  PcMenuBar bar;
  if (!pc_menu_bar_shown(bar)) return -1;
  return pc_menu_current(pc_menu_told(), bar);
}

// A finger's tap on the screen is forgiving: on an item away from the bar
// (or beside it, on its row) it brings the bar there and chooses nothing;
// on the bar's item it is the click that chooses it. Anywhere else, and in
// no menu, it is the click it always was. True when the tap was taken so.
bool WebBackend::tap_moves_bar(const WebCell& cell) {
  const PcMenu* menu = menu_on_screen();
  if (menu == nullptr) return false;
  const int item = web_item_for_tap(*menu, cell.row, cell.column);
  const int current = current_item();
  if (item < 0 || item == current || !menu->items[static_cast<size_t>(item)].enabled) return false;
  feed_keys(web_keys_to_move_bar(*menu, current, item));
  return true;
}

// A finger that touched the screen is lifted from it by the time the frame
// shows: the mouse's cell is shown as the program drew it, until a mouse
// moves. So too before the first touch on a device whose pointer is a finger.
void WebBackend::hide_finger_pointer() {
  const int row = pc_state.mouse.y / 8, column = pc_state.mouse.x / 8;
  if (!finger_ || row >= pc_screen_rows() || column >= pc_screen_columns()) return;
  const size_t index = static_cast<size_t>(row * pc_screen_columns() + column);
  if (index < image_.size() && index < PC_SEGMENT_CELLS) image_[index] = pc_video_memory(pc_display_segment())[index];
}

bool WebBackend::drain(int timeout_ms) {
  if (timeout_ms != 0) {
    hand_over_written_files();
    web_wait(timeout_ms);
  }
  bool delivered = false;
  char key[KEY_NAME_SIZE];
  double geometry[6];
  for (int event; (event = web_next_event(key, sizeof key, geometry)) != 0;) {
    const int kind = event & 0xFF;
    if (kind == 1) {
      const KeyCode code = web_key(key, (event & 256) != 0);
      if (code == 0) continue;
      pc_feed_key(code);
      delivered = true;
      continue;
    }
    if (kind == 4) {
      // A control of the menu on screen: its item chosen as by its hot key.
      // One of a menu gone meanwhile chooses nothing.
      const PcMenu* menu = menu_on_screen();
      if (menu == nullptr || geometry[0] != static_cast<double>(menu->serial)) continue;
      const std::vector<KeyCode> keys = web_keys_to_choose(*menu, current_item(), static_cast<int>(geometry[1]));
      feed_keys(keys);
      if (keys.empty()) continue;
      // The events after it wait for the program to have taken the keys:
      // they may be about the menu these keys leave.
      delivered = true;
      break;
    }
    finger_ = (event & 1024) != 0;
    const WebCell cell = web_cell_at(geometry[0], geometry[1], geometry[2], geometry[3], geometry[4], geometry[5],
                                     pc_screen_rows(), pc_screen_columns());
    if (pc_state.mouse.y / 8 != cell.row || pc_state.mouse.x / 8 != cell.column) {
      pc_feed_mouse_move(static_cast<uint16_t>(cell.row), static_cast<uint16_t>(cell.column));
      delivered = true;
    }
    if (kind != 3) continue;
    const int button = (event & 256) != 0 ? 1 : 0;
    const bool pressed = (event & 512) != 0;
    if (finger_ && button == 0) {
      // A finger's press waits for its release, which decides what the tap
      // is.
      if (pressed) {
        touch_held_ = true;
        continue;
      }
      if (!touch_held_) continue;
      touch_held_ = false;
      if (tap_moves_bar(cell)) {
        // A second tap waits until the bar is where the first put it.
        delivered = true;
        break;
      }
      pc_feed_mouse_button(0, true);
    }
    pc_feed_mouse_button(button, pressed);
    delivered = true;
  }
  return delivered;
}

void WebBackend::bell() {
  bell_rung_ = true;
  web_bell();
}

void WebBackend::print_line(const char* line) { web_line(line, 0); }

void WebBackend::print_error_line(const char* line) { web_line(line, 1); }

void WebBackend::exit(int code) {
  present();
  hand_over_written_files();
  web_end(code);
  std::abort();  // not reached: the instance is never resumed
}
