#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cctype>

#include "platform/pc/cp437.h"
#include "platform/pc/quote.h"

namespace {

// The length of the delay that starts at code[at], or 0 when none does:
// "$<", a number of milliseconds with at most one decimal place ("5", "1.5",
// ".5"), then any run of "*" (per line affected) and "/" (mandatory) in
// either order, as tputs reads them, and ">".
size_t padding_length(const std::string& code, size_t at) {
  if (code.compare(at, 2, "$<") != 0) return 0;
  size_t i = at + 2;
  const auto is_digit = [&] { return i < code.size() && std::isdigit(static_cast<unsigned char>(code[i])); };
  bool number = false;
  while (is_digit()) {
    ++i;
    number = true;
  }
  if (i < code.size() && code[i] == '.') {
    ++i;
    if (is_digit()) {
      ++i;
      number = true;
    }
  }
  if (!number) return 0;
  while (i < code.size() && (code[i] == '*' || code[i] == '/')) ++i;
  if (i >= code.size() || code[i] != '>') return 0;
  return i + 1 - at;
}

}  // namespace

std::string ti_strip_padding(std::string code) {
  size_t kept = 0;
  for (size_t i = 0; i < code.size();) {
    if (const size_t skip = padding_length(code, i); skip != 0) {
      i += skip;
      continue;
    }
    code[kept++] = code[i++];
  }
  code.resize(kept);
  return code;
}

bool ti_load(const char* term, int fd, std::string& error) {
  int status = 0;
  if (setupterm(term, fd, &status) == OK) return true;
  const char* name = term != nullptr ? term : "";  // TERM's value, as the user set it
  error = status == 0 ? "no terminfo entry for terminal type " + quote_value(name, locale_is_utf8())
                      : std::string("cannot read the terminfo database");
  return false;
}

std::string ti_string(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return ti_strip_padding(value);
}

int ti_number(const char* name) {
  const int value = tigetnum(name);
  return value < 0 ? -1 : value;
}

bool ti_flag(const char* name) { return tigetflag(name) > 0; }

std::string ti_expand(const std::string& pattern, int p1, int p2) {
  if (pattern.empty()) return {};
  const char* value = tiparm(pattern.c_str(), p1, p2);
  return value != nullptr ? ti_strip_padding(value) : std::string();
}
