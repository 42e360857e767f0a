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

[[noreturn]] void editor_main();
void editor_set_colours();
void editor_slot_menu_open();
void editor_level_menu_open();
void editor_difficulty_menu_open();
