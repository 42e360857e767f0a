// The command-line mode in the test process, over folders of saves: what
// it prints, what it exits with, and every slot file byte by byte.
#include "cli/mode.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_screens.h"
#include "editor/slots.h"
#include "platform/pc/cp437.h"
#include "support/child.h"
#include "support/game_tables.h"
#include "support/json.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int SLOT_ROW = 7, SLOT_COL = 6, SLOT_WIDTH = 70;  // slot n's item on row 7 + n, to the border
const char TRY_HELP[] = "Try 'bmlevel --help' for more information.";

// A save's fields as the fixtures write them, and what the JSON must say.
struct FixtureSave {
  int slot;
  std::string name;  // the bytes written at offset 8
  uint8_t level, difficulty;
  std::string json_name;  // the name decoded from code page 437, in UTF-8
  std::optional<std::string> letter, difficulty_name;
  std::string level_name;
};

// Names with every awkward kind of byte: control bytes (an escape sequence
// among them), bytes above 127, JSON's own quote and backslash, a name too
// long for the field, bytes outside the tables.
const std::vector<FixtureSave>& fixture_saves() {
  static const std::vector<FixtureSave> saves = {
      {0, "Snake Logan", 0, 1, "Snake Logan", "A", "Easy", "Down Town"},
      {1, "\x01Hi\x1B[31m\x07\x7F", 21, 2, "\u263AHi\u2190[31m\u2022\u2302", "H", "Medium", "Secret Level 2"},
      {2, "Caf\x82 \x9B\xE1\xFF", 16, 0, "Caf\u00E9 \u00A2\u00DF\u00A0", std::nullopt, std::nullopt, "No Such Level"},
      {4, "Down to the Sewers of Doom!", 13, 3, "Down to the Sewers of Doo", "R", "Hard", "Asteroids"},
      {5, "Say \"hi\" \\o/", 200, 9, "Say \"hi\" \\o/", std::nullopt, std::nullopt, "No Such Level"},
  };
  return saves;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start) + " (no final newline)");
  return lines;
}

std::string as_text(const std::string& bytes, bool utf8) {
  std::string s;
  for (char c : bytes) cp437_append_text(static_cast<uint8_t>(c), utf8, s);
  return s;
}

struct Output {
  int code = -1;
  std::string out, err;
};

Output list(bool utf8) {
  Output o;
  o.code = cli_list(utf8, o.out, o.err);
  return o;
}
Output list_json(bool utf8) {
  Output o;
  o.code = cli_list_json(utf8, o.out, o.err);
  return o;
}
Output set(const std::string& slot, const std::string& level, const std::string& difficulty, bool utf8 = true) {
  Output o;
  o.code = cli_set(slot, level, difficulty, utf8, o.out, o.err);
  return o;
}

std::string file_state(const Bytes& bytes) { return "file " + std::string(bytes.begin(), bytes.end()); }

std::string report(const Output& o) { return std::to_string(o.code) + "\n" + o.out + "--\n" + o.err; }

class CliTest : public editor_screens::EditorRun {
 protected:
  void SetUp() override {
    reset_program(script);
    for (const FixtureSave& s : fixture_saves())
      write_file(slot_file_name(s.slot), make_save(s.name, s.level, s.difficulty, static_cast<uint8_t>(s.slot + 1)));
  }

  // The six item rows of the slot menu the editor shows for the folder as
  // it is now, each as it would read in text, without trailing blanks.
  std::vector<std::string> slot_menu_rows(bool utf8) {
    script = ScriptBackend();
    reset_program(script);
    script.key(KEY_ESCAPE);
    // Straight to the editor: the fixture's own run reads every slot path,
    // which would wait on a FIFO.
    const RunResult r = script.run(editor_main);
    EXPECT_EQ(r.end, RunEnd::Exited) << r.message;
    std::vector<std::string> rows;
    if (script.frames.empty()) return rows;
    const Frame& first = script.frames.front();
    for (int n = 0; n < SLOT_COUNT; ++n) {
      std::string row = first.text(SLOT_ROW + n, SLOT_COL, SLOT_WIDTH);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      rows.push_back(as_text(row, utf8));
    }
    return rows;
  }

