#include "editor/slots.h"

#include <sys/stat.h>
#include <unistd.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/pc/pc.h"
#include "platform/script/script.h"
#include "support/child.h"
#include "support/game_tables.h"
#include "support/handles.h"
#include "support/program.h"
#include "support/wordings.h"

namespace fs = std::filesystem;

namespace {

using game::slot_line;

// Meant for comparing two calls, not for its absolute value: reading /proc/self/fd itself opens a
// descriptor, which is counted too. Every call includes that extra one, so it cancels out in a
// before and after comparison.
size_t open_descriptors() {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
  return open_handle_count();
#endif
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

#if !defined(_WIN32)
// A FIFO by that name. The web build's in-memory file system has none: there
// the name stays absent, which the slot layer must treat alike.
void make_fifo(const std::string& name, mode_t mode) {
#if !defined(__EMSCRIPTEN__)
  // A fatal assertion in a helper returns from the helper only, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop their own test as well.
  ASSERT_EQ(mkfifo(name.c_str(), mode), 0);
#else
  (void)name;
  (void)mode;
#endif
}
#endif

// Takes its own copy, so the caller's bytes stay whole. The tests pass sizes below that of a full
// save; a larger size would append zeros instead of cutting.
std::vector<uint8_t> truncated(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

class SlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program(script);
    for (SaveSlot& s : slots) {
      s = SaveSlot{};
      std::strcpy(s.save_name, "untouched");
    }
  }

  void put_slot(int slot, const std::vector<uint8_t>& bytes) { write_file(slot_file_name(slot), bytes); }
  std::vector<uint8_t> slot_bytes(int slot) { return read_file(slot_file_name(slot)); }

  // Patches slot 0 through the whole open, write, close sequence.
  void patch_slot0(uint8_t level, uint8_t difficulty) {
    ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
    SlotFile* file = save_open_slot(slots[0]);
    ASSERT_NE(file, nullptr);
    save_write_choice(file, level, difficulty);
    save_close_slot(file);
  }

  ScriptBackend script;
  ScopedTempDir dir;
  SaveSlot slots[SLOT_COUNT];
  SlotScan scan;
};

// ---- Tables ----------------------------------------------------------------

TEST_F(SlotsTest, LevelNamesAreTheGamesOwn) {
  for (size_t i = 0; i < game::level_names.size(); ++i) EXPECT_STREQ(level_names[i], game::level_names[i]) << i;
  for (size_t i = 0; i < game::difficulty_names.size(); ++i)
    EXPECT_STREQ(difficulty_names[i], game::difficulty_names[i]) << i;
}

TEST_F(SlotsTest, LevelLabelsNameTheLevelTheirLetterWrites) {
  for (size_t i = 0; i < game::level_choices.size(); ++i) {
    const game::LevelChoice& choice = game::level_choices[i];
    EXPECT_STREQ(level_menu_labels[i], choice.label);
    // The two tables agree: a label names the level its letter writes.
    const std::string name = choice.number == game::NO_LEVEL ? "Exit" : game::level_names[choice.number];
    // A label is the letter, a point, a space and the name padded to 14 characters. Letter D
    // writes level 20, so its label is "D. Secret Level 1", whose name fills the 14 exactly. The
    // choice without a level has no entry in level_names, so its number must not be used as an
    // index and "Exit" stands in.
    EXPECT_EQ(std::string(choice.label), std::string(1, choice.letter) + ". " + game::padded(name, 14));
  }
}

TEST_F(SlotsTest, LettersGiveTheirLevelNumbers) {
  // Stops at LEVEL_LETTERS instead of the table's size, because the table also holds the Exit
  // choice, whose letter writes no level.
  for (size_t i = 0; i < game::LEVEL_LETTERS; ++i) {
    const game::LevelChoice& choice = game::level_choices[i];
    EXPECT_EQ(save_level_for_letter(static_cast<uint8_t>(choice.letter)), choice.number) << choice.letter;
  }
  // Near misses and extremes: the character just before 'A', the letter after 'R', a lower-case
  // letter, and both ends of the byte range. Lower case is refused here, so a caller has to pass
  // the letter in upper case.
  for (uint8_t other : {uint8_t{'X'}, uint8_t{'S'}, uint8_t{'a'}, uint8_t{'@'}, uint8_t{0}, uint8_t{0xFF}})
    EXPECT_EQ(save_level_for_letter(other), SAVE_NO_LEVEL) << int{other};
}

TEST_F(SlotsTest, LettersGiveTheirDifficultyCodes) {
  for (const game::DifficultyChoice& choice : game::difficulty_choices)
    EXPECT_EQ(save_difficulty_for_letter(static_cast<uint8_t>(choice.letter)), choice.code) << choice.letter;
  // An unknown letter gives 0, the same code that the list shows as three spaces. Unlike the level
  // lookup there is no separate "none" value to test for.
  EXPECT_EQ(save_difficulty_for_letter('X'), 0);
}

// ---- Scan ------------------------------------------------------------------

TEST_F(SlotsTest, NoFilesListsEverySlotEmpty) {
  EXPECT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  for (const SaveSlot& s : slots) {
    EXPECT_STREQ(s.file_name, "EMPTY");
    EXPECT_STREQ(s.list_line, "EMPTY");
    EXPECT_STREQ(s.save_name, "untouched");  // left alone for an empty slot
  }
}

TEST_F(SlotsTest, ListLineColumnsLineUpUnderTheHeading) {
  put_slot(3, make_save("Lair", 20, 2, 3));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_STREQ(slots[3].list_line, "SAVEGAM3.BM1 - Lair                      - Secret Level 1 - Medium");
  const std::string line = slots[3].list_line;
  EXPECT_EQ(line.substr(15, 4), "Lair");
  EXPECT_EQ(line.substr(43, 14), "Secret Level 1");
  EXPECT_EQ(line.substr(60), "Medium");
  EXPECT_STREQ(slots[3].file_name, "SAVEGAM3.BM1");
  EXPECT_STREQ(slots[3].save_name, "Lair");
}

// One save as written and the three texts the list must show for it. The name written and the name
// shown differ once the first is longer than 25 characters.
struct ListCase {
  std::string name;  // as written into the save (up to 32 bytes)
  uint8_t level, difficulty;
  std::string shown_name, level_name, difficulty_name;
};

// GoogleTest finds this through the type's namespace and uses it to print the parameter. The
// braces turn each byte into an int; streamed as uint8_t it would come out as a raw character.
void PrintTo(const ListCase& c, std::ostream* os) {
  *os << "level_" << int{c.level} << "_difficulty_" << int{c.difficulty};
}

class SlotListTest : public SlotsTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(SlotListTest, ListsNameLevelAndDifficulty) {
  const ListCase& c = GetParam();
  put_slot(0, make_save(c.name, c.level, c.difficulty, 5));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[0].list_line, slot_line(0, c.shown_name, c.level_name, c.difficulty_name));
  EXPECT_EQ(slots[0].save_name, c.shown_name);
  EXPECT_STREQ(slots[0].file_name, "SAVEGAM0.BM1");
}

