// The folder that the whole-program tests start from, on Linux and for the
// Windows build under Wine: three saves in slots 0, 2 and 3, the places the
// screens stand, and the one patch the tests make (slot 2 to Secret Level 1
// on Hard) with the bytes it must leave.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "e2e/pty_session.h"
#include "support/game_tables.h"
#include "support/program.h"

// Where the screens of the program stand (rows and columns of the 80 x 25
// screen): the slot list's lines, the level menu's items.
constexpr int SLOT_ROW = 7, SLOT_COL = 6;     // slot n on row 7 + n
constexpr int LEVEL_ROW = 3, LEVEL_COL = 31;  // level item k on row 3 + k

class ThreeSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_.path() / "SAVEGAM0.BM1", make_save("Snake Logan", 0, 1, 1));
    write_file(dir_.path() / "SAVEGAM2.BM1", make_save("Jungle Run", 5, 2, 2));
    write_file(dir_.path() / "SAVEGAM3.BM1", make_save("Exactly twenty-five chars", 20, 3, 3));
    for (int slot : {0, 2, 3}) original_[slot] = read_file(dir_.path() / slot_file_name(slot));
  }

  // The slot list is up with the bar on slot 0; a larger terminal moves the
  // screen to (top, left).
  static void wait_slot_menu(PtySession& s, int top = 0, int left = 0) {
    ASSERT_TRUE(s.wait_text(top + SLOT_ROW, left + SLOT_COL, "SAVEGAM0.BM1 - Snake Logan")) << screen_text(s);
    s.settle();
  }
  static void wait_level_menu(PtySession& s) {
    ASSERT_TRUE(s.wait_text(LEVEL_ROW, LEVEL_COL, "A. Down Town")) << screen_text(s);
    s.settle();
  }
  static void wait_difficulty_menu(PtySession& s) {
    ASSERT_TRUE(s.wait_text(10, 27, " Choose Difficulty Setting ")) << screen_text(s);
    s.settle();
  }

  // From the slot list by hot keys to the verify window for slot 2, Secret
  // Level 1, Hard, and what that window says.
  static void choose_the_patch_by_keys(PtySession& s) {
    s.type('2');
    wait_level_menu(s);
    s.type('d');  // Secret Level 1, number 20
    wait_difficulty_menu(s);
    s.type('h');
    ASSERT_TRUE(s.wait_text(15, 22, "Is This What You Want?")) << screen_text(s);
    EXPECT_EQ(s.view().ascii(10, 22, 20), "File  > SAVEGAM2.BM1");
    EXPECT_EQ(s.view().ascii(12, 22, 22), "Level > Secret Level 1");
    EXPECT_EQ(s.view().ascii(13, 22, 12), "Mode  > Hard");
  }

  // Slot 2 with the patch's four bytes (level, difficulty and the two that
  // follow them), the other saves as they were.
  std::vector<uint8_t> patched_slot_2() const { return game::patched(original_[2], 20, 3); }

  void expect_the_patch_written() const {
    EXPECT_EQ(read_file(dir_.path() / "SAVEGAM2.BM1"), patched_slot_2());
    EXPECT_EQ(read_file(dir_.path() / "SAVEGAM0.BM1"), original_[0]);
    EXPECT_EQ(read_file(dir_.path() / "SAVEGAM3.BM1"), original_[3]);
  }

  void expect_saves_unchanged() const {
    for (int slot : {0, 2, 3}) EXPECT_EQ(read_file(dir_.path() / slot_file_name(slot)), original_[slot]) << slot;
  }

  ScopedTempDir dir_;
  std::vector<uint8_t> original_[6];
};
