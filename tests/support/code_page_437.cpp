#include "support/code_page_437.h"

#include <string_view>

namespace {

// Sixteen bytes a row, from 00h to FFh. FFh is the no-break space.
constexpr std::u32string_view rows[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",   // 00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",   // 10
    U" !\"#$%&'()*+,-./",  // 20
    U"0123456789:;<=>?",   // 30
    U"@ABCDEFGHIJKLMNO",   // 40
    U"PQRSTUVWXYZ[\\]^_",  // 50
    U"`abcdefghijklmno",   // 60
    U"pqrstuvwxyz{|}~⌂",   // 70
    U"ÇüéâäàåçêëèïîìÄÅ",   // 80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",   // 90
    U"áíóúñÑªº¿⌐¬½¼¡«»",   // A0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",   // B0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",   // C0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",   // D0
    U"αßΓπΣσµτΦΘΩδ∞φε∩",   // E0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // F0
};

constexpr bool every_row_has_sixteen() {
  for (std::u32string_view row : rows)
    if (row.size() != 16) return false;
  return true;
}
static_assert(every_row_has_sixteen());

}  // namespace

char32_t published_cp437(uint8_t byte) { return rows[byte / 16][byte % 16]; }
