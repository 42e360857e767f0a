#include "platform/terminal/decoder.h"

#include "platform/pc/keys.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr int PARAM_LIMIT = 9999;  // larger numbers mean garbage: the sequence is dropped
constexpr int PASTE_START = 200;   // ESC [ 200 ~ begins a bracketed paste
constexpr char PASTE_END[] = "\x1b[201~";
constexpr size_t PASTE_END_LENGTH = sizeof PASTE_END - 1;

// A key named by the final byte of "ESC [ x" or "ESC O x".
KeyCode cursor_key(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    default: return 0;
  }
}

// The key of "ESC [ n ~", 0 when n names none.
KeyCode tilde_key(int n, bool& is_function) {
  is_function = false;
  switch (n) {
    case 1: case 7: return KEY_HOME;
    case 4: case 8: return KEY_END;
    case 2: return KEY_INSERT;
    case 3: return KEY_DELETE;
    case 5: return KEY_PAGE_UP;
    case 6: return KEY_PAGE_DOWN;
    default: break;
  }
  is_function = true;
  if (n >= 11 && n <= 15) return pc_function_key(n - 10);
  if (n >= 17 && n <= 21) return pc_function_key(n - 11);
  return 0;
}

// The character a keypad key sends in application mode ("ESC O p" is 0).
uint8_t keypad_char(uint8_t final_byte) {
  if (final_byte >= 'j' && final_byte <= 'y') return static_cast<uint8_t>("*+,-./0123456789"[final_byte - 'j']);
  if (final_byte == 'X') return '=';
  if (final_byte == 'M') return 13;
  return 0;
}

void emit_key(KeyCode key, std::vector<TerminalInput>& out) {
  if (key == 0) return;
  TerminalInput in;
  in.kind = TerminalInput::Kind::Key;
  in.key = key;
  out.push_back(in);
}

void emit_mouse(TerminalInput::Kind kind, int button, int row, int col, std::vector<TerminalInput>& out) {
  TerminalInput in;
  in.kind = kind;
  in.button = button;
  in.row = row;
  in.col = col;
  out.push_back(in);
}

// xterm's modifier parameter: 1 none, 2 Shift. Other modifiers make keys that
// the BIOS keyboard read does not report.
bool plain_or_shift(int modifier) { return modifier <= 2; }

}  // namespace

void InputDecoder::feed(const uint8_t* bytes, size_t count, int64_t now_ms, std::vector<TerminalInput>& out) {
  for (size_t i = 0; i < count; ++i) feed_byte(bytes[i], now_ms, out);
}

void InputDecoder::expire(int64_t now_ms, std::vector<TerminalInput>& out) {
  if (state_ == State::Escape && now_ms - escape_at_ >= ESCAPE_WAIT_MS) {
    emit_key(KEY_ESCAPE, out);
    state_ = State::Ground;
  }
  if (state_ == State::Paste && now_ms - paste_last_ms_ >= PASTE_QUIET_MS) state_ = State::Ground;
}

int64_t InputDecoder::wait_ms(int64_t now_ms) const {
  if (state_ != State::Escape) return -1;
  const int64_t left = escape_at_ + ESCAPE_WAIT_MS - now_ms;
  return left > 0 ? left : 0;
}

void InputDecoder::reset() {
  state_ = State::Ground;
  legacy_count_ = 0;
  utf8_left_ = 0;
}

void InputDecoder::start_csi() {
  marker_ = 0;
  param_count_ = 0;
  for (int& p : params_) p = 0;
  bad_ = false;
}

