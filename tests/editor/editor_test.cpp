// The whole program on the script back end: screens cell by cell, slot
// files byte by byte, and the exit code, for every path through the editor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "editor/editor_screens.h"
#include "editor/slots.h"
#include "platform/files/files.h"
#include "screen/mouse.h"
#include "support/child.h"

namespace editor_screens {
namespace {

using Steps = std::function<void(ScriptBackend&)>;

Screen slot_screen(const std::array<std::string, 6>& lines, int bar = 0, bool mono = false) {
  Screen s = main_screen(mono);
  add_slot_menu(s, lines, bar);
  return s;
}
Screen level_screen(char bar = 'A', bool mono = false) {
  Screen s = main_screen(mono);
  add_level_menu(s, bar);
  return s;
}
Screen difficulty_screen(char bar = 'E', bool mono = false) {
  Screen s = main_screen(mono);
  add_difficulty_menu(s, bar);
  return s;
}
Screen verify_screen(const std::string& file, const std::string& name, const std::string& level,
                     const std::string& mode, char bar = 'Y', bool mono = false) {
  Screen s = main_screen(mono);
  add_verify(s, file, name, level, mode, bar);
  return s;
}
Screen error_screen(const std::string& message, bool mono = false) {
  Screen s = main_screen(mono);
  add_error_box(s, message);
  return s;
}

// The slot list after slot 2 was given Secret Level 1 on Hard.
std::array<std::string, 6> lines_after_patch() {
  auto lines = standard_lines();
  lines[2] = slot_line(2, "Ripper", "Secret Level 1", "Hard");
  return lines;
}

class EditorTest : public EditorRun {
 protected:
  void expect_frames(const std::vector<Screen>& screens) {
    ASSERT_GE(script.frames.size(), screens.size());
    for (size_t i = 0; i < screens.size(); ++i)
      expect_screen(script.frames[i], screens[i], "frame " + std::to_string(i));
  }

