#include "screen/mouse.h"

uint16_t mouse_mode = 0;