  // Every slot path as it is now: a file's bytes, or what else stands there
  // (a FIFO is never opened).
  std::array<std::string, 6> files() const {
    std::array<std::string, 6> state;
    for (int n = 0; n < SLOT_COUNT; ++n) {
      const fs::path path = slot_file_name(n);
      const fs::file_status link = fs::symlink_status(path), target = fs::status(path);
      std::string& s = state[static_cast<size_t>(n)];
      if (fs::is_symlink(link)) s = "link to " + fs::read_symlink(path).string() + ": ";
      if (fs::is_regular_file(target)) {
        const Bytes bytes = read_file(path);
        s += "file " + std::string(bytes.begin(), bytes.end());
      } else {
        s += fs::exists(target) ? "not a file" : "nothing";
      }
    }
    return state;
  }
};

// ---- --list ------------------------------------------------------------------------------------

TEST_F(CliTest, ListShowsTheRowsOfTheSlotMenuInBothLocales) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    const auto before = files();
    const Output o = list(utf8);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(lines_of(o.out), slot_menu_rows(utf8));
    EXPECT_EQ(files(), before) << "listing only reads";
  }
}

TEST_F(CliTest, ListNeverPrintsAControlByteAndOnlyAsciiOutsideUtf8) {
  for (const bool utf8 : {true, false}) {
    const std::string out = list(utf8).out;
    for (size_t i = 0; i < out.size(); ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "byte " << int{b} << " at " << i;
      if (!utf8) {
        EXPECT_LT(b, 0x80) << "at " << i;
      }
    }
  }
}

TEST_F(CliTest, ListLinesSpelledOut) {
  // The points the menu oracle rests on, for a reader of this file.
  const std::vector<std::string> utf8 = lines_of(list(true).out), ascii = lines_of(list(false).out);
  ASSERT_EQ(utf8.size(), 6u);
  EXPECT_EQ(utf8[0], "SAVEGAM0.BM1 - Snake Logan               - Down Town      - Easy");
  // Names padded to 25 characters, whatever their bytes take in UTF-8.
  EXPECT_EQ(utf8[1], "SAVEGAM1.BM1 - \u263AHi\u2190[31m\u2022\u2302" + std::string(15, ' ') + " - Secret Level 2 - Medium");
  EXPECT_EQ(utf8[2], "SAVEGAM2.BM1 - Caf\u00E9 \u00A2\u00DF\u00A0" + std::string(17, ' ') + " - No Such Level  -");
  EXPECT_EQ(utf8[3], "EMPTY");
  EXPECT_EQ(utf8[4], "SAVEGAM4.BM1 - Down to the Sewers of Doo - Asteroids      - Hard");
  EXPECT_EQ(utf8[5], "SAVEGAM5.BM1 - Say \"hi\" \\o/              - No Such Level  -");
  ASSERT_EQ(ascii.size(), 6u);
  EXPECT_EQ(ascii[1].substr(15, 9), "oHi<[31m.");
  EXPECT_EQ(ascii[2].substr(15, 8), "Cafe cB ");
}

TEST_F(CliTest, AFolderWithoutSavesListsSixEmptySlots) {
  for (int n = 0; n < SLOT_COUNT; ++n) fs::remove(slot_file_name(n));
  const Output o = list(true);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "EMPTY\nEMPTY\nEMPTY\nEMPTY\nEMPTY\nEMPTY\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(CliTest, PathsThatAreNoSaveListAsTheMenuShowsThem) {
  fs::remove(slot_file_name(1));
  fs::create_directory(slot_file_name(1));
  fs::remove(slot_file_name(2));
  ASSERT_EQ(mkfifo(slot_file_name(2).c_str(), 0644), 0);  // must not block
  fs::create_symlink("no-such-file", slot_file_name(3));
  write_file(slot_file_name(4), Bytes(20, 'z'));  // cut short: the missing bytes read as 0
  const Output o = list(true);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(lines_of(o.out), slot_menu_rows(true));
  EXPECT_EQ(lines_of(o.out)[4], "SAVEGAM4.BM1 - zzzzzzzzzzzz              - Down Town      -");
}

