#include "platform/terminal/terminfo.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/pc/cp437.h"
#include "platform/pc/quote.h"
#include "platform/terminal/terminfo_file.h"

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

namespace {

// The loaded entry: its file's bytes, which its capabilities point into.
std::string loaded_bytes;
TerminfoCaps loaded;

}  // namespace

bool ti_load(const char* term, std::string& error) {
  const std::string_view name = term != nullptr ? term : "";
  TerminfoEntry entry;
  if (terminfo_find(name, loaded_bytes, entry)) {
    loaded = entry.caps();
    return true;
  }
  loaded_bytes.clear();
  if (const TerminfoCaps* builtin = terminfo_builtin(name); builtin != nullptr) {
    loaded = *builtin;
    return true;
  }
  loaded = TerminfoCaps();
  error = "no terminfo entry for terminal type " + quote_value(name, locale_is_utf8());
  return false;
}

const TerminfoCaps& ti_caps() { return loaded; }

std::string ti_string(const char* name) {
  for (const auto& f : TERMINFO_STRING_FIELDS)
    if (std::strcmp(f.name, name) == 0) return ti_strip_padding(std::string(loaded.*f.field));
  return {};
}

int ti_number(const char* name) {
  for (const auto& f : TERMINFO_NUMBER_FIELDS)
    if (std::strcmp(f.name, name) == 0) return loaded.*f.field;
  return -1;
}

bool ti_flag(const char* name) {
  for (const auto& f : TERMINFO_FLAG_FIELDS)
    if (std::strcmp(f.name, name) == 0) return loaded.*f.field;
  return false;
}

namespace {

// The expansion of a parameterised string: a stack machine over "%" codes
// (terminfo(5)), with arithmetic that wraps instead of overflowing.
class Expansion {
 public:
  Expansion(std::string_view pattern, int p1, int p2) : pattern_(pattern) {
    params_[0] = p1;
    params_[1] = p2;
  }

  std::string run() {
    // A string that names no parameter takes them from the stack, the
    // first on top (termcap's way).
    if (pattern_.find("%p") == std::string_view::npos) {
      push(params_[1]);
      push(params_[0]);
    }
    while (at_ < pattern_.size()) {
      const char c = pattern_[at_++];
      if (c != '%') out_.push_back(c);
      else code();
    }
    return std::move(out_);
  }

 private:
  static constexpr size_t STACK = 20;
  static constexpr int MAX_WIDTH = 10000;

  std::string_view pattern_;
  size_t at_ = 0;
  std::string out_;
  int params_[9] = {};
  int stack_[STACK] = {};
  size_t depth_ = 0;
  int variables_[52] = {};  // a-z, then A-Z
  std::string format_;

  void push(int value) {
    if (depth_ < STACK) stack_[depth_++] = value;
  }
  int pop() { return depth_ > 0 ? stack_[--depth_] : 0; }
  char next() { return at_ < pattern_.size() ? pattern_[at_++] : '\0'; }

  static int wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

  // After "%": the printf-like flags, width and precision, if any ("%:-3d",
  // "%02x", "%.2d"), then the code they apply to.
  void code() {
    format_ = "%";
    int width = 0;
    for (bool minus_flag = false; at_ < pattern_.size();) {
      const char c = pattern_[at_];
      if (c == ':') minus_flag = true;
      else if (c == '#' || c == ' ' || c == '.' || (c == '-' && minus_flag)) format_ += c;
      else if (c >= '0' && c <= '9') {
        width = width * 10 + (c - '0');
        if (width > MAX_WIDTH) return;  // no expansion that large
        format_ += c;
      } else
        break;
      ++at_;
      if (c == '.') width = 0;
    }
    operation(next());
  }

  void print(char conversion, int value) {
    format_ += conversion;
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format_.c_str(), value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
      out_.append(buffer, static_cast<size_t>(n));
      return;
    }
    std::string wide(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(wide.data(), wide.size(), format_.c_str(), value);
    out_.append(wide.data(), static_cast<size_t>(n));
  }

