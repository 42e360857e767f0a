// UTF-16, the Windows system's own text (wide command lines, file names,
// console output), and UTF-8, the program's, both ways. Kept free of the
// system's calls so that they are checked anywhere.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// A lone surrogate, which a Windows name may hold, becomes its own
// three-byte form (as WTF-8 writes it) and comes back from it, so a name
// converted to UTF-8 and back is the same name.
std::string utf8_from_utf16(std::u16string_view text);
// Bytes that are no UTF-8 (a stray continuation byte, a sequence cut short,
// an over-long or out-of-range form) become U+FFFD each.
std::u16string utf16_from_utf8(std::string_view text);
// A wide command line (wmain's argv) as UTF-8 arguments for the portable
// parser, one for one.
std::vector<std::string> utf8_arguments(int argc, const char16_t* const* argv);
