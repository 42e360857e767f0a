#include "screen/mouse.h"

#include "platform/pc/pc.h"
#include "screen/video.h"

uint16_t mouse_mode = 0;

void mouse_reset_state() { mouse_mode = 0; }

namespace {

constexpr int16_t HIGHEST_MODE = MOUSE_KEYS | MOUSE_MENUS;

MouseRegisters call_driver(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  MouseRegisters regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  pc_mouse_call(regs);
  return regs;
}

// Driver units to text cells and back, in 16 bits as the driver takes them.
uint16_t units_to_row(uint16_t vertical) { return static_cast<uint16_t>(vertical / video_state.mouse_row_units); }
uint16_t units_to_column(uint16_t horizontal) {
  return static_cast<uint16_t>(horizontal / video_state.mouse_column_units);
}
uint16_t row_to_units(uint16_t row) { return static_cast<uint16_t>(row * video_state.mouse_row_units); }
uint16_t column_to_units(uint16_t column) { return static_cast<uint16_t>(column * video_state.mouse_column_units); }

}  // namespace

uint16_t mouse_init() {
  const uint8_t dos = pc_dos_major_version();
  if (dos < 2) return 0;
  // DOS 2 leaves the vector empty when no driver is loaded, and calling
  // through an empty vector would jump to address 0.
  if (dos < 3 && pc_mouse_vector() == 0) return 0;
  const MouseRegisters regs = call_driver(INT33_RESET);
  if (regs.ax != 0) mouse_mode = MOUSE_KEYS;
  return regs.ax;
}

void mouse_show() { call_driver(INT33_SHOW); }

void mouse_hide() { call_driver(INT33_HIDE); }

void mouse_get_status(uint16_t& buttons, uint16_t& row, uint16_t& column) {
  const MouseRegisters regs = call_driver(INT33_STATUS);
  buttons = regs.bx;
  row = units_to_row(regs.dx);
  column = units_to_column(regs.cx);
}

void mouse_move_to(uint16_t row, uint16_t column) {
  call_driver(INT33_MOVE, 0, column_to_units(column), row_to_units(row));
}

void mouse_get_release(uint16_t button, uint16_t& buttons, uint16_t& count, uint16_t& row, uint16_t& column) {
  const MouseRegisters regs = call_driver(INT33_RELEASES, button);
  buttons = regs.ax;
  count = regs.bx;
  row = units_to_row(regs.dx);
  column = units_to_column(regs.cx);
}

void mouse_clear_buttons() {
  // Reading a counter empties it; the values are of no interest here.
  call_driver(INT33_PRESSES, 0);
  call_driver(INT33_PRESSES, 1);
  call_driver(INT33_RELEASES, 0);
  call_driver(INT33_RELEASES, 1);
}

void mouse_set_text_cursor(uint16_t type, uint16_t screen_mask, uint16_t cursor_mask) {
  call_driver(INT33_TEXT_CURSOR, type, screen_mask, cursor_mask);
}

void mouse_set_ratio(uint16_t horizontal, uint16_t vertical) { call_driver(INT33_RATIO, 0, horizontal, vertical); }

void mouse_set_mode(int16_t mode) {
  if (mode < 0) mode = 0;
  if (mode > HIGHEST_MODE) mode = HIGHEST_MODE;
  // A mode of 0 is final: without a mouse mode nothing turns the mouse on.
  if (mouse_mode != 0) mouse_mode = static_cast<uint16_t>(mode);
}
