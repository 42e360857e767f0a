#include "editor/editor.h"

Attribute colour_text = 0;
Attribute colour_border = 0;
Attribute colour_bar = 0;
Attribute colour_hotkey = 0;
