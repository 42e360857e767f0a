// The Windows console back end's translations, kept free of the console
// calls so that they can be checked anywhere: input records to the PC's keys
// and mouse events, the PC's screen to console cells, and where on the
// console window the screen goes (or the notice that the window is too small).
// The records below carry the fields of the console's own records with the
// console's values, so the back end copies them across one to one.
#pragma once
#include <atomic>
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

// ---- A batch of input records --------------------------------------------

// One input record of a batch, as the back end read it: a key, a mouse
// record, or a size record with the layout of the window as it is then.
struct ConsoleInputRecord {
  enum class Kind : uint8_t { Key, Mouse, Size, Other };
  Kind kind = Kind::Other;
  ConsoleKeyRecord key;
  ConsoleMouseRecord mouse;
  ConsoleLayout layout;
};

// What the PC is given from a batch: keys, and mouse events.
struct ConsoleInputEvent {
  bool is_key = true;
  KeyCode key = 0;
  ConsoleMouseEvent mouse;
};

// What input depends on from one record to the next, and from one batch to
// the next: the layout the screen is drawn in, whether input is held, and the
// mouse buttons.
struct ConsoleInputState {
  ConsoleLayout layout;
  // The layout or the buffer changed and the screen has not been presented
  // since: what the user sees is not what a key or a click would act on.
  bool held = false;
  bool repaint = false;  // the buffer's contents are unknown: draw every cell

  ConsoleMouseButtons buttons;
};

// The events a batch of records gives, in their order. A size record holds
// input from there on, in this batch and the next, until
// console_screen_presented (and asks for a full repaint); so does a window
// too small for the screen. Held keys are dropped, as while the size notice shows, except
// Ctrl-C, the way out; clicks follow the mouse rule above.
std::vector<ConsoleInputEvent> console_batch_events(const std::vector<ConsoleInputRecord>& records,
                                                    ConsoleInputState& state, int screen_rows, int screen_cols);
bool console_same_layout(const ConsoleLayout& a, const ConsoleLayout& b);
// Takes a layout learnt outside a size record (the window read again): held
// from now on when it differs. Whether it differed.
bool console_layout_changed(ConsoleInputState& state, const ConsoleLayout& layout);
// The screen was presented in state.layout, or the size notice where it
// does not fit: no repaint is owed, and input counts again when it fits.
void console_screen_presented(ConsoleInputState& state);

// ---- The end in a window of its own ---------------------------------------

// Whether the program, as it ends, waits for a key before its console
// window closes: when it printed lines for the user to read on the console
// and it is the only process attached to that console (GetConsoleProcessList
// counts 1 when Explorer started it by a double click, more from a command
// prompt, 0 when the count could not be had), and a key can come from its
// standard input.
bool console_waits_at_end(uint32_t process_count, bool lines_to_read, bool input_is_console);
// Whether a key record closes the waiting window: any key pressed, except
// a modifier alone.
bool console_closing_key(const ConsoleKeyRecord& record);

// ---- Giving the console back ----------------------------------------------

// The console's input mode bits that matter when it is set back.
constexpr uint32_t CONSOLE_INSERT_MODE = 0x0020;     // ENABLE_INSERT_MODE
constexpr uint32_t CONSOLE_QUICK_EDIT_MODE = 0x0040; // ENABLE_QUICK_EDIT_MODE
constexpr uint32_t CONSOLE_EXTENDED_FLAGS = 0x0080;  // ENABLE_EXTENDED_FLAGS

// The input mode to set back at the end: the one found at start; quick-edit
// and insert mode come back only with the flag that says they are given.
uint32_t console_restored_input_mode(uint32_t saved);

// The console calls that give the console back, one function each, so that
// the restore step is checked without a console.
struct ConsoleRestoreCalls {
  void (*show_first_buffer)(void* context);
  void (*set_input_mode)(void* context, uint32_t mode);
  void (*flush_input)(void* context);  // keys and clicks meant for the program are not the shell's
  void (*close_our_buffer)(void* context);
};

// Gives the console back once, whichever way out gets here first (the
// normal end, exit, abort, terminate, a crash): the first screen buffer
// active again, then the input mode, then the input flushed and our buffer
// closed. `held` is cleared by one atomic exchange, so a second way out
// arriving meanwhile does nothing; no allocation or lock, so it may run in
// a signal handler. Whether this call gave it back.
bool console_restore(std::atomic<bool>& held, uint32_t saved_input_mode, const ConsoleRestoreCalls& calls,
                     void* context);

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