// ---- --list --json -------------------------------------------------------------------------------

JsonValue parsed(const std::string& text) {
  JsonValue value;
  std::string error;
  EXPECT_TRUE(parse_json(text, value, error)) << error << "\n" << text;
  return value;
}

void expect_string(const JsonValue* v, const std::string& expected, const std::string& what) {
  ASSERT_NE(v, nullptr) << what;
  EXPECT_EQ(v->kind, JsonValue::Kind::String) << what;
  EXPECT_EQ(v->text, expected) << what;
}
void expect_optional_string(const JsonValue* v, const std::optional<std::string>& expected, const std::string& what) {
  ASSERT_NE(v, nullptr) << what;
  if (expected) expect_string(v, *expected, what);
  else EXPECT_TRUE(v->is_null()) << what;
}
void expect_number(const JsonValue* v, double expected, const std::string& what) {
  ASSERT_NE(v, nullptr) << what;
  EXPECT_EQ(v->kind, JsonValue::Kind::Number) << what;
  EXPECT_EQ(v->number, expected) << what;
}
void expect_bool(const JsonValue* v, bool expected, const std::string& what) {
  ASSERT_NE(v, nullptr) << what;
  EXPECT_EQ(v->kind, JsonValue::Kind::Bool) << what;
  EXPECT_EQ(v->boolean, expected) << what;
}

TEST_F(CliTest, JsonReadsBackAsTheSlotsInBothLocales) {
  const std::vector<std::string> empty_keys = {"slot", "file", "empty"};
  const std::vector<std::string> present_keys = {"slot",       "file",   "empty",      "name",           "level",
                                                 "level_name", "letter", "difficulty", "difficulty_name"};
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    const Output o = list_json(utf8);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.err, "");
    const JsonValue array = parsed(o.out);
    ASSERT_EQ(array.kind, JsonValue::Kind::Array);
    ASSERT_EQ(array.items.size(), 6u);
    for (int n = 0; n < SLOT_COUNT; ++n) {
      const std::string what = "slot " + std::to_string(n);
      const JsonValue& slot = array.items[static_cast<size_t>(n)];
      expect_number(slot.find("slot"), n, what);
      expect_string(slot.find("file"), slot_file_name(n), what);
      const FixtureSave* save = nullptr;
      for (const FixtureSave& s : fixture_saves())
        if (s.slot == n) save = &s;
      expect_bool(slot.find("empty"), save == nullptr, what);
      if (save == nullptr) {
        EXPECT_EQ(slot.keys(), empty_keys) << what;
        continue;
      }
      EXPECT_EQ(slot.keys(), present_keys) << what;
      expect_string(slot.find("name"), save->json_name, what);
      expect_number(slot.find("level"), save->level, what);
      expect_string(slot.find("level_name"), save->level_name, what);
      expect_optional_string(slot.find("letter"), save->letter, what);
      expect_number(slot.find("difficulty"), save->difficulty, what);
      expect_optional_string(slot.find("difficulty_name"), save->difficulty_name, what);
    }
    if (!utf8) {
      for (char c : o.out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
  }
}

TEST_F(CliTest, JsonOfAnEmptySlotIsExactlyThreeMembers) {
  const std::vector<std::string> lines = lines_of(list_json(true).out);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "[");
  EXPECT_EQ(lines[4], "  {\"slot\": 3, \"file\": \"SAVEGAM3.BM1\", \"empty\": true},");
  EXPECT_EQ(lines[7], "]");
}

// The letter and the name of every level byte, as the level menu and the
// list show them.
TEST_F(CliTest, JsonGivesEveryLevelItsLetterAndName) {
  for (int level = 0; level < 256; ++level) {
    write_file(slot_file_name(0), make_save("L", static_cast<uint8_t>(level), 2));
    const JsonValue array = parsed(list_json(true).out);
    ASSERT_EQ(array.items.size(), 6u);
    const JsonValue& slot = array.items[0];
    const std::string what = "level " + std::to_string(level);
    std::optional<std::string> letter;
    for (const game::LevelChoice& choice : game::level_choices)
      if (choice.number == level) letter = std::string(1, choice.letter);
    expect_optional_string(slot.find("letter"), letter, what);
    expect_string(slot.find("level_name"), level < 24 ? game::level_names[static_cast<size_t>(level)] : "No Such Level",
                  what);
  }
}

