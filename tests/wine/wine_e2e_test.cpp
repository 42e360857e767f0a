// The Windows program under Wine, on a pseudo-terminal: Wine's console draws
// on the terminal it was started in, so the screen is read back as on Linux.
// What Wine's console cannot show (the mouse, resizing, the first screen
// buffer redrawn at the end) is checked below the console calls instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/three_saves.h"
#include "support/wordings.h"

namespace {

// The credit line's start, whole on a screen 60 columns wide; the version
// is the build's, the same for Linux and Windows.
const std::string CREDIT = wording::credit_line_start(40);

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class UnderWine : public ThreeSaves {
 protected:
  void SetUp() override {
    ThreeSaves::SetUp();
    exe_ = environment("BMLEVEL_WINDOWS_EXE");
    prefix_ = environment("WINEPREFIX");
    ASSERT_FALSE(exe_.empty()) << "BMLEVEL_WINDOWS_EXE names the bmlevel.exe to run";
    ASSERT_TRUE(std::filesystem::exists(exe_)) << exe_;
    ASSERT_FALSE(prefix_.empty()) << "WINEPREFIX names a Wine prefix made ready before the tests";
  }

  std::unique_ptr<PtySession> start(int rows = 25, int columns = 80, std::vector<std::string> args = {}) {
    SessionOptions options;
    options.rows = rows;
    options.columns = columns;
    options.args = {exe_};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.directory = dir_.path().string();
    options.env = {{"WINEPREFIX", prefix_}, {"WINEDEBUG", "-all"}};
    return std::make_unique<PtySession>(options);
  }

  // The program ended by its own shutdown: exit code 0 and the credit line.
  static void expect_clean_end(PtySession& s) {
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(s.screen_contains(CREDIT)) << screen_text(s);
  }

  std::string exe_, prefix_;
};

TEST_F(UnderWine, FirstScreenListsTheSlots) {
  auto s = start();
  wait_slot_menu(*s);
  const VtermView& v = s->view();
  EXPECT_EQ(v.char_at(0, 0), U'\u2553');
  EXPECT_EQ(v.char_at(24, 79), U'\u255C');
  EXPECT_EQ(v.ascii(1, 1, 15), "-=BIO MENACE=--");
  EXPECT_EQ(v.ascii(SLOT_ROW + 1, SLOT_COL, 5), "EMPTY");
  for (const auto& [row, line] : {std::pair{SLOT_ROW + 2, "SAVEGAM2.BM1 - Jungle Run                - The Caves      - Medium"},
                                  std::pair{SLOT_ROW + 3, "SAVEGAM3.BM1 - Exactly twenty-five chars - Secret Level 1 - Hard"}})
    EXPECT_EQ(v.ascii(row, SLOT_COL, static_cast<int>(std::string(line).size())), line);
  EXPECT_NE(screen_text(*s).find("[ESC] To Exit"), std::string::npos) << screen_text(*s);
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

TEST_F(UnderWine, PatchFlowByKeysWritesTheFourBytes) {
  auto s = start();
  wait_slot_menu(*s);
  ASSERT_NO_FATAL_FAILURE(choose_the_patch_by_keys(*s));
  s->settle();
  s->type('y');
  ASSERT_TRUE(s->wait_text(SLOT_ROW + 2, SLOT_COL + 40, " - Secret Level 1 - Hard")) << screen_text(*s);
  expect_the_patch_written();
  // Wine reads an Escape followed at once by a key as Alt with that key.
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
}

TEST_F(UnderWine, ArrowsAndEnterChooseAndEscapeGoesBack) {
  auto s = start();
  wait_slot_menu(*s);
  s->key(VTERM_KEY_DOWN);
  s->key(VTERM_KEY_DOWN);
  s->key(VTERM_KEY_ENTER);  // slot 2
  wait_level_menu(*s);
  s->key(VTERM_KEY_ESCAPE);  // back to the slot list, nothing written
  ASSERT_TRUE(s->wait_for([&] { return !s->screen_contains("A. Down Town"); })) << screen_text(*s);
  wait_slot_menu(*s);
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

TEST_F(UnderWine, CtrlCEndsTheProgramThroughItsShutdown) {
  auto s = start();
  wait_slot_menu(*s);
  s->type('0');
  wait_level_menu(*s);
  s->send("\x03");  // the terminal's interrupt key: Wine's console hands it to the control handler
  expect_clean_end(*s);
  expect_saves_unchanged();
}

TEST_F(UnderWine, AnEmptySlotChosenEndsWithTheErrorBoxAndSaysWhy) {
  auto s = start();
  wait_slot_menu(*s);
  for (char c : std::string("1ae")) {
    s->type(static_cast<char32_t>(c));
    s->settle();
  }
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains("Error"); })) << screen_text(*s);
  s->settle();
  s->key(VTERM_KEY_ENTER);
  expect_clean_end(*s);
  EXPECT_TRUE(s->screen_contains(wording::slot_empty(1)))
      << screen_text(*s);
  expect_saves_unchanged();
}

