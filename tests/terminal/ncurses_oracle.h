// ncurses as the oracle for the program's own terminfo code, in a file of
// its own: <term.h>'s macros (lines, columns, ...) would clash with names
// elsewhere. The program itself links no terminfo library.
#pragma once
#include <string>
#include <vector>

// The standard capabilities' names, in the order of a compiled entry.
std::vector<const char*> ncurses_flag_names();
std::vector<const char*> ncurses_number_names();
std::vector<const char*> ncurses_string_names();
// ncurses' expansion of `pattern` with two integer parameters (tiparm).
std::string ncurses_expand(const std::string& pattern, int p1, int p2);
