/*
 * Turns console key and mouse records into PC keys and mouse events, and PC screen cells into
 * console cells. Input enters through console_batch_events, which passes key records to
 * console_key and mouse records to console_mouse_events, and carries the caller's
 * ConsoleInputState from record to record. A size record or console_layout_changed marks that
 * state held and due for a repaint; until console_screen_presented is called for a screen that
 * fits, keys other than Ctrl-C are dropped. For output, console_changed_rows picks the runs of
 * rows that console_row_cells then converts. The functions keep no state of their own.
 */
#include "platform/console/translate.h"

#include <algorithm>

#include "platform/pc/cp437.h"
#include "platform/pc/keys.h"

namespace {

// The console's virtual-key codes that matter here.
constexpr uint16_t VK_BACK_KEY = 0x08, VK_TAB_KEY = 0x09, VK_RETURN_KEY = 0x0D, VK_ESCAPE_KEY = 0x1B;
constexpr uint16_t VK_SHIFT_KEY = 0x10, VK_CONTROL_KEY = 0x11, VK_MENU_KEY = 0x12, VK_PAUSE_KEY = 0x13,
                   VK_CAPITAL_KEY = 0x14;
constexpr uint16_t VK_PRIOR_KEY = 0x21, VK_NEXT_KEY = 0x22, VK_END_KEY = 0x23, VK_HOME_KEY = 0x24;
constexpr uint16_t VK_LEFT_KEY = 0x25, VK_UP_KEY = 0x26, VK_RIGHT_KEY = 0x27, VK_DOWN_KEY = 0x28;
constexpr uint16_t VK_INSERT_KEY = 0x2D, VK_DELETE_KEY = 0x2E;
constexpr uint16_t VK_LWIN_KEY = 0x5B, VK_RWIN_KEY = 0x5C, VK_APPS_KEY = 0x5D;
constexpr uint16_t VK_F1_KEY = 0x70;
constexpr uint16_t VK_NUMLOCK_KEY = 0x90, VK_SCROLL_KEY = 0x91;
constexpr uint16_t VK_LSHIFT_KEY = 0xA0, VK_RMENU_KEY = 0xA5;

constexpr uint32_t ANY_ALT = CONSOLE_LEFT_ALT | CONSOLE_RIGHT_ALT;
constexpr uint32_t ANY_CTRL = CONSOLE_LEFT_CTRL | CONSOLE_RIGHT_CTRL;

// Shared by console_key and console_closing_key, so a code added here stops giving a key and also
// stops closing the waiting window. The range at the end takes in the separate left and right
// codes of Shift, Ctrl and Alt.
bool is_modifier(uint16_t vk) {
  return vk == VK_SHIFT_KEY || vk == VK_CONTROL_KEY || vk == VK_MENU_KEY || vk == VK_CAPITAL_KEY ||
         vk == VK_LWIN_KEY || vk == VK_RWIN_KEY || vk == VK_APPS_KEY || vk == VK_NUMLOCK_KEY ||
         vk == VK_SCROLL_KEY || vk == VK_PAUSE_KEY || (vk >= VK_LSHIFT_KEY && vk <= VK_RMENU_KEY);
}

// The keys of the cursor and editing block, by virtual-key code; the
// function keys follow from VK_F1_KEY on.
struct BlockKey {
  uint16_t virtual_key;
  KeyCode key;
};
// Both look-ups below search this table: block_key by the first field, block_key_by_scan by the
// scan code held in the second.
constexpr BlockKey block_keys[] = {
    {VK_UP_KEY, KEY_UP},          {VK_DOWN_KEY, KEY_DOWN},        {VK_LEFT_KEY, KEY_LEFT},
    {VK_RIGHT_KEY, KEY_RIGHT},    {VK_HOME_KEY, KEY_HOME},        {VK_END_KEY, KEY_END},
    {VK_PRIOR_KEY, KEY_PAGE_UP},  {VK_NEXT_KEY, KEY_PAGE_DOWN},   {VK_INSERT_KEY, KEY_INSERT},
    {VK_DELETE_KEY, KEY_DELETE},
};

// The key of the cursor block or a function key, by virtual-key code.
KeyCode block_key(uint16_t vk) {
  for (const BlockKey& b : block_keys)
    if (b.virtual_key == vk) return b.key;
  // Function keys are numbered from 1: code 0x70 gives 1 and 0x72 gives 3.
  if (vk >= VK_F1_KEY && vk < VK_F1_KEY + PC_FUNCTION_KEYS) return pc_function_key(vk - VK_F1_KEY + 1);
  return 0;
}

// The same keys by scan code, for a console that leaves the virtual-key
// code out: the PC's scan codes are those of the keys.
KeyCode block_key_by_scan(uint16_t scan) {
  // A KeyCode carries its scan code above the low byte, so the shift leaves just the part to
  // compare.
  auto scan_of = [](KeyCode key) { return key >> 8; };
  for (const BlockKey& b : block_keys)
    if (scan_of(b.key) == scan) return b.key;
  for (int n = 1; n <= PC_FUNCTION_KEYS; ++n)
    if (scan_of(pc_function_key(n)) == scan) return pc_function_key(n);
  return 0;
}

}  // namespace

