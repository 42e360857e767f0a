/*
 * Gives the tests ncurses' own answers: its null-ended name tables as vectors of pointers, and
 * tiparm's expansion copied into a string, since the library may reuse its buffer at the next
 * call.
 */
#include "terminal/ncurses_oracle.h"

#include <curses.h>
#include <term.h>

namespace {

std::vector<const char*> names(NCURSES_CONST char* const* table) {
  std::vector<const char*> out;
  for (; *table != nullptr; ++table) out.push_back(*table);
  return out;
}

}  // namespace

std::vector<const char*> ncurses_flag_names() { return names(boolnames); }
std::vector<const char*> ncurses_number_names() { return names(numnames); }
std::vector<const char*> ncurses_string_names() { return names(strnames); }

std::string ncurses_expand(const std::string& pattern, int p1, int p2) {
  const char* value = tiparm(pattern.c_str(), p1, p2);
  // A null from tiparm becomes an empty string, as std::string cannot be built from null.
  return value != nullptr ? value : "";
}
