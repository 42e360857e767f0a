// The virtual PC: the state and services that the BIOS, DOS and the mouse
// driver provided to the program, kept in one model that every back end
// shares. The layers above call only these functions; a back end feeds the
// model with input events and shows its video memory.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/pc/types.h"

// ---- Video memory -------------------------------------------------------

constexpr uint16_t PC_SEGMENT_COLOUR = 0xB800;
constexpr uint16_t PC_SEGMENT_MONO = 0xB000;
// A segment is 64 KB: room for 32768 cells, more than any screen the BIOS
// bytes can describe (60 rows of 255 columns).
constexpr size_t PC_SEGMENT_CELLS = 32768;

// The cells of the video memory (or multitasker buffer) at a segment. Any
// segment gives a valid array of PC_SEGMENT_CELLS cells: those a screen has
// covered start blank (a space, light grey on black), those past every
// screen so far hold 0 until one covers them.
ScreenCell* pc_video_memory(uint16_t segment);

// INT 10h 0Fh: the current video mode (3 colour, 7 monochrome).
uint8_t pc_video_mode();
// INT 10h 02h / 03h / 01h: the hardware cursor of page 0.
void pc_set_cursor(uint8_t row, uint8_t column);
void pc_get_cursor(uint8_t& row, uint8_t& column, uint8_t& start_line, uint8_t& end_line);
void pc_set_cursor_shape(uint8_t start_line, uint8_t end_line);
// INT 10h 06h (up) / 07h (down): scroll a rectangle of the displayed video
// memory by n lines (0 blanks it), filling with blanks in attr.
void pc_scroll(bool up, uint8_t lines, Attribute attr, uint8_t top, uint8_t left, uint8_t bottom,
               uint8_t right);

// BIOS data area bytes.
constexpr uint16_t BIOS_ROWS_MINUS_ONE = 0x84;  // 0040h:0084h
constexpr uint16_t BIOS_COLUMNS = 0x4A;         // 0040h:004Ah
uint8_t pc_bios_byte(uint16_t offset);

// INT 21h 2B01h: does a multitasker answer? INT 10h FEh: its video buffer
// for the given segment (the screen is then shown from that buffer).
bool pc_multitasker_present();
uint16_t pc_multitasker_buffer(uint16_t segment);

// The BIOS tick count at 0040h:006Ch, about 18.2 ticks a second.
uint32_t pc_timer_ticks();

// ---- Keyboard and console ----------------------------------------------

// INT 21h 0Bh: is a key waiting? Answers at once, except in a program that
// polls the keyboard alone: when the two queries before found nothing, with
// no input, no mouse read and no change on the screen since, this one waits
// until input arrives (see idle_rule.h). The program cannot tell, since
// nothing it watches changes meanwhile.
bool pc_key_waiting();
// INT 16h 00h: wait for a key and remove it.
KeyCode pc_read_bios_key();
// INT 21h 07h: wait for a character, no echo; an extended key gives 0 and
// then its scan code.
uint8_t pc_read_char();
// INT 21h 02h: a character to standard output (the program sends only BEL).
void pc_console_char(uint8_t c);

// ---- Mouse driver (INT 33h) ------------------------------------------------

// INT 33h functions, the value of AX.
constexpr uint16_t INT33_RESET = 0x0000;
constexpr uint16_t INT33_SHOW = 0x0001;
constexpr uint16_t INT33_HIDE = 0x0002;
constexpr uint16_t INT33_STATUS = 0x0003;
constexpr uint16_t INT33_MOVE = 0x0004;
constexpr uint16_t INT33_PRESSES = 0x0005;
constexpr uint16_t INT33_RELEASES = 0x0006;
constexpr uint16_t INT33_TEXT_CURSOR = 0x000A;
constexpr uint16_t INT33_RATIO = 0x000F;