  // Fresh back end and folder contents, for tests that run several times.
  void restart() {
    script = ScriptBackend();
    reset_program(script);
    for (int n = 0; n < 6; ++n) std::filesystem::remove(slot_file_name(n));
    write_saves(standard_saves());
  }
};

// ---- The first screen ---------------------------------------------------------------------------

TEST_F(EditorTest, FirstScreenShowsMainWindowWallpaperAndSlotMenu) {
  script.key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  ASSERT_EQ(script.frames.size(), 2u);
  const Frame& first = script.frames[0];
  expect_screen(first, slot_screen(standard_lines()), "first screen");

  // The points the composition above rests on, spelled out.
  EXPECT_EQ(first.at(23, 76), make_cell('-', 0x71));  // the 1,792nd wallpaper character
  EXPECT_EQ(first.at(23, 77), make_cell(' ', 0x71));  // the last two interior cells stay blank
  EXPECT_EQ(first.at(23, 78), make_cell(' ', 0x71));
  EXPECT_EQ(first.at(0, 0), make_cell(0xD6, 0x17));
  EXPECT_EQ(first.at(5, 4), make_cell(' ', 0x1F));      // the heading starts next to the corner
  EXPECT_EQ(first.text(5, 6, 8), "FileName");
  EXPECT_EQ(first.at(5, 75), make_cell('y', 0x1F));     // its 72nd character
  EXPECT_EQ(first.at(5, 76), make_cell(0xB8, 0x6E));    // the 73rd is cut: the corner stays
  EXPECT_EQ(first.text(5, 21, 9), "Save Name");          // heading words over the list columns
  EXPECT_EQ(first.text(7, 21, 11), "Snake Logan");
  EXPECT_EQ(first.text(5, 49, 13), "Current Level");
  EXPECT_EQ(first.text(7, 49, 9), "Down Town");
  EXPECT_EQ(first.text(5, 66, 10), "Difficulty");
  EXPECT_EQ(first.text(7, 66, 4), "Easy");
  EXPECT_EQ(first.text(14, 36, 15), " [ESC] To Exit ");
  EXPECT_EQ(first.at(7, 13), make_cell('0', 0x30));  // slot 0 under the bar
  EXPECT_EQ(first.at(8, 13), make_cell('1', 0x4E));  // the digit of the file name highlighted
  EXPECT_EQ(first.at(8, 6), make_cell('S', 0x4F));
  EXPECT_EQ(first.text(10, 6, 6), "EMPTY ");
  EXPECT_EQ(first.attr_at(10, 6), 0x4F);             // no digit to highlight in "EMPTY"
  EXPECT_EQ(first.at(15, 5), make_cell('O', 0x07));  // the shadow keeps the wallpaper's characters
  EXPECT_EQ(first.attr_at(6, 78), 0x07);
  EXPECT_TRUE(first.cursor_hidden());
  EXPECT_FALSE(first.mouse_visible);
  expect_files_unchanged();
}

// ---- The full flow ---------------------------------------------------------------------------------

struct FlowCase {
  const char* name;
  bool mouse;
  Steps steps;
  bool one_frame_per_step;  // then every screen of the pass is checked
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class FullFlowTest : public EditorTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FullFlowTest, Slot2SecretLevel1HardChangesExactlyFourBytes) {
  if (GetParam().mouse) install_mouse();
  GetParam().steps(script);
  const RunResult r = run();
  expect_clean_end(r);
  expect_patched(2, 20, 3);
  ASSERT_GE(script.frames.size(), 2u);
  expect_screen(script.frames[script.frames.size() - 2], slot_screen(lines_after_patch()),
                "the slot menu after the patch");
  if (GetParam().one_frame_per_step) {
    expect_frames({slot_screen(standard_lines()), level_screen('A'), difficulty_screen('E'),
                   verify_screen("SAVEGAM2.BM1", "Ripper", "Secret Level 1", "Hard", 'Y'),
                   slot_screen(lines_after_patch())});
    EXPECT_EQ(script.frames.size(), 6u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Editor, FullFlowTest,
    ::testing::Values(
        FlowCase{"HotKeysUpperCase", false, [](ScriptBackend& s) { s.keys("2DHY").key(KEY_ESCAPE); }, true},
        FlowCase{"HotKeysLowerCase", false, [](ScriptBackend& s) { s.keys("2dhy").key(KEY_ESCAPE); }, true},
        FlowCase{"HotKeysWithMouseDriver", true, [](ScriptBackend& s) { s.keys("2DHy").key(KEY_ESCAPE); }, true},
        FlowCase{"ArrowsAndEnter", false,
                 [](ScriptBackend& s) {
                   s.key(KEY_DOWN).key(KEY_DOWN).key(KEY_ENTER);
                   s.key(KEY_DOWN).key(KEY_DOWN).key(KEY_DOWN).key(KEY_ENTER);
                   s.key(KEY_RIGHT).key(KEY_RIGHT).key(KEY_ENTER);
                   s.key(KEY_ENTER).key(KEY_ESCAPE);
                 },
                 false},
        FlowCase{"MouseClicks", true,
                 [](ScriptBackend& s) {
                   s.click(9, 10);        // slot 2's line
                   s.click(6, 47);        // the last cell of "D. Secret Level 1"
                   s.click(11, 48);       // "Hard"
                   s.click(15, 45);       // "< YES >"
                   s.click(2, 2, 1);      // a right click anywhere leaves the slot menu
                 },
                 true}),
    [](const ::testing::TestParamInfo<FlowCase>& case_info) { return std::string(case_info.param.name); });

// ---- Saves under names in any case ----------------------------------------------------------------

// The screens are those of the upper-case names; the patch goes into the
// file found, and no second file appears.
TEST_F(EditorTest, SavesNamedInAnyCaseListAndPatchAsTheirSlots) {
  namespace fs = std::filesystem;
  fs::rename(slot_file_name(2), "savegam2.bm1");
  fs::rename(slot_file_name(4), "SaveGam4.Bm1");
  const std::vector<uint8_t> two = read_file("savegam2.bm1"), four = read_file("SaveGam4.Bm1");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  script.keys("2DHY").key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  expect_frames({slot_screen(standard_lines()), level_screen('A'), difficulty_screen('E'),
                 verify_screen("SAVEGAM2.BM1", "Ripper", "Secret Level 1", "Hard", 'Y'),
                 slot_screen(lines_after_patch())});
  EXPECT_EQ(read_file("savegam2.bm1"), game::patched(two, 20, 3));
  EXPECT_EQ(read_file("SaveGam4.Bm1"), four);
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(".")) after.push_back(entry.path().filename().string());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, names);
  EXPECT_EQ(script.error_lines, std::vector<std::string>{});
}

TEST_F(EditorTest, ArrowsMoveEachBarOneItemAtATime) {
  script.key(KEY_DOWN).key(KEY_DOWN).key(KEY_ENTER);
  script.key(KEY_DOWN).key(KEY_DOWN).key(KEY_DOWN).key(KEY_ENTER);
  script.key(KEY_RIGHT).key(KEY_RIGHT).key(KEY_ENTER);
  script.key(KEY_RIGHT).key(KEY_LEFT).key(KEY_ENTER).key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  const auto lines = standard_lines();
  const std::string file = "SAVEGAM2.BM1", name = "Ripper", level = "Secret Level 1", mode = "Hard";
  expect_frames({slot_screen(lines, 0), slot_screen(lines, 1), slot_screen(lines, 2), level_screen('A'),
                 level_screen('B'), level_screen('C'), level_screen('D'), difficulty_screen('E'),
                 difficulty_screen('M'), difficulty_screen('H'), verify_screen(file, name, level, mode, 'Y'),
                 verify_screen(file, name, level, mode, 'N'), verify_screen(file, name, level, mode, 'Y'),
                 slot_screen(lines_after_patch())});
  expect_patched(2, 20, 3);
}

// Each menu tells the platform where its bar is drawn: in every frame where
// a menu waits, the told cells are the bar's (one colour, unlike the cells
// beside them), each move a new bar; none once the screen is given back.
TEST_F(EditorTest, EveryMenuTellsWhereItsBarIsDrawn) {
  script.key(KEY_DOWN).key(KEY_DOWN).key(KEY_ENTER);
  script.key(KEY_DOWN).key(KEY_ENTER);
  script.key(KEY_RIGHT).key(KEY_ENTER);
  script.key(KEY_RIGHT).key(KEY_ESCAPE).key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  ASSERT_EQ(script.frames.size(), 11u);  // the last two: the slot list again, the screen given back
  uint32_t last_serial = 0;
  for (size_t i = 0; i + 1 < script.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Frame& f = script.frames[i];
    ASSERT_TRUE(f.menu_bar_shown);
    const PcMenuBar& bar = f.menu_bar;
    ASSERT_GT(bar.width, 0);
    EXPECT_GT(bar.serial, last_serial);
    last_serial = bar.serial;
    const auto raw_attr = [&](int column) {
      return cell_attr(f.raw[static_cast<size_t>(bar.row * f.columns + column)]);
    };
    const Attribute bar_attr = raw_attr(bar.column);
    for (int c = bar.column; c < bar.column + bar.width; ++c) EXPECT_EQ(raw_attr(c), bar_attr) << "column " << c;
    EXPECT_NE(raw_attr(bar.column - 1), bar_attr);
    EXPECT_NE(raw_attr(bar.column + bar.width), bar_attr);
  }
  // Down moves the slot list's and the level menu's bars one row; Right the
  // difficulty menu's and the confirmation's along theirs.
  for (size_t i : {1u, 2u, 4u}) EXPECT_EQ(script.frames[i].menu_bar.row, script.frames[i - 1].menu_bar.row + 1);
  for (size_t i : {6u, 8u}) EXPECT_GT(script.frames[i].menu_bar.column, script.frames[i - 1].menu_bar.column);
  EXPECT_FALSE(script.last_frame().menu_bar_shown);
}

// Each menu tells the platform what it offers: its window's title, its
// items' texts in order with their hot keys and cells, which way its bar
// moves; the bar stands on the told item it is drawn over, and the item
// chosen is told too. The program's screens are those of every other test.
TEST_F(EditorTest, EveryMenuTellsItsTitleItemsAndChoice) {
  script.key(KEY_DOWN).keys("2");
  script.key(KEY_DOWN).keys("d");
  script.keys("h");
  script.key(KEY_RIGHT).keys("y");
  script.key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  ASSERT_EQ(script.frames.size(), 9u);  // the last: the screen given back
  const auto lines = standard_lines();
  struct Expected {
    size_t frame;
    std::string title;
    bool horizontal;
    std::vector<std::string> texts;
    std::string hotkeys;
    int current;
  };
  std::vector<std::string> level_texts;
  std::string level_keys;
  for (const char* label : level_menu_labels) {
    level_texts.emplace_back(label);
    level_keys += label[0];
  }
  const std::vector<std::string> slot_texts(lines.begin(), lines.end());
  const std::string slot_title = "  FileName       Save Name                   Current Level    Difficulty ";
  const Expected expected[] = {
      {0, slot_title, false, slot_texts, "012345", 0},
      {1, slot_title, false, slot_texts, "012345", 1},
      {2, " Choose New Level ", false, level_texts, level_keys, 0},
      {3, " Choose New Level ", false, level_texts, level_keys, 1},
      {4, " Choose Difficulty Setting ", true, {"Easy", "Medium", "Hard"}, "EMH", 0},
      {5, " Verify Choices ", true, {"< YES >", "< NO  >"}, "YN", 0},
      {6, " Verify Choices ", true, {"< YES >", "< NO  >"}, "YN", 1},
  };
  uint32_t last_serial = 0;
  for (const Expected& e : expected) {
    SCOPED_TRACE("frame " + std::to_string(e.frame));
    const Frame& f = script.frames[e.frame];
    const PcMenu& menu = f.menu;
    EXPECT_EQ(menu.title, e.title);
    EXPECT_EQ(menu.horizontal, e.horizontal);
    ASSERT_EQ(menu.items.size(), e.texts.size());
    std::string hotkeys;
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const PcMenuItem& item = menu.items[i];
      EXPECT_EQ(item.text, e.texts[i]);
      EXPECT_TRUE(item.enabled);
      hotkeys += static_cast<char>(item.hotkey);
      // The told cells hold the item's text.
      EXPECT_EQ(f.text(item.row, item.column, static_cast<int>(item.text.size())), item.text);
      EXPECT_GE(item.row, menu.top);
      EXPECT_LE(item.row, menu.bottom);
      EXPECT_GE(item.column, menu.left);
      EXPECT_LE(item.column + item.width - 1, menu.right);
    }
    EXPECT_EQ(hotkeys, e.hotkeys);
    ASSERT_TRUE(f.menu_bar_shown);
    EXPECT_EQ(pc_menu_current(menu, f.menu_bar), e.current);
    EXPECT_GE(menu.serial, last_serial);
    last_serial = menu.serial;
  }
  EXPECT_EQ(script.frames[1].menu.serial, script.frames[0].menu.serial) << "a bar move is no new menu";
  EXPECT_GT(script.frames[2].menu.serial, script.frames[1].menu.serial);
  // The verify window's interior, told with the confirmation inside it.
  const PcMenu& verify = script.frames[5].menu;
  EXPECT_EQ(std::vector<int>({verify.top, verify.left, verify.bottom, verify.right}), std::vector<int>({9, 19, 15, 60}));
  // Each choice is told against the menu that offered it, by its index: the
  // frame after it has it.
  auto choice = [&](size_t menu_frame, int index) {
    return std::vector<PcMenuChoice>{{script.frames[menu_frame].menu.serial, index}};
  };
  const std::vector<PcMenuChoice> none;
  EXPECT_EQ(script.frames[1].choices, none) << "a bar move chooses nothing";
  EXPECT_EQ(script.frames[2].choices, choice(1, 2));
  EXPECT_EQ(script.frames[4].choices, choice(3, 3));
  EXPECT_EQ(script.frames[5].choices, choice(4, 2));
  EXPECT_EQ(script.frames[6].choices, none);
  EXPECT_EQ(script.frames[7].choices, choice(6, 0)) << "Y chose YES with the bar on NO";
  EXPECT_EQ(script.frames[7].menu.title, slot_title);
  EXPECT_EQ(script.frames[8].choices, none) << "Escape chooses nothing";
}

TEST_F(EditorTest, EveryLetterWritesItsLevelAndEveryModeItsBytes) {
  const struct {
    char letter;
    uint8_t level;
    char mode;
    uint8_t difficulty;
  } cases[] = {{'A', 0, 'E', 1}, {'H', 21, 'M', 2}, {'L', 22, 'H', 3}, {'O', 23, 'E', 1}, {'R', 13, 'm', 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + c.mode);
    restart();
    script.keys(std::string("1") + c.letter + c.mode + "Y").key(KEY_ESCAPE);
    const RunResult r = run();
    expect_clean_end(r);
    expect_patched(1, c.level, c.difficulty);
  }
}

// ---- Leaving a pass without a change --------------------------------------------------------------

struct AbortCase {
  const char* name;
  Steps first_pass;  // moves the bars off their first items, then gives up
  size_t steps;
};

void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

class AbortTest : public EditorTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortTest, ChangesNothingAndStartsAgainOnFreshMenus) {
  GetParam().first_pass(script);
  bool file_closed_between_passes = false;
  script.step({call_event([&] { file_closed_between_passes = editor_slot_file == nullptr &&
                                                             open_descriptors() == descriptors_before; }),
               char_event('2')});
  script.keys("DHN").key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  expect_files_unchanged();
  EXPECT_TRUE(file_closed_between_passes);
  const size_t k = GetParam().steps;
  ASSERT_EQ(script.frames.size(), k + 6);
  const std::vector<Screen> second_pass = {
      slot_screen(standard_lines()), level_screen('A'), difficulty_screen('E'),
      verify_screen("SAVEGAM2.BM1", "Ripper", "Secret Level 1", "Hard", 'Y'), slot_screen(standard_lines())};
  for (size_t i = 0; i < second_pass.size(); ++i)
    expect_screen(script.frames[k + i], second_pass[i], "second pass, frame " + std::to_string(i));
}