// Levels fall into bands: 0 to 13 are regular, 14 to 19 have no level, 20 to 23 are secret, and
// from 24 up there is none again. Difficulties 1 to 3 have names and other values show three
// spaces. The values 0x80 and 0xFF would turn negative if a byte were read as a signed char, and
// so index in front of the tables.
INSTANTIATE_TEST_SUITE_P(
    NamesLevelsDifficulties, SlotListTest,
    ::testing::Values(
        ListCase{"Hero", 0, 1, "Hero", "Down Town", "Easy"},
        ListCase{"ABCDEFGHIJKLMNOPQRSTUVWXY", 13, 3, "ABCDEFGHIJKLMNOPQRSTUVWXY", "Asteroids", "Hard"},
        // Every number between the regular and the secret levels has no level.
        ListCase{"", 14, 0, "", "No Such Level", "   "}, ListCase{"a", 15, 1, "a", "No Such Level", "Easy"},
        ListCase{"b", 16, 2, "b", "No Such Level", "Medium"}, ListCase{"c", 17, 3, "c", "No Such Level", "Hard"},
        ListCase{"d", 18, 1, "d", "No Such Level", "Easy"}, ListCase{"x", 19, 2, "x", "No Such Level", "Medium"},
        ListCase{"Secret", 20, 2, "Secret", "Secret Level 1", "Medium"},
        ListCase{"Secret", 21, 1, "Secret", "Secret Level 2", "Easy"},
        ListCase{"Secret", 22, 3, "Secret", "Secret Level 3", "Hard"},
        ListCase{"Secret", 23, 3, "Secret", "Secret Level 4", "Hard"},
        ListCase{"Core", 10, 2, "Core", "Computer Core", "Medium"},
        ListCase{"  Spaced  ", 8, 1, "  Spaced  ", "No Man's Land", "Easy"},
        // Bytes outside the tables.
        ListCase{"Odd", 24, 4, "Odd", "No Such Level", "   "},
        ListCase{"Odd", 0x80, 0x80, "Odd", "No Such Level", "   "},
        ListCase{"Odd", 0xFF, 0xFF, "Odd", "No Such Level", "   "},
        // Names of 26 to 32 characters leave no NUL in the field read.
        ListCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY", "High Rise", "Easy"},
        ListCase{"The Quick Brown Fox Jumps Over!!", 2, 3, "The Quick Brown Fox Jumps", "The Forest", "Hard"},
        // Any byte stays as it is, format characters included.
        ListCase{"%s%n%d \x1B\x01\xB0\xFF", 5, 2, "%s%n%d \x1B\x01\xB0\xFF", "The Caves", "Medium"}));

TEST_F(SlotsTest, ADifficultyOfZeroEndsTheLineInSpaces) {
  put_slot(0, make_save("Fresh", 0, 0));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  const std::string line = slots[0].list_line;
  EXPECT_EQ(line.substr(line.size() - 6), " -    ");
}

TEST_F(SlotsTest, MissingSlotsDoNotStopTheLaterOnes) {
  put_slot(0, make_save("Zero", 1, 1, 0));
  put_slot(3, make_save("Three", 2, 2, 3));
  put_slot(5, make_save("Five", 3, 3, 5));
  write_file("SAVEGAM6.BM1", make_save("Six", 4, 1));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[0].list_line, slot_line(0, "Zero", "High Rise", "Easy"));
  EXPECT_EQ(slots[3].list_line, slot_line(3, "Three", "The Forest", "Medium"));
  EXPECT_EQ(slots[5].list_line, slot_line(5, "Five", "South Side", "Hard"));
  for (int n : {1, 2, 4}) {
    EXPECT_STREQ(slots[n].file_name, "EMPTY");
    EXPECT_STREQ(slots[n].list_line, "EMPTY");
    EXPECT_STREQ(slots[n].save_name, "untouched");
  }
}

// ---- Names in any case ------------------------------------------------------

// The entries of the folder, sorted: what a patch may have created.
std::vector<std::string> folder_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so two listings of an unchanged folder can be
  // compared only once they are sorted.
  std::sort(names.begin(), names.end());
  return names;
}

// As DOS finds them: the list shows the slot's own name, the patch goes
// into the file found and no other file appears.
TEST_F(SlotsTest, NamesInAnyCaseAreTheSlotsFiles) {
  const std::vector<uint8_t> lower = make_save("lower case", 4, 1, 1), mixed = make_save("Mixed", 2, 3, 3);
  write_file("savegam1.bm1", lower);
  write_file("SaveGam3.Bm1", mixed);
  const std::vector<std::string> names = folder_names();
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[1].list_line, slot_line(1, "lower case", "The Sewers", "Easy"));
  EXPECT_EQ(slots[3].list_line, slot_line(3, "Mixed", "The Forest", "Hard"));
  EXPECT_STREQ(slots[1].file_name, "SAVEGAM1.BM1");
#if defined(_WIN32)  // the system matches the name in any case by itself
  EXPECT_STREQ(slots[1].disk_name, "SAVEGAM1.BM1");
#else
  EXPECT_STREQ(slots[1].disk_name, "savegam1.bm1");
  EXPECT_STREQ(slots[3].disk_name, "SaveGam3.Bm1");
#endif
  for (int n = 0; n < SLOT_COUNT; ++n) EXPECT_EQ(save_slot_notes(scan, n), std::vector<std::string>{}) << n;

  SlotFile* file = save_open_slot(slots[3]);
  ASSERT_NE(file, nullptr);
  save_write_choice(file, 20, 1);
  EXPECT_TRUE(save_close_slot(file));
  EXPECT_EQ(read_file("SaveGam3.Bm1"), game::patched(mixed, 20, 1));
  EXPECT_EQ(read_file("savegam1.bm1"), lower);
  EXPECT_EQ(folder_names(), names) << "the patch made a file of its own";
}

TEST_F(SlotsTest, ReadingOneSlotFindsItInAnyCaseToo) {
  write_file("savegam2.bm1", make_save("Two", 5, 2));
  SaveSlot slot;
  ASSERT_EQ(save_read_slot(2, slot, scan), 0);
  EXPECT_EQ(slot.list_line, slot_line(2, "Two", "The Caves", "Medium"));
  EXPECT_EQ(scan.slots[2].fields.level, 5);
  EXPECT_NE(slot.disk_name[0], '\0');
}