  void binary(char op) {
    const int64_t y = pop(), x = pop();
    switch (op) {
      case '+': push(wrap(x + y)); break;
      case '-': push(wrap(x - y)); break;
      case '*': push(wrap(x * y)); break;
      case '/': push(y != 0 ? wrap(x / y) : 0); break;
      case 'm': push(y != 0 ? wrap(x % y) : 0); break;
      case '&': push(wrap(x & y)); break;
      case '|': push(wrap(x | y)); break;
      case '^': push(wrap(x ^ y)); break;
      case '=': push(x == y); break;
      case '<': push(x < y); break;
      case '>': push(x > y); break;
      case 'A': push(x != 0 && y != 0); break;
      case 'O': push(x != 0 || y != 0); break;
      default: break;
    }
  }

  // Past the "%e" or "%;" that ends the current branch (`to_else`: "%e"
  // also ends it), nested conditions skipped whole.
  void skip_branch(bool to_else) {
    int level = 0;
    while (at_ < pattern_.size()) {
      if (pattern_[at_++] != '%' || at_ >= pattern_.size()) continue;
      const char c = pattern_[at_++];
      if (c == '?') ++level;
      else if (c == ';') {
        if (level-- == 0) return;
      } else if (c == 'e' && to_else && level == 0)
        return;
    }
  }

  static int variable_index(char name) {
    if (name >= 'a' && name <= 'z') return name - 'a';
    if (name >= 'A' && name <= 'Z') return 26 + name - 'A';
    return -1;
  }

  void operation(char op) {
    switch (op) {
      case '%': out_.push_back('%'); break;
      case 'd': case 'o': case 'x': case 'X': print(op, pop()); break;
      case 'c': {
        // A NUL cannot be written: terminfo sends 0200 for 0, which
        // terminals take as NUL, and ends the expansion at a character
        // whose low byte is 0 (its string ended there).
        const int value = pop();
        if (value != 0 && static_cast<char>(value) == 0) at_ = pattern_.size();
        else out_.push_back(value == 0 ? '\200' : static_cast<char>(value));
        break;
      }
      case 's': pop(); break;  // there are no string parameters
      case 'l': pop(); push(0); break;
      case 'p': {
        const char digit = next();
        if (digit >= '1' && digit <= '9') push(params_[digit - '1']);
        break;
      }
      case 'P':
        if (const int v = variable_index(next()); v >= 0) variables_[v] = pop();
        break;
      case 'g':
        if (const int v = variable_index(next()); v >= 0) push(variables_[v]);
        else push(0);
        break;
      case '\'': push(static_cast<unsigned char>(next())); next(); break;
      case '{': {
        int64_t value = 0;
        while (at_ < pattern_.size() && pattern_[at_] >= '0' && pattern_[at_] <= '9')
          value = wrap(value * 10 + (pattern_[at_++] - '0'));
        next();  // the "}"
        push(static_cast<int>(value));
        break;
      }
      case '+': case '-': case '*': case '/': case 'm': case '&': case '|': case '^': case '=': case '<': case '>':
      case 'A': case 'O':
        binary(op);
        break;
      case '!': push(pop() == 0); break;
      case '~': push(~pop()); break;
      case 'i':
        params_[0] = wrap(int64_t{params_[0]} + 1);
        params_[1] = wrap(int64_t{params_[1]} + 1);
        break;
      case 't':
        if (pop() == 0) skip_branch(true);
        break;
      case 'e': skip_branch(false); break;
      default: break;  // "%?", "%;" and unknown codes
    }
  }
};

}  // namespace

std::string ti_expand(std::string_view pattern, int p1, int p2) {
  if (pattern.empty()) return {};
  return ti_strip_padding(Expansion(pattern, p1, p2).run());
}
