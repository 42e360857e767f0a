#include "windows/output.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/pc.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/geometry.h"
#include "windows/window.h"

using namespace win_geometry;

namespace {

constexpr uint8_t BELL = 7;
constexpr uint8_t BACKSPACE = 8;
constexpr uint8_t TAB = 9;
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t CARRIAGE_RETURN = 13;
constexpr uint8_t ESCAPE = 27;

Window* active_window() { return window_system.window_count == 0 ? nullptr : window_system.active; }

uint8_t byte_of(char c) { return static_cast<uint8_t>(c); }

// The window cursor in interior coordinates. Mid-string the hardware cursor
// lags behind, so every test of the position inside output reads this one.
int cursor_interior_row(const Window& w) { return w.cursor_row - first_row(w); }
int cursor_interior_col(const Window& w) { return w.cursor_col - first_col(w); }

void show_cursor(const Window& w) { vid_set_cursor(w.cursor_row, w.cursor_col); }

// A bordered window two rows high or two columns wide has no interior: its
// cursor sits on the border, and the wrap and scroll rules could walk it off
// the window, so teletype output has nowhere to go there.
bool has_interior(const Window& w) { return last_row(w) >= first_row(w) && last_col(w) >= first_col(w); }

void start_next_line(Window& w) {
  w.cursor_col = static_cast<uint8_t>(first_col(w));
  ++w.cursor_row;
}

// After each character: past the right edge go to the next line; past the
// bottom line scroll the interior up and stay on the bottom line.
void wrap_and_scroll(Window& w) {
  if (w.cursor_col > last_col(w)) start_next_line(w);
  if (w.cursor_row > last_row(w)) {
    win_scroll(1, 1);
    --w.cursor_row;
  }
}

void step_back(Window& w) {
  if (cursor_interior_row(w) + cursor_interior_col(w) == 0) return;
  if (w.cursor_col > first_col(w)) {
    --w.cursor_col;
  } else {
    w.cursor_col = static_cast<uint8_t>(last_col(w));
    --w.cursor_row;
  }
}

void tab_forward(Window& w) {
  const int stop = scr_next_tab_stop(static_cast<int16_t>(cursor_interior_col(w)), window_system.tab_width);
  // A stop past the interior wraps to the next line; computed in full width
  // so that a stop past column 255 cannot wrap round into the window.
  const int target = first_col(w) + stop;
  if (target > last_col(w)) start_next_line(w);
  else w.cursor_col = static_cast<uint8_t>(target);
}

// One character of teletype output at the window cursor, then the wrap and
// scroll adjustments. ESC is an ordinary character here.
void teletype(Window& w, uint8_t c) {
  switch (c) {
    case BELL: scr_console_char(BELL); break;
    case BACKSPACE: step_back(w); break;
    case TAB: tab_forward(w); break;
    case LINE_FEED: start_next_line(w); break;
    case CARRIAGE_RETURN: w.cursor_col = static_cast<uint8_t>(first_col(w)); break;
    default:
      write_screen(w.cursor_row, w.cursor_col, make_cell(c, w.text_attr));
      ++w.cursor_col;
      break;
  }
  wrap_and_scroll(w);
}

// Parameter bytes of each escape command; -1 for a character that is none.
int parameter_count(uint8_t command) {
  switch (command) {
    case '+': case '-': case 'I': case 'L': case 'X': return 0;
    case 'A': case 'F': case 'B': case 'R': case 'C': case 'E': return 1;
    case 'D': return 2;
    default: return -1;
  }
}

void run_escape_command(Window& w, uint8_t command, const char* parameters, Attribute& base) {
  const uint8_t first = parameters[0] != '\0' ? byte_of(parameters[0]) : 0;
  const auto signed_byte = [](char c) { return static_cast<int16_t>(static_cast<int8_t>(c)); };
  switch (command) {
    case '+': win_text_attr(++base); break;
    case '-': win_text_attr(--base); break;
    case 'A': win_text_attr(first); break;
    case 'F': win_text_attr(static_cast<Attribute>((first & 0x07) | (base & 0xF8))); break;
    case 'B': win_text_attr(static_cast<Attribute>((first & 0x70) | (base & 0x8F))); break;
    case 'I': win_text_attr(static_cast<Attribute>(base ^ 0x08)); break;
    case 'L': win_text_attr(static_cast<Attribute>(base ^ 0x80)); break;
    case 'X': win_text_attr(scr_reverse_attr(base)); break;
    case 'R': win_goto(signed_byte(parameters[0]), static_cast<int16_t>(cursor_interior_col(w))); break;
    case 'C': win_goto(static_cast<int16_t>(cursor_interior_row(w)), signed_byte(parameters[0])); break;
    case 'D': win_repeat_char(first, signed_byte(parameters[1])); break;
    case 'E':
      if (first == 'L') win_clear_eol();
      else if (first == 'S') win_clear_eos();
      else if (first == 'W') win_clear(w.window_attr);
      break;
    default: break;
  }
}

// Runs the sequences of one run, starting at an ESC; returns where ordinary
// handling of the string resumes. The base attribute is the text attribute
// at the start of the run. A string that ends inside a sequence's
// parameters ends there.
const char* run_escape_sequences(Window& w, const char* p) {
  Attribute base = w.text_attr;
  while (byte_of(*p) == ESCAPE) {
    const uint8_t command = byte_of(p[1]);
    if (command == '\0') return p + 1;  // a trailing ESC is ignored
    const int count = parameter_count(command);
    if (count < 0) return p + 1;  // the ESC is dropped; its follower is an ordinary character
    const char* parameters = p + 2;
    for (int i = 0; i < count; ++i)
      if (parameters[i] == '\0') return parameters + i;
    run_escape_command(w, command, parameters, base);
    p = parameters + count;
  }
  return p;
}

void clear_line_from(const Window& w, int row, int column) {
  for (int x = column; x <= last_col(w); ++x)
    scr_print_char(static_cast<int16_t>(row), static_cast<int16_t>(x), w.text_attr, window_system.fill_char);
}

}  // namespace