#if !defined(_WIN32)  // one name in two cases cannot be made on Windows
struct CaseDuplicatesCase {
  const char* name;
  std::vector<std::string> files;  // made in this order, each a save named after itself
  const char* used;                // the file listed and patched
  std::vector<std::string> notes;  // for slot 0
};

void PrintTo(const CaseDuplicatesCase& c, std::ostream* os) { *os << c.name; }

class CaseDuplicatesTest : public SlotsTest, public ::testing::WithParamInterface<CaseDuplicatesCase> {};

TEST_P(CaseDuplicatesTest, TheUpperCaseNameIsUsedAndTheOthersNamed) {
  const CaseDuplicatesCase& c = GetParam();
  for (const std::string& name : c.files) write_file(name, make_save(name, 1, 2));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[0].list_line, slot_line(0, c.used, "High Rise", "Medium"));
  EXPECT_EQ(save_slot_notes(scan, 0), c.notes);
  EXPECT_EQ(save_case_notes(scan, 0), c.notes);

  SlotFile* file = save_open_slot(slots[0]);
  ASSERT_NE(file, nullptr);
  save_write_choice(file, 3, 3);
  EXPECT_TRUE(save_close_slot(file));
  for (const std::string& name : c.files) {
    const std::vector<uint8_t> made = make_save(name, 1, 2);
    EXPECT_EQ(read_file(name), name == c.used ? game::patched(made, 3, 3) : made) << name;
  }
}

// Upper-case ASCII letters have smaller codes than lower-case ones. In the last case both names
// begin with S, but 'S' is 0x53 and 's' is 0x73, so SAVEGAM0.bm1 comes first and is used although
// it was created second. The final argument names the tests, and GoogleTest requires those names
// to be unique and made of plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Names, CaseDuplicatesTest,
    ::testing::Values(
        CaseDuplicatesCase{"UpperAndLower",
                           {"savegam0.bm1", "SAVEGAM0.BM1"},
                           "SAVEGAM0.BM1",
                           {"savegam0.bm1: ignored; SAVEGAM0.BM1 is slot 0"}},
        CaseDuplicatesCase{"ThreeNames",
                           {"SaveGam0.Bm1", "savegam0.bm1", "SAVEGAM0.BM1"},
                           "SAVEGAM0.BM1",
                           {"SaveGam0.Bm1: ignored; SAVEGAM0.BM1 is slot 0",
                            "savegam0.bm1: ignored; SAVEGAM0.BM1 is slot 0"}},
        // Without the upper-case name the one nearest to it wins: the
        // first byte by byte.
        CaseDuplicatesCase{"NoUpperCaseName",
                           {"savegam0.bm1", "SAVEGAM0.bm1"},
                           "SAVEGAM0.bm1",
                           {"savegam0.bm1: ignored; SAVEGAM0.bm1 is slot 0"}}),
    [](const ::testing::TestParamInfo<CaseDuplicatesCase>& p) { return std::string(p.param.name); });

// A folder or FIFO can never be a save: a regular file under another case
// of the name is the slot's file.
TEST_F(SlotsTest, AFileWinsOverAnUpperCaseNameThatIsNone) {
  fs::create_directory("SAVEGAM0.BM1");
  ASSERT_EQ(mkfifo("SAVEGAM1.BM1", 0644), 0);
  write_file("savegam0.bm1", make_save("Zero", 1, 1));
  write_file("Savegam1.bm1", make_save("One", 2, 2));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[0].list_line, slot_line(0, "Zero", "High Rise", "Easy"));
  EXPECT_EQ(slots[1].list_line, slot_line(1, "One", "The Forest", "Medium"));
  EXPECT_EQ(save_slot_notes(scan, 0), std::vector<std::string>{"SAVEGAM0.BM1: ignored; savegam0.bm1 is slot 0"});
  EXPECT_EQ(save_slot_notes(scan, 1), std::vector<std::string>{"SAVEGAM1.BM1: ignored; Savegam1.bm1 is slot 1"});
}
#endif

TEST_F(SlotsTest, ARescanForgetsASlotThatWentAway) {
  put_slot(2, make_save("Gone", 1, 1));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  fs::remove(slot_file_name(2));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_STREQ(slots[2].file_name, "EMPTY");
  EXPECT_STREQ(slots[2].list_line, "EMPTY");
}

// A file size, and what the list shows when the save is cut off there.
struct ShortCase {
  size_t size;
  std::string name, level, difficulty;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.size << "_bytes"; }

class ShortSlotTest : public SlotsTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortSlotTest, MissingBytesReadAsZero) {
  const ShortCase& c = GetParam();
  // A previous slot and an earlier scan must not leak into the short one.
  put_slot(0, make_save("Other Slot Name", 12, 3));
  std::strcpy(slots[1].save_name, "stale");
  put_slot(1, truncated(make_save("Long Save Name Here", 10, 3), c.size));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[1].list_line, slot_line(1, c.name, c.level, c.difficulty));
  EXPECT_EQ(slots[1].save_name, c.name);
  EXPECT_EQ(slot_bytes(1).size(), c.size) << "a scan never changes a file";
}

// Each size sits at the edge of a field. With 20 bytes 12 characters of the name are left, so the
// name starts at offset 8. The level is the byte at offset 49: a file of 48 bytes lacks it and
// reads as level 0, Down Town, while 50 bytes include it and give Computer Core. The difficulty is
// at offset 82, so 82 bytes still miss it and 83 are the first to show Hard.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ShortSlotTest,
    ::testing::Values(ShortCase{0, "", "Down Town", "   "}, ShortCase{1, "", "Down Town", "   "},
                      ShortCase{20, "Long Save Na", "Down Town", "   "},
                      ShortCase{48, "Long Save Name Here", "Down Town", "   "},
                      ShortCase{50, "Long Save Name Here", "Computer Core", "   "},
                      ShortCase{81, "Long Save Name Here", "Computer Core", "   "},
                      ShortCase{82, "Long Save Name Here", "Computer Core", "   "},
                      ShortCase{83, "Long Save Name Here", "Computer Core", "Hard"}));

TEST_F(SlotsTest, OversizedFileIsListedFromItsFields) {
  std::vector<uint8_t> bytes = make_save("Bigger", 7, 2);
  bytes.resize(4096, 0x5A);
  put_slot(4, bytes);
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[4].list_line, slot_line(4, "Bigger", "Elevator", "Medium"));
}