KeyCode console_key(const ConsoleKeyRecord& r) {
  if (!r.key_down || is_modifier(r.virtual_key)) return 0;
  const bool alt = (r.control_keys & ANY_ALT) != 0, ctrl = (r.control_keys & ANY_CTRL) != 0;
  // AltGr comes as right Alt with left Ctrl and types an ordinary character.
  const bool alt_gr = (r.control_keys & CONSOLE_RIGHT_ALT) != 0 && (r.control_keys & CONSOLE_LEFT_CTRL) != 0;
  // Right Alt alone (0x0001) ends here, while right Alt with left Ctrl (0x0009) goes on to the
  // character look-up.
  if (alt && !alt_gr) return 0;  // Alt with a key: no key of the BIOS read

  // Escape, Enter and Shift-Tab are told by virtual key before the character is looked at, so a
  // missing or different character, as with Ctrl-Enter, does not change the result.
  if (r.virtual_key == VK_ESCAPE_KEY) return KEY_ESCAPE;  // some consoles give it no character
  if (r.virtual_key == VK_RETURN_KEY) return KEY_ENTER;
  if (r.virtual_key == VK_TAB_KEY && (r.control_keys & CONSOLE_SHIFT) != 0) return KEY_SHIFT_TAB;

  if (r.character == 0) {
    if (ctrl) return 0;  // Ctrl with a cursor or function key: no key of the BIOS read
    const KeyCode key = block_key(r.virtual_key);
    // The scan code is consulted only when the virtual key is 0. A virtual key that is present but
    // not in the table gives no key, whatever its scan code.
    return key != 0 || r.virtual_key != 0 ? key : block_key_by_scan(r.scan_code);
  }
  if (r.virtual_key == VK_BACK_KEY) return KEY_BACKSPACE;
  // Characters outside ASCII have no key of the US keyboard.
  if (r.character >= 0x80) return 0;
  // The cast loses nothing, as the character is below 0x80 here. Ctrl with a letter also comes
  // this way, as a control character: Ctrl-C is 0x03.
  return pc_key_for_char(static_cast<uint8_t>(r.character));
}

uint16_t console_key_repeats(const ConsoleKeyRecord& r) {
  if (console_key(r) == 0) return 0;
  // A count of 0 still stands for one key press, and a count of 40 is cut to 16.
  return std::clamp<uint16_t>(r.repeat_count, 1, CONSOLE_MAX_REPEAT);
}

