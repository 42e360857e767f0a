// A thin wrapper over the terminfo database. Only this file's .cpp includes
// <term.h>, whose macros (columns, lines, ...) would clash with our names.
#pragma once
#include <string>

// Loads the entry for `term` (or $TERM when null) for the terminal on fd.
// Returns false with a message when there is no usable entry.
bool ti_load(const char* term, int fd, std::string& error);
// A string capability without its padding, empty when the terminal lacks it.
std::string ti_string(const char* name);
// A numeric capability, -1 when absent.
int ti_number(const char* name);
bool ti_flag(const char* name);
// A parameterised string with up to two integer parameters, without padding.
std::string ti_expand(const std::string& pattern, int p1, int p2 = 0);
// `code` without its padding delays ("$<5>", "$<2*/>", "$<2/*>", "$<1.5>").
// They are meant for tputs, which we do not use: written as they are, the
// terminal shows them as text. A "$<" that is no delay stays.
std::string ti_strip_padding(std::string code);
