// Mouse support in text cells over the mouse driver.
#pragma once
#include <cstdint>

constexpr uint16_t MOUSE_KEYS = 0x0001;   // the key reader turns the mouse into keys
constexpr uint16_t MOUSE_MENUS = 0x0002;  // menus show the pointer and take clicks

extern uint16_t mouse_mode;

// Puts mouse_mode back to its load value (tests run the program many times
// in one process).
void mouse_reset_state();

uint16_t mouse_init();  // non-zero when a driver answered
void mouse_show();
void mouse_hide();
void mouse_get_status(uint16_t& buttons, uint16_t& row, uint16_t& column);
void mouse_move_to(uint16_t row, uint16_t column);
void mouse_get_release(uint16_t button, uint16_t& buttons, uint16_t& count, uint16_t& row, uint16_t& column);
void mouse_clear_buttons();
void mouse_set_text_cursor(uint16_t type, uint16_t screen_mask, uint16_t cursor_mask);
void mouse_set_ratio(uint16_t horizontal, uint16_t vertical);
void mouse_set_mode(int16_t mode);
