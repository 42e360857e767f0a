#include "platform/pc/pc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/pc/keys.h"
#include "platform/script/script.h"
#include "support/program.h"

namespace {

class PcTest : public ::testing::Test {
 protected:
  // Mouse state and allocations are global and outlive a test, so without this reset one test's
  // leftovers would reach the next.
  void SetUp() override { reset_program(script); }
  ScriptBackend script;
};

// Runs as the program, so its own expectations check the reads, and the exit code 3 tells the test
// that it got to the end.
void read_two_extended_keys() {
  // Extended keys come in two reads through the DOS character read.
  EXPECT_EQ(pc_read_char(), 0);
  // The second read gives the up arrow's scan code; an ordinary character such as 'a' takes a
  // single read.
  EXPECT_EQ(pc_read_char(), 0x48);
  EXPECT_EQ(pc_read_char(), 'a');
  pc_exit(3);
}

TEST_F(PcTest, ExtendedKeyReadsAsZeroThenScanCode) {
  script.step({key_event(KEY_UP), char_event('a')});
  const RunResult r = script.run(read_two_extended_keys);
  EXPECT_EQ(r.end, RunEnd::Exited);
  EXPECT_EQ(r.exit_code, 3);
}

TEST_F(PcTest, ReleaseCountersEmptyWhenRead) {
  // Set by hand, since without a driver the calls below would leave their registers as they are.
  pc_state.mouse.installed = true;
  MouseRegisters reset{0, 0, 0, 0};
  pc_mouse_call(reset);
  EXPECT_EQ(reset.ax, 0xFFFF);
  // Row first, then column. The driver reports pixels of 8 x 8 cells with the column in cx, so
  // column 39 reads as 312 and row 10 as 80.
  pc_feed_mouse_move(10, 39);
  pc_feed_mouse_button(0, true);
  pc_feed_mouse_button(0, false);
  // Function 6 with bx 0 asks for the first button's releases; the count comes back in bx, and the
  // read empties it.
  MouseRegisters release{6, 0, 0, 0};
  pc_mouse_call(release);
  EXPECT_EQ(release.bx, 1);
  EXPECT_EQ(release.cx, 39 * 8);
  EXPECT_EQ(release.dx, 10 * 8);
  MouseRegisters again{6, 0, 0, 0};
  pc_mouse_call(again);
  EXPECT_EQ(again.bx, 0);
}

TEST_F(PcTest, HidesNestAndShowNeverRaisesAboveVisible) {
  pc_state.mouse.installed = true;
  MouseRegisters r{0, 0, 0, 0};
  pc_mouse_call(r);  // a reset leaves the cursor hidden
  EXPECT_FALSE(pc_mouse_cursor_visible());
  auto call = [](uint16_t ax) {
    MouseRegisters regs{ax, 0, 0, 0};
    pc_mouse_call(regs);
  };
  call(1);
  EXPECT_TRUE(pc_mouse_cursor_visible());
  call(1);  // a show on a visible cursor does nothing
  // Two hides need two shows. Had the extra show above been counted, it would have cancelled one
  // hide, and the single show below would already make the cursor visible.
  call(2);
  call(2);
  call(1);
  EXPECT_FALSE(pc_mouse_cursor_visible());
  call(1);
  EXPECT_TRUE(pc_mouse_cursor_visible());
}

// No driver is installed here, so the reset call does not answer 0xFFFF in ax.
TEST_F(PcTest, NoDriverLeavesRegistersAlone) {
  MouseRegisters r{0, 7, 8, 9};
  pc_mouse_call(r);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx, 7);
}

