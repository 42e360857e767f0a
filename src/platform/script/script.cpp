/*
 * Plays a prepared list of input steps to a program and records what its screen shows at each
 * wait. The steps are queued first, and install must make this the PC's back end before run calls
 * the program's entry. Each blocking pump_input captures a frame and then feeds the next step into
 * the model, so a frame shows the screen that its step answers. Exit and an exhausted script leave
 * the program by exceptions, which run turns into a RunResult.
 */
#include "platform/script/script.h"

#include <utility>

#include "platform/pc/keys.h"

namespace {

// Unwinds the program's stack from pc_exit or an exhausted script back to
// ScriptBackend::run.
struct ScriptExit {
  int code;
};
struct ScriptExhausted {};

}  // namespace

ScriptEvent key_event(KeyCode key) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Key;
  e.key = key;
  return e;
}

ScriptEvent char_event(char c) { return key_event(pc_key_for_char(static_cast<uint8_t>(c))); }

ScriptEvent mouse_move_event(uint16_t row, uint16_t column) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::MouseMove;
  e.row = row;
  e.column = column;
  return e;
}

ScriptEvent mouse_button_event(int button, bool pressed) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::MouseButton;
  e.button = button;
  e.pressed = pressed;
  return e;
}

ScriptEvent call_event(std::function<void()> call) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Call;
  e.call = std::move(call);
  return e;
}

// The bytes come back as the cells hold them, with no conversion to UTF-8; a length of 0 or less
// gives an empty string.
std::string Frame::text(int row, int column, int length) const {
  std::string s;
  for (int i = 0; i < length; ++i) s.push_back(static_cast<char>(char_at(row, column + i)));
  return s;
}

ScriptBackend& ScriptBackend::step(std::initializer_list<ScriptEvent> events) {
  steps_.emplace_back(events);
  return *this;
}

ScriptBackend& ScriptBackend::step(std::vector<ScriptEvent> events) {
  steps_.push_back(std::move(events));
  return *this;
}

ScriptBackend& ScriptBackend::key(KeyCode key) { return step({key_event(key)}); }

ScriptBackend& ScriptBackend::keys(const std::string& text) {
  // One step for each character, so "ab" answers two waits and a frame is captured before each
  // key.
  for (char c : text) step({char_event(c)});
  return *this;
}

ScriptBackend& ScriptBackend::click(uint16_t row, uint16_t column, int button) {
  // All three events arrive in one wait, so the button is already up again when the program
  // resumes.
  return step({mouse_move_event(row, column), mouse_button_event(button, true),
               mouse_button_event(button, false)});
}

ScriptBackend& ScriptBackend::call(std::function<void()> fn) { return step({call_event(std::move(fn))}); }

bool ScriptBackend::start(std::string&) { return true; }

void ScriptBackend::install() { pc_reset(this); }

RunResult ScriptBackend::run(Routine entry) {
  RunResult result;
  // Steps and frames are not reset here: a second run goes on from the next unused step.
  try {
    entry();
    result.end = RunEnd::Returned;
  } catch (const ScriptExit& e) {
    result.end = RunEnd::Exited;
    result.exit_code = e.code;
  } catch (const ScriptExhausted&) {
    result.end = RunEnd::ScriptExhausted;
    result.message = "the program waited for input after the script's last step (" +
                     std::to_string(frames.size()) + " frames captured)";
  }
  return result;
}

Frame ScriptBackend::capture() {
  Frame f;
  f.rows = pc_screen_rows();
  f.columns = pc_screen_columns();
  const ScreenCell* memory = pc_video_memory(pc_display_segment());
  const size_t count = size_t{f.rows} * f.columns;
  // The copy stops at the end of the segment: 255 rows of 255 columns would be 65025 cells, so
  // 32768 are copied and the resize fills the rest with blanks.
  f.raw.assign(memory, memory + std::min(count, PC_SEGMENT_CELLS));
  f.raw.resize(count, make_cell(' ', 0x07));
  f.cells.resize(count);
  for (uint8_t r = 0; r < f.rows; ++r)
    for (uint8_t c = 0; c < f.columns; ++c) f.cells[size_t{r} * f.columns + c] = pc_displayed_cell(r, c);
  f.cursor_row = pc_state.cursor_row;
  f.cursor_col = pc_state.cursor_col;
  f.cursor_start = pc_state.cursor_start;
  f.cursor_end = pc_state.cursor_end;
  f.mouse_visible = pc_mouse_cursor_visible();
  // With the driver's default limits, y 199 gives row 24 and x 639 gives column 79.
  f.mouse_row = static_cast<uint16_t>(pc_state.mouse.y / 8);
  f.mouse_col = static_cast<uint16_t>(pc_state.mouse.x / 8);
  f.menu_bar_shown = pc_menu_bar_shown(f.menu_bar);
  f.menu = pc_menu_told();
  // Taking the choices empties the model's list, so each frame holds only those made since the
  // capture before.
  f.choices = pc_take_menu_choices();
  return f;
}

void ScriptBackend::pump_input(bool block) {
  if (!block) return;  // scripted input arrives only while the program waits
  // Captured before the check for a next step, so the last screen is kept even when the script
  // runs out.
  frames.push_back(capture());
  frames.back().bells = bells;
  if (next_step_ >= steps_.size()) throw ScriptExhausted{};
  // Move the step out first: a Call may add steps.
  std::vector<ScriptEvent> events = std::move(steps_[next_step_++]);
  for (ScriptEvent& e : events) {
    switch (e.kind) {
      case ScriptEvent::Kind::Key: pc_feed_key(e.key); break;
      case ScriptEvent::Kind::MouseMove: pc_feed_mouse_move(e.row, e.column); break;
      case ScriptEvent::Kind::MouseButton: pc_feed_mouse_button(e.button, e.pressed); break;
      case ScriptEvent::Kind::Call: e.call(); break;
    }
  }
}

uint32_t ScriptBackend::ticks(bool idle) {
  if (idle) ++clock;  // the program is waiting on the clock: let time pass
  return clock;
}

void ScriptBackend::bell() { ++bells; }

void ScriptBackend::print_line(const char* line) { printed_lines.emplace_back(line); }
void ScriptBackend::print_error_line(const char* line) { error_lines.emplace_back(line); }

void ScriptBackend::exit(int code) {
  frames.push_back(capture());
  frames.back().bells = bells;
  throw ScriptExit{code};
}
