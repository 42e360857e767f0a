// Titles, border text, shadows, and the error box.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

int16_t win_title(const char* title, int16_t position, Attribute a);  // 1 left, 2 centre, else right
int16_t win_border_text(const char* text, int16_t where, int16_t offset, Attribute a);  // where non-zero: bottom
int16_t win_shadow(Attribute a);
int16_t win_unshadow();
int16_t win_error_box(const char* message);
