// Keyboard input and hot keys: one key reader with queued keys, global hot
// keys, item shortcuts of the newest menu tree, and the mouse standing in
// for the arrows, Enter and Escape.
#pragma once
#include <cstdint>

#include "platform/pc/types.h"

struct PendingKey {
  PendingKey* prev;  // queued before this one; none for the oldest
  PendingKey* next;  // queued after this one; none for the newest
  KeyCode key;
};

struct HotKey {
  HotKey* older;
  HotKey* newer;
  KeyCode key;
  Routine handler;
  KeyCode return_key;  // returned after the handler; 0: consumed, reading goes on
};

constexpr uint8_t KEY_FROM_KEYBOARD = 0;
constexpr uint8_t KEY_FROM_QUEUE = 1;
constexpr uint8_t KEY_FROM_MOUSE = 2;

struct InputState {
  PendingKey* pending_keys = nullptr;  // oldest node of the queue
  HotKey* hotkeys = nullptr;           // newest hot key
  uint8_t menu_waiting = 0;            // 1 while menu selection waits for a key
  uint8_t key_source = KEY_FROM_KEYBOARD;
};

extern InputState input_state;

// Puts input_state back to its load value (tests run the program many times
// in one process); the records it pointed to went with the PC's heap. The
// menu layer's hooks stay.
void kbd_reset_state();

// What kbd_get_key returns after a routine ran while a menu waited with
// MOUSE_MENUS on: the menu starts its wait again, which also watches the mouse.
constexpr KeyCode KEY_MENU_WAITS_AGAIN = 0;

// What the key reader needs of menus, handed over by the menu layer above
// it: the routine of the newest menu tree's item whose shortcut a key is,
// and a way to run a routine that leaves the current menu as it found it.
// Until the menu layer installs them no key is a shortcut.
struct KeyReaderMenuHooks {
  Routine (*shortcut_routine)(KeyCode key);  // none when no item takes the key
  void (*run_keeping_current_menu)(Routine routine);
};
void kbd_install_menu_hooks(const KeyReaderMenuHooks& hooks);

KeyCode kbd_get_key();
int16_t kbd_set_hotkey(KeyCode key, Routine handler, KeyCode return_key);  // 0 done, 1 no memory, 2 not found
int16_t kbd_push_key(KeyCode key);                                        // 0 done, 1 no memory
uint8_t kbd_wait_key();
void kbd_run_handler(Routine routine);

// Console input of the platform.
bool kbd_key_waiting();
KeyCode kbd_read_bios_key();
uint8_t kbd_read_char();
