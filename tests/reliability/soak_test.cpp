// A long run of the whole program on the script back end: a thousand
// patches, by keys, by arrows and Enter, and by mouse clicks, with every
// way back out of each menu on the way. After every pass the slot files hold
// exactly the patches made, the list shows them, and the memory in use is
// what it was after the first pass: in the program's heap and in the
// process's own.
#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/pc/pc.h"
#include "platform/script/script.h"
#include "support/game_tables.h"
#include "support/program.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BMLEVEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BMLEVEL_ASAN 1
#endif
#ifdef BMLEVEL_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Bytes the process has taken from its allocator and not given back.
size_t process_heap_in_use() {
#if defined(BMLEVEL_ASAN)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
  // The C runtime's heap has no running total: its blocks in use are summed.
  size_t in_use = 0;
  _HEAPINFO block{};
  while (_heapwalk(&block) == _HEAPOK)
    if (block._useflag == _USEDENTRY) in_use += block._size;
  return in_use;
#else
  return mallinfo2().uordblks;
#endif
}

constexpr int PATCHES = 1000;

const std::array<std::string, 6> names = {"Snake Logan", "Jungle Run", "Ripper", "", "Exactly twenty-five chars",
                                          "Thirty-two characters long name!"};

// Where the menus stand on the 80 x 25 screen.
constexpr uint16_t SLOT_ROW = 7, SLOT_COL = 6, LEVEL_ROW = 3, LEVEL_COL = 31, DIFFICULTY_ROW = 11,
                   CONFIRM_ROW = 15, YES_COL = 45, NO_COL = 53;
constexpr uint16_t difficulty_cols[3] = {28, 37, 48};

// A back end whose script is a queue filled pass by pass and emptied as it
// is delivered, and which keeps only the last screen, so that what the test
// itself holds stays the same size however long the run.
class SoakBackend : public ScriptBackend {
 public:
  void key(KeyCode k) { queue_.push_back({key_event(k)}); }
  void keys(const std::string& text) {
    for (char c : text) queue_.push_back({char_event(c)});
  }
  void click(uint16_t row, uint16_t column, int button = 0) {
    queue_.push_back({mouse_move_event(row, column), mouse_button_event(button, true),
                      mouse_button_event(button, false)});
  }
  void call(std::function<void()> fn) { queue_.push_back({call_event(std::move(fn))}); }
  const Frame& screen() const { return last_; }

  void pump_input(bool block) override {
    if (!block) return;
    if (queue_.empty()) {
      ScriptBackend::pump_input(block);  // ends the run: the script is used up
      return;
    }
    last_ = capture();
    const std::vector<ScriptEvent> events = std::move(queue_.front());
    queue_.pop_front();
    for (const ScriptEvent& e : events) {
      switch (e.kind) {
        case ScriptEvent::Kind::Key: pc_feed_key(e.key); break;
        case ScriptEvent::Kind::MouseMove: pc_feed_mouse_move(e.row, e.column); break;
        case ScriptEvent::Kind::MouseButton: pc_feed_mouse_button(e.button, e.pressed); break;
        case ScriptEvent::Kind::Call: e.call(); break;
      }
    }
  }