TEST_F(SlotsTest, ScanClosesEveryFile) {
  for (int n = 0; n < SLOT_COUNT; ++n) put_slot(n, make_save("Slot", static_cast<uint8_t>(n), 1, static_cast<uint8_t>(n)));
  const size_t before = open_descriptors();
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

#if !defined(_WIN32)  // FIFOs, links to devices, owners and modes are POSIX's
TEST_F(SlotsTest, NonRegularSlotFilesCountAsAbsentAndNeverBlock) {
  fs::create_directory(slot_file_name(1));
  ASSERT_NO_FATAL_FAILURE(make_fifo(slot_file_name(2), 0644));
  fs::create_symlink("no-such-file", slot_file_name(3));
  fs::create_symlink("/dev/null", slot_file_name(4));
  put_slot(5, make_save("Last", 9, 3));
  const size_t before = open_descriptors();
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_STREQ(slots[n].file_name, "EMPTY") << n;
    EXPECT_STREQ(slots[n].list_line, "EMPTY") << n;
  }
  EXPECT_EQ(slots[5].list_line, slot_line(5, "Last", "Lab Entrance", "Hard"));
  EXPECT_EQ(open_descriptors(), before);
}

// The same paths, as the scan and as the read of one slot see them: each
// says why it is EMPTY, in the case of its name on disk; a slot without
// any file says nothing.
TEST_F(SlotsTest, NonRegularSlotFilesSayWhyTheyAreEmpty) {
  fs::create_directory(slot_file_name(1));
  ASSERT_EQ(mkfifo("savegam2.bm1", 0644), 0);
  fs::create_symlink("no-such-file", slot_file_name(3));
  fs::create_symlink("/dev/null", slot_file_name(4));
  put_slot(5, make_save("Last", 9, 3));
  const std::vector<std::vector<std::string>> expected = {
      {},
      {"SAVEGAM1.BM1: not a regular file (listed as EMPTY)"},
      {"savegam2.bm1: not a regular file (listed as EMPTY)"},
      {"SAVEGAM3.BM1: No such file or directory (listed as EMPTY)"},
      {"SAVEGAM4.BM1: not a regular file (listed as EMPTY)"},
      {},
  };
  for (const bool whole_scan : {true, false}) {
    SCOPED_TRACE(whole_scan ? "scan" : "read");
    if (whole_scan) {
      ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
    } else {
      save_read_slots(slots, scan);
    }
    for (int n = 0; n < SLOT_COUNT; ++n) {
      EXPECT_EQ(save_slot_notes(scan, n), expected[static_cast<size_t>(n)]) << n;
      EXPECT_EQ(save_listed_empty_with_file(scan, n), !expected[static_cast<size_t>(n)].empty()) << n;
    }
    EXPECT_EQ(save_scan_problem(scan, 3), ENOENT);
    EXPECT_EQ(save_scan_problem(scan, 1), SAVE_NOT_REGULAR);
    EXPECT_FALSE(save_found_no_file(scan));
  }
}

TEST_F(SlotsTest, NoFileUnderAnyNameIsTold) {
  for (int n = 0; n < SLOT_COUNT; ++n) fs::remove(slot_file_name(n));
  write_file("SAVEGAM6.BM1", make_save("Six", 4, 1));
  EXPECT_FALSE(save_found_no_file(scan)) << "nothing was looked at yet";
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_TRUE(save_found_no_file(scan));
  // A dangling link is something under a slot's name.
  fs::create_symlink("nowhere", "savegam5.bm1");
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_FALSE(save_found_no_file(scan));
}

TEST_F(SlotsTest, ASymlinkToASaveIsListed) {
  write_file("real-save", make_save("Linked", 3, 1));
  fs::create_symlink("real-save", slot_file_name(0));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[0].list_line, slot_line(0, "Linked", "South Side", "Easy"));
}

// ---- Rights, as a normal user sees them ----------------------------------

// The scan's result and the six list lines, one a line.
std::string scan_report() {
  SaveSlot scanned[SLOT_COUNT] = {};
  SlotScan scan;
  std::string out = std::to_string(save_scan_slots(scanned, scan));
  for (const SaveSlot& s : scanned) out += std::string("\n") + s.list_line;
  return out;
}

// Three saves that anyone may read and write. Each test then takes rights away from the slots it
// is about, so the others act as controls.
class SlotRightsTest : public SlotsTest {
 protected:
  void SetUp() override {
    SlotsTest::SetUp();
    // The unprivileged child must be able to look into the folder.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    for (int n = 0; n < 3; ++n) {
      put_slot(n, make_save("Slot " + std::to_string(n), static_cast<uint8_t>(n), 2, static_cast<uint8_t>(n)));
      // Set explicitly because the umask normally strips write access for others from a new file.
      // The child would then find a readable file it cannot write, and that stops a scan.
      chmod(slot_file_name(n).c_str(), 0666);
    }
  }
};

