// Turns the bytes a terminal sends into PC input: keys as the BIOS reports
// them (US keyboard scan codes) and mouse reports in terminal cells, and the
// terminal's suspend character. A small state machine fed from read(); a
// lone Escape is told from the start of a sequence by a short wait.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc/types.h"

struct TerminalInput {
  // Suspend: the terminal's suspend character, which is no key for the PC.
  enum class Kind : uint8_t { Key, MouseMove, MousePress, MouseRelease, Suspend };
  Kind kind = Kind::Key;
  KeyCode key = 0;
  int button = 0;        // press and release: 0 left, 1 right (the PC driver's numbers)
  int row = 0, col = 0;  // mouse: terminal cell, from 0
};

// How long an Escape must stand alone before it counts as the Escape key.
constexpr int64_t ESCAPE_WAIT_MS = 25;
// A bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~) is dropped whole, never
// read as keys. One whose end never comes is taken as over once the input
// has been quiet this long, so that it cannot swallow every key after it.
constexpr int64_t PASTE_QUIET_MS = 1000;

class InputDecoder {
 public:
  // utf8: the terminal sends UTF-8, so a character outside ASCII arrives as
  // several bytes that are dropped together.
  explicit InputDecoder(bool utf8 = true) : utf8_(utf8) {}

  // The byte that gives Suspend instead of a key wherever a key may start
  // (normally Ctrl-Z, 1Ah); -1 for none, so that every byte is read as keys.
  void set_suspend_byte(int byte) { suspend_byte_ = byte; }
  // Drops a sequence begun (its bytes were meant for someone else).
  void reset();

  // Feeds bytes received at `now_ms`; decoded inputs are appended to `out`.
  void feed(const uint8_t* bytes, size_t count, int64_t now_ms, std::vector<TerminalInput>& out);
  // Gives the Escape key when an Escape has stood alone long enough; ends
  // a paste whose end has not come after PASTE_QUIET_MS of quiet.
  void expire(int64_t now_ms, std::vector<TerminalInput>& out);
  // Milliseconds until expire() would give an Escape; -1 when none pends.
  int64_t wait_ms(int64_t now_ms) const;
  bool idle() const { return state_ == State::Ground; }

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, LegacyMouse, Utf8, Paste };
  static constexpr int MAX_PARAMS = 8;

  void feed_byte(uint8_t b, int64_t now_ms, std::vector<TerminalInput>& out);
  void ground(uint8_t b, int64_t now_ms, std::vector<TerminalInput>& out);
  void finish_csi(uint8_t final_byte, std::vector<TerminalInput>& out);
  void finish_ss3(uint8_t final_byte, std::vector<TerminalInput>& out);
  void finish_sgr_mouse(bool release, std::vector<TerminalInput>& out);
  void finish_legacy_mouse(std::vector<TerminalInput>& out);
  void start_csi();

  bool utf8_;
  int suspend_byte_ = -1;
  State state_ = State::Ground;
  int64_t escape_at_ = 0;
  // CSI: private marker ('<', '?', ...), parameters, intermediates seen.
  uint8_t marker_ = 0;
  int params_[MAX_PARAMS] = {};
  int param_count_ = 0;
  bool bad_ = false;  // a parameter overflowed or an intermediate byte came: drop the sequence
  uint8_t legacy_[3] = {};
  int legacy_count_ = 0;
  int utf8_left_ = 0;
  int held_legacy_buttons_ = 0;  // legacy reports do not say which button was released
  int64_t paste_last_ms_ = 0;    // when the paste's last byte came
  size_t paste_end_matched_ = 0;  // bytes of the end marker seen so far
};
