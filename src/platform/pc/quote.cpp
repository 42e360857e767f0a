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

}  // namespace

std::string quote_text(std::string_view text, bool utf8) {
  std::string out;
  append_escaped(text, utf8, out);
  return out;
}

std::string quote_name(std::string_view name, bool utf8) {
  std::string shown;
  if (!append_escaped(name, utf8, shown) && !name.empty()) return shown;
  return "'" + shown + "'";
}

std::string quote_value(std::string_view value, bool utf8) { return "'" + quote_text(value, utf8) + "'"; }
