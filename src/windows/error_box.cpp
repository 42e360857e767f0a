// The error box: a message in a small window near the cursor, with the bell,
// until a key or a click.
#include <cstring>

#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/decor.h"
#include "windows/output.h"
#include "windows/window.h"

namespace {

constexpr const char* ERROR_TITLE = "[ Error ]";
constexpr uint8_t BELL = 7;

// Below this row the box opens above the cursor, so that it stays on a
// 25-row screen.
constexpr int16_t LOWEST_ROW_BELOW_CURSOR = 20;

constexpr Attribute MONO_ERROR_ATTR = 0x07;
constexpr Attribute MONO_ERROR_TEXT_ATTR = 0x0F;

}  // namespace

int16_t win_error_box(const char* message) {
  const size_t length = std::strlen(message);
  const int columns = video_state.columns;
  // The box is the message and four cells wide (border, space, message, a
  // free cell, border); one wider than the screen is refused here already,
  // before any length could overflow the 16-bit sums below.
  if (length + 4 > static_cast<size_t>(columns)) return win_set_status(WS_TOO_LONG);
  const int16_t width = static_cast<int16_t>(length + 3);

  int16_t row = 0, column = 0;
  vid_get_cursor(row, column);
  const int16_t top = static_cast<int16_t>(row > LOWEST_ROW_BELOW_CURSOR ? row - 4 : row + 2);
  int16_t left = column;
  if (column + width >= columns) left = static_cast<int16_t>(columns - 1 - width);
  if (left < 0) return win_set_status(WS_TOO_LONG);

  // A monochrome screen has no red: the box is shown in plain and bright.
  if (video_state.monochrome == 1) {
    window_system.error_attr = MONO_ERROR_ATTR;
    window_system.error_text_attr = MONO_ERROR_TEXT_ATTR;
  }
  const auto box_attr = static_cast<Attribute>(window_system.error_attr);
  if (win_open(top, left, static_cast<int16_t>(top + 2), static_cast<int16_t>(left + width), BOX_SINGLE, box_attr,
               box_attr) == 0)
    return window_system.status;

  win_title(ERROR_TITLE, TITLE_CENTRE, box_attr);
  win_text_attr(static_cast<Attribute>(window_system.error_text_attr));
  win_put_char(' ');
  win_put_string(message);
  scr_console_char(BELL);
  (void)kbd_wait_key();
  win_close();
  vid_set_cursor(row, column);
  return win_set_status(WS_OK);
}
