// The KeyCode a US PC keyboard gives for a character typed on it.
#pragma once
#include "platform/pc/types.h"

// Scan code in the high byte, the character in the low byte. Letters of
// either case, digits, punctuation, space, Enter (13), Escape (27), Tab (9),
// Backspace (8) and the control characters Ctrl-A to Ctrl-Z. Returns 0 for a
// byte that no key of the keyboard types.
KeyCode pc_key_for_char(uint8_t c);
