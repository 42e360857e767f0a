// Code page 437, the PC's character set, as published: the Unicode character
// of each of its 256 bytes. Written out here, apart from the program's own
// table, so that the glyph tests compare the program with the published set.
#pragma once
#include <cstdint>

// The Unicode character the PC shows for a byte, with the pictures it draws
// for the control codes 01h-1Fh and 7Fh. Byte 0 is an empty cell, which a
// terminal shows as a space.
char32_t published_cp437(uint8_t byte);
