// The whole program on the script back end: screens cell by cell, slot
// files byte by byte, and the exit code, for every path through the editor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "editor/editor_screens.h"
#include "editor/slots.h"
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
  lines[2] = list_line(2, "Ripper", "Secret Level 1", "Hard");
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

TEST_F(EditorTest, EmptySlotGoesThroughBothMenusThenErrorTwoEndsTheProgram) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click ? "ended by a click" : "ended by a key");
    restart();
    if (click) install_mouse();
    script.keys("3DH");
    // A click made while the error box first waits is not forgotten.
    if (click) script.click(2, 60);
    else script.keys("q");
    const RunResult r = run();
    expect_clean_end(r);
    expect_files_unchanged();
    expect_frames({slot_screen(standard_lines()), level_screen('A'), difficulty_screen('E'), error_screen(OPEN_ERROR)});
    EXPECT_EQ(script.frames.size(), 5u);
    EXPECT_EQ(script.bells, 1);
  }
}

#if !defined(_WIN32)  // owners and modes are POSIX's
TEST_F(EditorTest, UnwritableSlotFileShowsErrorOneBeforeTheSlotMenu) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click ? "ended by a click" : "ended by a key");
    restart();
    // Readable by everyone, writable by no one but its owner; slot 0 stays
    // writable for the unprivileged user so that the scan reaches slot 1.
    chmod(".", 0755);
    for (int n = 0; n < 6; ++n)
      if (chown(slot_file_name(n).c_str(), 65534, 65534) != 0 && errno != ENOENT && geteuid() == 0)
        FAIL() << "chown";
    chmod(slot_file_name(1).c_str(), 0444);
    if (click) install_mouse();
    if (click) script.click(2, 60);
    else script.key(KEY_ENTER);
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
      if (script.printed_lines != std::vector<std::string>{editor_credit_line}) why += "no credit line; ";
      if (slot_files() != files_before) why += "a slot file changed; ";
      return why;
        },
        true, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(failure, "");
  }
}
#endif

// ---- Ctrl-C wherever a key is read ----------------------------------------------------------------------

struct CtrlCCase {
  const char* name;
  const char* keys_before;
  bool mouse;
  bool pointer_shown;  // a menu shows the mouse pointer while it waits; the error box does not
};

void PrintTo(const CtrlCCase& c, std::ostream* os) { *os << c.name; }

class CtrlCTest : public EditorTest, public ::testing::WithParamInterface<CtrlCCase> {};

TEST_P(CtrlCTest, EndsTheProgramGivingEverythingBack) {
  if (GetParam().mouse) install_mouse();
  script.keys(GetParam().keys_before);
  // Keys typed after Ctrl-C must not reach the DOS prompt.
  script.step({key_event(KEY_CTRL_C), char_event('a'), key_event(KEY_DOWN), char_event('Y')});
  const RunResult r = run();
  expect_clean_end(r);
  expect_files_unchanged();
  EXPECT_EQ(script.frames.size(), std::string(GetParam().keys_before).size() + 2);
  EXPECT_EQ(script.frames[script.frames.size() - 2].mouse_visible, GetParam().pointer_shown);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, CtrlCTest,
    ::testing::Values(CtrlCCase{"SlotMenu", "", false, false}, CtrlCCase{"LevelMenu", "2", false, false},
                      CtrlCCase{"DifficultyMenu", "2D", false, false},
                      CtrlCCase{"ConfirmationWithFileOpen", "2DH", false, false},
                      CtrlCCase{"ErrorBox", "3DH", false, false}, CtrlCCase{"SlotMenuWithMouse", "", true, true},
                      CtrlCCase{"LevelMenuWithMouse", "2", true, true},
                      CtrlCCase{"DifficultyMenuWithMouse", "2D", true, true},
                      CtrlCCase{"ConfirmationWithMouse", "2DH", true, true},
                      CtrlCCase{"ErrorBoxWithMouse", "3DH", true, false}),
    [](const ::testing::TestParamInfo<CtrlCCase>& case_info) { return std::string(case_info.param.name); });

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
  lines[5] = list_line(5, name, "South Side", "Easy");
  expect_frames({slot_screen(lines), level_screen('A'), difficulty_screen('E'),
                 verify_screen("SAVEGAM5.BM1", name, "Down Town", "Easy", 'Y')});
  EXPECT_EQ(script.frames[3].text(11, 30, static_cast<int>(name.size())), name);
  EXPECT_EQ(script.frames[0].text(12, 21, static_cast<int>(name.size())), name);
  EXPECT_EQ(script.bells, 0);
}

// ---- Failures ----------------------------------------------------------------------------------------

TEST_F(EditorTest, VerifyWindowThatCannotOpenWritesNothingAndGoesOnAsAfterNo) {
  // After H: the slot file's record is the first allocation, the verify
  // window's record the second.
  script.keys("2D");
  script.step({call_event([] { pc_fail_allocation(2); }), char_event('H')});
  script.keys("Y").key(KEY_ESCAPE);
  const RunResult r = run();
  expect_clean_end(r);
  expect_files_unchanged();
  ASSERT_EQ(script.frames.size(), 6u);
  // The main window is untouched and the slot menu is back; Y means nothing there.
  expect_frames({slot_screen(standard_lines()), level_screen('A'), difficulty_screen('E'),
                 slot_screen(standard_lines()), slot_screen(standard_lines())});
}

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
      patched[2][49] = 20;
      patched[2][79] = 9;
      patched[2][81] = 4;
      patched[2][82] = 3;
      const auto now = slot_files();
      EXPECT_TRUE(now == files_before || now == patched);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace editor_screens
