#include "platform/pc/keys.h"

#include <array>

namespace {

// Scan codes of the main block of a US keyboard, indexed by the unshifted
// character; shifted characters are mapped to their key below.
constexpr std::array<uint8_t, 128> make_scan_table() {
  std::array<uint8_t, 128> t{};
  const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i] != 0; ++i) t[static_cast<uint8_t>(rows[r][i])] = static_cast<uint8_t>(first[r] + i);
  const char* shifted = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
  const char* plain = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
  for (int i = 0; shifted[i] != 0; ++i) t[static_cast<uint8_t>(shifted[i])] = t[static_cast<uint8_t>(plain[i])];
  t[' '] = 0x39;
  return t;
}

constexpr std::array<uint8_t, 128> scan_table = make_scan_table();

// Each key of the table once, by code and by label, and F1 to F10 all there.
constexpr bool table_is_sound() {
  for (const PcNamedKey& a : pc_named_keys)
    for (const PcNamedKey& b : pc_named_keys)
      if (&a != &b && (a.code == b.code || a.label == b.label)) return false;
  for (int n = 1; n <= PC_FUNCTION_KEYS; ++n)
    if (pc_function_key(n) == 0) return false;
  return pc_function_key(PC_FUNCTION_KEYS + 1) == 0;
}
static_assert(table_is_sound(), "a key named twice, or a function key missing");

}  // namespace

KeyCode pc_key_for_char(uint8_t c) {
  switch (c) {
    case 13: return KEY_ENTER;
    case 27: return KEY_ESCAPE;
    case 9: return KEY_TAB;
    case 8: return KEY_BACKSPACE;
    case 127: return KEY_BACKSPACE;  // terminals send DEL for Backspace
    default: break;
  }
  if (c >= 1 && c <= 26) {  // Ctrl-A .. Ctrl-Z: the letter's key
    return static_cast<KeyCode>(scan_table['a' + c - 1] << 8 | c);
  }
  if (c >= 128 || scan_table[c] == 0) return 0;
  return static_cast<KeyCode>(scan_table[c] << 8 | c);
}