void to_confirmation(ScriptBackend& s) {
  s.key(KEY_DOWN).key(KEY_ENTER);  // slot 1
  s.key(KEY_DOWN).key(KEY_ENTER);  // B
  s.key(KEY_RIGHT).key(KEY_ENTER);  // Medium
}

INSTANTIATE_TEST_SUITE_P(
    Editor, AbortTest,
    ::testing::Values(
        AbortCase{"NoInConfirmation", [](ScriptBackend& s) { to_confirmation(s); s.keys("N"); }, 7},
        AbortCase{"LowerCaseNo", [](ScriptBackend& s) { to_confirmation(s); s.keys("n"); }, 7},
        AbortCase{"NoByArrowAndEnter", [](ScriptBackend& s) { to_confirmation(s); s.key(KEY_RIGHT).key(KEY_ENTER); }, 8},
        AbortCase{"EscapeInConfirmation", [](ScriptBackend& s) { to_confirmation(s); s.key(KEY_ESCAPE); }, 7},
        AbortCase{"EscapeInLevelMenu",
                  [](ScriptBackend& s) { s.key(KEY_DOWN).key(KEY_ENTER).key(KEY_DOWN).key(KEY_DOWN).key(KEY_ESCAPE); },
                  5},
        AbortCase{"XInLevelMenu", [](ScriptBackend& s) { s.key(KEY_DOWN).key(KEY_ENTER).key(KEY_DOWN).keys("x"); }, 4},
        AbortCase{"ExitItemByEndAndEnter",
                  [](ScriptBackend& s) { s.key(KEY_DOWN).key(KEY_ENTER).key(KEY_END).key(KEY_ENTER); }, 4},
        AbortCase{"EscapeInDifficultyMenu",
                  [](ScriptBackend& s) {
                    s.key(KEY_DOWN).key(KEY_ENTER).key(KEY_DOWN).key(KEY_ENTER).key(KEY_RIGHT).key(KEY_ESCAPE);
                  },
                  6}),
    [](const ::testing::TestParamInfo<AbortCase>& case_info) { return std::string(case_info.param.name); });

