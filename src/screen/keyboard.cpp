#include "screen/keyboard.h"

InputState input_state;
