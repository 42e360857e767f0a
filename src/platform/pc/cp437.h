// The glyphs of code page 437, the character set of the PC's text screen,
// for every back end and for text output: Unicode for UTF-8, line drawing
// and ASCII look-alikes for the rest.
#pragma once
#include <cstdint>
#include <string>

// The Unicode code point shown for a character byte. Byte 0 shows as a blank.
char32_t cp437_to_unicode(uint8_t c);

// How a terminal without UTF-8 shows a byte: `line` is the VT100
// line-drawing character (0 when there is none) to use where the terminal
// has that set, `ascii` the printable ASCII stand-in otherwise.
struct AsciiGlyph {
  char line;
  char ascii;
};
AsciiGlyph cp437_to_ascii(uint8_t c);

// Appends the UTF-8 form of a code point to a buffer; returns the bytes added.
int utf8_encode(char32_t code_point, char* out);

// Whether the user's locale (LC_ALL, then LC_CTYPE, then LANG, the first
// one set) says UTF-8: then text goes out as UTF-8, else as ASCII only.
// Always on Windows, which reads none of them.
bool locale_is_utf8();

// Appends the byte as plain text shows it: its glyph in UTF-8, or its ASCII
// stand-in. Never a control byte.
void cp437_append_text(uint8_t c, bool utf8, std::string& out);
