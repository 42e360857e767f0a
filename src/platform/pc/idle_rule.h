// When a poll of the program may wait for input.
//
// The program waits for input by polling: it asks whether a key is waiting,
// reads the mouse buttons and position, and asks again. A back end must not
// spin with it, but it may only wait where the program could not tell: when
// nothing it watches can change until input arrives.
//
// A key query that finds nothing, with no input and no change on the screen
// since the previous empty query, makes the program idle. The wait then
// happens at the next read of the mouse's position or release counters, so
// that what arrives is seen by that read. Moving the pointer or emptying the
// press counters (which the key reader does right after such a query) means
// the program is not polling idly, and no wait is made: a click arriving
// meanwhile would be wiped out. Two idle key queries in a row with no mouse
// read between (a program that polls the keyboard alone) wait in the second
// key query.
#pragma once
#include <cstdint>

class IdleRule {
 public:
  enum class State : uint8_t {
    Active,  // a key was found or read since the last empty key query
    Polled,  // the last key query found nothing; its screen is kept
    Idle,    // and so did the one before, with nothing new in between
  };
  enum class Decision : uint8_t { Go, Wait };

  State state() const { return state_; }
  bool input_since_query() const { return input_since_query_; }

  // A back end fed a key, a motion or a button, taken or not.
  void input_arrived() { input_since_query_ = true; }

  // A key query found a key, or the program read one.
  void key_found() { state_ = State::Active; }

  // A key query found nothing; `screen` is a signature of what the user
  // sees. Wait: the program polls the keyboard alone and is idle; wait for
  // input, then report `woke_without_key` if still no key is waiting.
  Decision key_query_empty(uint64_t screen) {
    const bool unchanged = state_ != State::Active && !input_since_query_ && screen == query_screen_;
    if (unchanged && state_ == State::Idle) {
      state_ = State::Polled;  // as it stays if the wait brings no key
      return Decision::Wait;
    }
    remember_query(unchanged ? State::Idle : State::Polled, screen);
    return Decision::Go;
  }

  // The wait of an idle key query brought no key (the mouse may have moved).
  void woke_without_key(uint64_t screen) { remember_query(State::Polled, screen); }

  // A read of the mouse's position or release counters. Wait: the key
  // query just before found the program idle and nothing came since.
  // `screen` gives the signature of what the user sees, taken only when
  // it is compared.
  template <typename ScreenSignature>
  Decision mouse_read(ScreenSignature screen) {
    if (state_ != State::Idle) return Decision::Go;
    state_ = State::Polled;
    return !input_since_query_ && screen() == query_screen_ ? Decision::Wait : Decision::Go;
  }

  // The program moved the pointer or emptied press counters: it is not
  // polling idly.
  void mouse_changed() {
    if (state_ == State::Idle) state_ = State::Polled;
  }

 private:
  void remember_query(State state, uint64_t screen) {
    state_ = state;
    input_since_query_ = false;
    query_screen_ = screen;
  }

  State state_ = State::Active;
  bool input_since_query_ = false;  // input came after the last empty key query
  uint64_t query_screen_ = 0;       // what the user saw at that query
};