std::vector<ConsoleMouseEvent> console_mouse_events(const ConsoleMouseRecord& r, ConsoleMouseButtons& buttons,
                                                    const ConsoleLayout& layout, int screen_rows,
                                                    int screen_cols) {
  std::vector<ConsoleMouseEvent> events;
  // Wheel records leave before the button state is touched, so they can neither press nor release
  // a button.
  if ((r.flags & (CONSOLE_MOUSE_WHEELED | CONSOLE_MOUSE_HWHEELED)) != 0) return events;
  const uint32_t down = r.buttons & (CONSOLE_LEFT_BUTTON | CONSOLE_RIGHT_BUTTON);
  buttons.ignored &= down;  // released: counts again from its next press
  if (!layout.fits || screen_rows <= 0 || screen_cols <= 0) {
    // Only buttons not already held become ignored, so no bit is in both masks. With left held and
    // right pressed while the screen is hidden, right is ignored and left stays held; if both are
    // up in the next record that sees the screen, only left's release is reported.
    buttons.ignored |= down & ~buttons.held;
    return events;
  }
  ConsoleMouseEvent e;
  // The size check above keeps the upper bound at 0 or more, as std::clamp requires. With the
  // origin at row 5 and 25 rows, y = 3 gives row 0 and y = 40 gives row 24.
  e.row = static_cast<uint16_t>(std::clamp(r.y - layout.origin_row, 0, screen_rows - 1));
  e.column = static_cast<uint16_t>(std::clamp(r.x - layout.origin_col, 0, screen_cols - 1));
  e.kind = ConsoleMouseEvent::Kind::Move;
  // The move goes first, whether or not the pointer moved, so the position precedes a press or
  // release from the same record.
  events.push_back(e);
  constexpr uint32_t bits[2] = {CONSOLE_LEFT_BUTTON, CONSOLE_RIGHT_BUTTON};
  for (int button = 0; button < 2; ++button) {
    const uint32_t bit = bits[button];
    if ((buttons.ignored & bit) != 0) continue;
    const bool was = (buttons.held & bit) != 0, is = (down & bit) != 0;
    if (was == is) continue;
    // The bit is known to differ from the record, so flipping it brings held in line with what is
    // reported.
    buttons.held ^= bit;
    e.kind = is ? ConsoleMouseEvent::Kind::Press : ConsoleMouseEvent::Kind::Release;
    e.button = button;
    events.push_back(e);
  }
  return events;
}

ConsoleLayout console_layout(int window_top, int window_left, int window_rows, int window_cols,
                             int screen_rows, int screen_cols) {
  ConsoleLayout l;
  l.window_top = window_top;
  l.window_left = window_left;
  l.window_rows = window_rows;
  l.window_cols = window_cols;
  l.fits = window_rows >= screen_rows && window_cols >= screen_cols;
  // A window of 30 rows starting at buffer row 10 puts a 25-row screen at 10 + 5 / 2 = row 12.
  // When the screen does not fit, the origin is the window's own corner.
  l.origin_row = window_top + (l.fits ? (window_rows - screen_rows) / 2 : 0);
  l.origin_col = window_left + (l.fits ? (window_cols - screen_cols) / 2 : 0);
  return l;
}

ConsoleCell console_cell(ScreenCell cell) {
  // One UTF-16 unit is enough, since the characters of code page 437 all lie in the Basic
  // Multilingual Plane.
  return {static_cast<char16_t>(cp437_to_unicode(cell_char(cell))), cell_attr(cell)};
}

std::vector<ConsoleRowRun> console_changed_rows(const std::vector<ScreenCell>& before,
                                                const std::vector<ScreenCell>& now, int rows, int columns) {
  std::vector<ConsoleRowRun> runs;
  const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  const bool all = before.size() != cells || now.size() != cells;
  for (int row = 0; row < rows; ++row) {
    const auto first = now.begin() + static_cast<std::ptrdiff_t>(row) * columns;
    const bool changed = all || !std::equal(first, first + columns, before.begin() + (first - now.begin()));
    if (!changed) continue;
    // A row directly below the last run extends it: changed rows 3, 4 and 7 give the runs {3, 2}
    // and {7, 1}.
    if (!runs.empty() && runs.back().first_row + runs.back().row_count == row) ++runs.back().row_count;
    else runs.push_back({row, 1});
  }
  return runs;
}

void console_row_cells(const std::vector<ScreenCell>& screen, int columns, ConsoleRowRun run,
                       std::vector<ConsoleCell>& out) {
  out.clear();
  const size_t first = static_cast<size_t>(run.first_row) * static_cast<size_t>(columns);
  const size_t count = static_cast<size_t>(run.row_count) * static_cast<size_t>(columns);
  // A run reaching past the end of the screen is cut there, so out may hold fewer cells than the
  // run asks for.
  for (size_t i = first; i < first + count && i < screen.size(); ++i) out.push_back(console_cell(screen[i]));
}