struct MouseRegisters {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
// Calls the driver with the registers set as INT 33h takes them and returns
// them as the driver leaves them. Without a driver the registers come back
// unchanged (function 0 then reports AX = 0).
void pc_mouse_call(MouseRegisters& regs);
// DOS major version (INT 21h 30h) and the INT 33h vector as segment:offset
// (INT 21h 3533h; 0 when no handler is installed).
uint8_t pc_dos_major_version();
uint32_t pc_mouse_vector();

// ---- The menu bar -------------------------------------------------------------

// The menu layer's selection bar, just drawn at a row and column of the
// screen over `width` cells. The screen holds only cells: back ends follow the
// selection from this (a parked cursor, an announcement) for as long as
// video memory still shows the bar as it was drawn.
// `hot_keys` says where the menu's other items show their hot keys: the
// cells of that attribute inside that rectangle (none when the attribute
// is 0), so that a back end can mark them where colours cannot (forced
// colours in a browser).
struct PcMenuHotKeys {
  Attribute attr = 0;
  uint8_t top = 0, left = 0, bottom = 0, right = 0;  // inclusive
  bool operator==(const PcMenuHotKeys&) const = default;
};
void pc_menu_bar(uint8_t row, uint8_t column, uint8_t width, PcMenuHotKeys hot_keys = {});

// The menu on screen, told by the menu layer once its items are drawn and
// before its bar: the title on its window's border, its window's interior on
// the screen, whether the bar moves along a row (Left and Right) or down a
// column (Up and Down), then each item in the order added. A back end may
// mirror it (the page's own controls, its screen reader's words); the item
// under the bar is the one the bar's cells start on. Choosing an item comes
// back only as input (its hot key, keys, a click).
void pc_menu_open(const char* title, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, bool horizontal);
// One item: its text as drawn, the character that chooses it, whether it
// can be chosen, and its cells on the screen.
void pc_menu_item(const char* text, uint8_t hotkey, bool enabled, uint8_t row, uint8_t column, uint8_t width);
// The item of the menu last opened that was just chosen (its index in the
// order added).
void pc_menu_chosen(int index);

// ---- Heap, standard output, exit -------------------------------------------

// Every allocation of the program goes through here, so tests can make the
// n-th one fail. Returns nullptr when memory is short.
void* pc_alloc(size_t bytes);
void pc_free(void* block);

// A line to standard output, and the end of the process.
void pc_print_line(const char* line);
// A line to standard error, once the screen has been given back.
void pc_print_error_line(const char* line);
[[noreturn]] void pc_exit(int code);

// ---- The model, for back ends ------------------------------------------------

struct MouseButtonCounters {
  uint16_t presses = 0, releases = 0;
  uint16_t press_x = 0, press_y = 0, release_x = 0, release_y = 0;
};

struct MouseDriver {
  bool installed = false;
  uint16_t x = 0, y = 0;  // position in driver units
  uint16_t buttons = 0;   // bit 0 left, bit 1 right held down
  MouseButtonCounters counters[2];
  int16_t visibility = -1;  // 0 shown, below 0 hidden
  uint16_t cursor_type = 0, screen_mask = 0x77FF, cursor_mask = 0x7700;
  uint16_t ratio_x = 8, ratio_y = 16;
  uint16_t max_x = 639, max_y = 199;
};

// Where a back end plugs in: the whole contract of a back end, so that one
// that misses a call cannot be built (see PcCompleteBackend). The program's
// entry (or a test) starts it and installs it; from then on the PC calls it
// to fetch input, to show the screen when the program waits, and to end the
// process.
struct PcBackend {
  virtual ~PcBackend() = default;
  // Takes over the device (a terminal, a console). On failure returns false
  // with a one-line reason for the user, and the device is untouched.
  virtual bool start(std::string& error) = 0;
  // Makes this the PC's back end (pc_reset(this)) and puts the PC in
  // power-on state as the device can show it: video mode 7 for a screen
  // without colours, the mouse driver when there is a mouse.
  virtual void install() = 0;
  // Delivers pending input events into the model (pc_feed_*). When `block`
  // is set, presents the screen first and waits until at least one event
  // arrived.
  virtual void pump_input(bool block) = 0;
  // The tick count. `idle` is set when the program has read the same count
  // before: a back end may sleep until the next tick instead of spinning.
  virtual uint32_t ticks(bool idle) = 0;
  virtual void bell() = 0;
  virtual void print_line(const char* line) = 0;
  virtual void print_error_line(const char* line) = 0;
  [[noreturn]] virtual void exit(int code) = 0;
};

// A back end that implements every call of PcBackend. Each back end checks
// it beside its declaration (static_assert), so that a missing call is
// reported there, whichever program uses the back end.
template <typename Backend>
concept PcCompleteBackend = std::derived_from<Backend, PcBackend> && !std::is_abstract_v<Backend>;

struct PcState {
  uint8_t video_mode = 3;
  uint8_t bios_rows_minus_one = 24;
  uint8_t bios_columns = 80;
  bool multitasker = false;
  uint16_t multitasker_segment = 0x2000;
  bool multitasker_buffer_used = false;  // the screen is shown from its buffer
  int multitasker_buffer_calls = 0;       // INT 10h FEh calls made, and the segment of the last
  uint16_t multitasker_buffer_asked_for = 0;
  uint8_t cursor_row = 0, cursor_col = 0;
  uint8_t cursor_start = 6, cursor_end = 7;
  uint8_t dos_major = 5;
  uint32_t mouse_vector = 0;
  MouseDriver mouse;
};

extern PcState pc_state;

// Puts the model back to power-on state (video memory blank, keyboard empty,
// every allocation still live given back) and installs the back end.
void pc_reset(PcBackend* backend);

// Input from a back end.
void pc_feed_key(KeyCode key);
void pc_feed_mouse_move(uint16_t row, uint16_t column);  // in text cells
void pc_feed_mouse_button(int button, bool pressed);
size_t pc_keys_buffered();

// The displayed screen: the memory shown, and its rows and columns as the
// BIOS bytes describe them.
uint16_t pc_display_segment();
uint8_t pc_screen_rows();
uint8_t pc_screen_columns();
// The cell as the user sees it, with the mouse's software cursor applied.
ScreenCell pc_displayed_cell(uint8_t row, uint8_t column);
// The whole screen as the user sees it, row after row, pc_screen_rows() x
// pc_screen_columns() cells: what pc_displayed_cell gives for each, at the
// cost of one copy of the video memory.
void pc_displayed_screen(std::vector<ScreenCell>& cells);
bool pc_mouse_cursor_visible();

// The bar last told by pc_menu_bar; `serial` counts the bars told since
// reset, so that a bar drawn again is a change too.
struct PcMenuBar {
  uint8_t row = 0, column = 0, width = 0;
  uint32_t serial = 0;
  PcMenuHotKeys hot_keys;
};
// True, with the bar, while the displayed video memory still holds its cells
// exactly as they were drawn; false when no bar is shown (none was told, or
// a window or the next screen has covered it).
bool pc_menu_bar_shown(PcMenuBar& bar);

// The menu last told by pc_menu_open and pc_menu_item; `serial` counts the
// menus told since reset.
struct PcMenuItem {
  std::string text;  // code page 437 bytes, as drawn
  uint8_t hotkey = 0;
  bool enabled = true;
  uint8_t row = 0, column = 0, width = 0;
};
struct PcMenu {
  std::string title;
  uint8_t top = 0, left = 0, bottom = 0, right = 0;  // the window's interior
  bool horizontal = false;
  std::vector<PcMenuItem> items;
  uint32_t serial = 0;
};
const PcMenu& pc_menu_told();
// An item chosen: the serial of the menu it was in, and its index there.
struct PcMenuChoice {
  uint32_t menu_serial = 0;
  int index = 0;
  bool operator==(const PcMenuChoice&) const = default;
};
// The items chosen since the last call, oldest first (the last few only,
// for a back end that never asks).
std::vector<PcMenuChoice> pc_take_menu_choices();
// The item of `menu` the bar starts on, -1 when it is on none.
int pc_menu_current(const PcMenu& menu, const PcMenuBar& bar);
// Where the last few menus told show their hot keys now: each enabled
// item's first cell holding its hot key, while video memory still holds
// every cell of that item as it was when the item was told (not under the
// bar, not covered since). For a back end that marks hot keys where the
// attributes alone do not set them apart (a monochrome screen).
struct PcCellPosition {
  uint8_t row = 0, column = 0;
  bool operator==(const PcCellPosition&) const = default;
};
void pc_menu_hot_keys_shown(std::vector<PcCellPosition>& cells);

// Heap bookkeeping for tests.
void pc_fail_allocation(long nth);  // the nth allocation from now fails (1 = next); 0 none
void pc_fail_allocations_from(long nth);  // the nth and every later one fail
long pc_allocation_count();               // allocations made since reset
size_t pc_live_allocations();
size_t pc_live_bytes();