// ---- --set ---------------------------------------------------------------------------------------

struct SetCase {
  const char* name;
  std::string slot, level, difficulty;
  int exit_code;
  uint8_t level_byte = 0, difficulty_byte = 0;  // written, for exit code 0
  std::string err_first_line = "";              // for an error
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetTest : public CliTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetTest, WritesWhatYesWritesOrNothing) {
  const SetCase& c = GetParam();
  const auto before = files();
  const auto read_before = slot_files();
  const std::vector<std::string> listed_before = lines_of(list(true).out);
  const Output o = set(c.slot, c.level, c.difficulty);
  EXPECT_EQ(o.code, c.exit_code) << report(o);
  if (c.exit_code != 0) {
    EXPECT_EQ(o.out, "") << report(o);
    EXPECT_EQ(lines_of(o.err).at(0), c.err_first_line) << report(o);
    if (c.exit_code == CLI_USAGE_ERROR) EXPECT_EQ(lines_of(o.err).back(), TRY_HELP) << report(o);
    else EXPECT_EQ(lines_of(o.err).size(), 1u) << report(o);
    EXPECT_EQ(files(), before) << "an error writes nothing";
    return;
  }
  EXPECT_EQ(o.err, "");
  const int n = c.slot[0] - '0';
  auto expected = before;
  expected[static_cast<size_t>(n)] = file_state(game::patched(read_before[static_cast<size_t>(n)], c.level_byte, c.difficulty_byte));
  EXPECT_EQ(files(), expected);
  // The line as it was and as it is now, as the next slot menu shows it.
  const std::vector<std::string> rows = slot_menu_rows(true);
  EXPECT_EQ(lines_of(o.out), (std::vector<std::string>{listed_before[static_cast<size_t>(n)], rows[static_cast<size_t>(n)]}));
  EXPECT_EQ(lines_of(list(true).out), rows);
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentTable, SetTest,
    ::testing::Values(
        SetCase{"LetterAndInitial", "0", "B", "M", 0, 1, 2},
        SetCase{"LowerCaseLetters", "4", "d", "h", 0, 20, 3},
        SetCase{"SecretLevelsStandAmongTheOthers", "0", "l", "e", 0, 22, 1},
        SetCase{"LastSecretLevel", "0", "O", "E", 0, 23, 1},
        SetCase{"LastLetter", "5", "r", "m", 0, 13, 2},
        SetCase{"NameAsTheMenuShowsIt", "1", "Secret Level 3", "Hard", 0, 22, 3},
        SetCase{"NameInLowerCase", "0", "high rise", "easy", 0, 1, 1},
        SetCase{"NameInUpperCase", "2", "NO MAN'S LAND", "MEDIUM", 0, 8, 2},
        SetCase{"NameMixedCase", "4", "sCoReBoArD", "hArD", 0, 12, 3},
        SetCase{"EmptySlot", "3", "A", "E", 1, 0, 0,
                "bmlevel: SAVEGAM3.BM1: No such file or directory (the slot is empty)"},
        SetCase{"SlotTooHigh", "6", "A", "E", 2, 0, 0, "bmlevel: invalid slot '6' for '--set'"},
        SetCase{"SlotNegative", "-1", "A", "E", 2, 0, 0, "bmlevel: invalid slot '-1' for '--set'"},
        SetCase{"SlotTwoDigits", "00", "A", "E", 2, 0, 0, "bmlevel: invalid slot '00' for '--set'"},
        SetCase{"SlotEmptyText", "", "A", "E", 2, 0, 0, "bmlevel: invalid slot '' for '--set'"},
        SetCase{"SlotFileName", "SAVEGAM0.BM1", "A", "E", 2, 0, 0, "bmlevel: invalid slot 'SAVEGAM0.BM1' for '--set'"},
        SetCase{"ExitIsNoLevel", "0", "X", "E", 2, 0, 0, "bmlevel: invalid level 'X' for '--set'"},
        SetCase{"ExitByName", "0", "Exit", "E", 2, 0, 0, "bmlevel: invalid level 'Exit' for '--set'"},
        SetCase{"LetterPastR", "0", "s", "E", 2, 0, 0, "bmlevel: invalid level 's' for '--set'"},
        SetCase{"NoSuchLevel", "0", "No Such Level", "E", 2, 0, 0, "bmlevel: invalid level 'No Such Level' for '--set'"},
        SetCase{"LevelNumber", "0", "20", "E", 2, 0, 0, "bmlevel: invalid level '20' for '--set'"},
        SetCase{"MenuLabel", "0", "B. High Rise", "E", 2, 0, 0, "bmlevel: invalid level 'B. High Rise' for '--set'"},
        SetCase{"NameWithTrailingBlank", "0", "High Rise ", "E", 2, 0, 0,
                "bmlevel: invalid level 'High Rise ' for '--set'"},
        SetCase{"ControlBytesAreShownEscaped", "0", "\x1B[2J\x07", "E", 2, 0, 0,
                "bmlevel: invalid level '\\x1B[2J\\x07' for '--set'"},
        SetCase{"EightBitCsiIsShownEscaped", "0", "\x9B" "2J", "E", 2, 0, 0,
                "bmlevel: invalid level '\\x9B2J' for '--set'"},
        SetCase{"EncodedCsiIsShownEscaped", "0", "A", "\xC2\x9B" "2J", 2, 0, 0,
                "bmlevel: invalid difficulty '\\xC2\\x9B2J' for '--set'"},
        SetCase{"Utf8TextIsShownAsItIs", "\xC3\xA9", "A", "E", 2, 0, 0, "bmlevel: invalid slot '\xC3\xA9' for '--set'"},
        SetCase{"TheGamesOwnWordForMedium", "0", "A", "Normal", 2, 0, 0,
                "bmlevel: invalid difficulty 'Normal' for '--set'"},
        SetCase{"DifficultyCode", "0", "A", "1", 2, 0, 0, "bmlevel: invalid difficulty '1' for '--set'"},
        SetCase{"DifficultyPrefix", "0", "A", "Ea", 2, 0, 0, "bmlevel: invalid difficulty 'Ea' for '--set'"},
        SetCase{"DifficultyEmptyText", "0", "A", "", 2, 0, 0, "bmlevel: invalid difficulty '' for '--set'"},
        // The slot is checked first, then the level, then the difficulty.
        SetCase{"EverythingWrong", "9", "Z", "Q", 2, 0, 0, "bmlevel: invalid slot '9' for '--set'"},
        SetCase{"LevelAndDifficultyWrong", "3", "Z", "Q", 2, 0, 0, "bmlevel: invalid level 'Z' for '--set'"}),
    [](const ::testing::TestParamInfo<SetCase>& p) { return std::string(p.param.name); });

