// The Windows console back end's translations, kept free of the console
// calls so that they can be checked anywhere: input records to the PC's keys
// and mouse events, the PC's screen to console cells, and where on the
// console window the screen goes (or the notice that the window is too small).
// The records below carry the fields of the console's own records with the
// console's values, so the back end copies them across one to one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/types.h"

// ---- Input --------------------------------------------------------------

// The console's control-key state bits (dwControlKeyState).
constexpr uint32_t CONSOLE_RIGHT_ALT = 0x0001;
constexpr uint32_t CONSOLE_LEFT_ALT = 0x0002;
constexpr uint32_t CONSOLE_RIGHT_CTRL = 0x0004;
constexpr uint32_t CONSOLE_LEFT_CTRL = 0x0008;
constexpr uint32_t CONSOLE_SHIFT = 0x0010;
constexpr uint32_t CONSOLE_ENHANCED_KEY = 0x0100;

// A key record (KEY_EVENT_RECORD).
struct ConsoleKeyRecord {
  bool key_down = true;
  uint16_t repeat_count = 1;
  uint16_t virtual_key = 0;
  uint16_t scan_code = 0;
  char16_t character = 0;  // uChar.UnicodeChar
  uint32_t control_keys = 0;
};

// How many times a held key repeats at most from one record: the PC's
// keyboard buffer would not hold more either.
constexpr uint16_t CONSOLE_MAX_REPEAT = 16;

// The PC key for a key record, 0 when the record gives none: a key release,
// a modifier alone, Alt with a key, or a key the PC keyboard read does not
// report. Characters become the US keyboard's key for them, as on the PC
// whatever the console's keyboard layout.
KeyCode console_key(const ConsoleKeyRecord& record);
// How many keys the record stands for (a held key may come as one record).
uint16_t console_key_repeats(const ConsoleKeyRecord& record);

// The console's mouse button and event bits (MOUSE_EVENT_RECORD).
constexpr uint32_t CONSOLE_LEFT_BUTTON = 0x0001;    // FROM_LEFT_1ST_BUTTON_PRESSED
constexpr uint32_t CONSOLE_RIGHT_BUTTON = 0x0002;   // RIGHTMOST_BUTTON_PRESSED
constexpr uint32_t CONSOLE_MOUSE_MOVED = 0x0001;
constexpr uint32_t CONSOLE_DOUBLE_CLICK = 0x0002;
constexpr uint32_t CONSOLE_MOUSE_WHEELED = 0x0004;
constexpr uint32_t CONSOLE_MOUSE_HWHEELED = 0x0008;

// A mouse record: the pointer's cell in the screen buffer, the buttons held.
struct ConsoleMouseRecord {
  int16_t x = 0, y = 0;
  uint32_t buttons = 0;
  uint32_t flags = 0;
};

// A mouse event for the PC's driver model, in cells of the PC's screen.
struct ConsoleMouseEvent {
  enum class Kind : uint8_t { Move, Press, Release };
  Kind kind = Kind::Move;
  int button = 0;  // press and release: 0 left, 1 right (the PC driver's numbers)
  uint16_t row = 0, column = 0;
};

// Where the PC's screen stands in the console's screen buffer.
struct ConsoleLayout {
  bool fits = true;
  int origin_row = 0, origin_col = 0;  // buffer cell of the PC's top-left corner
  int window_rows = 25, window_cols = 80;
  int window_top = 0, window_left = 0;  // buffer cell of the window's top-left corner
};

// The buttons as the PC's driver was told of them, and those pressed while
// the screen could not be seen, which count only once released.
struct ConsoleMouseButtons {
  uint32_t held = 0;
  uint32_t ignored = 0;
};

// The events a mouse record makes, with the buttons before it (updated to
// those after). A position beside the screen counts as on its nearest edge.
// The wheel gives nothing, and so does a window too small for the screen:
// a press made then is ignored until its release, and a release then waits
// until the screen shows, so that no click starts or ends unseen.
std::vector<ConsoleMouseEvent> console_mouse_events(const ConsoleMouseRecord& record, ConsoleMouseButtons& buttons,
                                                    const ConsoleLayout& layout, int screen_rows,
                                                    int screen_cols);

// ---- Layout ---------------------------------------------------------------

// The PC's screen centred in the console window that shows the given part of
// the buffer; it does not fit when the window is smaller than the screen.
ConsoleLayout console_layout(int window_top, int window_left, int window_rows, int window_cols,
                             int screen_rows, int screen_cols);

// ---- Output ---------------------------------------------------------------

// A console cell (CHAR_INFO): the character in UTF-16 and the attribute
// word, whose low byte is the PC's attribute exactly. The console has no
// blink: bit 7 shows as a bright background, as on a PC with blinking off.
struct ConsoleCell {
  char16_t character = u' ';
  uint16_t attributes = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};
static_assert(sizeof(ConsoleCell) == 4, "laid out as CHAR_INFO");

ConsoleCell console_cell(ScreenCell cell);

// A stretch of whole rows of the screen to write in one call.
struct ConsoleRowRun {
  int first_row = 0, row_count = 0;
};

// The runs of consecutive rows in which `now` differs from `before` (both
// rows x columns cells); every row when `before` has another size.
std::vector<ConsoleRowRun> console_changed_rows(const std::vector<ScreenCell>& before,
                                                const std::vector<ScreenCell>& now, int rows, int columns);

// The console cells of `rows` rows starting at `first_row`.
void console_row_cells(const std::vector<ScreenCell>& screen, int columns, ConsoleRowRun run,
                       std::vector<ConsoleCell>& out);
