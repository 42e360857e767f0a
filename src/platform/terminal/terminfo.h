// The terminal's description, read from the terminfo database by our own
// reader (terminfo_file.h), or taken from the entries built in for when no
// database has the terminal (terminfo_builtin.cpp).
#pragma once
#include <string>
#include <string_view>

// The capabilities the program reads, as the entry holds them (padding
// included). Absent or cancelled: false, -1, empty. The strings point into
// the loaded entry or into the built-in data, which live as long as the
// program. A capability is added here, in the tables below
// and, by `make terminfo-builtins`, in the built-in entries.
struct TerminfoCaps {
  bool am = false;    // auto_right_margin
  bool xenl = false;  // eat_newline_glitch
  int cols = -1;
  int lines = -1;
  int colors = -1;
  std::string_view acsc, bel, civis, clear, cnorm, cuf, cup, enacs, kmous, rmacs, rmcup, rmkx, smacs, smcup, smkx;
};

// A capability's terminfo name, its index in the standard order of its kind
// (the order of a compiled entry), and its field in TerminfoCaps.
struct TerminfoFlagField {
  const char* name;
  int index;
  bool TerminfoCaps::*field;
};
struct TerminfoNumberField {
  const char* name;
  int index;
  int TerminfoCaps::*field;
};
struct TerminfoStringField {
  const char* name;
  int index;
  std::string_view TerminfoCaps::*field;
};
inline constexpr TerminfoFlagField TERMINFO_FLAG_FIELDS[] = {{"am", 1, &TerminfoCaps::am},
                                                           {"xenl", 4, &TerminfoCaps::xenl}};
inline constexpr TerminfoNumberField TERMINFO_NUMBER_FIELDS[] = {
    {"cols", 0, &TerminfoCaps::cols}, {"lines", 2, &TerminfoCaps::lines}, {"colors", 13, &TerminfoCaps::colors}};
inline constexpr TerminfoStringField TERMINFO_STRING_FIELDS[] = {
    {"acsc", 146, &TerminfoCaps::acsc},  {"bel", 1, &TerminfoCaps::bel},      {"civis", 13, &TerminfoCaps::civis},
    {"clear", 5, &TerminfoCaps::clear},  {"cnorm", 16, &TerminfoCaps::cnorm}, {"cuf", 112, &TerminfoCaps::cuf},
    {"cup", 10, &TerminfoCaps::cup},     {"enacs", 155, &TerminfoCaps::enacs}, {"kmous", 355, &TerminfoCaps::kmous},
    {"rmacs", 38, &TerminfoCaps::rmacs}, {"rmcup", 40, &TerminfoCaps::rmcup}, {"rmkx", 88, &TerminfoCaps::rmkx},
    {"smacs", 25, &TerminfoCaps::smacs}, {"smcup", 28, &TerminfoCaps::smcup}, {"smkx", 89, &TerminfoCaps::smkx}};

// Loads the entry for `term`: from the database where ncurses looks
// ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS, then the system's folders), else
// the built-in one. Returns false with a message when there is neither.
bool ti_load(const char* term, std::string& error);
// The loaded entry's capabilities.
const TerminfoCaps& ti_caps();
// A string capability by name, without its padding; empty when the terminal
// lacks it (or when TerminfoCaps does not hold it).
std::string ti_string(const char* name);
// A numeric capability, -1 when absent.
int ti_number(const char* name);
bool ti_flag(const char* name);
// A parameterised string with up to two integer parameters (the others are
// 0), expanded as terminfo's language says, without padding.
std::string ti_expand(std::string_view pattern, int p1, int p2 = 0);
// `code` without its padding delays ("$<5>", "$<2*/>", "$<2/*>", "$<1.5>").
// They are meant for tputs, which we do not use: written as they are, the
// terminal shows them as text. A "$<" that is no delay stays.
std::string ti_strip_padding(std::string code);
