#include "platform/pc/quote.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence of a printable character at the
// start of `text`, or 0: an ill-formed, overlong, surrogate or out-of-range
// sequence, or a C1 control (U+0080 to U+009F).
size_t printable_utf8_length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // U+0080 to U+009F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

void append_hex(uint8_t b, std::string& out) {
  constexpr char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[b >> 4];
  out += digits[b & 0x0F];
}

// Appends the text as quote_text does; returns whether a byte was escaped.
bool append_escaped(std::string_view text, bool utf8, std::string& out) {
  bool escaped = false;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += text[i++];
      continue;
    }
    const size_t length = utf8 && b >= 0x80 ? printable_utf8_length(text.substr(i)) : 0;
    if (length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      append_hex(b, out);
      escaped = true;
      ++i;
    }
  }
  return escaped;
}

// Whether the `{` at `open` starts what bash's brace expansion turns into
// several words: a later `}` with a `,` or `..` between them ("x{a,b}",
// "{1..3}"). Any such pair counts, nested or not: quoting a name that bash
// would have left alone costs nothing.
bool starts_brace_expansion(std::string_view text, size_t open) {
  const size_t close = text.rfind('}');
  if (close == std::string_view::npos || close <= open) return false;
  const std::string_view inside = text.substr(open + 1, close - open - 1);
  return inside.find(',') != std::string_view::npos || inside.find("..") != std::string_view::npos;
}

// Whether a shell reads the byte at `i` as other than itself, as GNU's
// shell-escape quoting decides: its special characters anywhere, a comment
// or home sign at the start, a brace standing alone; and, beyond GNU's
// rule, braces that bash expands.
bool shell_special(std::string_view text, size_t i) {
  switch (text[i]) {
    case '#':
    case '~':
      return i == 0;
    case '{':
      return text.size() == 1 || starts_brace_expansion(text, i);
    case '}':
      return text.size() == 1;
    case ' ': case '!': case '"': case '$': case '&': case '\'': case '(': case ')': case '*':
    case ';': case '<': case '=': case '>': case '?': case '[': case '\\': case '^': case '`':
    case '|':
      return true;
    default:
      return false;
  }
}

// Whether the byte at `i` reads the same between double quotes as it is, so
// that a name with a single quote can go between double quotes instead:
// letters, digits, a few signs, a blank, printable text beyond ASCII.
bool plain_in_double_quotes(std::string_view text, size_t i) {
  const auto b = static_cast<uint8_t>(text[i]);
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b >= 0x80) return true;
  if (b == '#' || b == '~') return i == 0;
  return std::string_view(" '%+,-./:@]_").find(static_cast<char>(b)) != std::string_view::npos;
}

// The text quoted as GNU's shell-escape quoting does, pasted into a shell it
// is the text again: bare when nothing in it is special (unless `always`);
// between double quotes when it holds a single quote and nothing else
// double quotes would change; else between single quotes, each single quote
// as '\''. A byte shown as \xHH makes it quoted and is shown so.
std::string quote_for_shell(std::string_view text, bool utf8, bool always) {
  std::string shown;
  const bool escaped = append_escaped(text, utf8, shown);
  bool special = always || escaped || text.empty(), single_quote = false, double_quotes_fit = !escaped;
  for (size_t i = 0; i < text.size(); ++i) {
    special |= shell_special(text, i);
    single_quote |= text[i] == '\'';
    double_quotes_fit &= plain_in_double_quotes(text, i);
  }
  if (!special) return shown;
  if (single_quote && double_quotes_fit) return '"' + shown + '"';
  std::string out = "'";
  for (const char c : shown) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

std::string quote_text(std::string_view text, bool utf8) {
  std::string out;
  append_escaped(text, utf8, out);
  return out;
}

std::string quote_name(std::string_view name, bool utf8) { return quote_for_shell(name, utf8, false); }

std::string quote_value(std::string_view value, bool utf8) { return quote_for_shell(value, utf8, true); }