TEST_F(EditorTest, RightClickInEachChoiceMenuActsAsEscape) {
  install_mouse();
  script.keys("2").click(20, 70, 1);             // level menu: back to the slot menu
  script.keys("2D").click(1, 1, 1);              // difficulty menu: back as well
  script.keys("2DH").click(15, 47, 1);           // a right click over YES is still NO
  script.click(3, 3, 1);                         // slot menu: leave
  const RunResult r = run();
  expect_clean_end(r);
  expect_files_unchanged();
  ASSERT_EQ(script.frames.size(), 11u);
  for (size_t i : {2u, 5u, 9u}) expect_screen(script.frames[i], slot_screen(standard_lines()), "after a right click");
}

TEST_F(EditorTest, LeftClickBesideTheItemsIsIgnored) {
  install_mouse();
  script.click(9, 5);    // one cell left of slot 2's line
  script.click(13, 20);  // the empty interior row below the last line
  script.click(7, 10);   // slot 0
  script.key(KEY_ESCAPE).key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  ASSERT_EQ(script.frames.size(), 6u);
  expect_screen(script.frames[2], slot_screen(standard_lines()), "still the slot menu");
  expect_screen(script.frames[3], level_screen('A'), "slot 0 chosen");
  EXPECT_TRUE(script.frames[0].mouse_visible);
}

// ---- The empty slot and the two error boxes ---------------------------------------------------------

struct OpenErrorCase {
  const char* name;
  char slot;
  std::function<void()> meanwhile;  // run while the difficulty menu waits; may take the slot's file away
  bool click;                       // the error box closed by a click, else by a key
};

void PrintTo(const OpenErrorCase& c, std::ostream* os) { *os << c.name; }