TEST_F(UnderWine, TheCommandLineModeSetsAndListsASlot) {
  auto set = start(25, 80, {"--set", "2", "D", "hard"});
  EXPECT_EQ(set->wait_exit(), 0) << screen_text(*set);
  expect_the_patch_written();

  auto list = start(25, 80, {"--list"});
  EXPECT_EQ(list->wait_exit(), 0) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains("SAVEGAM2.BM1 - Jungle Run                - Secret Level 1 - Hard")) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains("SAVEGAM0.BM1 - Snake Logan")) << screen_text(*list);
}

// The system finds a name in any case: a lower-case save is its slot's
// file and is changed in place; a folder under a slot's name says why the
// slot is EMPTY.
TEST_F(UnderWine, NamesInAnyCaseAreTheSlotsAndAFolderSaysWhyItIsEmpty) {
  std::filesystem::rename(dir_.path() / "SAVEGAM2.BM1", dir_.path() / "savegam2.bm1");
  std::filesystem::create_directory(dir_.path() / "SAVEGAM1.BM1");
  auto set = start(25, 80, {"--set", "2", "D", "hard"});
  EXPECT_EQ(set->wait_exit(), 0) << screen_text(*set);
  std::vector<uint8_t> expected = original_[2];
  expected[49] = 20;
  expected[81] = 4;
  expected[82] = 3;
  expected[79] = 9;
  EXPECT_EQ(read_file(dir_.path() / "savegam2.bm1"), expected);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "SAVEGAM2.BM1")) << "a second file was made";

  auto list = start(25, 80, {"--list"});
  EXPECT_EQ(list->wait_exit(), 0) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains("SAVEGAM2.BM1 - Jungle Run                - Secret Level 1 - Hard")) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains(wording::listed_empty(1, "not a regular file"))) << screen_text(*list);
}

// A folder name with control bytes in it: the message shows each as \xHH.
// Wine's console draws the text with sequences of its own, so the screen
// is what is checked: the name whole, its escape sequence never acted on.
TEST_F(UnderWine, AMissingFolderIsNamedQuoted) {
  auto s = start(25, 80, {"--list", "/nonexistent/\x1b]2;X\a\x1b[2J"});
  EXPECT_EQ(s->wait_exit(), 2) << screen_text(*s);
  EXPECT_TRUE(s->screen_contains("bmlevel: '/nonexistent/\\x1B]2;X\\x07\\x1B[2J': No such file or directory"))
      << screen_text(*s);
}

TEST_F(UnderWine, ALargerConsoleShowsTheScreenInTheMiddle) {
  auto s = start(30, 100);
  wait_slot_menu(*s, 2, 10);
  EXPECT_EQ(s->view().char_at(2, 10), U'\u2553');
  EXPECT_EQ(s->view().char_at(26, 89), U'\u255C');
  EXPECT_EQ(s->view().ascii(1, 0, 100), std::string(100, ' '));
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
}

TEST_F(UnderWine, ASmallConsoleShowsTheNoticeAndTakesNoKey) {
  auto s = start(20, 60);
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains("this one"); })) << screen_text(*s);
  s->settle();
  std::string notice;
  for (int r = 0; r < 20; ++r) {
    std::string line = s->view().ascii(r, 0, 60);
    const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
    if (first != std::string::npos) notice += (notice.empty() ? "" : " ") + line.substr(first, last - first + 1);
  }
  EXPECT_EQ(notice, wording::size_notice("console window", 60, 20));
  // Slot 0, level P, Hard, YES: typed blind, none of it may count.
  for (char c : std::string("0phy")) s->type(static_cast<char32_t>(c));
  s->key(VTERM_KEY_ENTER);
  s->settle();
  EXPECT_FALSE(s->exited());
  s->send("\x03");
  expect_clean_end(*s);
  expect_saves_unchanged();
}

}  // namespace
