// Value types shared by every layer of the program.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/pc/keys.h"  // KeyCode and the named keys

// PC text attribute: bits 0-3 foreground (bit 3 intensity), bits 4-6
// background, bit 7 blink.
using Attribute = uint8_t;

// One text-mode cell as stored in video memory: character in the low byte,
// attribute in the high byte.
using ScreenCell = uint16_t;

// A routine without arguments or result (hot-key handlers, menu callbacks).
using Routine = void (*)();

constexpr ScreenCell make_cell(uint8_t character, Attribute attr) {
  return static_cast<ScreenCell>(attr << 8 | character);
}
constexpr uint8_t cell_char(ScreenCell cell) { return static_cast<uint8_t>(cell & 0xFF); }
constexpr Attribute cell_attr(ScreenCell cell) { return static_cast<Attribute>(cell >> 8); }

// Upper case of a character code: a to z become A to Z, every other value
// (other bytes, or a menu's -1) stays as it is.
constexpr int ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Whether two names are the same but for the case of their ASCII letters
// (as DOS compares file names and the command line compares its words).
constexpr bool ascii_same_any_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(static_cast<unsigned char>(a[i])) != ascii_upper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
