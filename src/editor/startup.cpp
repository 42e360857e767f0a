// Start-up and shutdown: the editor takes over the whole text screen for the
// run and leaves DOS exactly as it found it, with a credit line and exit code
// 0 on every way out.
#include "editor/startup.h"

#include <string>

#include "editor/exit_lines.h"
#include "editor/slots.h"
#include "platform/pc/pc.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/window.h"

int16_t saved_cursor_row = 0;
int16_t saved_cursor_col = 0;
ScreenCell* saved_screen = nullptr;
SlotFile* editor_slot_file = nullptr;
SlotScan editor_last_scan;

void editor_reset_startup_state() {
  saved_cursor_row = 0;
  saved_cursor_col = 0;
  saved_screen = nullptr;
}

const char editor_credit_line[] = "bmlevel " BMLEVEL_VERSION " - Bio Menace save-slot level and difficulty editor";

namespace {

// A cursor start line with bit 5 set hides the hardware cursor; 6 to 7 is
// the usual underline.
constexpr int16_t CURSOR_HIDDEN_START = 0x20;
constexpr int16_t CURSOR_HIDDEN_END = 0;
constexpr int16_t CURSOR_UNDERLINE_START = 6;
constexpr int16_t CURSOR_UNDERLINE_END = 7;

// Mouse set-up: mickeys per 8 pixels, and the software text cursor given
// before the menus choose their own look.
constexpr uint16_t MOUSE_MICKEYS_HORIZONTAL = 16;
constexpr uint16_t MOUSE_MICKEYS_VERTICAL = 8;
constexpr uint16_t MOUSE_SOFTWARE_CURSOR = 0;
constexpr uint16_t MOUSE_SCREEN_MASK = 0x0001;
constexpr uint16_t MOUSE_CURSOR_MASK = 0x0007;

// About one second at 18.2 ticks a second.
constexpr uint16_t SHUTDOWN_DELAY_TICKS = 18;

// The BIOS starts the count again from 0 at midnight, after this many ticks.
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// Ticks that passed between two readings. The count normally only grows
// (modulo 2^32); a step back by more than a day's worth is the midnight
// reset, after which the count has run from 0 to `now`.
uint32_t ticks_between(uint32_t earlier, uint32_t now) {
  const uint32_t forward = now - earlier;
  if (forward > TICKS_PER_DAY) return now + 1;
  return forward;
}

void set_up_mouse() {
  mouse_set_ratio(MOUSE_MICKEYS_HORIZONTAL, MOUSE_MICKEYS_VERTICAL);
  mouse_set_mode(static_cast<int16_t>(MOUSE_KEYS | MOUSE_MENUS));
  mouse_set_text_cursor(MOUSE_SOFTWARE_CURSOR, MOUSE_SCREEN_MASK, MOUSE_CURSOR_MASK);
}

void drop_typed_ahead_keys() {
  while (kbd_key_waiting()) kbd_read_char();
}

// The lines after exit that the last scan of the slots gives (see
// exit_lines.h): the names ignored for their case, why a slot is EMPTY
// although a file is there, and a hint naming the folder when it holds no
// saves at all; at the shutdown, so that they say what the user last saw.
void note_last_scan() {
  for (const std::string& note : save_scan_notes(editor_last_scan)) exit_lines_add(note.c_str());
}

}  // namespace

void editor_startup() {
  vid_get_cursor(saved_cursor_row, saved_cursor_col);
  vid_detect();
  // Without the Ctrl-C hot key nothing could end the program from a key
  // read, so a failed binding ends it at once, as a failed screen save does.
  if (kbd_set_hotkey(KEY_CTRL_C, editor_shutdown, 0) != 0) editor_shutdown();
  saved_screen = scr_save_screen();
  if (saved_screen == nullptr) editor_shutdown();
  vid_set_cursor_shape(CURSOR_HIDDEN_START, CURSOR_HIDDEN_END);
  if (mouse_init() != 0) set_up_mouse();
}

void editor_shutdown() {
  // The pointer would otherwise stay drawn over the DOS screen.
  if (mouse_mode != 0) mouse_hide();
  // Only the top window: the process ends, so nothing else needs freeing.
  win_close();
  // A slot file is open only while the confirmation waits, and nothing has
  // been written to it then: give it back unchanged.
  if (editor_slot_file != nullptr) {
    SlotFile* file = editor_slot_file;
    editor_slot_file = nullptr;
    save_close_slot(file);
  }
  drop_typed_ahead_keys();
  vid_set_cursor_shape(CURSOR_UNDERLINE_START, CURSOR_UNDERLINE_END);
  if (saved_screen != nullptr) {
    ScreenCell* screen = saved_screen;
    saved_screen = nullptr;
    scr_restore_screen(screen);
  }
  vid_set_cursor(saved_cursor_row, saved_cursor_col);
  note_last_scan();
  pc_print_line(editor_credit_line);
  exit_lines_print();
  timer_delay(SHUTDOWN_DELAY_TICKS);
  pc_exit(0);
}

// The PC model hands out the whole 32-bit count in one reading, so the timer
// interrupt can never change it between the two halves.
uint32_t timer_ticks() { return pc_timer_ticks(); }

void timer_delay(uint16_t ticks) {
  uint32_t last = timer_ticks();
  uint32_t passed = 0;
  while (passed < ticks) {
    const uint32_t now = timer_ticks();
    passed += ticks_between(last, now);
    last = now;
  }
}
