// The script back end: runs the program inside a test, with input from a
// list of steps, every presented screen captured, and a virtual clock.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/pc/pc.h"

struct ScriptEvent {
  enum class Kind { Key, MouseMove, MouseButton, Call };
  Kind kind = Kind::Key;
  KeyCode key = 0;
  uint16_t row = 0, column = 0;
  int button = 0;
  bool pressed = false;
  std::function<void()> call;
};

// Event makers.
ScriptEvent key_event(KeyCode key);
ScriptEvent char_event(char c);  // the US-keyboard key for the character
ScriptEvent mouse_move_event(uint16_t row, uint16_t column);
ScriptEvent mouse_button_event(int button, bool pressed);
ScriptEvent call_event(std::function<void()> call);  // runs when the step is delivered

// What the user saw each time the program waited.
struct Frame {
  uint8_t rows = 0, columns = 0;
  std::vector<ScreenCell> cells;  // as displayed, the mouse cursor applied
  std::vector<ScreenCell> raw;    // video memory as the program left it
  uint8_t cursor_row = 0, cursor_col = 0, cursor_start = 0, cursor_end = 0;
  bool mouse_visible = false;
  uint16_t mouse_row = 0, mouse_col = 0;
  bool menu_bar_shown = false;  // the menu bar the menu layer told the PC of, while shown
  PcMenuBar menu_bar;
  PcMenu menu;  // the menu last told by the menu layer
  std::vector<PcMenuChoice> choices;  // the items chosen since the frame before
  int bells = 0;  // the bells rung since the run began

  ScreenCell at(int row, int column) const { return cells[static_cast<size_t>(row * columns + column)]; }
  uint8_t char_at(int row, int column) const { return cell_char(at(row, column)); }
  Attribute attr_at(int row, int column) const { return cell_attr(at(row, column)); }
  std::string text(int row, int column, int length) const;  // characters only
  bool cursor_hidden() const { return (cursor_start & 0x20) != 0; }
};

enum class RunEnd { Returned, Exited, ScriptExhausted };

struct RunResult {
  RunEnd end = RunEnd::Returned;
  int exit_code = -1;
  std::string message;  // why a run ended early
};

class ScriptBackend : public PcBackend {
 public:
  // One step: events delivered together the next time the program waits.
  ScriptBackend& step(std::initializer_list<ScriptEvent> events);
  ScriptBackend& step(std::vector<ScriptEvent> events);
  // Conveniences, each one step.
  ScriptBackend& key(KeyCode key);
  ScriptBackend& keys(const std::string& text);  // one step per character
  ScriptBackend& click(uint16_t row, uint16_t column, int button = 0);  // move, press, release
  ScriptBackend& call(std::function<void()> fn);

  // A script drives no device: it is ready at once.
  bool start(std::string& error) override;
  // Makes this the PC's back end and puts the PC in power-on state; set
  // pc_state fields after this and before run().
  void install() override;
  // Runs the entry (e.g. the editor) until it returns, exits or waits for
  // input the script does not have.
  RunResult run(Routine entry);

  std::vector<Frame> frames;  // captured each time the program waited, and at exit
  std::vector<std::string> printed_lines;
  std::vector<std::string> error_lines;  // what went to standard error
  int bells = 0;
  uint32_t clock = 0;           // the virtual tick count; advances while the program waits on it
  size_t steps_left() const { return steps_.size() - next_step_; }

  const Frame& last_frame() const { return frames.back(); }
  static Frame capture();  // the screen as it is now

  // The PC's calls
  void pump_input(bool block) override;
  uint32_t ticks(bool idle) override;
  void bell() override;
  void print_line(const char* line) override;
  void print_error_line(const char* line) override;
  [[noreturn]] void exit(int code) override;

 private:
  std::vector<std::vector<ScriptEvent>> steps_;
  size_t next_step_ = 0;
};
static_assert(PcCompleteBackend<ScriptBackend>);