TEST_F(CliTest, UsageErrorsListTheValidChoices) {
  const std::string level = set("0", "Z", "E").err;
  for (const game::LevelChoice& choice : game::level_choices) {
    std::string name = choice.label;
    while (name.back() == ' ') name.pop_back();
    if (name[0] == 'X') EXPECT_EQ(level.find(name), std::string::npos) << "X is no level";
    else EXPECT_NE(level.find(name), std::string::npos) << name << "\n" << level;
  }
  EXPECT_EQ(set("7", "A", "E").err,
            "bmlevel: invalid slot '7' for '--set'\nValid slots are 0 to 5.\n" + std::string(TRY_HELP) + "\n");
  EXPECT_EQ(set("0", "A", "x").err,
            "bmlevel: invalid difficulty 'x' for '--set'\n"
            "Valid difficulties, by letter or by name, in any case: E Easy, M Medium, H Hard.\n" +
                std::string(TRY_HELP) + "\n");
}

TEST_F(CliTest, ValuesOutsideAsciiAreShownAsHexOutsideAUtf8Locale) {
  const Output o = set("0", "caf\xC3\xA9", "E", false);
  EXPECT_EQ(o.code, CLI_USAGE_ERROR);
  EXPECT_EQ(lines_of(o.err).at(0), "bmlevel: invalid level 'caf\\xC3\\xA9' for '--set'") << report(o);
}

