// The editor main loop: the main window, the four menus, the verify window
// and the patch.
#pragma once
#include <string>

#include "platform/pc/types.h"

extern Attribute colour_text;
extern Attribute colour_border;
extern Attribute colour_bar;
extern Attribute colour_hotkey;

struct SlotFile;
// The slot file held open while the confirmation waits, else none. Kept
// here so that a shutdown from inside that wait can give it back unwritten.
extern SlotFile* editor_slot_file;

// Lines for standard error, printed by the shutdown after the credit line
// so that the user reads them once the screen is given back: which slot
// file an error box was about and why, and a hint when the folder holds no
// saves at all. Empty when there is nothing to say.
extern std::string editor_error_line;
extern std::string editor_hint_line;

// Gives back a slot file a run cut short left open and puts the colours back
// to their load values (tests run the program many times in one process).
// Call before the PC is reset: the file's record lives in its heap.
void editor_reset_state();

[[noreturn]] void editor_main();
void editor_set_colours();
void editor_slot_menu_open();
void editor_level_menu_open();
void editor_difficulty_menu_open();