 private:
  std::deque<std::vector<ScriptEvent>> queue_;
  Frame last_;
};

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program(script);
    pc_state.mouse.installed = true;
    for (int n = 0; n < 6; ++n) {
      files[n] = make_save(names[n], static_cast<uint8_t>(n), static_cast<uint8_t>(1 + n % 3), static_cast<uint8_t>(n));
      write_file(slot_file_name(n), files[n]);
    }
  }

  // The walk of pass i, ending with a confirmed patch; `files` then holds
  // what the slot files must hold.
  void add_pass(int i) {
    const int slot = i % 6;
    const size_t level_index = static_cast<size_t>(i * 7) % game::LEVEL_LETTERS;
    const game::LevelChoice& level = game::level_choices[level_index];
    const size_t mode_index = static_cast<size_t>(i / 6) % game::difficulty_choices.size();
    const game::DifficultyChoice& mode = game::difficulty_choices[mode_index];
    switch (i % 4) {
      case 0:  // hot keys, in either case
        script.keys(std::string(1, static_cast<char>('0' + slot)));
        script.keys(std::string(1, i % 8 == 0 ? static_cast<char>(level.letter + 32) : level.letter));
        script.keys(std::string(1, mode.letter));
        script.keys(i % 8 == 0 ? "y" : "Y");
        break;
      case 1:  // the bar: every item of every menu passes under it
        for (int k = 0; k < 6 + slot; ++k) script.key(KEY_DOWN);  // once round, then to the slot
        script.key(KEY_ENTER);
        script.key(KEY_END);
        script.key(KEY_HOME);
        for (size_t k = 0; k < 19 + level_index; ++k) script.key(KEY_DOWN);
        script.key(KEY_UP);
        script.key(KEY_DOWN);
        script.key(KEY_ENTER);
        for (size_t k = 0; k < 3 + mode_index; ++k) script.key(KEY_RIGHT);
        script.key(KEY_ENTER);
        script.key(KEY_RIGHT);  // to NO, round to YES
        script.key(KEY_RIGHT);
        script.key(KEY_ENTER);
        break;
      case 2:  // the mouse
        script.click(static_cast<uint16_t>(SLOT_ROW + slot), SLOT_COL + 20);
        script.click(static_cast<uint16_t>(LEVEL_ROW + level_index), LEVEL_COL + 5);
        script.click(DIFFICULTY_ROW, difficulty_cols[mode_index]);
        script.click(CONFIRM_ROW, YES_COL);
        break;
      default:  // every way back first, then the patch by keys
        script.keys(std::string(1, static_cast<char>('0' + slot)));
        script.key(KEY_ESCAPE);  // out of the level menu
        script.keys(std::string(1, static_cast<char>('0' + slot)) + "x");  // X. Exit
        script.keys(std::string(1, static_cast<char>('0' + slot)));
        script.click(0, 0, 1);  // a right click is Escape
        script.keys(std::string(1, static_cast<char>('0' + slot)) + level.letter);
        script.key(KEY_ESCAPE);  // out of the difficulty menu
        script.keys(std::string(1, static_cast<char>('0' + slot)) + level.letter + mode.letter + "n");
        script.keys(std::string(1, static_cast<char>('0' + slot)) + level.letter + mode.letter);
        script.click(CONFIRM_ROW, NO_COL);
        script.keys(std::string(1, static_cast<char>('0' + slot)) + level.letter + mode.letter);
        script.key(KEY_ESCAPE);  // Escape answers NO
        script.keys(std::string(1, static_cast<char>('0' + slot)) + level.letter + mode.letter + "y");
        break;
    }
    const auto number = static_cast<uint8_t>(level.number);
    files[slot] = game::patched(files[slot], number, mode.code);
    shown[slot] = game::slot_line(slot, names[slot].substr(0, 25), game::level_names[number], mode.name);
    last_slot = slot;
  }

  // At the slot menu after pass i: the files, the list, the memory.
  void check_after(int i) {
    for (int n = 0; n < 6; ++n) ASSERT_EQ(read_file(slot_file_name(n)), files[n]) << "slot " << n << ", pass " << i;
    const Frame& f = script.screen();
    ASSERT_EQ(f.text(SLOT_ROW + last_slot, SLOT_COL, static_cast<int>(shown[last_slot].size())), shown[last_slot])
        << "pass " << i;
    if (i == 0) {
      live_blocks = pc_live_allocations();
      live_bytes = pc_live_bytes();
    }
    ASSERT_EQ(pc_live_allocations(), live_blocks) << "pass " << i;
    ASSERT_EQ(pc_live_bytes(), live_bytes) << "pass " << i;
    if (i == 10) heap_after_warm_up = process_heap_in_use();
    if (i == PATCHES - 1) heap_at_end = process_heap_in_use();
  }

  // Each pass's steps are added when the slot menu comes up, so that the
  // script itself stays small.
  void continue_from(int i) {
    script.call([this, i] {
      if (i > 0) check_after(i - 1);
      if (::testing::Test::HasFatalFailure()) return;
      if (i == PATCHES) {
        script.key(KEY_ESCAPE);
        return;
      }
      add_pass(i);
      continue_from(i + 1);
    });
  }

  SoakBackend script;
  ScopedTempDir dir;
  std::vector<uint8_t> files[6];
  std::string shown[6];
  int last_slot = 0;
  size_t live_blocks = 0, live_bytes = 0, heap_after_warm_up = 0, heap_at_end = 0;
};

TEST_F(Soak, AThousandPatchesKeepFilesExactAndMemoryFlat) {
  continue_from(0);
  const RunResult r = script.run(editor_main);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(r.end, RunEnd::Exited) << r.message;
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(script.printed_lines.size(), 1u);
  EXPECT_NE(heap_after_warm_up, 0u);
  // The queue's blocks may come and go; a leak of a few bytes a pass would
  // pass this by far over the 990 passes.
  EXPECT_LT(heap_at_end, heap_after_warm_up + 2048) << "after warm-up " << heap_after_warm_up;
  // At the end only the Ctrl-C hot key record is left: the shutdown restored
  // and gave back the screen and closed the main window.
  EXPECT_EQ(pc_live_allocations(), 1u);
}

}  // namespace