void InputDecoder::feed_byte(uint8_t b, int64_t now_ms, std::vector<TerminalInput>& out) {
  expire(now_ms, out);  // an Escape followed too late stands alone
  switch (state_) {
    case State::Ground:
      ground(b, now_ms, out);
      return;
    case State::Escape:
      if (b == '[') {
        start_csi();
        state_ = State::Csi;
      } else if (b == 'O') {
        start_csi();
        state_ = State::Ss3;
      } else if (b == ESC) {
        emit_key(KEY_ESCAPE, out);  // Escape pressed twice
        escape_at_ = now_ms;
      } else if (b < 0x20) {
        emit_key(KEY_ESCAPE, out);  // Escape, then a control key such as Enter or Ctrl-C
        state_ = State::Ground;
        ground(b, now_ms, out);
      } else if (b >= 0x80) {
        state_ = State::Ground;  // Alt with a character outside ASCII: both dropped
        ground(b, now_ms, out);
      } else {
        state_ = State::Ground;  // Alt with a key: no PC key, dropped whole
      }
      return;
    case State::Csi:
    case State::Ss3:
      if (b >= 0x40 && b <= 0x7E) {
        const State was = state_;
        state_ = State::Ground;
        if (was == State::Csi) finish_csi(b, out);
        else finish_ss3(b, out);
        if (state_ == State::Paste) {
          paste_last_ms_ = now_ms;
          paste_end_matched_ = 0;
        }
      } else if (b >= '0' && b <= '9') {
        if (param_count_ == 0) param_count_ = 1;
        int& p = params_[param_count_ - 1];
        p = p * 10 + (b - '0');
        if (p > PARAM_LIMIT) {
          p = PARAM_LIMIT;
          bad_ = true;
        }
      } else if (b == ';') {
        if (param_count_ == 0) param_count_ = 1;
        if (param_count_ < MAX_PARAMS) ++param_count_;
        else bad_ = true;
      } else if (b >= '<' && b <= '?' && param_count_ == 0 && marker_ == 0 && state_ == State::Csi) {
        marker_ = b;
      } else if (b >= 0x20 && b <= 0x3F) {
        bad_ = true;  // intermediates, ':' or a misplaced marker: not a key we know
      } else if (b == ESC) {
        state_ = State::Escape;  // the sequence broke off: drop it
        escape_at_ = now_ms;
      } else {
        state_ = State::Ground;  // a control byte or non-ASCII byte breaks the sequence off
        ground(b, now_ms, out);
      }
      return;
    case State::LegacyMouse:
      legacy_[legacy_count_++] = b;
      if (legacy_count_ == 3) {
        state_ = State::Ground;
        finish_legacy_mouse(out);
      }
      return;
    case State::Paste:
      // Pasted text is no key press: everything up to the end marker goes.
      paste_last_ms_ = now_ms;
      if (static_cast<char>(b) == PASTE_END[paste_end_matched_]) ++paste_end_matched_;
      else paste_end_matched_ = b == ESC ? 1 : 0;
      if (paste_end_matched_ == PASTE_END_LENGTH) state_ = State::Ground;
      return;
    case State::Utf8:
      if ((b & 0xC0) == 0x80) {
        if (--utf8_left_ == 0) state_ = State::Ground;
        return;
      }
      state_ = State::Ground;  // a cut-short character: drop what came, read this byte afresh
      ground(b, now_ms, out);
      return;
  }
}

void InputDecoder::ground(uint8_t b, int64_t now_ms, std::vector<TerminalInput>& out) {
  if (b == suspend_byte_) {
    TerminalInput in;
    in.kind = TerminalInput::Kind::Suspend;
    out.push_back(in);
    return;
  }
  if (b == ESC) {
    state_ = State::Escape;
    escape_at_ = now_ms;
    return;
  }
  if (b < 0x80) {
    emit_key(pc_key_for_char(b), out);
    return;
  }
  if (!utf8_) return;  // one byte, one character, and no PC key for it
  if (b >= 0xC2 && b <= 0xDF) utf8_left_ = 1;
  else if (b >= 0xE0 && b <= 0xEF) utf8_left_ = 2;
  else if (b >= 0xF0 && b <= 0xF4) utf8_left_ = 3;
  else return;  // a stray continuation or invalid byte
  state_ = State::Utf8;
}

