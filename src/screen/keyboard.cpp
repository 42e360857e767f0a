#include "screen/keyboard.h"

#include <memory>
#include <optional>

#include "platform/pc/pc.h"
#include "screen/mouse.h"
#include "screen/video.h"

InputState input_state;

namespace {

constinit KeyReaderMenuHooks menu_hooks{};

// Where the mouse is parked while it stands in for the arrow keys, and the
// dead zone around it in which it gives no key.
constexpr uint16_t PARK_ROW = 12;
constexpr uint16_t PARK_COLUMN = 40;
constexpr uint16_t DEAD_ZONE_TOP = 11;
constexpr uint16_t DEAD_ZONE_BOTTOM = 13;
constexpr uint16_t DEAD_ZONE_LEFT = 37;
constexpr uint16_t DEAD_ZONE_RIGHT = 43;

constexpr uint16_t LEFT_BUTTON = 0;
constexpr uint16_t RIGHT_BUTTON = 1;

bool mouse_gives_keys() { return (mouse_mode & MOUSE_KEYS) != 0; }

// After a routine run while a menu waits for a key with the mouse in use, the
// menu must start its wait again (it also watches the mouse).
bool menu_restarts_wait() { return input_state.menu_waiting == 1 && (mouse_mode & MOUSE_MENUS) != 0; }

KeyCode take_queued_key() {
  PendingKey* oldest = input_state.pending_keys;
  input_state.key_source = KEY_FROM_QUEUE;
  input_state.pending_keys = oldest->next;
  if (oldest->next != nullptr) oldest->next->prev = nullptr;
  const KeyCode key = oldest->key;
  pc_free(oldest);
  return key;
}

KeyCode read_keyboard() {
  const KeyCode key = kbd_read_bios_key();
  input_state.key_source = KEY_FROM_KEYBOARD;
  return key;
}

uint16_t released_count(uint16_t button) {
  uint16_t buttons = 0, count = 0, row = 0, column = 0;
  mouse_get_release(button, buttons, count, row, column);
  return count;
}

// One look at the mouse: a released button, else the direction in which it
// left the dead zone (vertical first), else 0.
KeyCode key_from_mouse() {
  if (released_count(LEFT_BUTTON) != 0) return KEY_ENTER;
  if (released_count(RIGHT_BUTTON) != 0) return KEY_ESCAPE;
  uint16_t buttons = 0, row = 0, column = 0;
  mouse_get_status(buttons, row, column);
  if (row < DEAD_ZONE_TOP) return KEY_UP;
  if (row > DEAD_ZONE_BOTTOM) return KEY_DOWN;
  if (column < DEAD_ZONE_LEFT) return KEY_LEFT;
  if (column > DEAD_ZONE_RIGHT) return KEY_RIGHT;
  return 0;
}

HotKey* find_hotkey(KeyCode key) {
  for (HotKey* h = input_state.hotkeys; h != nullptr; h = h->older)
    if (h->key == key) return h;
  return nullptr;
}

Routine shortcut_routine(KeyCode key) {
  if (key == 0 || menu_hooks.shortcut_routine == nullptr) return nullptr;
  return menu_hooks.shortcut_routine(key);
}

void park_mouse() {
  mouse_move_to(PARK_ROW, PARK_COLUMN);
  mouse_clear_buttons();
}

// A key as read, before hot keys and shortcuts; a key from the queue is
// handed out as it is.
struct RawKey {
  KeyCode key;
  bool queued;
};

// Polls the queue, the keyboard and the mouse in passes until one of them
// gives a key. The caller has just found no key waiting, and that test stands
// for the first pass's: nothing can have arrived in between, and a back end
// that waits for input inside it must see the mouse read right after.
RawKey poll_queue_keyboard_and_mouse() {
  input_state.key_source = KEY_FROM_MOUSE;
  for (bool first_pass = true;; first_pass = false) {
    if (input_state.pending_keys != nullptr) return {take_queued_key(), true};
    if (!first_pass && kbd_key_waiting()) return {read_keyboard(), false};
    if (const KeyCode key = key_from_mouse(); key != 0) return {key, false};
  }
}

RawKey read_raw_key() {
  if (mouse_gives_keys() && !kbd_key_waiting()) return poll_queue_keyboard_and_mouse();
  if (input_state.pending_keys != nullptr) return {take_queued_key(), true};
  return {read_keyboard(), false};
}

// Runs the hot key's handler or the shortcut's routine the key stands for.
// Gives the key for the caller, or none when a routine took the key and
// reading goes on.
std::optional<KeyCode> dispatch(KeyCode key) {
  if (const HotKey* hotkey = find_hotkey(key)) {
    // Read before the handler runs: the handler may remove its own hot key.
    const KeyCode return_key = hotkey->return_key;
    kbd_run_handler(hotkey->handler);
    if (menu_restarts_wait()) return KEY_MENU_WAITS_AGAIN;
    if (return_key == 0) return std::nullopt;
    return return_key;
  }
  const Routine shortcut = shortcut_routine(key);
  if (shortcut == nullptr) return key;
  kbd_run_handler(shortcut);
  if (menu_restarts_wait()) return KEY_MENU_WAITS_AGAIN;
  return std::nullopt;
}

}  // namespace