TEST_F(CliTest, SetShowsSaveNamesAsTheListDoes) {
  for (const bool utf8 : {true, false}) {
    const std::string listed = lines_of(list(utf8).out)[1];
    const Output o = set("1", "A", "E", utf8);
    EXPECT_EQ(o.code, 0) << report(o);
    EXPECT_EQ(lines_of(o.out).at(0), listed);
    EXPECT_EQ(lines_of(o.out).at(1), lines_of(list(utf8).out)[1]);
  }
}

TEST_F(CliTest, SetTwiceLeavesTheSecondChoice) {
  ASSERT_EQ(set("0", "D", "H").code, 0);
  const auto middle = slot_files();
  const Output o = set("0", "Asteroids", "E");
  EXPECT_EQ(o.code, 0);
  auto expected = middle;
  expected[0] = game::patched(middle[0], 13, 1);
  EXPECT_EQ(slot_files(), expected);
  EXPECT_EQ(lines_of(o.out).at(0), "SAVEGAM0.BM1 - Snake Logan               - Secret Level 1 - Hard");
  EXPECT_EQ(lines_of(o.out).at(1), "SAVEGAM0.BM1 - Snake Logan               - Asteroids      - Easy");
}

TEST_F(CliTest, SetOnAShortFileExtendsItAsThePatchDoes) {
  const Bytes save = make_save("Short", 2, 2);
  const Bytes cut(save.begin(), save.begin() + 30);
  write_file(slot_file_name(0), cut);
  const Output o = set("0", "C", "M");
  EXPECT_EQ(o.code, 0) << report(o);
  EXPECT_EQ(read_file(slot_file_name(0)), game::patched(cut, 2, 2));
}

struct NotASaveCase {
  const char* name;
  std::function<void(const std::string&)> make;
  const char* reason;
};
void PrintTo(const NotASaveCase& c, std::ostream* os) { *os << c.name; }

class NotASaveTest : public CliTest, public ::testing::WithParamInterface<NotASaveCase> {};

TEST_P(NotASaveTest, SetRefusesItNamingTheReason) {
  const std::string path = slot_file_name(0);
  fs::remove(path);
  GetParam().make(path);
  const auto before = files();
  const Output o = set("0", "A", "E");
  EXPECT_EQ(o.code, CLI_FILE_ERROR);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "bmlevel: SAVEGAM0.BM1: " + std::string(GetParam().reason) + "\n");
  EXPECT_EQ(files(), before);
  EXPECT_EQ(lines_of(list(true).out)[0], "EMPTY");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NotASaveTest,
    ::testing::Values(
        NotASaveCase{"Missing", [](const std::string&) {}, "No such file or directory (the slot is empty)"},
        NotASaveCase{"Folder", [](const std::string& p) { fs::create_directory(p); }, "not a regular file"},
        NotASaveCase{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "not a regular file"},
        NotASaveCase{"Device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, "not a regular file"},
        NotASaveCase{"DanglingLink", [](const std::string& p) { fs::create_symlink("nowhere", p); },
                     "No such file or directory (the slot is empty)"}),
    [](const ::testing::TestParamInfo<NotASaveCase>& p) { return std::string(p.param.name); });

// ---- Rights and failed writes ---------------------------------------------------------------------

class CliRightsTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    // The unprivileged child must be able to look into the folder.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    for (const FixtureSave& s : fixture_saves()) chmod(slot_file_name(s.slot).c_str(), 0666);
  }

  // The mode run as the user nobody; skips the test when that cannot be.
  std::string as_nobody(const std::function<Output()>& run) {
    std::string skip;
    const std::string result = run_in_child([&] { return report(run()); }, true, skip);
    if (!skip.empty()) skipped = skip;
    return result;
  }
  std::string skipped;
};

TEST_F(CliRightsTest, AReadOnlySaveListsLikeAnyOther) {
  const std::string as_owner = report(list(true));
  const std::string json_as_owner = report(list_json(true));
  chmod(slot_file_name(1).c_str(), 0444);
  chmod(slot_file_name(4).c_str(), 0444);
  const std::string listed = as_nobody([] { return list(true); });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  EXPECT_EQ(listed, as_owner);
  EXPECT_EQ(as_nobody([] { return list_json(true); }), json_as_owner);
}