std::vector<ConsoleInputEvent> console_batch_events(const std::vector<ConsoleInputRecord>& records,
                                                    ConsoleInputState& state, int screen_rows, int screen_cols) {
  std::vector<ConsoleInputEvent> events;
  for (const ConsoleInputRecord& record : records) {
    // Worked out anew for each record, so a size record affects the records after it in the same
    // batch but not those before.
    const bool held = state.held || !state.layout.fits;
    switch (record.kind) {
      case ConsoleInputRecord::Kind::Key: {
        const KeyCode code = console_key(record.key);
        if (code == 0 || (held && code != KEY_CTRL_C)) break;
        ConsoleInputEvent e;
        e.key = code;
        for (uint16_t n = console_key_repeats(record.key); n > 0; --n) events.push_back(e);
        break;
      }
      case ConsoleInputRecord::Kind::Mouse: {
        // While held, the mouse sees the screen as not shown.
        ConsoleLayout seen = state.layout;
        if (held) seen.fits = false;
        // Called even while held, when it returns no events, because it must still note which
        // buttons went down unseen. Skipping it would let such a press count as a click later.
        for (const ConsoleMouseEvent& m : console_mouse_events(record.mouse, state.buttons, seen, screen_rows, screen_cols)) {
          ConsoleInputEvent e;
          e.is_key = false;
          e.mouse = m;
          events.push_back(e);
        }
        break;
      }
      case ConsoleInputRecord::Kind::Size:
        // The buffer changed size: the console may have moved or cut what
        // was shown, even in a window that stayed the same.
        state.layout = record.layout;
        state.held = true;
        state.repaint = true;
        break;
      case ConsoleInputRecord::Kind::Other:
        break;
    }
  }
  return events;
}

bool console_same_layout(const ConsoleLayout& a, const ConsoleLayout& b) {
  return a.fits == b.fits && a.origin_row == b.origin_row && a.origin_col == b.origin_col &&
         a.window_rows == b.window_rows && a.window_cols == b.window_cols && a.window_top == b.window_top &&
         a.window_left == b.window_left;
}

bool console_layout_changed(ConsoleInputState& state, const ConsoleLayout& l) {
  // An equal layout leaves the state alone and does not lift an earlier hold. A size record, by
  // contrast, holds input even when its layout is unchanged.
  if (console_same_layout(state.layout, l)) return false;
  state.layout = l;
  state.held = true;
  state.repaint = true;
  return true;
}

void console_screen_presented(ConsoleInputState& state) {
  state.repaint = false;
  // When just the size notice could be shown, the hold stays on though the repaint is settled.
  if (state.layout.fits) state.held = false;
}

uint32_t console_restored_input_mode(uint32_t saved) {
  // A saved 0x0047 becomes 0x00C7, while 0x0007, with neither mode set, is returned as it was.
  if ((saved & (CONSOLE_QUICK_EDIT_MODE | CONSOLE_INSERT_MODE)) != 0) saved |= CONSOLE_EXTENDED_FLAGS;
  return saved;
}

bool console_restore(std::atomic<bool>& held, uint32_t saved_input_mode, const ConsoleRestoreCalls& calls,
                     void* context) {
  // The caller sets this flag when it takes the console over; if it is false, none of the calls is
  // made. All four function pointers must be set, as they are called unchecked.
  if (!held.exchange(false)) return false;
  calls.show_first_buffer(context);
  calls.set_input_mode(context, console_restored_input_mode(saved_input_mode));
  calls.flush_input(context);
  calls.close_our_buffer(context);
  return true;
}

bool console_waits_at_end(uint32_t process_count, bool lines_to_read, bool input_is_console) {
  // A count of 0, meaning it could not be had, ends the program without waiting.
  return process_count == 1 && lines_to_read && input_is_console;
}

// Broader than console_key: Alt combinations and characters outside ASCII, which give no PC key,
// close the window too.
bool console_closing_key(const ConsoleKeyRecord& r) { return r.key_down && !is_modifier(r.virtual_key); }
