// Random sequences of opening, shadowing, activating, writing and closing
// windows. At every step the screen must equal the open windows drawn afresh
// from the bottom of the stack up, and after closing everything it must be
// exactly the starting screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "screen/primitives.h"
#include "screen/video.h"
#include "windows/decor.h"
#include "windows/output.h"
#include "windows/window.h"
#include "window_fixture.h"

namespace {

using namespace window_tests;

// The seeds run upward from FIRST_SEED, one per sequence, so the last one tried is FIRST_SEED +
// 2999.
constexpr int SEQUENCES = 3000;
constexpr uint32_t FIRST_SEED = 20240601;

// Titles must outlive the windows that show them.
const char* const TITLES[] = {"", "T", " Choose ", "A title far too long for most of the windows here", "[ x ]"};

// Plays the sequence of one seed. Each operation draws its arguments from rng_, makes the call,
// compares the status with the one model_ predicts, and then brings model_ up to date, so that
// check_state() can hold the real stack against it after every step.
class StackProperty {
 public:
  explicit StackProperty(uint32_t seed) : rng_(seed) {}

  void run(ScriptBackend& script) {
    reset_program(script);
    // A repeated value weights the choice: 25 rows have two chances in three, 80 columns one in
    // two.
    const uint8_t rows = pick({25, 25, 43});
    const uint8_t columns = pick({80, 80, 40, 100});
    set_screen_size(rows, columns);
    if (chance(25)) video_state.mono_attributes = 1;
    fill_screen_distinct(static_cast<uint16_t>(rng_()));
    // start() copies the size and all screen cells as the base, so it has to come after the sizing
    // and the fill.
    model_.start();

    const int steps = between(10, 40);
    for (int i = 0; i < steps; ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const int kind = between(0, 99);
      // Out of 100 values, 28 open, 12 shadow, 18 activate, 27 write and 15 close.
      if (kind < 28) open();
      else if (kind < 40) shadow();
      else if (kind < 58) activate();
      else if (kind < 85) write();
      else close();
      // A failed ASSERT only leaves the helper it stands in. Without this test the loop would go
      // on with a model that no longer matches the program.
      if (::testing::Test::HasFatalFailure()) return;
      check_state();
      if (::testing::Test::HasFatalFailure()) return;
    }
    while (!model_.stack.empty()) {
      close();
      check_state();
      if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_EQ(screen(), model_.base) << first_difference(model_.base, screen(), model_.columns);
    // screen() ends at the last visible cell, so stray writes beyond it have to be looked for
    // separately.
    ASSERT_EQ(cells_changed_off_screen(), 0);
    ASSERT_EQ(pc_live_allocations(), 0u);
  }

 private:
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool chance(int percent) { return between(0, 99) < percent; }
  uint8_t pick(std::initializer_list<uint8_t> values) {
    return values.begin()[between(0, static_cast<int>(values.size()) - 1)];
  }
  Attribute any_attr() { return static_cast<Attribute>(between(0, 255)); }

  void expect_status(int16_t expected) { ASSERT_EQ(window_system.status, expected); }

  void open() {
    const int rows = model_.rows, columns = model_.columns;
    // The ranges overshoot on purpose: with 25 rows, top runs from -2 to 25 and bottom from top -
    // 1 to top + 12, which gives inverted and off-screen rectangles as well as good ones.
    const int top = between(-2, rows), left = between(-2, columns);
    const int bottom = top + between(-1, rows / 2), right = left + between(-1, columns / 2);
    // pick() deals in unsigned bytes, so the two bad styles are drawn as 0 and 7 and shifted to -1
    // and 6, just outside 0 to 5.
    const int style = chance(8) ? pick({0, 7}) - 1 : between(0, 5);
    const Attribute border_attr = any_attr(), window_attr = any_attr();
    const int border = style == BOX_NONE ? 0 : 1;
    int16_t expected = WS_OK;
    // The style is judged before the position, so a call wrong in both must report the style. A
    // border needs two rows and two columns: top 3 with bottom 3 gives 3 - 1 < 3 and is refused,
    // while a borderless window may be a single cell.
    if (style < 0 || style > 5) expected = WS_BAD_BOX_STYLE;
    else if (bottom - border < top || right - border < left || top < 0 || left < 0 || bottom >= rows ||
             right >= columns)
      expected = WS_BAD_POSITION;
    // Memory is withheld only from calls that would otherwise succeed. Opening takes two blocks,
    // and losing either one must give the same status and leave no block behind.
    const bool starve = expected == WS_OK && chance(8);
    if (starve) {
      pc_fail_allocation(between(1, 2));
      expected = WS_NO_MEMORY;
    }
    const size_t blocks = pc_live_allocations();
    const int16_t handle = win_open(static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                                    static_cast<int16_t>(right), static_cast<int16_t>(style), border_attr, window_attr);
    // Disarms a failure the call did not use up, which would otherwise strike a later operation.
    pc_fail_allocation(0);
    expect_status(expected);
    if (expected != WS_OK) {
      ASSERT_EQ(handle, 0);
      ASSERT_EQ(pc_live_allocations(), blocks);
      return;
    }
    // The counter moves only on success, so this also proves that refused opens use up no handle.
    ASSERT_EQ(handle, ++last_handle_);
    // A fresh window shows its fill character in its colour inside.
    const ScreenCell fill = make_cell(' ', vid_map_attr(window_attr));
    for (int y = top + border; y <= bottom - border; ++y)
      for (int x = left + border; x <= right - border; ++x) ASSERT_EQ(cell(y, x), fill) << y << "," << x;
    // push() reads the window's cells, border included, back from the screen, so it must run while
    // the new window lies uncovered on top.
    model_.push(handle, top, left, bottom, right);
  }

  void shadow() {
    const bool starve = chance(10);
    if (starve) pc_fail_allocation(1);
    const Attribute a = any_attr();
    win_shadow(a);
    pc_fail_allocation(0);
    // The order of these three tests matters: with no window, or with a shadow already there, the
    // withheld block is never asked for and the status must not be WS_NO_MEMORY. A second shadow
    // call succeeds but keeps the first colour, so the model is left alone.
    if (model_.stack.empty()) return expect_status(WS_NO_ACTIVE_WINDOW);
    ModelWindow& top = model_.stack.back();
    if (top.shadow) return expect_status(WS_OK);
    if (starve) return expect_status(WS_NO_MEMORY);
    expect_status(WS_OK);
    top.shadow = true;
    top.shadow_attr = vid_map_attr(a);
  }

  void activate() {
    // Reaches from -1 to two past the newest handle, which takes in zero, closed windows and
    // handles not yet given out. Four times in five an open window replaces it.
    int16_t handle = static_cast<int16_t>(between(-1, last_handle_ + 2));
    if (!model_.stack.empty() && chance(80))
      handle = model_.stack[static_cast<size_t>(between(0, static_cast<int>(model_.stack.size()) - 1))].handle;
    win_activate(handle);
    if (model_.stack.empty()) return expect_status(WS_NO_ACTIVE_WINDOW);
    if (!model_.has(handle)) return expect_status(WS_NOT_FOUND);
    expect_status(WS_OK);
    // raise() uses its search result unchecked, so has() must have confirmed the handle first.
    model_.raise(handle);
  }

  void close() {
    win_close();
    if (model_.stack.empty()) return expect_status(WS_NO_ACTIVE_WINDOW);
    expect_status(WS_OK);
    model_.stack.pop_back();
  }

  std::string random_text() {
    static const char COMMANDS[] = "+-AFBILXRCDEZ\x1b";
    std::string text;
    const int length = between(0, 30);
    for (int i = 0; i < length; ++i) {
      const int kind = between(0, 99);
      if (kind < 55) {
        text += static_cast<char>(between('a', 'z'));
      } else if (kind < 72) {
        text += static_cast<char>(pick({7, 8, 9, 10, 13}));
      } else if (kind < 95) {
        text += '\x1b';
        // sizeof counts the terminating zero, so the last index is sizeof - 2: 15 - 2 = 13, the
        // escape character itself.
        const char command = COMMANDS[between(0, static_cast<int>(sizeof COMMANDS) - 2)];
        text += command;
        // E, A, F, B, R and C are followed by one more byte and D by two. None is ever zero,
        // because the text is passed on as a C string and would end there.
        if (command == 'E') text += static_cast<char>(pick({'L', 'S', 'W', 'Q'}));
        else if (command == 'D') {
          text += static_cast<char>(between(1, 255));
          text += static_cast<char>(chance(80) ? between(1, 12) : between(1, 255));
        } else if (std::string("AFBRC").find(command) != std::string::npos) {
          text += static_cast<char>(between(1, 255));
        }
      } else {
        text += static_cast<char>(between(1, 255));
      }
    }
    // The literals are split because A and D are hexadecimal digits and would be read as part of
    // the \x escape.
    if (chance(5)) text += chance(50) ? "\x1b" "A" : "\x1b" "D" "x";  // ends inside a sequence
    return text;
  }

  // Only the case of no open window has a predicted status. Otherwise the model takes over
  // whatever the call left inside the top window, refused or not, and check_state() then catches
  // any change outside that rectangle.
  void write() {
    const int kind = between(0, 8);
    const auto r = static_cast<int16_t>(between(-1, 12));
    const auto c = static_cast<int16_t>(between(-1, 40));
    const std::string text = random_text();
    switch (kind) {
      case 0:
      case 1:
      case 2: win_put_string(text.c_str()); break;
      case 3: win_print_at(r, c, any_attr(), text.c_str()); break;
      case 4: win_title(TITLES[between(0, 4)], static_cast<int16_t>(between(0, 3)), any_attr()); break;
      case 5: win_border_text(text.c_str(), static_cast<int16_t>(between(0, 1)), static_cast<int16_t>(between(-2, 30)), any_attr()); break;
      case 6: win_repeat_char(static_cast<uint8_t>(between(1, 255)), static_cast<int16_t>(between(-3, 50))); break;
      case 7: win_scroll(static_cast<int16_t>(between(0, 5)), static_cast<int16_t>(between(0, 1))); break;
      default: win_clear(any_attr()); break;
    }
    if (model_.stack.empty()) return expect_status(WS_NO_ACTIVE_WINDOW);
    model_.capture_top();
  }

  void check_state() {
    const std::vector<ScreenCell> expected = model_.compose();
    const std::vector<ScreenCell> actual = screen();
    ASSERT_EQ(actual, expected) << first_difference(expected, actual, model_.columns);
    ASSERT_EQ(window_system.window_count, static_cast<int16_t>(model_.stack.size()));
    // Walks down from the active window beside the model's stack, top first. Ending on null proves
    // that no extra window hangs below.
    const Window* w = window_system.active;
    for (auto it = model_.stack.rbegin(); it != model_.stack.rend(); ++it) {
      ASSERT_NE(w, nullptr);
      ASSERT_EQ(w->handle, it->handle);
      if (w->prev != nullptr) {
        ASSERT_EQ(w->prev->next, w);
      }
      w = w->prev;
    }
    ASSERT_EQ(w, nullptr);
    if (model_.stack.empty()) return;
    const Window* top = window_system.active;
    ASSERT_EQ(top->next, nullptr);
    // In the interior; a bordered window two cells high or wide has none and
    // keeps its cursor where it opened, on the border.
    const int first_row = top->start_row + top->border, last_row = top->end_row - top->border;
    const int first_col = top->start_col + top->border, last_col = top->end_col - top->border;
    if (first_row <= last_row && first_col <= last_col) {
      ASSERT_GE(top->cursor_row, first_row);
      ASSERT_LE(top->cursor_row, last_row);
      ASSERT_GE(top->cursor_col, first_col);
      ASSERT_LE(top->cursor_col, last_col);
    } else {
      // For example, a bordered window on rows 3 and 4 has first_row 4 and last_row 3, so its
      // cursor stays on row 4.
      ASSERT_EQ(top->cursor_row, first_row);
      ASSERT_EQ(top->cursor_col, first_col);
    }
    ASSERT_EQ(hardware_row(), top->cursor_row);
    ASSERT_EQ(hardware_col(), top->cursor_col);
  }

  std::mt19937 rng_;
  StackModel model_;
  int16_t last_handle_ = 0;
};

TEST(WindowStackProperty, RandomSequencesComposeAndRestoreExactly) {
  ScriptBackend script;
  // BMLEVEL_WINDOW_SEED=n replays the one sequence of that seed.
  const char* only = std::getenv("BMLEVEL_WINDOW_SEED");
  // Text that is not a number reads as 0 and replays seed 0.
  const uint32_t first = only != nullptr ? static_cast<uint32_t>(std::strtoul(only, nullptr, 10)) : FIRST_SEED;
  const int count = only != nullptr ? 1 : SEQUENCES;
  for (int i = 0; i < count; ++i) {
    const uint32_t seed = first + static_cast<uint32_t>(i);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with BMLEVEL_WINDOW_SEED=" + std::to_string(seed) + ")");
    // Each seed gets a new object, hence an empty model and a handle count of 0, to match the
    // program that run() resets.
    StackProperty(seed).run(script);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