TEST_F(CliRightsTest, AnUnreadableSaveListsAsTheMenuShowsIt) {
  chmod(slot_file_name(1).c_str(), 0222);
  const std::string listed = as_nobody([] { return list(true); });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  EXPECT_EQ(lines_of(listed).at(2), "EMPTY");  // after the exit code line
}

TEST_F(CliRightsTest, SetRefusesASaveItMayNotChange) {
  for (const mode_t mode : {mode_t{0444}, mode_t{0222}, mode_t{0}}) {
    SCOPED_TRACE(mode);
    chmod(slot_file_name(1).c_str(), mode);
    const auto before = files();
    const std::string result = as_nobody([] { return set("1", "A", "E"); });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(result, "1\n--\nbmlevel: SAVEGAM1.BM1: Permission denied\n");
    chmod(slot_file_name(1).c_str(), 0666);
    EXPECT_EQ(files(), before);
  }
}

TEST_F(CliRightsTest, AWriteThatFailsIsReportedNotHidden) {
  // A short save and a file size limit that lets only the first byte land.
  const Bytes save = make_save("Short", 5, 2);
  const Bytes cut(save.begin(), save.begin() + 40);
  write_file(slot_file_name(0), cut);
  std::string skip;
  const std::string result = run_in_child(
      [] {
        const rlimit limit{60, 60};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        return report(set("0", "D", "H"));
      },
      false, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::vector<std::string> lines = lines_of(result);
  ASSERT_EQ(lines.size(), 5u) << result;
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(lines[1], "SAVEGAM0.BM1 - Short                     - Down Town      -");
  EXPECT_EQ(lines[2], "SAVEGAM0.BM1 - Short                     - Secret Level 1 -");  // what the file now holds
  EXPECT_EQ(lines[4], "bmlevel: SAVEGAM0.BM1: the change was not written in full: File too large");
  Bytes expected = cut;
  expected.resize(50, 0);
  expected[49] = 20;
  EXPECT_EQ(read_file(slot_file_name(0)), expected);
}

// ---- The values --set takes ------------------------------------------------------------------------

TEST(CliValues, SlotsAreTheSixDigits) {
  for (int n = 0; n < 6; ++n) EXPECT_EQ(cli_parse_slot(std::to_string(n)), n);
  for (const char* bad : {"6", "9", "-0", "+1", " 1", "1 ", "01", "", "one", "\xB3"}) EXPECT_EQ(cli_parse_slot(bad), -1) << bad;
}

TEST(CliValues, LevelsByLetterOrByNameInAnyCase) {
  for (const game::LevelChoice& choice : game::level_choices) {
    if (choice.number == game::NO_LEVEL) continue;
    const char letter = choice.letter;
    std::string name = std::string(choice.label).substr(3);
    while (name.back() == ' ') name.pop_back();
    std::string lower = name, upper = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& text : {std::string(1, letter), std::string(1, static_cast<char>(letter + 32)), name, lower, upper})
      EXPECT_EQ(cli_parse_level(text), letter) << text;
  }
  for (const char* bad : {"X", "x", "Exit", "S", "No Such Level", "", "AB", "HighRise", "High  Rise", " A"})
    EXPECT_EQ(cli_parse_level(bad), 0) << bad;
}

TEST(CliValues, DifficultiesByLetterOrByNameInAnyCase) {
  const std::vector<std::pair<std::string, uint8_t>> cases = {
      {"E", 'E'},    {"e", 'E'},      {"Easy", 'E'},   {"EASY", 'E'}, {"easy", 'E'}, {"M", 'M'},
      {"m", 'M'},    {"Medium", 'M'}, {"mEdIuM", 'M'}, {"H", 'H'},    {"h", 'H'},    {"Hard", 'H'},
      {"HARD", 'H'}, {"Normal", 0},   {"N", 0},        {"", 0},       {"   ", 0},    {"Easy!", 0}};
  for (const auto& [text, letter] : cases) EXPECT_EQ(cli_parse_difficulty(text), letter) << text;
}

}  // namespace
