// Writing inside the active window, in interior coordinates: the window
// cursor, printing at a position, teletype output with control characters
// and in-string escape sequences, clearing, repeating and scrolling.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

int16_t win_check_position(int16_t row, int16_t column);  // 1 outside the interior, else 0
int16_t win_goto(int16_t row, int16_t column);
int16_t win_get_cursor(int16_t& row, int16_t& column);
int16_t win_print_at(int16_t row, int16_t column, Attribute a, const char* text);
int16_t win_print_char_at(int16_t row, int16_t column, Attribute a, uint8_t c);
int16_t win_put_char(uint8_t c);
int16_t win_put_string(const char* text);
int16_t win_repeat_char(uint8_t c, int16_t count);
int16_t win_repeat_string(const char* text, int16_t count);
int16_t win_clear(Attribute a);
int16_t win_clear_eol();
int16_t win_clear_eos();
int16_t win_scroll(int16_t count, int16_t direction);  // direction non-zero: up
int16_t win_text_attr(Attribute a);
