#include "menus/menu.h"

Menu* menu_tree_list = nullptr;
Menu* current_menu = nullptr;
int16_t menu_depth = 0;
int16_t item_depth = 0;