class OpenErrorTest : public EditorTest, public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(OpenErrorTest, GoesThroughBothMenusThenErrorTwoEndsTheProgram) {
  const OpenErrorCase& c = GetParam();
  if (c.click) install_mouse();
  script.keys(std::string(1, c.slot) + "D");
  script.step({call_event(c.meanwhile ? c.meanwhile : [] {}), char_event('H')});
  // A click made while the error box first waits is not forgotten.
  if (c.click) script.click(2, 60);
  else script.keys("q");
  const RunResult r = run();
  expect_clean_end(r);
  auto files = files_before;
  if (c.meanwhile) files[static_cast<size_t>(c.slot - '0')].clear();  // gone, and not made again
  EXPECT_EQ(slot_files(), files);
  expect_frames({slot_screen(standard_lines()), level_screen('A'), difficulty_screen('E'), error_screen(OPEN_ERROR)});
  EXPECT_EQ(script.frames.size(), 5u);
  EXPECT_EQ(script.bells, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, OpenErrorTest,
    ::testing::Values(OpenErrorCase{"EmptySlotClosedByAKey", '3', nullptr, false},
                      OpenErrorCase{"EmptySlotClosedByAClick", '3', nullptr, true},
                      // Listed, then gone or no longer a file when it is to be patched.
                      OpenErrorCase{"SlotFileRemovedSinceTheScan", '2',
                                    [] { std::filesystem::remove(slot_file_name(2)); }, false},
                      OpenErrorCase{"SlotFileReplacedByAFolder", '2',
                                    [] {
                                      std::filesystem::remove(slot_file_name(2));
                                      std::filesystem::create_directory(slot_file_name(2));
                                    },
                                    true}),
    [](const ::testing::TestParamInfo<OpenErrorCase>& case_info) { return std::string(case_info.param.name); });

// ---- A change another program kept from being made ---------------------------------------------

// The screen a frame shows, one text line a row, for a failure's message.
std::string frame_text(const Frame& f) {
  std::string s;
  for (int r = 0; r < f.rows; ++r) s += f.text(r, 0, f.columns) + "\n";
  return s;
}

// What the other program does once YES is answered for slot 2: the game
// saves again before the check, or in the middle of the write; or another
// bmlevel holds the save's lock.
enum class Meanwhile { SavedBeforeTheCheck, SavedDuringTheWrite, LockedByAnotherBmlevel };

struct RefusalCase {
  const char* name;
  Meanwhile meanwhile;
  bool click;  // the box closed by a click, else by a key
  std::string box;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public EditorTest, public ::testing::WithParamInterface<RefusalCase> {};

// The box stands over the verify window it answers, rings once, waits for a
// key or a click, and then the list shows slot 2 as it is on disk; the line
// after the credit line says it again.
TEST_P(RefusalTest, IsShownInAnErrorBoxAtOnceThenTheListAsTheFileIs) {
  const RefusalCase& c = GetParam();
  if (c.click) install_mouse();
  const std::vector<uint8_t> other = make_save("Saved By The Game", 6, 1, 9);
  FileHandle holder;
  std::function<void()> meanwhile = [&] {
    switch (c.meanwhile) {
      case Meanwhile::SavedBeforeTheCheck: write_file(slot_file_name(2), other); break;
      case Meanwhile::SavedDuringTheWrite:
        file_before_call(3, [&] { write_file(slot_file_name(2), other); });
        break;
      case Meanwhile::LockedByAnotherBmlevel:
        ASSERT_EQ(file_open(slot_file_name(2).c_str(), FileAccess::Update, holder), FileOpen::Regular);
        ASSERT_EQ(file_lock(holder), FileLock::Held);
        break;
    }
  };
  script.keys("2DH");
  script.step({call_event(meanwhile), char_event('Y')});
  if (c.click) script.click(2, 60);
  else script.keys("q");
  script.key(KEY_ESCAPE);
  const RunResult r = run();
  if (holder.value != -1) file_close(holder);
  expect_clean_end(r);

  std::vector<uint8_t> now = files_before[2];
  std::string line;
  switch (c.meanwhile) {
    case Meanwhile::SavedBeforeTheCheck:
      now = other;
      line = wording::changed_since_listed(2);
      break;
    case Meanwhile::SavedDuringTheWrite: {
      // The bytes at 49 and 81 were written before the other program's
      // write, those at 82 and 79 after it.
      now = other;
      const std::vector<uint8_t> patched = game::patched(other, 20, 3);
      now[82] = patched[82];
      now[79] = patched[79];
      line = wording::changed_while_written(2, wording::Holds::OtherAndPart);
      break;
    }
    case Meanwhile::LockedByAnotherBmlevel: line = wording::locked_by_another(2); break;
  }
  EXPECT_EQ(slot_files()[2], now);
  EXPECT_EQ(script.error_lines, std::vector<std::string>{line});
  EXPECT_EQ(script.bells, 1);

  ASSERT_EQ(script.frames.size(), 7u);
  const Frame& box = script.frames[4];
  const std::string shown = frame_text(box);
  EXPECT_NE(shown.find("[ Error ]"), std::string::npos) << shown;
  EXPECT_NE(shown.find(std::string(" ") + c.box + " "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Is This What You Want?"), std::string::npos) << "over the verify window\n" << shown;
  auto lines = standard_lines();
  lines[2] = game::slot_line(2, now);
  expect_screen(script.frames[5], slot_screen(lines), "the list after the box");
}

std::vector<RefusalCase> refusal_cases() {
  std::vector<RefusalCase> cases = {
      {"SavedBeforeTheCheckClosedByAKey", Meanwhile::SavedBeforeTheCheck, false, CHANGED_ERROR},
      {"SavedBeforeTheCheckClosedByAClick", Meanwhile::SavedBeforeTheCheck, true, CHANGED_ERROR},
      {"SavedDuringTheWrite", Meanwhile::SavedDuringTheWrite, false, CHANGED_ERROR},
  };
#if !defined(__EMSCRIPTEN__)  // the web page runs one program: no locks
  cases.push_back({"LockedByAnotherBmlevel", Meanwhile::LockedByAnotherBmlevel, true, LOCKED_ERROR});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Editor, RefusalTest, ::testing::ValuesIn(refusal_cases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

// A write that failed (here the sync) keeps the screens as they were: no
// box, the list as the file is, the reason after the credit line.
TEST_F(EditorTest, AFailedWriteShowsNoBox) {
  script.keys("2DH");
  script.step({call_event([] { file_fail_call(5, EIO); }), char_event('Y')});
  script.key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  EXPECT_EQ(slot_files(), files_before);
  EXPECT_EQ(script.bells, 0);
  EXPECT_EQ(script.error_lines, std::vector<std::string>{wording::not_written(2, std::strerror(EIO))});
  ASSERT_EQ(script.frames.size(), 6u);
  expect_screen(script.frames[4], slot_screen(standard_lines()), "the list after YES");
}

#if !defined(_WIN32)  // owners and modes are POSIX's
TEST_F(EditorTest, UnwritableSlotFileShowsErrorOneBeforeTheSlotMenu) {
  const struct {
    const char* name;
    bool mouse;
    std::vector<ScriptEvent> closing;  // the step that ends the error box, keys typed ahead behind it
  } cases[] = {
      {"closed by Enter", false, {key_event(KEY_ENTER), char_event('a'), key_event(KEY_DOWN)}},
      {"closed by a click", true, {mouse_move_event(2, 60), mouse_button_event(0, true), mouse_button_event(0, false)}},
      {"ended by Ctrl-C", false, {key_event(KEY_CTRL_C), char_event('a'), key_event(KEY_DOWN)}},
      {"ended by Ctrl-C with a mouse", true, {key_event(KEY_CTRL_C), char_event('y')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    // Readable by everyone, writable by no one but its owner; slot 0 stays
    // writable for the unprivileged user so that the scan reaches slot 1.
    chmod(".", 0755);
    for (int n = 0; n < 6; ++n)
      if (chown(slot_file_name(n).c_str(), 65534, 65534) != 0 && errno != ENOENT && geteuid() == 0)
        FAIL() << "chown";
    chmod(slot_file_name(1).c_str(), 0444);
    if (c.mouse) install_mouse();
    script.step(c.closing);
    std::string skip;
    const std::string failure = run_in_child(
        [this] {
      const RunResult r = run();
      std::string why;
      if (r.end != RunEnd::Exited || r.exit_code != 0) why += "did not exit with 0: " + r.message + "; ";
      if (script.frames.size() != 2u) why += std::to_string(script.frames.size()) + " frames; ";
      else {
        why += describe_differences(error_screen(SCAN_ERROR).cells, script.frames[0].raw, COLUMNS);
        why += describe_differences(dos_screen().cells, script.last_frame().cells, COLUMNS);
      }
      if (script.printed_lines != std::vector<std::string>{wording::credit_line()}) why += "no credit line; ";
      if (pc_keys_buffered() != 0) why += "keys left for DOS; ";
      if (slot_files() != files_before) why += "a slot file changed; ";
      return why;
        },
        true, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(failure, "");
  }
}
#endif

// ---- Ctrl-C wherever a key is read, and the other ways out ------------------------------------------

struct WayOutCase {
  const char* name;
  const char* keys_before;
  bool mouse;
  bool pointer_shown;  // a menu shows the mouse pointer while it waits; the error box does not
  KeyCode way_out = KEY_CTRL_C;
};

void PrintTo(const WayOutCase& c, std::ostream* os) { *os << c.name; }

class WayOutTest : public EditorTest, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(WayOutTest, EndsTheProgramGivingEverythingBack) {
  if (GetParam().mouse) install_mouse();
  script.keys(GetParam().keys_before);
  // Keys typed after the key that ends the program must not reach the DOS prompt.
  script.step({key_event(GetParam().way_out), char_event('a'), key_event(KEY_DOWN), char_event('Y')});
  const RunResult r = run();
  expect_clean_end(r);
  expect_files_unchanged();
  EXPECT_EQ(script.frames.size(), std::string(GetParam().keys_before).size() + 2);
  EXPECT_EQ(script.frames[script.frames.size() - 2].mouse_visible, GetParam().pointer_shown);
}

constexpr KeyCode KEY_Q = 0x1071;  // q

INSTANTIATE_TEST_SUITE_P(
    Editor, WayOutTest,
    ::testing::Values(WayOutCase{"CtrlCInSlotMenu", "", false, false},
                      WayOutCase{"CtrlCInLevelMenu", "2", false, false},
                      WayOutCase{"CtrlCInDifficultyMenu", "2D", false, false},
                      WayOutCase{"CtrlCInConfirmationWithFileOpen", "2DH", false, false},
                      WayOutCase{"CtrlCInErrorBox", "3DH", false, false},
                      WayOutCase{"CtrlCInSlotMenuWithMouse", "", true, true},
                      WayOutCase{"CtrlCInLevelMenuWithMouse", "2", true, true},
                      WayOutCase{"CtrlCInDifficultyMenuWithMouse", "2D", true, true},
                      WayOutCase{"CtrlCInConfirmationWithMouse", "2DH", true, true},
                      WayOutCase{"CtrlCInErrorBoxWithMouse", "3DH", true, false},
                      WayOutCase{"EscapeInSlotMenu", "", false, false, KEY_ESCAPE},
                      WayOutCase{"EscapeInSlotMenuWithMouse", "", true, true, KEY_ESCAPE},
                      WayOutCase{"KeyClosingErrorBox", "3DH", false, false, KEY_Q},
                      WayOutCase{"KeyClosingErrorBoxWithMouse", "3DH", true, false, KEY_Q}),
    [](const ::testing::TestParamInfo<WayOutCase>& case_info) { return std::string(case_info.param.name); });

// ---- Monochrome ----------------------------------------------------------------------------------------

TEST_F(EditorTest, MonochromeScreenMapsEveryAttribute) {
  pc_state.video_mode = 7;
  script.keys("2DHN3DHq");
  const RunResult r = run();
  expect_clean_end(r);
  expect_files_unchanged();
  const bool mono = true;
  expect_frames({slot_screen(standard_lines(), 0, mono), level_screen('A', mono), difficulty_screen('E', mono),
                 verify_screen("SAVEGAM2.BM1", "Ripper", "Secret Level 1", "Hard", 'Y', mono),
                 slot_screen(standard_lines(), 0, mono), level_screen('A', mono), difficulty_screen('E', mono),
                 error_screen(OPEN_ERROR, mono)});
  // The values the mapping gives, spelled out.
  const Frame& slots = script.frames[0];
  EXPECT_EQ(slots.attr_at(0, 0), 0x07);    // border 17h
  EXPECT_EQ(slots.attr_at(1, 1), 0x70);    // wallpaper 71h
  EXPECT_EQ(slots.attr_at(5, 3), 0x70);    // menu border 6Eh
  EXPECT_EQ(slots.attr_at(8, 6), 0x0F);    // item text 4Fh
  EXPECT_EQ(slots.attr_at(8, 13), 0x0F);   // hot key 4Eh
  EXPECT_EQ(slots.attr_at(7, 6), 0x70);    // the bar: the item colour reversed, black on light grey
  EXPECT_EQ(slots.attr_at(5, 6), 0x0F);    // heading 1Fh
  EXPECT_EQ(slots.attr_at(15, 5), 0x07);   // shadow
  EXPECT_EQ(script.frames[3].attr_at(15, 45), 0x70);  // YES under the bar: 40h mapped, reversed
  EXPECT_EQ(script.frames[3].attr_at(15, 53), 0x07);  // NO
  EXPECT_EQ(script.frames[7].attr_at(19, 45), 0x07);  // the error box frame
  EXPECT_EQ(script.frames[7].attr_at(20, 47), 0x0F);  // and its text
}

// ---- Without a mouse ------------------------------------------------------------------------------------

TEST_F(EditorTest, KeyboardAloneWorksWithoutAUsableMouseDriver) {
  const struct {
    const char* name;
    bool driver;
    uint8_t dos;
    uint32_t vector;
    uint16_t mode;
  } cases[] = {{"no driver", false, 5, 0, 0},
               {"DOS 1", true, 1, 0x12345678, 0},
               {"DOS 2 without a handler", true, 2, 0, 0},
               {"DOS 2 with a handler", true, 2, 0x12345678, MOUSE_KEYS | MOUSE_MENUS},
               {"DOS 5", true, 5, 0, MOUSE_KEYS | MOUSE_MENUS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    pc_state.mouse.installed = c.driver;
    pc_state.dos_major = c.dos;
    pc_state.mouse_vector = c.vector;
    script.keys("2DHY").key(KEY_ESCAPE);
    const RunResult r = run();
    expect_clean_end(r);
    expect_patched(2, 20, 3);
    EXPECT_EQ(mouse_mode, c.mode);
    EXPECT_EQ(script.frames[0].mouse_visible, c.mode != 0);
    expect_frames({slot_screen(standard_lines()), level_screen('A'), difficulty_screen('E')});
  }
}

// ---- Save names ----------------------------------------------------------------------------------------

TEST_F(EditorTest, SaveNameBytesAreShownRaw) {
  // Escape, bell, carriage return and code page 437 letters: a name is text
  // for the eye, never commands for the screen.
  const std::string name = "\x1B" "A\x1F" "B\x07" "C\r\xE9t\xE9 \x1B" "D";
  write_saves({{5, name, 3, 1}});
  script.keys("5AE").key(KEY_ESCAPE).key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  expect_files_unchanged();
  auto lines = standard_lines();
  lines[5] = slot_line(5, name, "South Side", "Easy");
  expect_frames({slot_screen(lines), level_screen('A'), difficulty_screen('E'),
                 verify_screen("SAVEGAM5.BM1", name, "Down Town", "Easy", 'Y')});
  EXPECT_EQ(script.frames[3].text(11, 30, static_cast<int>(name.size())), name);
  EXPECT_EQ(script.frames[0].text(12, 21, static_cast<int>(name.size())), name);
  EXPECT_EQ(script.bells, 0);
}

// ---- Failures ----------------------------------------------------------------------------------------

// A choice that cannot be shown for want of memory changes nothing, and the
// pass starts again on a freshly scanned slot list.
struct CannotOpenCase {
  const char* name;
  const char* keys_before;  // after slot 2 was chosen by moving the bar to it
  char key;                 // the key after which the allocation fails
  long allocation;          // which one, counted from that key on
};

void PrintTo(const CannotOpenCase& c, std::ostream* os) { *os << c.name; }

class CannotOpenTest : public EditorTest, public ::testing::WithParamInterface<CannotOpenCase> {};

TEST_P(CannotOpenTest, WritesNothingAndListsTheSlotsAgain) {
  const CannotOpenCase& c = GetParam();
  script.key(KEY_DOWN).key(KEY_DOWN).keys(c.keys_before);
  script.step({call_event([&c] { pc_fail_allocation(c.allocation); }), char_event(c.key)});
  script.keys("Y").key(KEY_ESCAPE);  // Y means nothing in the slot list
  const RunResult r = run();
  expect_clean_end(r);
  expect_files_unchanged();
  const auto lines = standard_lines();
  std::vector<Screen> screens = {slot_screen(lines, 0), slot_screen(lines, 1), slot_screen(lines, 2)};
  if (c.key != '2') screens.push_back(level_screen('A'));
  if (c.key == 'H') screens.push_back(difficulty_screen('E'));
  // The main window untouched and the slot list back, its bar on the first slot.
  screens.push_back(slot_screen(lines));
  screens.push_back(slot_screen(lines));
  EXPECT_EQ(script.frames.size(), screens.size() + 1);
  expect_frames(screens);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, CannotOpenTest,
    ::testing::Values(
        // The level menu's record and its 19 items come first, then its window.
        CannotOpenCase{"LevelMenuWindow", "", '2', 21},
        CannotOpenCase{"LevelMenuSavedArea", "", '2', 22},
        // The difficulty menu's record and its 3 items, then its window.
        CannotOpenCase{"DifficultyMenuWindow", "2", 'D', 5},
        // The slot file's record, then the verify window (its record, the
        // area beneath, the shadow, the title), then the confirmation menu.
        CannotOpenCase{"VerifyWindow", "2D", 'H', 2},
        CannotOpenCase{"ConfirmationMenu", "2D", 'H', 6}),
    [](const ::testing::TestParamInfo<CannotOpenCase>& case_info) { return std::string(case_info.param.name); });

TEST_F(EditorTest, AllocationFailureAnywhereNeverHarmsAFileOrTheExit) {
  for (bool mouse : {false, true}) {
    auto script_flow = [this, mouse] {
      if (mouse) install_mouse();
      script.keys("2DHY").key(KEY_ESCAPE).key(KEY_ESCAPE).key(KEY_ESCAPE).keys("q");
      script.key(KEY_CTRL_C).key(KEY_CTRL_C);
    };
    restart();
    script_flow();
    expect_clean_end(run());
    expect_patched(2, 20, 3);
    const long total = pc_allocation_count();
    ASSERT_GT(total, 20);
    for (long n = 1; n <= total + 1; ++n) {
      SCOPED_TRACE((mouse ? "with mouse, allocation " : "allocation ") + std::to_string(n) + " of " +
                   std::to_string(total));
      restart();
      script_flow();
      pc_fail_allocation(n);
      const RunResult r = run();
      expect_clean_end(r);
      auto patched = files_before;
      patched[2] = game::patched(patched[2], 20, 3);
      const auto now = slot_files();
      EXPECT_TRUE(now == files_before || now == patched);
      if (HasFailure()) return;
    }
  }
}

// Where a screen's menu window stands, so that its decorations (title and
// footer on the border rows, the shadow right of and below it) can be told
// from its items.
struct MenuBox {
  int top, left, bottom, right;
  bool decoration(int r, int c) const {
    const bool border_row = (r == top || r == bottom) && c >= left && c <= right;
    const bool right_strip = c > right && c <= right + 2 && r > top && r <= bottom + 1;
    const bool bottom_strip = r == bottom + 1 && c >= left + 2 && c <= right + 2;
    return border_row || right_strip || bottom_strip;
  }
};

// Whether `frame` shows `expected`, at most without some of its menu
// window's decorations (which are drawn only when there is memory for them).
bool shows(const Frame& frame, const Screen& expected, const MenuBox& box, bool exactly) {
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c) {
      const size_t i = static_cast<size_t>(r * COLUMNS + c);
      if (frame.raw[i] != expected.cells[i] && (exactly || !box.decoration(r, c))) return false;
    }
  return true;
}

TEST_F(EditorTest, FailedAllocationNeverLeavesAStaleMenuAndTheNextPassStillPatches) {
  struct Known {
    const char* name;
    Screen screen;
    MenuBox box;
  };
  const MenuBox slot_box{5, 3, 14, 76};
  const std::vector<Known> known = {
      {"slot list", slot_screen(standard_lines()), slot_box},
      {"slot list after the patch", slot_screen(lines_after_patch()), slot_box},
      {"level menu", level_screen('A'), {1, 28, 23, 52}},
      {"difficulty menu", difficulty_screen('E'), {10, 26, 12, 54}},
      {"confirmation", verify_screen("SAVEGAM2.BM1", "Ripper", "Secret Level 1", "Hard", 'Y'), {8, 18, 16, 61}},
      {"error box [2]", error_screen(OPEN_ERROR), {0, 0, 0, 0}},
  };
  constexpr size_t SLOT_LIST = 0, SLOT_LIST_PATCHED = 1, OPEN_ERROR_BOX = 5;
  // Two passes that patch slot 2 alike: when a failure spoils the first,
  // its keys fall on the slot list, where they choose nothing, and the
  // second patches.
  const std::string keys = "2DHY2DHY";
  for (bool mouse : {false, true}) {
    // The allocations made before each key is handed over, from a run
    // without failures.
    std::vector<long> before_key;
    auto flow = [&](bool count) {
      if (mouse) install_mouse();
      for (char c : keys)
        script.step({call_event([&before_key, count] {
                       if (count) before_key.push_back(pc_allocation_count());
                     }),
                     char_event(c)});
      script.key(KEY_ESCAPE).key(KEY_ESCAPE).key(KEY_CTRL_C);
    };
    restart();
    flow(true);
    expect_clean_end(run());
    expect_patched(2, 20, 3);
    const long total = pc_allocation_count();
    ASSERT_EQ(before_key.size(), keys.size());
    // The slot file's record, the first allocation after each H.
    const long slot_file_record = before_key[2] + 1, second_slot_file_record = before_key[6] + 1;

    for (long n = 1; n <= total; ++n) {
      SCOPED_TRACE((mouse ? "with mouse, allocation " : "allocation ") + std::to_string(n) + " of " +
                   std::to_string(total));
      restart();
      flow(false);
      pc_fail_allocation(n);
      const RunResult r = run();
      expect_clean_end(r);

      // Every screen is one of the flow's, at most without a decoration.
      std::vector<int> shown;
      for (size_t f = 0; f + 1 < script.frames.size(); ++f) {
        int match = -1;
        for (size_t k = 0; k < known.size() && match < 0; ++k)
          if (shows(script.frames[f], known[k].screen, known[k].box, false)) match = static_cast<int>(k);
        EXPECT_GE(match, 0) << "frame " << f << " is no screen of the flow\n" << dump_frame(script.frames[f]);
        shown.push_back(match);
      }
      // The screen right after the failure: the slot list again, the error
      // box for the slot file's record, a screen without a decoration, or
      // the end of the run.
      const size_t next = static_cast<size_t>(
          std::upper_bound(before_key.begin(), before_key.end(), n - 1) - before_key.begin());
      if (next < shown.size() && shown[next] >= 0) {
        const Known& k = known[static_cast<size_t>(shown[next])];
        const bool exact = shows(script.frames[next], k.screen, k.box, true);
        const auto kind = static_cast<size_t>(shown[next]);
        if (n == slot_file_record || n == second_slot_file_record) {
          EXPECT_EQ(kind, OPEN_ERROR_BOX);
        } else if (exact) {
          EXPECT_TRUE(kind == SLOT_LIST || kind == SLOT_LIST_PATCHED) << "next screen: " << k.name;
        }
      }
      // Only a failure at start-up, in the first slot list (as Escape
      // there), or of the slot file's record (error box [2]) ends the run
      // before a patch.
      const bool may_end_early = n <= before_key[0] || n == slot_file_record;
      if (!may_end_early) {
        expect_patched(2, 20, 3);
      } else if (slot_files() != files_before) {
        expect_patched(2, 20, 3);
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace editor_screens