int16_t win_check_position(int16_t row, int16_t column) {
  const Window* w = active_window();
  if (w == nullptr) return 1;  // no interior to lie in
  if (row < 0 || row > w->end_row - w->start_row - 2 * w->border) return 1;
  if (column < 0 || column > w->end_col - w->start_col - 2 * w->border) return 1;
  return 0;
}

int16_t win_goto(int16_t row, int16_t column) {
  Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  if (win_check_position(row, column) != 0) return win_set_status(WS_BAD_POSITION);
  w->cursor_row = static_cast<uint8_t>(first_row(*w) + row);
  w->cursor_col = static_cast<uint8_t>(first_col(*w) + column);
  show_cursor(*w);
  return win_set_status(WS_OK);
}

int16_t win_get_cursor(int16_t& row, int16_t& column) {
  const Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  int16_t screen_row = 0, screen_col = 0;
  vid_get_cursor(screen_row, screen_col);
  row = static_cast<int16_t>(screen_row - first_row(*w));
  column = static_cast<int16_t>(screen_col - first_col(*w));
  return win_set_status(WS_OK);
}

int16_t win_print_at(int16_t row, int16_t column, Attribute a, const char* text) {
  const Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  if (win_check_position(row, column) != 0) return win_set_status(WS_BAD_POSITION);
  const auto screen_row = static_cast<int16_t>(first_row(*w) + row);
  const auto screen_col = static_cast<int16_t>(first_col(*w) + column);
  const size_t room = static_cast<size_t>(last_col(*w) - screen_col + 1);
  if (std::strlen(text) <= room) {
    scr_print_string(screen_row, screen_col, a, text);
    return win_set_status(WS_OK);
  }
  for (size_t i = 0; i < room; ++i)
    scr_print_char(screen_row, static_cast<int16_t>(screen_col + static_cast<int>(i)), a, byte_of(text[i]));
  return win_set_status(WS_TOO_LONG);
}

int16_t win_print_char_at(int16_t row, int16_t column, Attribute a, uint8_t c) {
  const Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  if (win_check_position(row, column) != 0) return win_set_status(WS_BAD_POSITION);
  write_screen(first_row(*w) + row, first_col(*w) + column, make_cell(c, vid_map_attr(a)));
  return win_set_status(WS_OK);
}

int16_t win_put_char(uint8_t c) {
  Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  if (has_interior(*w)) teletype(*w, c);
  show_cursor(*w);
  return win_set_status(WS_OK);
}

int16_t win_put_string(const char* text) {
  Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  const char* p = has_interior(*w) ? text : "";
  while (*p != '\0') {
    if (byte_of(*p) == ESCAPE) {
      p = run_escape_sequences(*w, p);
      wrap_and_scroll(*w);
    } else {
      teletype(*w, byte_of(*p++));
    }
  }
  show_cursor(*w);
  return win_set_status(WS_OK);
}

int16_t win_repeat_char(uint8_t c, int16_t count) {
  if (active_window() == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  for (int16_t i = 0; i < count; ++i) win_put_char(c);
  return window_system.status;
}

int16_t win_repeat_string(const char* text, int16_t count) {
  if (active_window() == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  for (int16_t i = 0; i < count; ++i) win_put_string(text);
  return window_system.status;
}

int16_t win_clear(Attribute a) {
  const Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  scr_fill(static_cast<int16_t>(first_row(*w)), static_cast<int16_t>(first_col(*w)),
           static_cast<int16_t>(last_row(*w)), static_cast<int16_t>(last_col(*w)), window_system.fill_char, a);
  return win_goto(0, 0);
}

int16_t win_clear_eol() {
  const Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  // Without interior cells the cursor sits on the bottom border: nothing to clear.
  if (has_interior(*w)) clear_line_from(*w, w->cursor_row, w->cursor_col);
  return win_set_status(WS_OK);
}

int16_t win_clear_eos() {
  const Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  if (!has_interior(*w)) return win_set_status(WS_OK);  // as win_clear_eol
  clear_line_from(*w, w->cursor_row, w->cursor_col);
  for (int row = w->cursor_row + 1; row <= last_row(*w); ++row) clear_line_from(*w, row, first_col(*w));
  show_cursor(*w);
  return win_set_status(WS_OK);
}

int16_t win_scroll(int16_t count, int16_t direction) {
  const Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  const int lines = std::min<int>(count, w->end_row - w->start_row + 1);
  pc_scroll(direction != 0, static_cast<uint8_t>(lines & 0xFF), w->window_attr, static_cast<uint8_t>(first_row(*w)),
            static_cast<uint8_t>(first_col(*w)), static_cast<uint8_t>(last_row(*w)),
            static_cast<uint8_t>(last_col(*w)));
  return win_set_status(WS_OK);
}

int16_t win_text_attr(Attribute a) {
  Window* w = active_window();
  if (w == nullptr) return win_set_status(WS_NO_ACTIVE_WINDOW);
  w->text_attr = vid_map_attr(a);
  return win_set_status(WS_OK);
}
