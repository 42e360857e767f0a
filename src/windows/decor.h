// Titles, border text, shadows, and the error box.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

// Positions of a title in the top border; any other value puts it on the right.
constexpr int16_t TITLE_LEFT = 1;
constexpr int16_t TITLE_CENTRE = 2;

int16_t win_title(const char* title, int16_t position, Attribute a);
int16_t win_border_text(const char* text, int16_t where, int16_t offset, Attribute a);  // where non-zero: bottom
int16_t win_shadow(Attribute a);
int16_t win_unshadow();
int16_t win_error_box(const char* message);
