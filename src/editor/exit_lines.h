// The lines printed on standard error after the credit line, once the
// screen has been given back: why an error box came, and what the user
// should know about the folder. Whoever learns a reason adds its line when
// it learns it; the shutdown hands them all to the back end, in the order
// added, each line once.
#pragma once

// Adds "bmlevel: " and `text` as a line, unless the same line is held already
// (a slot listed EMPTY for a reason, then chosen, gives one line, not two).
void exit_lines_add(const char* text);
// Hands every line to pc_print_error_line, in the order added, and forgets
// them.
void exit_lines_print();
// No line held, as at load (tests run the program many times in one process).
void exit_lines_reset();
