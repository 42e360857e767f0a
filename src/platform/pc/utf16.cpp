/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, joining surrogate pairs on the
 * way to UTF-8 and splitting them on the way back. Neither direction reports failure: lone
 * surrogates pass through as code points, and malformed UTF-8 turns into replacement characters.
 */
#include "platform/pc/utf16.h"

#include "platform/pc/cp437.h"

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void append_utf16(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  // The rest fits in 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, which gives 0xD83D
  // and 0xDE00.
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (high_surrogate(c) && i + 1 < text.size() && low_surrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    char bytes[4];
    // utf8_encode writes any code point below 0x110000, surrogates included.
    out.append(bytes, static_cast<size_t>(utf8_encode(c, bytes)));
  }
  return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t c = 0, least = 0;
    if (lead < 0x80) length = 1, c = lead;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07u, least = 0x10000;
    // Length 0 marks a byte that cannot start a sequence, such as 0x80 or 0xC0. Skipping it alone
    // lets decoding resume at the next byte.
    if (length == 0) {
      out.push_back(static_cast<char16_t>(REPLACEMENT));
      ++i;
      continue;
    }
    int taken = 1;
    for (; taken < length && i + taken < text.size(); ++taken) {
      const auto next = static_cast<unsigned char>(text[i + taken]);
      if ((next & 0xC0) != 0x80) break;
      c = (c << 6) | (next & 0x3Fu);
    }
    // A sequence cut short gives one replacement for the bytes taken, and the byte that broke it
    // is read again as a lead: E2 82 41 gives U+FFFD, then A. Surrogate values are not refused
    // here, so lone ones survive the round trip.
    if (taken < length || c < least || c > 0x10FFFF) {
      out.push_back(static_cast<char16_t>(REPLACEMENT));
      i += static_cast<size_t>(taken);
      continue;
    }
    append_utf16(c, out);
    i += static_cast<size_t>(length);
  }
  return out;
}

std::vector<std::string> utf8_arguments(int argc, const char16_t* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) args.push_back(utf8_from_utf16(argv[i]));
  return args;
}
