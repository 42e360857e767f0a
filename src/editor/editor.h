// The editor main loop: the main window, the four menus, the verify window
// and the patch.
#pragma once
#include "platform/pc/types.h"

extern Attribute colour_text;
extern Attribute colour_border;
extern Attribute colour_bar;
extern Attribute colour_hotkey;

struct SlotFile;
// The slot file held open while the confirmation waits, else none. Kept
// here so that a shutdown from inside that wait can give it back unwritten.
extern SlotFile* editor_slot_file;

// Adds the lines after exit that the last scan of the slots gives (see
// exit_lines.h): the names ignored for their case, why a slot is EMPTY
// although a file is there, and a hint naming the folder when it holds no
// saves at all.
// The shutdown calls it, so that the lines say what the user last saw.
void editor_note_last_scan();

// Gives back a slot file a run cut short left open, forgets the last scan
// and puts the colours back to their load values (tests run the program
// many times in one process).
// Call before the PC is reset: the file's record lives in its heap.
void editor_reset_state();

[[noreturn]] void editor_main();
void editor_set_colours();
void editor_slot_menu_open();
void editor_level_menu_open();
void editor_difficulty_menu_open();