void InputDecoder::finish_csi(uint8_t final_byte, std::vector<TerminalInput>& out) {
  if (marker_ == '<' && (final_byte == 'M' || final_byte == 'm')) {
    if (!bad_) finish_sgr_mouse(final_byte == 'm', out);
    return;
  }
  if (marker_ != 0 || bad_) return;
  if (final_byte == 'M' && param_count_ == 0) {
    legacy_count_ = 0;  // "ESC [ M" and three raw bytes: a mouse report without SGR
    state_ = State::LegacyMouse;
    return;
  }
  const int first = param_count_ >= 1 ? params_[0] : 0;
  const int modifier = param_count_ >= 2 ? params_[1] : 1;
  if (param_count_ > 2) return;
  if (const KeyCode key = cursor_key(final_byte); key != 0) {
    if (first <= 1 && plain_or_shift(modifier)) emit_key(key, out);
    return;
  }
  if (final_byte == 'Z' && param_count_ == 0) {
    emit_key(KEY_SHIFT_TAB, out);
    return;
  }
  if (final_byte == '~' && param_count_ == 1 && first == PASTE_START) {
    state_ = State::Paste;
    return;
  }
  if (final_byte == '~') {
    bool is_function = false;
    const KeyCode key = tilde_key(first, is_function);
    if (modifier <= 1 || (!is_function && modifier == 2)) emit_key(key, out);
  }
}

void InputDecoder::finish_ss3(uint8_t final_byte, std::vector<TerminalInput>& out) {
  const int modifier = param_count_ >= 1 ? params_[param_count_ - 1] : 1;
  if (bad_ || param_count_ > 1) return;
  if (const KeyCode key = cursor_key(final_byte); key != 0) {
    if (plain_or_shift(modifier)) emit_key(key, out);
    return;
  }
  if (modifier > 1) return;
  if (final_byte >= 'P' && final_byte <= 'S') {
    emit_key(pc_function_key(final_byte - 'P' + 1), out);
    return;
  }
  if (const uint8_t c = keypad_char(final_byte); c != 0) emit_key(pc_key_for_char(c), out);
}

void InputDecoder::finish_sgr_mouse(bool release, std::vector<TerminalInput>& out) {
  if (param_count_ != 3 || params_[1] < 1 || params_[2] < 1) return;
  const int code = params_[0];
  const int row = params_[2] - 1, col = params_[1] - 1;
  emit_mouse(TerminalInput::Kind::MouseMove, 0, row, col, out);
  if ((code & (32 | 64 | 128)) != 0) return;  // motion, wheel and extra buttons move only
  const int button = code & 3;
  if (button != 0 && button != 2) return;     // the middle button has no part
  emit_mouse(release ? TerminalInput::Kind::MouseRelease : TerminalInput::Kind::MousePress,
             button == 0 ? 0 : 1, row, col, out);
}

void InputDecoder::finish_legacy_mouse(std::vector<TerminalInput>& out) {
  const int code = legacy_[0] - 32;
  const int col = legacy_[1] - 33, row = legacy_[2] - 33;
  if (code < 0 || col < 0 || row < 0) return;
  emit_mouse(TerminalInput::Kind::MouseMove, 0, row, col, out);
  if ((code & (32 | 64 | 128)) != 0) return;
  const int button = code & 3;
  if (button == 3) {  // a release, of whichever buttons were down
    for (int pc_button = 0; pc_button < 2; ++pc_button) {
      if ((held_legacy_buttons_ & (1 << pc_button)) == 0) continue;
      emit_mouse(TerminalInput::Kind::MouseRelease, pc_button, row, col, out);
    }
    held_legacy_buttons_ = 0;
    return;
  }
  if (button == 1) return;
  const int pc_button = button == 0 ? 0 : 1;
  held_legacy_buttons_ |= 1 << pc_button;
  emit_mouse(TerminalInput::Kind::MousePress, pc_button, row, col, out);
}
