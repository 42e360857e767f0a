#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

bool ti_load(const char* term, int fd, std::string& error) {
  int status = 0;
  if (setupterm(term, fd, &status) == OK) return true;
  const char* name = term != nullptr ? term : "";
  error = status == 0 ? std::string("no terminfo entry for terminal type '") + name + "'"
                      : std::string("cannot read the terminfo database");
  return false;
}

std::string ti_string(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

int ti_number(const char* name) {
  const int value = tigetnum(name);
  return value < 0 ? -1 : value;
}

bool ti_flag(const char* name) { return tigetflag(name) > 0; }

std::string ti_expand(const std::string& pattern, int p1, int p2) {
  if (pattern.empty()) return {};
  const char* value = tiparm(pattern.c_str(), p1, p2);
  return value != nullptr ? value : std::string();
}