void kbd_reset_state() { input_state = InputState{}; }

void kbd_install_menu_hooks(const KeyReaderMenuHooks& hooks) { menu_hooks = hooks; }

KeyCode kbd_get_key() {
  if (input_state.pending_keys != nullptr) return take_queued_key();
  if (mouse_gives_keys() && !kbd_key_waiting()) park_mouse();  // once per call
  for (;;) {
    const RawKey raw = read_raw_key();
    if (raw.queued) return raw.key;
    if (const std::optional<KeyCode> key = dispatch(raw.key)) return *key;
  }
}

int16_t kbd_set_hotkey(KeyCode key, Routine handler, KeyCode return_key) {
  HotKey* record = find_hotkey(key);
  if (handler == nullptr) {
    if (record == nullptr) return 2;
    if (record->older != nullptr) record->older->newer = record->newer;
    if (record->newer != nullptr) record->newer->older = record->older;
    else input_state.hotkeys = record->older;
    pc_free(record);
    return 0;
  }
  if (record != nullptr) {
    record->handler = handler;  // the return key stays as first given
    return 0;
  }
  void* memory = pc_alloc(sizeof(HotKey));
  if (memory == nullptr) return 1;
  record = std::construct_at(static_cast<HotKey*>(memory),
                             HotKey{input_state.hotkeys, nullptr, key, handler, return_key});
  if (input_state.hotkeys != nullptr) input_state.hotkeys->newer = record;
  input_state.hotkeys = record;
  return 0;
}

int16_t kbd_push_key(KeyCode key) {
  void* memory = pc_alloc(sizeof(PendingKey));
  if (memory == nullptr) return 1;
  PendingKey* newest = input_state.pending_keys;
  while (newest != nullptr && newest->next != nullptr) newest = newest->next;
  PendingKey* node = std::construct_at(static_cast<PendingKey*>(memory), PendingKey{newest, nullptr, key});
  if (newest != nullptr) newest->next = node;
  else input_state.pending_keys = node;
  return 0;
}

uint8_t kbd_wait_key() {
  while (kbd_key_waiting()) (void)kbd_read_char();
  // Mouse motion never ends the wait; a click does.
  KeyCode key = 0;
  do {
    key = kbd_get_key();
  } while (input_state.key_source == KEY_FROM_MOUSE && key != KEY_ENTER && key != KEY_ESCAPE);
  return static_cast<uint8_t>(key & 0xFF);
}

void kbd_run_handler(Routine routine) {
  int16_t shape_start = 0, shape_end = 0, row = 0, column = 0;
  vid_get_cursor_shape(shape_start, shape_end);
  vid_get_cursor(row, column);
  if (menu_hooks.run_keeping_current_menu != nullptr) menu_hooks.run_keeping_current_menu(routine);
  else routine();
  vid_set_cursor(row, column);
  vid_set_cursor_shape(shape_start, shape_end);
}

bool kbd_key_waiting() { return pc_key_waiting(); }

KeyCode kbd_read_bios_key() { return pc_read_bios_key(); }

uint8_t kbd_read_char() { return pc_read_char(); }
