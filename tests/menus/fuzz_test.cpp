// Random keys and clicks into a tree with disabled items, submenus and a
// pull-down: every run ends with a result and a status that go together,
// and leaves no window, record or mouse hide behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "platform/pc/keys.h"

namespace menu_test {
namespace {

using FuzzTest = MenuTest;

// The only root items whose choice ends the run with their tag: Quit (plain)
// and Bye (closes first). Print is disabled, Dead end's submenu fails, and
// the others go back to waiting.
const std::vector<int16_t> root_tags = {6, 7};

void define_fuzz_tree() {
  begin_menu(1, 5, 12, 40);
  add_items({{0, 2, "Open", 'O', 1}});
  begin_menu(3, 20, 9, 45);  // a pull-down of the root
  add_items({{0, 0, "One", 'O', 11}, {1, 0, "Two", 'T', 12, ITEM_DISABLED}, {2, 0, "Three", 'H', 13, 0, select_routine<13>},
             {3, 0, "Deep", 'D', 14}});
  begin_menu(6, 30, 11, 60);
  add_items({{0, 0, "Alpha", 'A', 141}, {1, 0, "Close all", 'C', 142, ITEM_CLOSES_ALL},
             {2, 0, "Back", 'B', MENU_END_PARENT}});
  end_menu(141, MENU_VERTICAL);
  end_menu(11, MENU_PULLDOWN | MENU_VERTICAL);
  add_items({{1, 2, "Print", 'P', 2, ITEM_DISABLED}, {2, 2, "Save", 'S', 3, 0, select_routine<3>},
             {3, 2, "Dead end", 'X', 4}});
  begin_menu(5, 10, 8, 30);  // nothing in it can be chosen
  add_items({{0, 0, "Gone", 'G', 41, ITEM_DISABLED}, {1, 0, "Gone too", 'N', 42, ITEM_DISABLED}});
  end_menu(41, MENU_VERTICAL);
  add_items({{4, 2, "Pull", 'L', 5, ITEM_PULLDOWN}});
  begin_menu(7, 12, 10, 30);
  add_items({{0, 0, "Left", 'E', 51}, {1, 0, "Right", 'R', 52, 0, select_routine<52>}});
  end_menu(51, MENU_PULLDOWN);
  add_items({{5, 2, "Quit", 'Q', 6}, {6, 2, "Bye", 'Y', 7, ITEM_CLOSE_FIRST, select_routine<7>}});
  end_menu(1, MENU_VERTICAL | MENU_HORIZONTAL | MENU_REMEMBER);
}

ScriptEvent random_key(std::mt19937& rng) {
  static const KeyCode navigation[] = {KEY_ESCAPE, KEY_ENTER, KEY_HOME, KEY_END, KEY_UP, KEY_DOWN,
                                       KEY_LEFT,   KEY_RIGHT, pc_function_key(1), KEY_PAGE_UP};
  static const char letters[] = "OTHDABCPSXGNLERQYoqzZ1 ";
  if (rng() % 3 == 0) return char_event(letters[rng() % (sizeof letters - 1)]);
  return key_event(navigation[rng() % (sizeof navigation / sizeof navigation[0])]);
}

void add_random_click(ScriptBackend& input, std::mt19937& rng) {
  const auto row = static_cast<uint16_t>(rng() % 4 == 0 ? rng() % 25 : 1 + rng() % 12);
  const auto column = static_cast<uint16_t>(rng() % 4 == 0 ? rng() % 80 : 5 + rng() % 50);
  input.click(row, column, rng() % 5 == 0 ? 1 : 0);
}

bool result_goes_with_status(int16_t result, int16_t status) {
  if (result == -1) return status == WS_ESCAPE || status == WS_NO_SELECTABLE_ITEM;
  if (result == MENU_CLOSE_ALL) return status == WS_OK;
  for (int16_t tag : root_tags)
    if (result == tag) return status == WS_OK;
  return false;
}

TEST_F(FuzzTest, RandomInputAlwaysEndsCleanly) {
  int endings[3] = {0, 0, 0};  // by a choice, by -1, by closing all
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScriptBackend input;  // a fresh script and program per run
    reset_program(input);
    selected.clear();
    std::mt19937 rng(seed);
    const bool mouse = seed % 2 == 1;
    if (mouse) use_mouse();
    const int16_t visibility = pc_state.mouse.visibility;
    const std::vector<ScreenCell> before = screen_cells();

    define_fuzz_tree();
    const auto events = static_cast<unsigned>(rng() % 40);
    for (unsigned i = 0; i < events; ++i) {
      if (mouse && rng() % 3 == 0) {
        add_random_click(input, rng);
      } else if (rng() % 8 == 0) {
        input.keys("od");  // down into the deepest submenu, so that its items get their turn
      } else {
        input.step({random_key(rng)});
      }
    }
    for (int i = 0; i < 8; ++i) input.key(KEY_ESCAPE);  // enough to leave the deepest chain

    const RunResult run = input.run([] { menu_result = menu_get(); });
    ASSERT_EQ(run.end, RunEnd::Returned) << run.message;
    const int16_t result = menu_result;
    const int16_t status = window_system.status;
    EXPECT_TRUE(result_goes_with_status(result, status)) << "result " << result << ", status " << status;
    endings[result == -1 ? 1 : result == MENU_CLOSE_ALL ? 2 : 0]++;

    EXPECT_EQ(window_system.window_count, 0);
    EXPECT_EQ(screen_cells(), before);
    EXPECT_EQ(menu_tree_list, nullptr);
    EXPECT_EQ(current_menu, nullptr);
    EXPECT_EQ(input_state.menu_waiting, 0);
    if (mouse) {
      EXPECT_EQ(pc_state.mouse.visibility, visibility);
    }
    // A click on the bar may leave its hot key queued for whoever reads next.
    while (input_state.pending_keys != nullptr) kbd_get_key();
    EXPECT_EQ(pc_live_allocations(), 0u);
    if (HasFailure()) break;
  }
  // The runs reach each way out.
  EXPECT_GT(endings[0], 0);
  EXPECT_GT(endings[1], 0);
  EXPECT_GT(endings[2], 0);
}

}  // namespace
}  // namespace menu_test
