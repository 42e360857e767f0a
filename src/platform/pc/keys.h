// The PC's keys: every key the program takes by name, with its code as the
// BIOS of a US keyboard reports it, and the keys that type a character.
#pragma once
#include <cstdint>
#include <string_view>

// A key as the BIOS reports it: scan code in the high byte, ASCII in the low.
using KeyCode = uint16_t;

// A key of the table. `label` is its name as the documents write it, and
// `group` the words that may stand for it and its kin ("the arrows").
// `acted_on`: the program does something with it, in the menus or as the
// hot key that leaves; every list of keys for the user names these, and no
// other key of the table, since the others reach the program and change
// nothing (a menu ignores a key whose character byte is 0, and no item has
// Tab's or Backspace's character as its hot key).
struct PcNamedKey {
  KeyCode code;
  std::string_view label;
  bool acted_on;
  std::string_view group = {};
};

inline constexpr PcNamedKey pc_named_keys[] = {
    {0x1C0D, "Enter", true},
    {0x011B, "Escape", true},
    {0x4800, "Up", true, "the arrows"},
    {0x5000, "Down", true, "the arrows"},
    {0x4B00, "Left", true, "the arrows"},
    {0x4D00, "Right", true, "the arrows"},
    {0x4700, "Home", true},
    {0x4F00, "End", true},
    {0x2E03, "Ctrl-C", true},
    {0x4900, "Page Up", false},
    {0x5100, "Page Down", false},
    {0x5200, "Insert", false},
    {0x5300, "Delete", false},
    {0x0F09, "Tab", false},
    {0x0F00, "Shift-Tab", false},
    {0x0E08, "Backspace", false},
    {0x3B00, "F1", false},
    {0x3C00, "F2", false},
    {0x3D00, "F3", false},
    {0x3E00, "F4", false},
    {0x3F00, "F5", false},
    {0x4000, "F6", false},
    {0x4100, "F7", false},
    {0x4200, "F8", false},
    {0x4300, "F9", false},
    {0x4400, "F10", false},
};

// The row of the key named `label`, nullptr for none.
constexpr const PcNamedKey* pc_find_key(std::string_view label) {
  for (const PcNamedKey& key : pc_named_keys)
    if (key.label == label) return &key;
  return nullptr;
}

// The code of the key named `label`; a name the table lacks does not compile.
consteval KeyCode pc_key_named(std::string_view label) { return pc_find_key(label)->code; }

constexpr KeyCode KEY_ENTER = pc_key_named("Enter");
constexpr KeyCode KEY_ESCAPE = pc_key_named("Escape");
constexpr KeyCode KEY_UP = pc_key_named("Up");
constexpr KeyCode KEY_DOWN = pc_key_named("Down");
constexpr KeyCode KEY_LEFT = pc_key_named("Left");
constexpr KeyCode KEY_RIGHT = pc_key_named("Right");
constexpr KeyCode KEY_HOME = pc_key_named("Home");
constexpr KeyCode KEY_END = pc_key_named("End");
constexpr KeyCode KEY_CTRL_C = pc_key_named("Ctrl-C");
constexpr KeyCode KEY_PAGE_UP = pc_key_named("Page Up");
constexpr KeyCode KEY_PAGE_DOWN = pc_key_named("Page Down");
constexpr KeyCode KEY_INSERT = pc_key_named("Insert");
constexpr KeyCode KEY_DELETE = pc_key_named("Delete");
constexpr KeyCode KEY_TAB = pc_key_named("Tab");
constexpr KeyCode KEY_SHIFT_TAB = pc_key_named("Shift-Tab");
constexpr KeyCode KEY_BACKSPACE = pc_key_named("Backspace");

// The function keys of the table, F1 to F10.
constexpr int PC_FUNCTION_KEYS = 10;

// n of a label "Fn", 0 for any other label.
constexpr int pc_function_number(std::string_view label) {
  if (label.size() < 2 || label[0] != 'F') return 0;
  int n = 0;
  for (const char c : label.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The key of function key Fn, 0 when the table has none.
constexpr KeyCode pc_function_key(int n) {
  for (const PcNamedKey& key : pc_named_keys)
    if (n > 0 && pc_function_number(key.label) == n) return key.code;
  return 0;
}

// The KeyCode a US PC keyboard gives for a character typed on it: scan code
// in the high byte, the character in the low byte. Letters of either case,
// digits, punctuation, space, Enter (13), Escape (27), Tab (9), Backspace
// (8) and the control characters Ctrl-A to Ctrl-Z. Returns 0 for a byte
// that no key of the keyboard types.
KeyCode pc_key_for_char(uint8_t c);