TEST_F(PcTest, AllocationFailsOnTheNthCall) {
  // Counted from this call on, and for one failure only: the third allocation gives null and the
  // fourth succeeds. The failed one is not counted as live, which leaves 3.
  pc_fail_allocation(3);
  void* a = pc_alloc(10);
  void* b = pc_alloc(10);
  void* c = pc_alloc(10);
  void* d = pc_alloc(10);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  EXPECT_EQ(pc_live_allocations(), 3u);
  pc_free(a);
  pc_free(b);
  pc_free(d);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(PcTest, ResetGivesBackLeftoverBlocks) {
  // The pointer is dropped, so only the reset can release this block.
  ASSERT_NE(pc_alloc(100), nullptr);
  reset_program(script);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

// Never returns by itself; the run has to end it from inside a poll.
void poll_forever() {
  for (;;) (void)pc_key_waiting();
}

TEST_F(PcTest, PollingWithoutInputEndsTheScriptRunInsteadOfSpinning) {
  const RunResult r = script.run(poll_forever);
  EXPECT_EQ(r.end, RunEnd::ScriptExhausted);
  EXPECT_FALSE(r.message.empty());
}

// The run takes a plain function, which cannot capture the fixture, so the script is reached
// through this pointer. It points into one test's fixture: set it before each run that uses it.
ScriptBackend* polling_script = nullptr;

void poll_like_the_key_reader() {
  pc_state.mouse.installed = true;
  MouseRegisters reset{0, 0, 0, 0};
  pc_mouse_call(reset);
  auto call = [](uint16_t ax, uint16_t bx) {
    MouseRegisters regs{ax, bx, 0, 0};
    pc_mouse_call(regs);
    return regs;
  };
  // An idle key query followed by emptying the counters (as the key reader
  // does before it polls): no wait there, or the click would be wiped out.
  EXPECT_FALSE(pc_key_waiting());
  // The second empty query with nothing new makes the program idle, so a mouse read right after it
  // would wait. Emptying the press counters (function 5) ends that state, and the release reads
  // after it go on at once.
  EXPECT_FALSE(pc_key_waiting());
  call(5, 0);
  call(5, 1);
  call(6, 0);
  call(6, 1);
  EXPECT_EQ(polling_script->steps_left(), 1u);
  // A poll pass: the wait comes at the read of the buttons, which then sees
  // the click that arrived.
  EXPECT_FALSE(pc_key_waiting());
  EXPECT_EQ(polling_script->steps_left(), 1u);
  // The previous query made the program idle again, so this read takes the queued click before it
  // answers, and counts its release.
  EXPECT_EQ(call(6, 0).bx, 1);
  EXPECT_EQ(polling_script->steps_left(), 0u);
  pc_exit(0);
}

void poll_the_keyboard_alone() {
  EXPECT_FALSE(pc_key_waiting());
  EXPECT_FALSE(pc_key_waiting());
  // The key is queued from the start, yet both queries found nothing: a step is delivered by a
  // wait, not by an ordinary poll.
  EXPECT_EQ(polling_script->steps_left(), 1u);
  EXPECT_TRUE(pc_key_waiting());  // the third idle query waits for the key
  pc_exit(0);
}

TEST_F(PcTest, KeyboardAlonePollingWaitsInTheThirdQuery) {
  polling_script = &script;
  script.key(KEY_ENTER);
  const RunResult r = script.run(poll_the_keyboard_alone);
  EXPECT_EQ(r.end, RunEnd::Exited);
}

TEST_F(PcTest, WaitsOnlyWhenTheProgramPollsTheMouseWithNothingNew) {
  polling_script = &script;
  script.click(3, 4);
  const RunResult r = script.run(poll_like_the_key_reader);
  EXPECT_EQ(r.end, RunEnd::Exited);
}

void wait_eighteen_ticks() {
  const uint32_t start = pc_timer_ticks();
  // Unsigned subtraction keeps this right across the wrap: from 0xFFFFFFF8 the count reaches
  // 0x0000000A, and the difference is 18. The body is empty, so the clock has to advance through
  // the reads themselves.
  while (pc_timer_ticks() - start < 18) {
  }
  pc_exit(0);
}

TEST_F(PcTest, VirtualClockAdvancesWhileTheProgramWaitsOnIt) {
  script.clock = 0xFFFFFFF8u;  // across the wrap of the count
  const RunResult r = script.run(wait_eighteen_ticks);
  EXPECT_EQ(r.end, RunEnd::Exited);
  EXPECT_EQ(script.clock, 0xFFFFFFF8u + 18u);
}

TEST_F(PcTest, ScrollUpMovesLinesAndBlanksTheFreedOne) {
  ScreenCell* cells = pc_video_memory(PC_SEGMENT_COLOUR);
  for (int row = 0; row < 3; ++row) cells[row * 80 + 5] = make_cell(static_cast<uint8_t>('a' + row), 0x1F);
  // The rectangle is column 5 of rows 0 to 2, both ends included. The moved cells keep attribute
  // 0x1F, and 0x30 goes only to the freed row.
  pc_scroll(true, 1, 0x30, 0, 5, 2, 5);
  EXPECT_EQ(cells[0 * 80 + 5], make_cell('b', 0x1F));
  EXPECT_EQ(cells[1 * 80 + 5], make_cell('c', 0x1F));
  EXPECT_EQ(cells[2 * 80 + 5], make_cell(' ', 0x30));
  pc_scroll(false, 0, 0x40, 0, 5, 2, 5);  // 0 lines blanks the rectangle
  for (int row = 0; row < 3; ++row) EXPECT_EQ(cells[row * 80 + 5], make_cell(' ', 0x40));
}

// A segment is blank where a screen has covered it; a larger screen later
// blanks the cells it adds, keeping any written there meanwhile, and each
// segment keeps its own cells.
TEST_F(PcTest, SegmentsAreBlankWhereAScreenCoversThem) {
  pc_state.bios_rows_minus_one = 24;
  pc_state.bios_columns = 80;
  ScreenCell* colour = pc_video_memory(PC_SEGMENT_COLOUR);
  EXPECT_EQ(colour[0], make_cell(' ', 0x07));
  EXPECT_EQ(colour[25 * 80 - 1], make_cell(' ', 0x07));
  EXPECT_EQ(colour[25 * 80], 0) << "past every screen so far";
  colour[30 * 80] = make_cell('w', 0x1F);
  colour[3] = make_cell('c', 0x4E);
  ScreenCell* mono = pc_video_memory(PC_SEGMENT_MONO);
  EXPECT_NE(mono, colour);
  EXPECT_EQ(mono[3], make_cell(' ', 0x07));
  pc_state.bios_rows_minus_one = 49;
  EXPECT_EQ(pc_video_memory(PC_SEGMENT_COLOUR), colour);
  EXPECT_EQ(colour[3], make_cell('c', 0x4E));
  EXPECT_EQ(colour[30 * 80], make_cell('w', 0x1F)) << "a cell written is kept";
  EXPECT_EQ(colour[30 * 80 + 1], make_cell(' ', 0x07));
  EXPECT_EQ(colour[50 * 80 - 1], make_cell(' ', 0x07));
  EXPECT_EQ(colour[50 * 80], 0);
}

TEST(KeysTest, UsKeyboardScanCodes) {
  struct Case {
    char c;
    KeyCode key;
  };
  // The high byte is the scan code and the low byte the character: 'a' and 'A' share key 0x1E and
  // differ in 0x61 and 0x41.
  const Case cases[] = {{'a', 0x1E61}, {'A', 0x1E41}, {'y', 0x1579}, {'2', 0x0332}, {'0', 0x0B30},
                        {'\r', KEY_ENTER}, {'\x1b', KEY_ESCAPE}, {'\x03', KEY_CTRL_C}, {'x', 0x2D78}};
  for (const Case& c : cases) EXPECT_EQ(pc_key_for_char(static_cast<uint8_t>(c.c)), c.key) << c.c;
  // A character that the US keyboard has no key for gives 0.
  EXPECT_EQ(pc_key_for_char(0xE9), 0);
}

// ---- The menu bar ----

void draw_bar(uint8_t row, uint8_t column, uint8_t width, Attribute attr) {
  ScreenCell* memory = pc_video_memory(pc_display_segment());
  for (int i = 0; i < width; ++i)
    memory[row * pc_screen_columns() + column + i] = make_cell(static_cast<uint8_t>('a' + i), attr);
  pc_menu_bar(row, column, width);
}

TEST_F(PcTest, MenuBarIsShownWhileItsCellsStayAsDrawn) {
  PcMenuBar bar;
  EXPECT_FALSE(pc_menu_bar_shown(bar)) << "none told since reset";
  draw_bar(7, 6, 12, 0x30);
  ASSERT_TRUE(pc_menu_bar_shown(bar));
  EXPECT_EQ(bar.row, 7);
  EXPECT_EQ(bar.column, 6);
  EXPECT_EQ(bar.width, 12);
  const uint32_t first = bar.serial;
  // Cells beside the bar change nothing.
  pc_video_memory(pc_display_segment())[7 * 80 + 18] = make_cell('x', 0x4F);
  ASSERT_TRUE(pc_menu_bar_shown(bar));
  // Any cell of it overwritten, in character or colour: gone.
  const struct {
    const char* what;
    ScreenCell cell;
  } covers[] = {{"another character", make_cell('z', 0x30)}, {"another colour", make_cell('a', 0x4F)}};
  for (const auto& c : covers) {
    SCOPED_TRACE(c.what);
    draw_bar(7, 6, 12, 0x30);
    pc_video_memory(pc_display_segment())[7 * 80 + 6] = c.cell;
    EXPECT_FALSE(pc_menu_bar_shown(bar));
  }
  // Drawn again where it was: a new bar.
  draw_bar(7, 6, 12, 0x30);
  ASSERT_TRUE(pc_menu_bar_shown(bar));
  EXPECT_GT(bar.serial, first);
  reset_program(script);
  EXPECT_FALSE(pc_menu_bar_shown(bar)) << "reset forgets it";
}

// The hot keys' colour and rectangle go with the bar they were told with;
// a bar told without them has none.
TEST_F(PcTest, MenuBarCarriesItsMenusHotKeys) {
  PcMenuBar bar;
  draw_bar(7, 6, 12, 0x30);
  const PcMenuHotKeys hot{0x4E, 6, 4, 13, 75};
  pc_menu_bar(7, 6, 12, hot);
  ASSERT_TRUE(pc_menu_bar_shown(bar));
  EXPECT_EQ(bar.hot_keys, hot);
  draw_bar(8, 6, 12, 0x30);
  ASSERT_TRUE(pc_menu_bar_shown(bar));
  EXPECT_EQ(bar.hot_keys, PcMenuHotKeys{});
}

TEST_F(PcTest, MenuBarIsKeptToTheScreen) {
  PcMenuBar bar;
  draw_bar(3, 70, 10, 0x30);
  pc_menu_bar(3, 70, 30);  // told wider than the screen: cut at its edge
  ASSERT_TRUE(pc_menu_bar_shown(bar));
  EXPECT_EQ(bar.width, 10);
  pc_menu_bar(25, 0, 5);  // below the last row
  EXPECT_FALSE(pc_menu_bar_shown(bar));
  pc_menu_bar(200, 200, 255);
  EXPECT_FALSE(pc_menu_bar_shown(bar));
}

// The menu told: each one a new serial with its own items; the item under
// the bar is the one the bar starts on; choices are handed out once, the
// last few kept, and only of items the menu has.
TEST_F(PcTest, MenuToldKeepsItsItemsAndHandsOutItsChoicesOnce) {
  EXPECT_EQ(pc_menu_told().serial, 0u);
  pc_menu_open("Title", 2, 3, 10, 40, true);
  pc_menu_item("One", 'O', true, 4, 5, 3);
  pc_menu_item("Two", 'T', false, 4, 12, 3);
  const PcMenu& menu = pc_menu_told();
  EXPECT_EQ(menu.title, "Title");
  EXPECT_TRUE(menu.horizontal);
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_FALSE(menu.items[1].enabled);
  const uint32_t first = menu.serial;
  const struct {
    uint8_t row, column;
    int current;
  } bars[] = {{4, 5, 0}, {4, 12, 1}, {4, 6, -1}, {5, 5, -1}};
  for (const auto& b : bars) {
    PcMenuBar bar;
    bar.row = b.row;
    bar.column = b.column;
    bar.width = 3;
    EXPECT_EQ(pc_menu_current(menu, bar), b.current);
  }
  pc_menu_chosen(1);
  pc_menu_chosen(2);   // no such item
  pc_menu_chosen(-1);
  EXPECT_EQ(pc_take_menu_choices(), (std::vector<PcMenuChoice>{{first, 1}}));
  EXPECT_TRUE(pc_take_menu_choices().empty()) << "handed out once";
  pc_menu_open(nullptr, 0, 0, 0, 0, false);
  EXPECT_GT(pc_menu_told().serial, first);
  EXPECT_TRUE(pc_menu_told().items.empty());
  EXPECT_EQ(pc_menu_told().title, "");
  pc_menu_item("A", 'A', true, 1, 1, 1);
  for (int i = 0; i < 100; ++i) pc_menu_chosen(0);
  const auto kept = pc_take_menu_choices();
  EXPECT_GE(kept.size(), 1u);
  EXPECT_LE(kept.size(), 16u);
  pc_menu_chosen(0);
  reset_program(script);
  EXPECT_EQ(pc_menu_told().serial, 0u) << "reset forgets the menu";
  EXPECT_TRUE(pc_take_menu_choices().empty()) << "and its choices";
}

// Draws an item's text into video memory, its hot key (the first cell
// holding that character) in `hot_attr`, and tells it.
void draw_item(const char* text, uint8_t hotkey, bool enabled, uint8_t row, uint8_t column, Attribute attr,
               Attribute hot_attr) {
  ScreenCell* memory = pc_video_memory(pc_display_segment()) + row * pc_screen_columns() + column;
  bool hot_drawn = false;
  const auto width = static_cast<uint8_t>(std::strlen(text));
  for (uint8_t i = 0; i < width; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    const bool hot = enabled && !hot_drawn && c == hotkey;
    hot_drawn = hot_drawn || hot;
    memory[i] = make_cell(c, hot ? hot_attr : attr);
  }
  pc_menu_item(text, hotkey, enabled, row, column, width);
}

// The hot keys the menus told show: each enabled item's first cell holding
// its hot key, while every cell of its item stays as drawn; the bar over an
// item, or anything over any of its cells, takes its hot key away until the
// item is drawn again.
TEST_F(PcTest, MenuHotKeysAreShownWhileTheirItemsStayAsDrawn) {
  std::vector<PcCellPosition> hot;
  pc_menu_hot_keys_shown(hot);
  EXPECT_TRUE(hot.empty()) << "none told since reset";
  pc_menu_open("Slots", 6, 4, 13, 75, false);
  draw_item("SAVEGAM0.BM1 - One", '0', true, 7, 6, 0x0F, 0x0F);
  draw_item("EMPTY", '1', false, 8, 6, 0x07, 0x07);
  draw_item("SAVEGAM2.BM1 - Two 2", '2', true, 9, 6, 0x0F, 0x0F);
  draw_item("No hot key here", 'Z', true, 10, 6, 0x0F, 0x0F);
  pc_menu_hot_keys_shown(hot);
  EXPECT_EQ(hot, (std::vector<PcCellPosition>{{7, 13}, {9, 13}})) << "the first 2 only; none for EMPTY or no match";

  ScreenCell* memory = pc_video_memory(pc_display_segment());
  const ScreenCell saved = memory[7 * 80 + 20];
  const struct {
    const char* what;
    int at;
    ScreenCell cell;
  } covers[] = {{"the bar over it", 7 * 80 + 13, make_cell('0', 0x70)},
                {"another character at its far end", 7 * 80 + 23, make_cell('x', 0x0F)},
                {"a shadow over its start", 7 * 80 + 6, make_cell('S', 0x07)}};
  for (const auto& c : covers) {
    SCOPED_TRACE(c.what);
    const ScreenCell was = memory[c.at];
    memory[c.at] = c.cell;
    pc_menu_hot_keys_shown(hot);
    EXPECT_EQ(hot, (std::vector<PcCellPosition>{{9, 13}}));
    memory[c.at] = was;
    pc_menu_hot_keys_shown(hot);
    EXPECT_EQ(hot.size(), 2u) << "drawn again as it was";
  }
  memory[7 * 80 + 24] = make_cell('x', 0x4F);
  pc_menu_hot_keys_shown(hot);
  EXPECT_EQ(hot.size(), 2u) << "a cell beside the item changes nothing";
  EXPECT_EQ(memory[7 * 80 + 20], saved);

  // A menu told over part of it: the hot keys of both, where each shows.
  pc_menu_open("Level", 8, 20, 12, 40, false);
  draw_item("B. High Rise", 'B', true, 9, 22, 0x0F, 0x0F);
  pc_menu_hot_keys_shown(hot);
  EXPECT_EQ(hot, (std::vector<PcCellPosition>{{7, 13}, {9, 22}})) << "slot 2's line is covered";
  // The first menu told again where it was takes the old one's place.
  pc_menu_open("Slots", 6, 4, 13, 75, false);
  draw_item("SAVEGAM0.BM1 - One", 'O', true, 7, 6, 0x0F, 0x0F);
  pc_menu_hot_keys_shown(hot);
  EXPECT_EQ(hot, (std::vector<PcCellPosition>{{9, 22}, {7, 21}}));
  // Only the last few menus are kept, each told at its own place.
  for (uint8_t i = 0; i < 10; ++i) {
    pc_menu_open("Many", i, 0, i, 79, false);
    draw_item("Q", 'Q', true, static_cast<uint8_t>(14 + i), 0, 0x0F, 0x0F);
  }
  pc_menu_hot_keys_shown(hot);
  EXPECT_GE(hot.size(), 1u);
  EXPECT_LE(hot.size(), 8u);
  EXPECT_EQ(hot.back(), (PcCellPosition{23, 0}));
  reset_program(script);
  pc_menu_hot_keys_shown(hot);
  EXPECT_TRUE(hot.empty()) << "reset forgets them";
}

// A named key that types a character is the key the keyboard gives for that
// character; the function keys are F1 3B00h to F10 4400h.
TEST(KeysTest, TheNamedKeysAgreeWithTheKeyboard) {
  for (const PcNamedKey& key : pc_named_keys) {
    const auto character = static_cast<uint8_t>(key.code & 0xFF);
    if (character != 0) {
      EXPECT_EQ(pc_key_for_char(character), key.code) << key.label;
    }
  }
  for (int n = 1; n <= PC_FUNCTION_KEYS; ++n) EXPECT_EQ(pc_function_key(n), (0x3A + n) << 8) << n;
  EXPECT_EQ(pc_function_key(0), 0);
  EXPECT_EQ(pc_function_key(PC_FUNCTION_KEYS + 1), 0);
  EXPECT_EQ(pc_find_key("Page Up")->code, 0x4900);
  EXPECT_EQ(pc_find_key("PageUp"), nullptr);
}

}  // namespace