TEST_F(SlotRightsTest, AnUnreadableSlotCountsAsAbsent) {
  chmod(slot_file_name(1).c_str(), 0222);
  std::string skip;
  // Permission bits do not hold back root, so the scan runs in a child without privileges. When no
  // such child can be had, the reason arrives in skip and the test is skipped, not failed.
  const std::string report = run_in_child(scan_report, true, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string expected = std::to_string(SAVE_SCAN_OK) + "\n" + slot_line(0, "Slot 0", "Down Town", "Medium") +
                               "\nEMPTY\n" + slot_line(2, "Slot 2", "The Forest", "Medium") + "\nEMPTY\nEMPTY\nEMPTY";
  EXPECT_EQ(report, expected);
}

// Readable but not writable is treated differently from unreadable: the scan ends there and
// returns 1. Slot 0 keeps its line because it was finished before the stop.
TEST_F(SlotRightsTest, AReadableButUnwritableSlotStopsTheScan) {
  chmod(slot_file_name(1).c_str(), 0444);
  std::string skip;
  const std::string report = run_in_child(scan_report, true, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  // Slot 2 exists but is never reached.
  const std::string expected =
      "1\n" + slot_line(0, "Slot 0", "Down Town", "Medium") + "\nEMPTY\nEMPTY\nEMPTY\nEMPTY\nEMPTY";
  EXPECT_EQ(report, expected);
}

// What the scan found, slot by slot: the notes, or "-" for none.
std::string scan_notes() {
  SaveSlot scanned[SLOT_COUNT] = {};
  SlotScan scan;
  std::string out = std::to_string(save_scan_slots(scanned, scan));
  for (int n = 0; n < SLOT_COUNT; ++n) {
    out += "\n";
    const std::vector<std::string> notes = save_slot_notes(scan, n);
    if (notes.empty()) out += "-";
    for (const std::string& note : notes) out += note;
  }
  return out;
}

TEST_F(SlotRightsTest, SavesThatCannotBeReadSayWhyTheyAreEmpty) {
  chmod(slot_file_name(0).c_str(), 0);
  chmod(slot_file_name(1).c_str(), 0222);
  // Run by root, the child is nobody: root's 0600 save is another owner's.
  const bool other_owner = geteuid() == 0;
  // Mode 0600 shuts out the child only if the file's owner is someone else. When the tests run as
  // a normal user, slot 2 stays at 0666 and its expected line is "-".
  if (other_owner) chmod(slot_file_name(2).c_str(), 0600);
  put_slot(5, make_save("Five", 1, 1));
  // Without this the child might be able to read slot 5 but not write it, and the scan would stop
  // there instead of returning SAVE_SCAN_OK.
  chmod(slot_file_name(5).c_str(), 0666);
  std::string skip;
  const std::string report = run_in_child(scan_notes, true, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(report, std::to_string(SAVE_SCAN_OK) +
                        "\nSAVEGAM0.BM1: Permission denied (listed as EMPTY)"
                        "\nSAVEGAM1.BM1: Permission denied (listed as EMPTY)\n" +
                        (other_owner ? "SAVEGAM2.BM1: Permission denied (listed as EMPTY)" : "-") + "\n-\n-\n-");
}

// The slot that stops the scan gets the error box's line instead; the
// slots after it were never looked at.
TEST_F(SlotRightsTest, TheSlotThatStopsTheScanIsNotListedAsEmpty) {
  chmod(slot_file_name(0).c_str(), 0);
  chmod(slot_file_name(1).c_str(), 0444);
  // Would earn a "Permission denied" note if it were looked at, so the "-" expected for slot 2
  // shows that the scan ended at slot 1.
  chmod(slot_file_name(2).c_str(), 0);
  std::string skip;
  const std::string report = run_in_child(scan_notes, true, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(report, "1\nSAVEGAM0.BM1: Permission denied (listed as EMPTY)\n-\n-\n-\n-\n-");
}

TEST_F(SlotRightsTest, AnUnwritableSlotCannotBeOpenedForThePatch) {
  // As after a scan that found the file writable.
  chmod(slot_file_name(2).c_str(), 0444);
  std::string skip;
  const std::string report = run_in_child(
      [] {
        // Built by hand because a scan would not lead to this state: it would stop at the
        // read-only file. Only file_name is set, and the rest stays zero.
        SaveSlot slot = {};
        std::strcpy(slot.file_name, "SAVEGAM2.BM1");
        SlotFile* file = save_open_slot(slot);
        const std::string result = file == nullptr ? "refused" : "opened";
        // On the expected path this closes a null pointer, which the close accepts, so no branch
        // is needed.
        save_close_slot(file);
        return result;
      },
      true, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(report, "refused");
}
#endif

// ---- Patch -----------------------------------------------------------------

struct PatchCase {
  uint8_t level_letter, difficulty_letter;
  uint8_t level, health, difficulty;
};

void PrintTo(const PatchCase& c, std::ostream* os) {
  *os << "level_" << static_cast<char>(c.level_letter) << "_difficulty_" << static_cast<char>(c.difficulty_letter);
}

class SlotPatchTest : public SlotsTest, public ::testing::WithParamInterface<PatchCase> {};

TEST_P(SlotPatchTest, ChangesExactlyTheFourBytes) {
  const PatchCase& c = GetParam();
  // Level 11 and difficulty 2 are the starting values. No case picks level 11, so the level byte
  // changes in each of them.
  const std::vector<uint8_t> before = make_save("Patched Game", 11, 2, 9);
  put_slot(0, before);
  patch_slot0(save_level_for_letter(c.level_letter), save_difficulty_for_letter(c.difficulty_letter));
  std::vector<uint8_t> expected = before;
  // For letters D and E, offset 49 becomes 20, offset 81 becomes 8 and offset 82 becomes 1; Medium
  // and Hard put 4 at offset 81 instead. Offset 79 gets 9 whatever the choice. Offset 80 lies
  // between them and must keep its value, which the comparison of the whole file checks.
  expected[49] = c.level;
  expected[79] = 9;
  expected[81] = c.health;
  expected[82] = c.difficulty;
  EXPECT_EQ(slot_bytes(0), expected);
}

INSTANTIATE_TEST_SUITE_P(Choices, SlotPatchTest,
                         ::testing::Values(PatchCase{'D', 'E', 20, 8, 1}, PatchCase{'H', 'M', 21, 4, 2},
                                           PatchCase{'L', 'H', 22, 4, 3}, PatchCase{'O', 'E', 23, 8, 1},
                                           PatchCase{'A', 'H', 0, 4, 3}, PatchCase{'R', 'M', 13, 4, 2}));

TEST_F(SlotsTest, PatchedSlotListsItsNewLevelAndDifficulty) {
  put_slot(0, make_save("Again", 1, 1));
  patch_slot0(save_level_for_letter('D'), save_difficulty_for_letter('H'));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[0].list_line, slot_line(0, "Again", "Secret Level 1", "Hard"));
}

TEST_F(SlotsTest, OpenAndCloseWithoutAWriteLeaveTheFileAlone) {
  const std::vector<uint8_t> before = make_save("Untouched", 4, 3);
  put_slot(0, before);
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  const size_t descriptors = open_descriptors();
  SlotFile* file = save_open_slot(slots[0]);
  ASSERT_NE(file, nullptr);
  save_close_slot(file);
  EXPECT_EQ(slot_bytes(0), before);
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(SlotsTest, PatchingAShortFileExtendsIt) {
  for (size_t size : {size_t{0}, size_t{50}, size_t{80}}) {
    const std::vector<uint8_t> before = truncated(make_save("Short", 2, 2), size);
    put_slot(0, before);
    patch_slot0(22, 3);
    std::vector<uint8_t> expected = before;
    // The highest offset written is 82, so each of the sizes ends at 83 bytes. Gaps between the
    // written bytes read as zero: from an empty file, offsets 0 to 48, 50 to 78 and 80 are all 0.
    expected.resize(83, 0);
    expected[49] = 22;
    expected[79] = 9;
    expected[81] = 4;
    expected[82] = 3;
    EXPECT_EQ(slot_bytes(0), expected) << size;
  }
}

TEST_F(SlotsTest, PatchingAnOversizedFileKeepsItsTail) {
  std::vector<uint8_t> before = make_save("Bigger", 7, 2);
  // The save grows to 1000 bytes with a recognisable filler. A patch that rewrote the file at the
  // normal save size would lose it, so the bytes have to be changed in place.
  before.resize(1000, 0xA5);
  put_slot(0, before);
  patch_slot0(5, 1);
  std::vector<uint8_t> expected = before;
  expected[49] = 5;
  expected[79] = 9;
  expected[81] = 8;
  expected[82] = 1;
  EXPECT_EQ(slot_bytes(0), expected);
}

TEST_F(SlotsTest, AnEmptySlotOpensNothing) {
  write_file("EMPTY", make_save("Decoy", 1, 1));  // a file by the marker's name
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(save_open_slot(slots[0]), nullptr);
  EXPECT_EQ(read_file("EMPTY"), make_save("Decoy", 1, 1));
}

#if !defined(_WIN32)  // a FIFO
TEST_F(SlotsTest, OpenFailsWhenTheFileWentAwayOrIsNoLongerAFile) {
  put_slot(0, make_save("Zero", 1, 1));
  put_slot(1, make_save("One", 1, 1));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  fs::remove(slot_file_name(0));
  fs::remove(slot_file_name(1));
  ASSERT_NO_FATAL_FAILURE(make_fifo(slot_file_name(1), 0666));
  EXPECT_EQ(save_open_slot(slots[0]), nullptr);
  EXPECT_FALSE(fs::exists(slot_file_name(0))) << "the open must not create the file";
  EXPECT_EQ(save_open_slot(slots[1]), nullptr);
  EXPECT_EQ(pc_live_allocations(), 0u);
}
#endif

TEST_F(SlotsTest, OpenFailsWhenMemoryIsShort) {
  put_slot(0, make_save("Zero", 1, 1));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  const size_t descriptors = open_descriptors();
  pc_fail_allocation(1);
  EXPECT_EQ(save_open_slot(slots[0]), nullptr);
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(SlotsTest, OpenRefusesAFileNameWithoutTerminator) {
  SaveSlot bad;
  // Leaves no zero byte anywhere in the slot, so a plain string function would read past the end
  // of file_name. The open has to limit its search for the terminator to the field and refuse the
  // slot.
  std::memset(&bad, 'A', sizeof bad);
  EXPECT_EQ(save_open_slot(bad), nullptr);
}

TEST_F(SlotsTest, NullFileIsIgnored) {
  // Null is what a failed open returns, so a caller may pass the result on and close it without a
  // check.
  save_write_choice(nullptr, 1, 1);
  save_close_slot(nullptr);
  EXPECT_EQ(pc_live_allocations(), 0u);
}

TEST_F(SlotsTest, AProblemIsDescribedWithTheSlotsFileName) {
  const struct {
    int slot, problem;
    std::string text;
  } cases[] = {
      {3, EACCES, std::string("SAVEGAM3.BM1: ") + std::strerror(EACCES)},
      {1, ENOENT, std::string("SAVEGAM1.BM1: ") + std::strerror(ENOENT) + " (the slot is empty)"},
      {2, SAVE_NOT_REGULAR, "SAVEGAM2.BM1: not a regular file"},
      {0, FILE_IN_USE, "SAVEGAM0.BM1: the file is in use by another program (is the game running?)"},
  };
  for (const auto& c : cases) {
    char text[200];
    save_describe_problem(scan, c.slot, c.problem, text, sizeof text);
    EXPECT_EQ(std::string(text), c.text);
  }
}

TEST_F(SlotsTest, AFailedPatchIsDescribedInTheWordsOfEachProblem) {
  const struct {
    SavePatchResult result;
    std::string text;
  } cases[] = {
      {{ENOSPC, 0, false, 131}, std::string("SAVEGAM4.BM1: the change was not written: ") + std::strerror(ENOSPC) +
                                    "; the save is as it was"},
      {{FILE_IN_USE, 0, false, 131},
       "SAVEGAM4.BM1: the change was not written: the file is in use by another program (is the game running?); "
       "the save is as it was"},
      {{0, 0, false, 131, true}, wording::changed_since_listed(4).substr(std::string("bmlevel: ").size())},
      {{EIO, FILE_IN_USE, false, 131},
       std::string("SAVEGAM4.BM1: the change was not written: ") + std::strerror(EIO) +
           "; putting the save back failed too: the file is in use by another program (is the game running?)"},
  };
  for (const auto& c : cases) {
    char text[300];
    save_describe_patch(scan, 4, c.result, text, sizeof text);
    EXPECT_EQ(std::string(text), c.text);
  }
}

// ---- A save changed since it was listed --------------------------------------

// What another program may do to slot 0's save while the confirmation
// waits, and whether the patch must then be refused.
struct ChangeCase {
  const char* name;
  bool while_open;  // done while the patch holds the file open, else between the scan and the open
  bool refused;
  std::function<void(const std::vector<uint8_t>& listed)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

void rename_over_slot0(const std::vector<uint8_t>& bytes) {
  write_file("SAVEGAM0.BM1.new", bytes);
  fs::rename("SAVEGAM0.BM1.new", slot_file_name(0));
}

std::vector<uint8_t> game_saved_again(const std::vector<uint8_t>& listed) {
  std::vector<uint8_t> bytes = listed;
  bytes[49] = 7;  // the game moved on to the next level
  return bytes;
}

class ChangedSave : public SlotsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedSave, IsNotWrittenAndTheNextScanShowsItAsItIs) {
  const ChangeCase& c = GetParam();
  const std::vector<uint8_t> listed = make_save("Listed", 5, 2, 3);
  put_slot(0, listed);
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  if (!c.while_open) c.change(listed);
  SlotFile* file = save_open_slot(slots[0]);
  ASSERT_NE(file, nullptr);
  if (c.while_open) c.change(listed);
  const std::vector<uint8_t> there = slot_bytes(0);
  file_fail_reset();
  const SavePatchResult result = save_write_choice(file, 20, 3);
  const long writes = file_calls_counted();
  EXPECT_TRUE(save_close_slot(file));

  EXPECT_EQ(result.changed, c.refused);
  EXPECT_EQ(save_patch_done(result), !c.refused);
  EXPECT_EQ(result.write_error, 0);
  EXPECT_EQ(slot_bytes(0), c.refused ? there : game::patched(there, 20, 3));
  if (c.refused) {
    EXPECT_EQ(writes, 0) << "a refused patch makes no call of the write side";
    char text[300];
    save_describe_patch(scan, 0, result, text, sizeof text);
    EXPECT_EQ("bmlevel: " + std::string(text), wording::changed_since_listed(0));
  }
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_EQ(slots[0].list_line, fs::exists(slot_file_name(0)) ? game::slot_line(0, slot_bytes(0)) : "EMPTY");
}

std::vector<ChangeCase> change_cases() {
  std::vector<ChangeCase> cases = {
      {"RewrittenInPlaceWithOtherBytes", true, true,
       [](const std::vector<uint8_t>& listed) { write_file(slot_file_name(0), game_saved_again(listed)); }},
      {"RewrittenInPlaceWithTheSameBytes", true, false,
       [](const std::vector<uint8_t>& listed) { write_file(slot_file_name(0), listed); }},
      {"GrownPastItsFields", true, true,
       [](const std::vector<uint8_t>& listed) {
         std::vector<uint8_t> longer = listed;
         longer.push_back(1);
         write_file(slot_file_name(0), longer);
       }},
      {"ChangedBeforeTheOpen", false, true,
       [](const std::vector<uint8_t>& listed) { write_file(slot_file_name(0), game_saved_again(listed)); }},
      {"ReplacedBeforeTheOpenWithTheSameBytes", false, true, rename_over_slot0},
  };
#if !defined(_WIN32)  // Windows refuses to rename over or delete a file held open
  cases.push_back({"ReplacedWhileOpenWithOtherBytes", true, true,
                   [](const std::vector<uint8_t>& listed) { rename_over_slot0(game_saved_again(listed)); }});
  cases.push_back({"ReplacedWhileOpenWithTheSameBytes", true, true, rename_over_slot0});
  cases.push_back({"DeletedWhileOpen", true, true, [](const std::vector<uint8_t>&) { fs::remove(slot_file_name(0)); }});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Slots, ChangedSave, ::testing::ValuesIn(change_cases()),
                         [](const ::testing::TestParamInfo<ChangeCase>& p) { return std::string(p.param.name); });

// ---- Another writer at the same moment ---------------------------------------

// The patch's bytes go out one at a time, in their order: before each call
// of the write side the file holds the bytes written so far and no other
// change.
TEST_F(SlotsTest, EachByteIsWrittenAloneInItsOrder) {
  const std::vector<uint8_t> before = make_save("Order", 5, 1, 4);
  put_slot(0, before);
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  SlotFile* file = save_open_slot(slots[0]);
  ASSERT_NE(file, nullptr);
  file_fail_reset();
  std::vector<std::vector<size_t>> changed;  // before calls 2 to 5
  std::function<void()> look = [&] {
    const std::vector<uint8_t> now = slot_bytes(0);
    std::vector<size_t> at;
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i] != before[i]) at.push_back(i);
    changed.push_back(at);
    if (changed.size() < 4) file_before_call(static_cast<long>(changed.size()) + 2, look);
  };
  file_before_call(2, look);
  EXPECT_TRUE(save_patch_done(save_write_choice(file, 20, 3)));
  save_close_slot(file);
  const std::vector<std::vector<size_t>> expected = {{49}, {49, 81}, {49, 81, 82}, {49, 79, 81, 82}};
  EXPECT_EQ(changed, expected);
  EXPECT_EQ(file_calls_counted(), 5) << "four bytes and the sync";
  EXPECT_EQ(slot_bytes(0), game::patched(before, 20, 3));
  file_fail_reset();
}

// Another program writes the save after the patch has checked it, at a
// moment of the write (right before the call `nth` of the write side: 1 to
// 4 the bytes at 49, 81, 82, 79, 5 the sync). The patch never writes back a
// byte it only read, so the other program's bytes stay; the read back
// finds them and says what the file now holds.
struct MeanwhileCase {
  const char* name;
  long nth;
  bool renamed_over;         // a new file put in place under the name, else rewritten in place
  bool same_bytes;           // the other program writes what was listed
  std::vector<size_t> ours;  // the patch's bytes found in the file at the name
  wording::Holds holds;      // what the line says (when the patch is not done)
};

void PrintTo(const MeanwhileCase& c, std::ostream* os) { *os << c.name; }

class WrittenMeanwhile : public SlotsTest, public ::testing::WithParamInterface<MeanwhileCase> {};

TEST_P(WrittenMeanwhile, KeepsTheOtherProgramsBytesAndSaysWhatTheSaveHolds) {
  const MeanwhileCase& c = GetParam();
  const std::vector<uint8_t> listed = make_save("Listed", 5, 2, 3);
  // The game saved again: another name, level and difficulty, and other
  // bytes everywhere between the patch's, 80 among them.
  const std::vector<uint8_t> other = c.same_bytes ? listed : make_save("Saved By The Game", 6, 1, 7);
  put_slot(0, listed);
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  SlotFile* file = save_open_slot(slots[0]);
  ASSERT_NE(file, nullptr);
  file_fail_reset();
  file_before_call(c.nth, [&] {
    if (c.renamed_over) {
      rename_over_slot0(other);
    } else {
      write_file(slot_file_name(0), other);
    }
  });
  const SavePatchResult result = save_write_choice(file, 20, 3);
  save_close_slot(file);
  file_fail_reset();

  std::vector<uint8_t> expected = other;
  const std::vector<uint8_t> patched = game::patched(other, 20, 3);
  for (const size_t i : c.ours) expected[i] = patched[i];
  EXPECT_EQ(slot_bytes(0), expected);
  const bool done = expected == patched && c.same_bytes;
  EXPECT_EQ(save_patch_done(result), done);
  EXPECT_EQ(result.overwritten, !done);
  EXPECT_EQ(save_patch_met_another(result), !done);
  EXPECT_EQ(result.write_error, 0);
  EXPECT_FALSE(result.changed) << "the check found the file as listed";
  if (!done) {
    char text[300];
    save_describe_patch(scan, 0, result, text, sizeof text);
    EXPECT_EQ("bmlevel: " + std::string(text), wording::changed_while_written(0, c.holds));
  }
}

std::vector<MeanwhileCase> meanwhile_cases() {
  using wording::Holds;
  const std::vector<size_t> all = {49, 79, 81, 82};
  std::vector<MeanwhileCase> cases = {
      {"RewrittenBeforeTheFirstByte", 1, false, false, all, Holds::Both},
      {"RewrittenWithTheSameBytesBeforeTheFirstByte", 1, false, true, all, Holds::Both},
      {"RewrittenAfterTwoBytes", 3, false, false, {79, 82}, Holds::OtherAndPart},
      {"RewrittenBeforeTheSync", 5, false, false, {}, Holds::Other},
  };
// Windows refuses to rename over a file held open; the web build's fstat
// looks the handle's name up again, so that the handle seems to be the
// file put in place.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  cases.push_back({"ReplacedBeforeTheFirstByte", 1, true, false, {}, Holds::Other});
  cases.push_back({"ReplacedWithTheSameBytesBeforeTheFirstByte", 1, true, true, {}, Holds::Other});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Slots, WrittenMeanwhile, ::testing::ValuesIn(meanwhile_cases()),
                         [](const ::testing::TestParamInfo<MeanwhileCase>& p) { return std::string(p.param.name); });

#if !defined(__EMSCRIPTEN__)  // the web page runs one program: no locks (see files_test)
// Another bmlevel holds the save's lock (it is patching the save): after
// the wait nothing is written, not even a check is made, and the line says
// why; once the lock is given back the patch goes through.
TEST_F(SlotsTest, ASaveLockedByAnotherBmlevelIsNotWritten) {
  const std::vector<uint8_t> save = make_save("Locked", 5, 2, 3);
  put_slot(0, save);
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  FileHandle other;
  ASSERT_EQ(file_open(slot_file_name(0).c_str(), FileAccess::Update, other), FileOpen::Regular);
  ASSERT_EQ(file_lock(other), FileLock::Held);

  SlotFile* file = save_open_slot(slots[0]);
  ASSERT_NE(file, nullptr);
  file_fail_reset();
  const SavePatchResult refused = save_write_choice(file, 20, 3);
  EXPECT_TRUE(refused.busy);
  EXPECT_FALSE(save_patch_done(refused));
  EXPECT_TRUE(save_patch_met_another(refused));
  EXPECT_EQ(file_calls_counted(), 0);
  EXPECT_EQ(slot_bytes(0), save);
  char text[300];
  save_describe_patch(scan, 0, refused, text, sizeof text);
  EXPECT_EQ("bmlevel: " + std::string(text), wording::locked_by_another(0));

  file_unlock(other);
  EXPECT_TRUE(save_patch_done(save_write_choice(file, 20, 3)));
  save_close_slot(file);
  file_close(other);
  EXPECT_EQ(slot_bytes(0), game::patched(save, 20, 3));
}

// A list waits for a patch in progress (its lock), but one held past the
// wait is read past: the slot is still listed from what is on disk.
TEST_F(SlotsTest, AListReadsPastALockHeldAllThroughTheWait) {
  const std::vector<uint8_t> save = make_save("Held", 5, 2, 3);
  put_slot(0, save);
  FileHandle other;
  ASSERT_EQ(file_open(slot_file_name(0).c_str(), FileAccess::Update, other), FileOpen::Regular);
  ASSERT_EQ(file_lock(other), FileLock::Held);
  SaveSlot slot{};
  EXPECT_EQ(save_read_slot(0, slot, scan), 0);
  EXPECT_EQ(slot.list_line, game::slot_line(0, save));
  file_unlock(other);
  file_close(other);
}

// The patch gives its lock back: another handle has it at the first try
// after the patch, whether it was written or refused.
TEST_F(SlotsTest, ThePatchGivesTheLockBack) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "written");
    put_slot(0, make_save("Turns", 5, 2, 3));
    ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
    if (refused) put_slot(0, make_save("Saved again", 6, 2, 3));
    SlotFile* file = save_open_slot(slots[0]);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(save_patch_done(save_write_choice(file, 20, 3)), !refused);
    FileHandle other;
    ASSERT_EQ(file_open(slot_file_name(0).c_str(), FileAccess::Update, other), FileOpen::Regular);
    EXPECT_EQ(file_lock(other, FileLockMode::Exclusive, 1), FileLock::Held);
    file_unlock(other);
    file_close(other);
    save_close_slot(file);
  }
}
#endif

// Each pass scans again, so the editor's own earlier patch is no change.
TEST_F(SlotsTest, TheEditorsOwnEarlierPatchIsNoChange) {
  const std::vector<uint8_t> save = make_save("Twice", 1, 1);
  put_slot(0, save);
  patch_slot0(20, 3);
  patch_slot0(13, 1);
  EXPECT_EQ(slot_bytes(0), game::patched(game::patched(save, 20, 3), 13, 1));
}

// A record the scan did not fill lists no file: a patch through it writes
// nothing.
TEST_F(SlotsTest, APatchThroughARecordNoScanFilledWritesNothing) {
  const std::vector<uint8_t> save = make_save("Unlisted", 1, 1);
  put_slot(0, save);
  SaveSlot unlisted{};
  std::strcpy(unlisted.file_name, "SAVEGAM0.BM1");
  SlotFile* file = save_open_slot(unlisted);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(save_write_choice(file, 20, 3).changed);
  save_close_slot(file);
  EXPECT_EQ(slot_bytes(0), save);
}

// One look at the folder lists it once, whatever it holds.
TEST_F(SlotsTest, EachLookListsTheFolderOnce) {
  put_slot(0, make_save("Zero", 1, 1));
  write_file("savegam2.bm1", make_save("Two", 1, 1));
  write_file("SaveGam2.Bm1", make_save("Other two", 1, 1));
  fs::create_directory(slot_file_name(4));
  const struct {
    const char* name;
    std::function<void()> look;
  } cases[] = {
      {"the editor's scan", [&] { save_scan_slots(slots, scan); }},
      {"the six read", [&] { save_read_slots(slots, scan); }},
      {"one read", [&] {
         SaveSlot one{};
         save_read_slot(2, one, scan);
       }},
  };
  for (const auto& c : cases) {
    file_fail_reset();
    c.look();
    EXPECT_EQ(file_folder_looks_counted(), 1) << c.name;
  }
}

#if defined(_WIN32)
// The game and DOSBox hold an open save without sharing it.
TEST_F(SlotsTest, ASaveHeldOpenByTheGameIsNamedInUse) {
  put_slot(0, make_save("Zero", 1, 1));
  put_slot(2, make_save("Two", 1, 1));
  ASSERT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  HANDLE game = CreateFileW(L"SAVEGAM2.BM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(game, INVALID_HANDLE_VALUE);
  EXPECT_EQ(save_open_slot(slots[2]), nullptr);
  EXPECT_EQ(save_open_problem(), FILE_IN_USE);
  // A scan meanwhile lists it EMPTY, and says why.
  EXPECT_EQ(save_scan_slots(slots, scan), SAVE_SCAN_OK);
  EXPECT_STREQ(slots[2].list_line, "EMPTY");
  EXPECT_EQ(save_scan_problem(scan, 2), FILE_IN_USE);
  char text[200];
  save_describe_problem(scan, 2, save_scan_problem(scan, 2), text, sizeof text);
  EXPECT_STREQ(text, "SAVEGAM2.BM1: the file is in use by another program (is the game running?)");
  // The lines after the run name it in use, not EMPTY without a word.
  EXPECT_EQ(save_scan_notes(scan), std::vector<std::string>{"SAVEGAM2.BM1: the file is in use by another program (is "
                                                            "the game running?) (listed as EMPTY)"});
  CloseHandle(game);
}
#endif

}  // namespace
