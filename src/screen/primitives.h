// Screen text primitives at absolute screen coordinates: characters,
// strings, filled rectangles, boxes in six styles, the whole-screen save and
// restore, attribute reversal, the bell and the tab-stop rule.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

constexpr int16_t BOX_SINGLE = 0;
constexpr int16_t BOX_DOUBLE = 1;
constexpr int16_t BOX_SINGLE_DOUBLE = 2;  // single horizontal, double vertical
constexpr int16_t BOX_DOUBLE_SINGLE = 3;  // double horizontal, single vertical
constexpr int16_t BOX_BLOCK = 4;
constexpr int16_t BOX_NONE = 5;
constexpr int BOX_STYLE_COUNT = 6;

// Thirteen code page 437 characters per style and a NUL: corners, edges,
// then the cross and the four tees.
extern const uint8_t box_styles[BOX_STYLE_COUNT][14];

void scr_print_char(int16_t row, int16_t column, Attribute a, uint8_t c);
void scr_print_string(int16_t row, int16_t column, Attribute a, const char* text);
Attribute scr_reverse_attr(Attribute a);
void scr_fill(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t c, Attribute a);
void scr_box(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style, Attribute a);
ScreenCell* scr_save_screen();  // nullptr when memory is short
void scr_restore_screen(ScreenCell* saved);
void scr_console_char(uint8_t c);
int16_t scr_next_tab_stop(int16_t column, int16_t width);
