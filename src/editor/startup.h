// Start-up and shutdown: taking over the screen and giving it back. The main
// loop (editor.h) calls these; they call nothing of it.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

extern int16_t saved_cursor_row;
extern int16_t saved_cursor_col;
extern ScreenCell* saved_screen;

struct SlotFile;
// The slot file held open while the confirmation waits, else none. The main
// loop sets it; a shutdown from inside that wait gives it back unwritten.
extern SlotFile* editor_slot_file;
struct SlotScan;
// The last scan of the slots: what the slot list on screen came from, and
// what the lines after the run say of it. The main loop sets it.
extern SlotScan editor_last_scan;

// Puts the saved cursor and screen back to their load values (tests run the
// program many times in one process); the screen went with the PC's heap.
void editor_reset_startup_state();

void editor_startup();
[[noreturn]] void editor_shutdown();
uint32_t timer_ticks();
void timer_delay(uint16_t ticks);

// The line printed to standard output at the end of every run.
extern const char editor_credit_line[];
