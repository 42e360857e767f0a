// The command-line mode in the test process, over folders of saves: what
// it prints, what it exits with, and every slot file byte by byte.
#include "cli/mode.h"

#include <sys/stat.h>
#include <unistd.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_screens.h"
#include "editor/slots.h"
#include "platform/files/files.h"
#include "platform/pc/cp437.h"
#include "support/child.h"
#include "support/handles.h"
#include "support/game_tables.h"
#include "support/json.h"
#include "support/program.h"
#include "support/wordings.h"

namespace fs = std::filesystem;

namespace {

// What the C library says for EIO: glibc's and Windows' "Input/output
// error", the web build's "I/O error".
const std::string IO_ERROR = std::strerror(EIO);

using Bytes = std::vector<uint8_t>;

constexpr int SLOT_ROW = 7, SLOT_COL = 6, SLOT_WIDTH = 70;  // slot n's item on row 7 + n, to the border
const std::string TRY_HELP = wording::try_help();

// A save's fields as the fixtures write them, and what the JSON must say.
struct FixtureSave {
  int slot;
  std::string name;  // the bytes written at offset 8
  uint8_t level, difficulty;
  std::string json_name;  // the name decoded from code page 437, in UTF-8
  // nullopt means that the JSON must hold null for this member, not that the member is left out.
  std::optional<std::string> letter, difficulty_name;
  std::string level_name;
};

// Names with every awkward kind of byte: control bytes (an escape sequence
// among them), bytes above 127, JSON's own quote and backslash, a name too
// long for the list's column (whole in the JSON), bytes outside the tables.
const std::vector<FixtureSave>& fixture_saves() {
  // Slot 3 has no entry, so the folder starts with one EMPTY slot, and tests of empty slots count
  // on it. Levels 16 and 200 have no letter, and difficulties 0 and 9 have no name, which gives
  // the null members and the list lines that end in a bare dash.
  static const std::vector<FixtureSave> saves = {
      {0, "Snake Logan", 0, 1, "Snake Logan", "A", "Easy", "Down Town"},
      {1, "\x01Hi\x1B[31m\x07\x7F", 21, 2, "\u263AHi\u2190[31m\u2022\u2302", "H", "Medium", "Secret Level 2"},
      {2, "Caf\x82 \x9B\xE1\xFF", 16, 0, "Caf\u00E9 \u00A2\u00DF\u00A0", std::nullopt, std::nullopt, "No Such Level"},
      {4, "Down to the Sewers of Doom!", 13, 3, "Down to the Sewers of Doom!", "R", "Hard", "Asteroids"},
      {5, "Say \"hi\" \\o/", 200, 9, "Say \"hi\" \\o/", std::nullopt, std::nullopt, "No Such Level"},
  };
  return saves;
}

// Splits at newlines and marks a last line that lacks one: "a\nb" gives "a" and "b (no final
// newline)". A missing final newline therefore fails any comparison with the expected lines. Empty
// text gives no lines at all.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // `end` has no value until the condition assigns it, which happens before its first use in the
  // body or the step.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start) + " (no final newline)");
  return lines;
}

// Converts code page 437 bytes one at a time. One byte can become several in UTF-8, so the
// result's length no longer tells how many columns it takes.
std::string as_text(const std::string& bytes, bool utf8) {
  std::string s;
  for (char c : bytes) cp437_append_text(static_cast<uint8_t>(c), utf8, s);
  return s;
}

// The code starts at -1, which is none of the exit codes the tests expect, so it cannot pass for a
// real result.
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
// --set with its lines gathered in `out`; the print numbered `failing_print`
// (1 = the first) fails with `error` instead, 0 none.
Output set(const std::string& slot, const std::string& level, const std::string& difficulty, bool utf8 = true,
           int failing_print = 0, int error = 0) {
  Output o;
  int prints = 0;
  // The printer stands in for standard output and lets a test fail one chosen line. It holds `o`
  // and `prints` by reference, which is sound because cli_set is called while both are still
  // alive.
  const CliPrint print = [&](const std::string& text) {
    // The count goes up before the comparison, so the first print is number 1 and a
    // `failing_print` of 0 matches none.
    if (++prints == failing_print) {
      // The reason for the failure travels in errno, as it would from a failed write. The text is
      // not added to `out`, so a failed line does not count as printed.
      errno = error;
      return false;
    }
    o.out += text;
    return true;
  };
  o.code = cli_set(slot, level, difficulty, utf8, print, o.err);
  return o;
}

// Must give the same text as files() gives for a plain file, because SetTest puts it into an array
// taken from files() and compares the two.
std::string file_state(const Bytes& bytes) { return "file " + std::string(bytes.begin(), bytes.end()); }

std::string report(const Output& o) { return std::to_string(o.code) + "\n" + o.out + "--\n" + o.err; }

// Each test starts from a folder holding the saves of fixture_saves(). The editor's own slot menu,
// run through slot_menu_rows(), is the measure for what the list must print, so the two cannot
// drift apart unnoticed.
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
    // A fresh script drops the frames and keys of an earlier run. Without it, a second call in the
    // same test would read the first run's menu from frames.front().
    script = ScriptBackend();
    reset_program(script);
    // One Escape is all the input the editor gets: it leaves from the slot menu, and the run is
    // expected to end as Exited.
    script.key(KEY_ESCAPE);
    // Straight to the editor: the fixture's own run reads every slot path,
    // which would wait on a FIFO.
    const RunResult r = script.run(editor_main);
    EXPECT_EQ(r.end, RunEnd::Exited) << r.message;
    std::vector<std::string> rows;
    // With no frame there is nothing to read, and front() on an empty list would be undefined. The
    // empty result then fails the caller's comparison.
    if (script.frames.empty()) return rows;
    // The first frame shows the folder before any key has had an effect.
    const Frame& first = script.frames.front();
    for (int n = 0; n < SLOT_COUNT; ++n) {
      // Slot 0 is read from row 7 and slot 5 from row 12, 70 columns each from column 6.
      std::string row = first.text(SLOT_ROW + n, SLOT_COL, SLOT_WIDTH);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      // The conversion comes after the trimming, so the blanks are cut from the screen's bytes and
      // the rest is then put in the form the list prints for that locale.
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
      // symlink_status looks at the link itself and status at what it leads to. Both are needed to
      // tell a link to a file from the file: a dangling link reads "link to no-such-file:
      // nothing", a FIFO "not a file".
      const fs::file_status link = fs::symlink_status(path), target = fs::status(path);
      std::string& s = state[static_cast<size_t>(n)];
      if (fs::is_symlink(link)) s = "link to " + fs::read_symlink(path).string() + ": ";
      if (fs::is_regular_file(target)) {
        // The contents are part of the state, so comparing two snapshots shows a change of a
        // single byte in any slot.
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
    // The rows come from a run of the editor over the same folder. The snapshot comparison below
    // comes after it, so it covers that run as well as the list.
    EXPECT_EQ(lines_of(o.out), slot_menu_rows(utf8));
    EXPECT_EQ(files(), before) << "listing only reads";
  }
}

TEST_F(CliTest, ListNeverPrintsAControlByteAndOnlyAsciiOutsideUtf8) {
  for (const bool utf8 : {true, false}) {
    const std::string out = list(utf8).out;
    for (size_t i = 0; i < out.size(); ++i) {
      // Where char is signed, a byte from 0x80 up would be negative and pass the test for being
      // below 0x80, so it is made unsigned first.
      const auto b = static_cast<unsigned char>(out[i]);
      // The newline is the one control byte allowed. Everything else must be 0x20 or above and not
      // 0x7F, so the escape sequence stored in slot 1's name cannot reach the terminal as such.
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
  // The file name and " - " take 15 columns, the name 25, then " - " and the level's name in 14.
  // Later checks cut the name out with substr(15, 25).
  EXPECT_EQ(utf8[0], "SAVEGAM0.BM1 - Snake Logan               - Down Town      - Easy");
  // Names padded to 25 characters, whatever their bytes take in UTF-8.
  EXPECT_EQ(utf8[1], "SAVEGAM1.BM1 - \u263AHi\u2190[31m\u2022\u2302" + std::string(15, ' ') + " - Secret Level 2 - Medium");
  // The name is 8 characters long though it takes more bytes in UTF-8, so 17 blanks fill it to 25.
  // Difficulty 0 has no name, and the line ends at the dash.
  EXPECT_EQ(utf8[2], "SAVEGAM2.BM1 - Caf\u00E9 \u00A2\u00DF\u00A0" + std::string(17, ' ') + " - No Such Level  -");
  EXPECT_EQ(utf8[3], "EMPTY");
  // The stored name has 27 characters, and the column keeps the first 25, which drops "m!".
  EXPECT_EQ(utf8[4], "SAVEGAM4.BM1 - Down to the Sewers of Doo - Asteroids      - Hard");
  EXPECT_EQ(utf8[5], "SAVEGAM5.BM1 - Say \"hi\" \\o/              - No Such Level  -");
  ASSERT_EQ(ascii.size(), 6u);
  // Byte offsets match columns here because every character is one byte outside UTF-8. Characters
  // without an ASCII form are replaced one for one, so the columns stay in line.
  EXPECT_EQ(ascii[1].substr(15, 9), "oHi<[31m.");
  EXPECT_EQ(ascii[2].substr(15, 8), "Cafe cB ");
}

// The editor's hint for such a folder comes on standard error, in its words.
TEST_F(CliTest, AFolderWithoutSavesListsSixEmptySlotsAndSaysSo) {
  for (int n = 0; n < SLOT_COUNT; ++n) fs::remove(slot_file_name(n));
  write_file("SAVEGAM6.BM1", make_save("Six", 4, 1));  // no slot's name
  const std::string hint = wording::no_saves(wording::shown_name(fs::current_path().string())) + "\n";
  const Output o = list(true);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "EMPTY\nEMPTY\nEMPTY\nEMPTY\nEMPTY\nEMPTY\n");
  EXPECT_EQ(o.err, hint);
  const Output json = list_json(true);
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.err, hint);
  // One save is enough to silence it.
  write_file(slot_file_name(5), make_save("Five", 4, 1));
  EXPECT_EQ(list(true).err, "");
}

#if !defined(_WIN32)  // a FIFO, a link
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
#endif

// ---- Names in any case ---------------------------------------------------------------------------

// The names in the folder, sorted.
std::vector<std::string> folder_names() {
  // A directory is read in no particular order, so the names are sorted to make two snapshots
  // comparable.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CliTest, SavesNamedInAnyCaseListAndChangeAsTheirSlots) {
  // Both outputs are taken before the renaming and serve as the expected text after it, since the
  // case of a file's name must not show in either.
  const std::vector<std::string> rows = lines_of(list(true).out);
  const std::string json = list_json(true).out;
  fs::rename(slot_file_name(1), "savegam1.bm1");
  fs::rename(slot_file_name(4), "SaveGam4.Bm1");
  const Output o = list(true);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(lines_of(o.out), rows);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(list_json(true).out, json) << "the file is named as the slot's";

  const Bytes four = read_file("SaveGam4.Bm1");
  const std::vector<std::string> names = folder_names();
  // Letter D stands for level byte 20, Secret Level 1, and E for difficulty byte 1. These are the
  // values given to game::patched below.
  const Output changed = set("4", "D", "E");
  EXPECT_EQ(changed.code, 0) << report(changed);
  EXPECT_EQ(changed.err, "");
  EXPECT_EQ(lines_of(changed.out).at(1), "SAVEGAM4.BM1 - Down to the Sewers of Doo - Secret Level 1 - Easy");
  EXPECT_EQ(read_file("SaveGam4.Bm1"), game::patched(four, 20, 1));
  // A write to SAVEGAM4.BM1 would have added a second file beside SaveGam4.Bm1. The unchanged list
  // of names shows that the existing file was patched.
  EXPECT_EQ(folder_names(), names) << "--set made a file of its own";
}

// A diagnostic names the file as it is on disk, so that the user finds it.
// Windows finds a name in any case by itself, and names it as asked.
std::string named_as([[maybe_unused]] const std::string& on_disk, [[maybe_unused]] int slot) {
#if defined(_WIN32)
  return slot_file_name(slot);
#else
  return on_disk;
#endif
}

TEST_F(CliTest, ADiagnosticNamesTheFileInItsOwnCase) {
  fs::rename(slot_file_name(1), "savegam1.bm1");
  write_file("savegam1.bm1", Bytes(3, 'x'));
  const Output o = set("1", "A", "E");
  EXPECT_EQ(o.code, CLI_FILE_ERROR);
  EXPECT_EQ(o.err, wording::too_short(named_as("savegam1.bm1", 1), 3) + "\n");
  EXPECT_EQ(read_file("savegam1.bm1"), Bytes(3, 'x'));
  fs::remove("savegam1.bm1");
  fs::create_directory("SaveGam1.bm1");
  EXPECT_EQ(list(true).err, wording::listed_empty(named_as("SaveGam1.bm1", 1), "not a regular file") + "\n");
  EXPECT_EQ(set("1", "A", "E").err, wording::unchanged(named_as("SaveGam1.bm1", 1), "not a regular file") + "\n");
}

#if !defined(_WIN32)  // one name in two cases cannot be made on Windows
// The upper-case name is the slot's file; each other is named on standard
// error, by --list and by --set alike.
TEST_F(CliTest, NamesDifferingOnlyInCaseUseTheUpperCaseOne) {
  const Bytes lower = make_save("Lower", 3, 3), mixed = make_save("Mixed", 4, 1);
  write_file("savegam0.bm1", lower);
  write_file("SaveGam0.bm1", mixed);
  const Bytes upper = read_file(slot_file_name(0));
  const std::string ignored = wording::name_ignored("SaveGam0.bm1", "SAVEGAM0.BM1", 0) + "\n" +
                              wording::name_ignored("savegam0.bm1", "SAVEGAM0.BM1", 0) + "\n";
  const Output o = list(true);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(lines_of(o.out).at(0), "SAVEGAM0.BM1 - Snake Logan               - Down Town      - Easy");
  EXPECT_EQ(o.err, ignored);
  EXPECT_EQ(list_json(true).err, ignored);

  const Output changed = set("0", "B", "M");
  EXPECT_EQ(changed.code, 0) << report(changed);
  EXPECT_EQ(changed.err, ignored);
  EXPECT_EQ(read_file(slot_file_name(0)), game::patched(upper, 1, 2));
  EXPECT_EQ(read_file("savegam0.bm1"), lower);
  EXPECT_EQ(read_file("SaveGam0.bm1"), mixed);
  // A slot without such names says nothing.
  EXPECT_EQ(set("1", "B", "M").err, "");
}
#endif

// ---- --list --json -------------------------------------------------------------------------------

JsonValue parsed(const std::string& text) {
  // EXPECT is used because ASSERT returns without a value and so needs a void function. After a
  // failed parse the test goes on with whatever the value holds, so callers check the array's size
  // before they index it.
  JsonValue value;
  std::string error;
  EXPECT_TRUE(parse_json(text, value, error)) << error << "\n" << text;
  return value;
}

void expect_string(const JsonValue* v, const std::string& expected, const std::string& what) {
  // ASSERT leaves this helper, not the test that called it. A missing member is reported and not
  // dereferenced, and the caller goes on to its next check.
  ASSERT_NE(v, nullptr) << what;
  EXPECT_EQ(v->kind, JsonValue::Kind::String) << what;
  EXPECT_EQ(v->text, expected) << what;
}
void expect_optional_string(const JsonValue* v, const std::optional<std::string>& expected, const std::string& what) {
  // A missing member fails even when nullopt is expected: the member has to be there and hold
  // null.
  ASSERT_NE(v, nullptr) << what;
  if (expected) expect_string(v, *expected, what);
  else EXPECT_TRUE(v->is_null()) << what;
}
void expect_number(const JsonValue* v, double expected, const std::string& what) {
  ASSERT_NE(v, nullptr) << what;
  EXPECT_EQ(v->kind, JsonValue::Kind::Number) << what;
  // Comparing doubles exactly is sound here, since the slots and byte values given are small whole
  // numbers, which a double holds without rounding.
  EXPECT_EQ(v->number, expected) << what;
}
void expect_bool(const JsonValue* v, bool expected, const std::string& what) {
  ASSERT_NE(v, nullptr) << what;
  EXPECT_EQ(v->kind, JsonValue::Kind::Bool) << what;
  EXPECT_EQ(v->boolean, expected) << what;
}

TEST_F(CliTest, JsonReadsBackAsTheSlotsInBothLocales) {
  // keys() keeps the order of the text, so these lists fix the order of the members as well as
  // their names.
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
      // The pointer stays null for a slot without a fixture save, which is slot 3. That alone
      // decides whether the short or the long set of members is expected.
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

#if !defined(_WIN32)  // FIFOs and links
// The reason for each, on standard error as the editor says it after its
// run, and in the JSON; standard output and the exit stay as they were.
TEST_F(CliTest, ASlotWithAFileListedAsEmptySaysWhy) {
  fs::remove(slot_file_name(1));
  fs::create_directory(slot_file_name(1));
  fs::remove(slot_file_name(2));
  ASSERT_EQ(mkfifo("savegam2.bm1", 0644), 0);
  fs::create_symlink("no-such-file", slot_file_name(3));
  fs::remove(slot_file_name(5));
  fs::create_symlink("/dev/null", slot_file_name(5));
  const std::string lines = wording::listed_empty(1, "not a regular file") + "\n" +
                            wording::listed_empty("savegam2.bm1", "not a regular file") + "\n" +
                            wording::listed_empty(3, "No such file or directory") + "\n" +
                            wording::listed_empty(5, "not a regular file") + "\n";
  const Output o = list(true);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(lines_of(o.out), slot_menu_rows(true));
  EXPECT_EQ(o.err, lines);

  const Output json = list_json(true);
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.err, lines);
  const JsonValue array = parsed(json.out);
  ASSERT_EQ(array.items.size(), 6u);
  const std::vector<std::string> keys = {"slot", "file", "empty", "problem"};
  const std::map<int, std::string> problems = {
      {1, "not a regular file"}, {2, "not a regular file"}, {3, "No such file or directory"}, {5, "not a regular file"}};
  for (const auto& [n, problem] : problems) {
    const JsonValue& slot = array.items[static_cast<size_t>(n)];
    const std::string what = "slot " + std::to_string(n);
    EXPECT_EQ(slot.keys(), keys) << what;
    expect_bool(slot.find("empty"), true, what);
    expect_string(slot.find("problem"), problem, what);
    expect_string(slot.find("file"), slot_file_name(n), what);
  }
}
#endif

// The whole name as the game stored it (up to 32 characters, to the first
// NUL), not the list's column of 25; the list keeps its column.
TEST_F(CliTest, JsonGivesTheWholeStoredName) {
  const std::string thirty_two = "The Quick Brown Fox Jumps Over!!";
  // Each case builds its save when it runs, so it can alter or cut the bytes first. `list_name` is
  // given without padding, which the check adds.
  const struct {
    const char* what;
    std::function<Bytes()> save;
    std::string json_name, list_name;
  } cases[] = {
      {"32 characters", [&] { return make_save(thirty_two, 1, 1); }, thirty_two, thirty_two.substr(0, 25)},
      {"26 characters", [] { return make_save("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 1); }, "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       "ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {"no NUL in the 33 bytes",
       [&] {
         Bytes b = make_save(thirty_two, 1, 1);
         // The name's field is the 33 bytes at offsets 8 to 40. Overwriting the last one removes
         // the closing NUL, and the reader must still stop after 32 characters and leave out the
         // '?'.
         b[40] = '?';
         return b;
       },
       thirty_two, thirty_two.substr(0, 25)},
      {"bytes after the first NUL",
       [] {
         Bytes b = make_save("Short", 1, 1);
         // "Short" takes offsets 8 to 12 and its NUL offset 13, so this byte lies inside the field
         // but past the name's end.
         b[14] = 'X';  // after "Short" and its NUL
         return b;
       },
       "Short", "Short"},
      {"code page 437 past the column",
       [] { return make_save("123456789012345678901234567\x82\xE1\x9B", 1, 1); },
       "123456789012345678901234567\u00E9\u00DF\u00A2", "1234567890123456789012345"},
      {"file cut inside the name",
       [&] {
         Bytes b = make_save(thirty_two, 1, 1);
         // The file ends at offset 36, which leaves 28 bytes of the name. The JSON gives those 28,
         // and the list its usual 25.
         b.resize(8 + 28);
         return b;
       },
       thirty_two.substr(0, 28), thirty_two.substr(0, 25)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(slot_file_name(0), c.save());
    const JsonValue array = parsed(list_json(true).out);
    ASSERT_EQ(array.items.size(), 6u);
    expect_string(array.items[0].find("name"), c.json_name, c.what);
    // Byte offsets serve as columns because the first 25 characters of each name here are ASCII.
    // The bytes above 127 in one case start at the 28th character.
    EXPECT_EQ(lines_of(list(true).out).at(0).substr(15, 25), c.list_name + std::string(25 - c.list_name.size(), ' '));
  }
}

// The letter and the name of every level byte, as the level menu and the
// list show them.
TEST_F(CliTest, JsonGivesEveryLevelItsLetterAndName) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int level = 0; level < 256; ++level) {
    write_file(slot_file_name(0), make_save("L", static_cast<uint8_t>(level), 2));
    const JsonValue array = parsed(list_json(true).out);
    ASSERT_EQ(array.items.size(), 6u);
    const JsonValue& slot = array.items[0];
    const std::string what = "level " + std::to_string(level);
    // The letter is looked up in the menu's own table. A level byte that no entry has leaves
    // nullopt, and the JSON must then say null.
    std::optional<std::string> letter;
    for (const game::LevelChoice& choice : game::level_choices)
      if (choice.number == level) letter = std::string(1, choice.letter);
    expect_optional_string(slot.find("letter"), letter, what);
    // Bytes from 24 up lie past the names used here, so they must not index the table and share
    // the fallback text.
    expect_string(slot.find("level_name"), level < 24 ? game::level_names[static_cast<size_t>(level)] : "No Such Level",
                  what);
  }
}

// ---- --set ---------------------------------------------------------------------------------------

struct SetCase {
  const char* name;
  std::string slot, level, difficulty;
  // 0 means the save was changed, 1 that the file could not be used, 2 that an argument was
  // refused. The test chooses its checks by this value.
  int exit_code;
  uint8_t level_byte = 0, difficulty_byte = 0;  // written, for exit code 0
  std::string err_first_line = "";              // for an error
};

// Prints the case by name, so the raw escape bytes in some arguments do not end up in the log.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetTest : public CliTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetTest, WritesWhatYesWritesOrNothing) {
  const SetCase& c = GetParam();
  const auto before = files();
  // The same slots are read twice for two uses: files() gives a state that also covers paths that
  // are no plain file, slot_files() gives the bytes that game::patched works on.
  const auto read_before = slot_files();
  const std::vector<std::string> listed_before = lines_of(list(true).out);
  const Output o = set(c.slot, c.level, c.difficulty);
  EXPECT_EQ(o.code, c.exit_code) << report(o);
  if (c.exit_code != 0) {
    EXPECT_EQ(o.out, "") << report(o);
    EXPECT_EQ(lines_of(o.err).at(0), c.err_first_line) << report(o);
    // A usage error may run over several lines but must end with the pointer to the help. A file
    // error is a single line, with no such pointer, since the command itself was well formed.
    if (c.exit_code == CLI_USAGE_ERROR) EXPECT_EQ(lines_of(o.err).back(), TRY_HELP) << report(o);
    else EXPECT_EQ(lines_of(o.err).size(), 1u) << report(o);
    EXPECT_EQ(files(), before) << "an error writes nothing";
    return;
  }
  EXPECT_EQ(o.err, "");
  // Exit code 0 is expected only of cases whose slot is a single digit, so the first character is
  // enough: '4' - '0' is 4.
  const int n = c.slot[0] - '0';
  auto expected = before;
  // One entry of the snapshot is replaced and the whole array compared, which also shows that the
  // five other slots were left alone.
  expected[static_cast<size_t>(n)] = file_state(game::patched(read_before[static_cast<size_t>(n)], c.level_byte, c.difficulty_byte));
  EXPECT_EQ(files(), expected);
  // The line as it was and as it is now, as the next slot menu shows it.
  const std::vector<std::string> rows = slot_menu_rows(true);
  EXPECT_EQ(lines_of(o.out), (std::vector<std::string>{listed_before[static_cast<size_t>(n)], rows[static_cast<size_t>(n)]}));
  EXPECT_EQ(lines_of(list(true).out), rows);
}

// A letter's place in the alphabet is not its level byte: D is 20, L is 22, O is 23 and R is 13.
// Some arguments are written as two literals, such as "\x9B" "2J", because a hex escape takes in
// all hex digits that follow and would swallow the 2. The expected messages double the backslash,
// since they hold the escape as visible text.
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
                wording::slot_empty(3)},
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
    // The labels are padded with blanks for the menu, and the message is searched for them without
    // the padding.
    std::string name = choice.label;
    while (name.back() == ' ') name.pop_back();
    if (name[0] == 'X') EXPECT_EQ(level.find(name), std::string::npos) << "X is no level";
    else EXPECT_NE(level.find(name), std::string::npos) << name << "\n" << level;
  }
  // The whole text is compared here: the refused value, the valid choices and the pointer to the
  // help, each on a line of its own.
  EXPECT_EQ(set("7", "A", "E").err,
            "bmlevel: invalid slot '7' for '--set'\nValid slots are 0 to 5.\n" + std::string(TRY_HELP) + "\n");
  EXPECT_EQ(set("0", "A", "x").err,
            "bmlevel: invalid difficulty 'x' for '--set'\n"
            "Valid difficulties, by letter or by name, in any case: E Easy, M Medium, H Hard.\n" +
                std::string(TRY_HELP) + "\n");
}

TEST_F(CliTest, ValuesOutsideAsciiAreShownAsHexOutsideAUtf8Locale) {
  // The argument is well-formed UTF-8, which a UTF-8 locale would show as it is. With `utf8`
  // false, both bytes of the accented letter are spelled out in hex.
  const Output o = set("0", "caf\xC3\xA9", "E", false);
  EXPECT_EQ(o.code, CLI_USAGE_ERROR);
  EXPECT_EQ(lines_of(o.err).at(0), "bmlevel: invalid level 'caf\\xC3\\xA9' for '--set'") << report(o);
}

TEST_F(CliTest, SetShowsSaveNamesAsTheListDoes) {
  for (const bool utf8 : {true, false}) {
    // Taken anew in each pass, because the first pass has already changed the save. The second
    // sets the same values again, which must succeed as well.
    const std::string listed = lines_of(list(utf8).out)[1];
    const Output o = set("1", "A", "E", utf8);
    EXPECT_EQ(o.code, 0) << report(o);
    EXPECT_EQ(lines_of(o.out).at(0), listed);
    EXPECT_EQ(lines_of(o.out).at(1), lines_of(list(utf8).out)[1]);
  }
}

TEST_F(CliTest, SetTwiceLeavesTheSecondChoice) {
  ASSERT_EQ(set("0", "D", "H").code, 0);
  // The snapshot between the two calls is the base for the second, so the test shows that a
  // changed save can be changed again with nothing else lost.
  const auto middle = slot_files();
  const Output o = set("0", "Asteroids", "E");
  EXPECT_EQ(o.code, 0);
  auto expected = middle;
  expected[0] = game::patched(middle[0], 13, 1);
  EXPECT_EQ(slot_files(), expected);
  // The line before the change shows the first call's result, Secret Level 1 and Hard, and not the
  // fixture's values.
  EXPECT_EQ(lines_of(o.out).at(0), "SAVEGAM0.BM1 - Snake Logan               - Secret Level 1 - Hard");
  EXPECT_EQ(lines_of(o.out).at(1), "SAVEGAM0.BM1 - Snake Logan               - Asteroids      - Easy");
}

// A file shorter than the patch's last byte is no save the game wrote: --set
// never extends it, and the list still shows it as the slot menu does.
TEST_F(CliTest, SetRefusesAFileTooShortToBeASave) {
  const Bytes save = make_save("Short", 2, 2);
  for (const size_t size : {0u, 1u, 3u, 50u, 82u}) {
    SCOPED_TRACE(size);
    const Bytes cut(save.begin(), save.begin() + static_cast<long>(size));
    write_file(slot_file_name(1), cut);
    const std::string listed = lines_of(list(true).out).at(1);
    const auto before = files();
    const Output o = set("1", "C", "M");
    EXPECT_EQ(o.code, CLI_FILE_ERROR) << report(o);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, wording::too_short(1, size) + "\n");
    EXPECT_EQ(files(), before);
    // --list shows the slot menu's line as before; the JSON says why the
    // slot cannot be changed.
    EXPECT_EQ(lines_of(list(true).out).at(1), listed);
    EXPECT_EQ(lines_of(list(true).out), slot_menu_rows(true));
    // ... and standard error says why it reads as it does, as the JSON does.
    EXPECT_EQ(list(true).err, wording::listed_too_short(1, size) + "\n");
    const Output json = list_json(true);
    EXPECT_EQ(json.err, wording::listed_too_short(1, size) + "\n");
    const JsonValue read_back = parsed(json.out);
    const JsonValue& slot = read_back.items.at(1);
    ASSERT_NE(slot.find("problem"), nullptr) << json.out;
    EXPECT_EQ(slot.find("problem")->text, wording::too_short_reason(size));
    EXPECT_FALSE(slot.find("empty")->boolean);
    EXPECT_EQ(read_back.items.at(0).find("problem"), nullptr) << "a whole save has no problem";
  }
  // 83 bytes hold every byte the patch writes.
  const Bytes whole(save.begin(), save.begin() + 83);
  write_file(slot_file_name(1), whole);
  EXPECT_EQ(list(true).err, "");
  const Output o = set("1", "C", "M");
  EXPECT_EQ(o.code, 0) << report(o);
  EXPECT_EQ(read_file(slot_file_name(1)), game::patched(whole, 2, 2));
  EXPECT_EQ(parsed(list_json(true).out).items.at(1).find("problem"), nullptr);
}

// The line before the change goes out first; when it cannot, nothing is
// changed. When the line after it cannot, standard error says the change
// was made.
TEST_F(CliTest, SetTellsTheTruthAboutStandardOutput) {
  // Print 1 is the line before the change and print 2 the one after it. `changed` goes with the
  // number: a failure of the first stops --set before it touches the file, a failure of the second
  // comes too late for that. The case with error 0 leaves no reason in errno, and the message then
  // uses the words for EIO.
  const struct {
    const char* name;
    int failing_print;
    int error;
    bool changed;
    std::string err;
    size_t lines_out;
  } cases[] = {
      {"before", 1, ENOSPC, false, wording::output_failed("No space left on device", false) + "\n", 0},
      {"before, pipe", 1, EPIPE, false, wording::output_failed("Broken pipe", false) + "\n", 0},
      {"after", 2, EPIPE, true, wording::output_failed("Broken pipe", true) + "\n", 1},
      {"after, no reason", 2, 0, true, wording::output_failed(IO_ERROR, true) + "\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, because the cases where the second print fails leave the save
    // patched.
    write_file(slot_file_name(0), make_save("Snake Logan", 0, 1, 1));
    const Bytes save = read_file(slot_file_name(0));
    const Output o = set("0", "D", "H", true, c.failing_print, c.error);
    EXPECT_EQ(o.code, CLI_FILE_ERROR);
    EXPECT_EQ(o.err, c.err);
    // A line whose print failed was not gathered, so none is left when the first fails and one
    // when the second does.
    EXPECT_EQ(lines_of(o.out).size(), c.lines_out);
    EXPECT_EQ(read_file(slot_file_name(0)), c.changed ? game::patched(save, 20, 3) : save);
  }
}

// A patch that fails says so with the same words as the editor's line, and
// leaves the save as it was; the lines show the file as it is.
TEST_F(CliTest, SetReportsAFailedPatchAndLeavesTheSaveAsItWas) {
  write_file(slot_file_name(0), make_save("Snake Logan", 0, 1, 1));
  const Bytes save = read_file(slot_file_name(0));
  const std::string line = lines_of(list(true).out).at(0);
  const struct {
    const char* name;
    std::vector<long> failing;  // calls of the write side: 1 to 4 the four bytes, 5 the sync
    std::string err;
    bool as_it_was;
  } cases[] = {
      {"the sync", {5}, wording::not_written(0, IO_ERROR) + "\n", true},
      {"the third byte", {3}, wording::not_written(0, IO_ERROR) + "\n", true},
      {"the sync, then the write back", {5, 6},
       wording::not_written_nor_put_back(0, IO_ERROR, IO_ERROR) + "\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(slot_file_name(0), save);
    file_fail_reset();
    for (const long nth : c.failing) file_fail_call(nth, EIO);
    const Output o = set("0", "D", "H");
    file_fail_reset();
    EXPECT_EQ(o.code, CLI_FILE_ERROR);
    EXPECT_EQ(o.err, c.err);
    const Bytes now = read_file(slot_file_name(0));
    EXPECT_EQ(now, c.as_it_was ? save : game::patched(save, 20, 3));
    const std::vector<std::string> out = lines_of(o.out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], line);
    EXPECT_EQ(out[1], lines_of(list(true).out).at(0));
  }
}

// A disk that fails its reads: --list lists each save EMPTY and says why
// (none as a save at Down Town with an empty name), the JSON gives the
// reason, --set changes nothing and says so. A read failing only at the
// patch's own look is a failed patch, never a save changed by another
// program; one failing after the change was written says it was written.
TEST_F(CliTest, ReadErrorsAreSaidWithTheirReason) {
  const auto before = files();
  file_fail_reset();  // the reads are counted from here
  file_fail_reads_from(1, EIO);
  const Output listed = list(true);
  const Output json = list_json(true);
  const Output refused = set("0", "D", "H");
  file_fail_reset();
  std::string notes;
  for (const FixtureSave& save : fixture_saves()) notes += wording::listed_empty(save.slot, IO_ERROR) + "\n";
  EXPECT_EQ(listed.code, CLI_OK);
  EXPECT_EQ(lines_of(listed.out), std::vector<std::string>(6, "EMPTY"));
  EXPECT_EQ(listed.err, notes);
  EXPECT_EQ(json.err, notes);
  const JsonValue array = parsed(json.out);
  ASSERT_EQ(array.items.size(), 6u);
  for (const FixtureSave& save : fixture_saves()) {
    const JsonValue& slot = array.items.at(static_cast<size_t>(save.slot));
    expect_bool(slot.find("empty"), true, "slot " + std::to_string(save.slot));
    expect_string(slot.find("problem"), IO_ERROR, "slot " + std::to_string(save.slot));
    EXPECT_EQ(slot.find("name"), nullptr);
  }
  EXPECT_EQ(refused.code, CLI_FILE_ERROR);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, wording::unchanged(0, IO_ERROR) + "\n");
  EXPECT_EQ(files(), before);

  // The first read lists the slot; the patch's own read of it fails.
  file_fail_reset();
  file_fail_reads_from(2, EIO);
  const Output failed = set("0", "D", "H");
  file_fail_reset();
  EXPECT_EQ(failed.code, CLI_FILE_ERROR);
  EXPECT_EQ(failed.err, wording::not_written(0, IO_ERROR) + "\n");
  EXPECT_EQ(lines_of(failed.out).at(0), lines_of(list(true).out).at(0));
  EXPECT_EQ(files(), before);

  // Written, then the save cannot be read again for the line after it.
  const Bytes save = read_file(slot_file_name(0));
  file_fail_reset();
  file_fail_reads_from(3, EIO);
  const Output lost = set("0", "D", "H");
  file_fail_reset();
  EXPECT_EQ(lost.code, CLI_FILE_ERROR);
  EXPECT_EQ(lost.err, wording::written_then_lost(0, false, IO_ERROR) + "\n");
  EXPECT_EQ(read_file(slot_file_name(0)), game::patched(save, 20, 3));
}

// Another program changes the save between --set's read and its write
// (here while the line before the change goes out): nothing is written, the
// line after it shows the save as it is now, and the exit is 1.
TEST_F(CliTest, SetDoesNotWriteASaveChangedSinceItWasRead) {
  const Bytes listed = make_save("Snake Logan", 0, 1, 1);
  Bytes saved_again = listed;
  saved_again[49] = 4;
  const auto renamed_over = [](const Bytes& bytes) {
    write_file("SAVEGAM0.BM1.new", bytes);
    fs::rename("SAVEGAM0.BM1.new", slot_file_name(0));
  };
  const auto in_place = [](const Bytes& bytes) { write_file(slot_file_name(0), bytes); };
  const struct {
    const char* name;
    std::function<void(const Bytes&)> change;
    const Bytes& put;  // what the other program puts there
    bool refused;
  } cases[] = {
      {"a new file renamed over it", renamed_over, saved_again, true},
      {"a new file with the same bytes renamed over it", renamed_over, listed, true},
      {"rewritten in place", in_place, saved_again, true},
      {"rewritten in place with the same bytes", in_place, listed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#if defined(_WIN32)
    // Windows renames nothing over a file held open, as the save is here.
    if (std::string(c.name).find("renamed over") != std::string::npos) continue;
#endif
    write_file(slot_file_name(0), listed);
    const std::string before = lines_of(list(true).out).at(0);
    Output o;
    bool changed = false;
    const CliPrint print = [&](const std::string& text) {
      if (!changed) c.change(c.put);
      changed = true;
      o.out += text;
      return true;
    };
    o.code = cli_set("0", "D", "H", true, print, o.err);
    EXPECT_EQ(o.code, c.refused ? CLI_FILE_ERROR : CLI_OK) << report(o);
    EXPECT_EQ(o.err, c.refused ? wording::changed_since_listed(0) + "\n" : "");
    EXPECT_EQ(read_file(slot_file_name(0)), c.refused ? c.put : game::patched(c.put, 20, 3));
    const std::vector<std::string> out = lines_of(o.out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], before);
    EXPECT_EQ(out[1], lines_of(list(true).out).at(0)) << "the save as it is now";
  }
}

// Another program writes the save in the middle of --set's write, or
// another bmlevel holds its lock: exit 1, the line says what happened, and
// the line after the change shows the save as it is now.
TEST_F(CliTest, SetSaysWhenAnotherProgramWroteMeanwhileOrHeldTheLock) {
  const Bytes listed = make_save("Snake Logan", 0, 1, 1);
  const Bytes other = make_save("Saved By The Game", 6, 2, 7);
  enum class Other { WritesBeforeTheFirstByte, WritesBeforeTheSync, HoldsTheLock };
  const struct {
    const char* name;
    Other other;
    Bytes left;
    std::string err;
  } cases[] = {
      {"written before the first byte", Other::WritesBeforeTheFirstByte, game::patched(other, 20, 3),
       wording::changed_while_written(0, wording::Holds::Both) + "\n"},
      {"written before the sync", Other::WritesBeforeTheSync, other,
       wording::changed_while_written(0, wording::Holds::OtherAndPart) + "\n"},
      {"the lock held", Other::HoldsTheLock, listed, wording::locked_by_another(0) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#if defined(__EMSCRIPTEN__)  // the web page runs one program: no locks
    if (c.other == Other::HoldsTheLock) continue;
#endif
    write_file(slot_file_name(0), listed);
    const std::string before = lines_of(list(true).out).at(0);
    file_fail_reset();
    FileHandle holder;
    switch (c.other) {
      case Other::WritesBeforeTheFirstByte:
      case Other::WritesBeforeTheSync:
        file_before_call(c.other == Other::WritesBeforeTheSync ? 5 : 1,
                         [&] { write_file(slot_file_name(0), other); });
        break;
      case Other::HoldsTheLock:
        ASSERT_EQ(file_open(slot_file_name(0).c_str(), FileAccess::Update, holder), FileOpen::Regular);
        ASSERT_EQ(file_lock(holder), FileLock::Held);
        break;
    }
    const Output o = set("0", "D", "H");
    if (holder.value != -1) file_close(holder);
    file_fail_reset();
    EXPECT_EQ(o.code, CLI_FILE_ERROR) << report(o);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(read_file(slot_file_name(0)), c.left);
    const std::vector<std::string> out = lines_of(o.out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], before);
    EXPECT_EQ(out[1], lines_of(list(true).out).at(0)) << "the save as it is now";
  }
}

// Each mode looks at the folder once.
TEST_F(CliTest, EachModeListsTheFolderOnce) {
  write_file("savegam3.bm1", make_save("Lower three", 2, 2));
  const struct {
    const char* name;
    std::function<Output()> run;
  } cases[] = {
      {"--list", [] { return list(true); }},
      {"--list --json", [] { return list_json(true); }},
      {"--set", [] { return set("3", "B", "E"); }},
  };
  for (const auto& c : cases) {
    file_fail_reset();
    const Output o = c.run();
    EXPECT_EQ(o.code, CLI_OK) << c.name << "\n" << report(o);
    EXPECT_EQ(file_folder_looks_counted(), 1) << c.name;
  }
}

struct NotASaveCase {
  const char* name;
  // Puts something in place of the save. It gets a path that the test has just cleared, and may
  // leave it missing.
  std::function<void(const std::string&)> make;
  std::string line;  // on standard error
};
void PrintTo(const NotASaveCase& c, std::ostream* os) { *os << c.name; }

class NotASaveTest : public CliTest, public ::testing::WithParamInterface<NotASaveCase> {};

TEST_P(NotASaveTest, SetRefusesItNamingTheReason) {
  const std::string path = slot_file_name(0);
  // The fixture's save has to go first, because creating a folder, FIFO or link at a path already
  // in use would fail.
  fs::remove(path);
  GetParam().make(path);
  const auto before = files();
  const Output o = set("0", "A", "E");
  EXPECT_EQ(o.code, CLI_FILE_ERROR);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, GetParam().line + "\n");
  EXPECT_EQ(files(), before);
  // Whatever stands there, the list shows the slot as EMPTY, while --set gives the reason on
  // standard error.
  EXPECT_EQ(lines_of(list(true).out)[0], "EMPTY");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NotASaveTest,
    ::testing::Values(
        NotASaveCase{"Missing", [](const std::string&) {}, wording::slot_empty(0)},
        NotASaveCase{"Folder", [](const std::string& p) { fs::create_directory(p); },
                     wording::unchanged(0, "not a regular file")}),
    [](const ::testing::TestParamInfo<NotASaveCase>& p) { return std::string(p.param.name); });

#if !defined(_WIN32)  // FIFOs and links
INSTANTIATE_TEST_SUITE_P(
    Posix, NotASaveTest,
    ::testing::Values(
        NotASaveCase{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                     wording::unchanged(0, "not a regular file")},
        NotASaveCase{"Device", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
                     wording::unchanged(0, "not a regular file")},
        NotASaveCase{"DanglingLink", [](const std::string& p) { fs::create_symlink("nowhere", p); },
                     wording::slot_empty(0)}),
    [](const ::testing::TestParamInfo<NotASaveCase>& p) { return std::string(p.param.name); });
#endif

#if defined(_WIN32)
// The game or DOSBox holds a save open without sharing it: --list names it
// in use, --set too, with what to do, and changes nothing.
TEST_F(CliTest, ASaveHeldByTheGameIsNamedInUse) {
  HANDLE game = CreateFileW(L"SAVEGAM1.BM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(game, INVALID_HANDLE_VALUE);
  const Output listed = list(true);
  const Output refused = set("1", "A", "E");
  CloseHandle(game);
  EXPECT_EQ(listed.code, CLI_OK);
  EXPECT_EQ(lines_of(listed.out).at(1), "EMPTY");
  EXPECT_EQ(listed.err,
            wording::listed_empty(1, "the file is in use by another program (is the game running?)") + "\n");
  EXPECT_EQ(refused.code, CLI_FILE_ERROR);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, wording::unchanged_in_use(1) + "\n");
}

// A read-only save: --set says so and what to do.
TEST_F(CliTest, AReadOnlySaveIsNamedWithWhatToDo) {
  ASSERT_TRUE(SetFileAttributesW(L"SAVEGAM1.BM1", FILE_ATTRIBUTE_READONLY));
  const auto before = files();
  const Output refused = set("1", "A", "E");
  SetFileAttributesW(L"SAVEGAM1.BM1", FILE_ATTRIBUTE_NORMAL);
  if (refused.code == CLI_OK && running_under_wine_as_root())
    GTEST_SKIP() << "Wine run by root opens a read-only file for writing";
  EXPECT_EQ(refused.code, CLI_FILE_ERROR);
  EXPECT_EQ(refused.err, wording::unchanged_read_only(1) + "\n");
  EXPECT_EQ(files(), before);
}
#endif

// ---- Rights and failed writes ---------------------------------------------------------------------

#if !defined(_WIN32)  // modes, owners and file size limits are POSIX's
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
  // Both results are taken while the saves still have full rights, as the measure for the child's
  // output once two of them are read-only.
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
  // Mode 0222 allows writing but not reading.
  chmod(slot_file_name(1).c_str(), 0222);
  const std::string listed = as_nobody([] { return list(true); });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  EXPECT_EQ(lines_of(listed).at(2), "EMPTY");  // after the exit code line
}

// Unreadable saves say why they list as EMPTY, on standard error and in
// the JSON; the list and the exit are as for any EMPTY slot.
TEST_F(CliRightsTest, AnUnreadableSaveSaysWhyItIsEmpty) {
  chmod(slot_file_name(1).c_str(), 0);
  // Run by root, the child is nobody: root's 0600 save is another owner's.
  const bool other_owner = geteuid() == 0;
  if (other_owner) chmod(slot_file_name(4).c_str(), 0600);
  const std::string listed = as_nobody([] { return list(true); });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  const std::vector<std::string> lines = lines_of(listed);
  // The exit code, six rows and "--" make 8 lines, followed by one line for each unreadable save:
  // 9 in all, or 10 when slot 4 is closed as well.
  ASSERT_EQ(lines.size(), other_owner ? 10u : 9u) << listed;
  EXPECT_EQ(lines[0], "0");
  EXPECT_EQ(lines[2], "EMPTY");
  EXPECT_EQ(lines[8], wording::listed_empty(1, "Permission denied"));
  if (other_owner) {
    EXPECT_EQ(lines[5], "EMPTY");
    EXPECT_EQ(lines[9], wording::listed_empty(4, "Permission denied"));
  }

  const std::string json = as_nobody([] {
    Output o = list_json(true);
    o.err.clear();  // as above
    return o;
  });
  // Cuts the JSON out of the report: from after the first newline, which ends the exit code, up to
  // the "--" line. For code 0 that newline is at position 1 and the JSON starts at 2. With
  // standard error cleared, the last "--\n" is the separator itself.
  const JsonValue array = parsed(json.substr(json.find('\n') + 1, json.rfind("--\n") - json.find('\n') - 1));
  ASSERT_EQ(array.items.size(), 6u);
  expect_string(array.items[1].find("problem"), "Permission denied", "slot 1");
  if (other_owner) expect_string(array.items[4].find("problem"), "Permission denied", "slot 4");
}

TEST_F(CliRightsTest, SetRefusesASaveItMayNotChange) {
  for (const mode_t mode : {mode_t{0444}, mode_t{0222}, mode_t{0}}) {
    SCOPED_TRACE(mode);
    chmod(slot_file_name(1).c_str(), mode);
    const auto before = files();
    const std::string result = as_nobody([] { return set("1", "A", "E"); });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(result, "1\n--\n" + wording::unchanged_read_only(1) + "\n");
    chmod(slot_file_name(1).c_str(), 0666);
    EXPECT_EQ(files(), before);
  }
}

TEST_F(CliRightsTest, AWriteThatFailsIsReportedAndUndone) {
  // A whole save and a file size limit that cuts the patch's write short.
  const Bytes save = make_save("Limited", 5, 2);
  write_file(slot_file_name(0), save);
  std::string skip;
  const std::string result = run_in_child(
      [] {
        signal(SIGXFSZ, SIG_IGN);  // as main does at start
        const rlimit limit{80, 80};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        return report(set("0", "D", "H"));
      },
      false, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::vector<std::string> lines = lines_of(result);
  ASSERT_EQ(lines.size(), 5u) << result;
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(lines[1], "SAVEGAM0.BM1 - Limited                   - The Caves      - Medium");
  EXPECT_EQ(lines[2], lines[1]);  // what the file now holds: the save as it was
  EXPECT_EQ(lines[4], wording::not_written(0, "File too large"));
  EXPECT_EQ(read_file(slot_file_name(0)), save);
}
#endif

// ---- The values --set takes ------------------------------------------------------------------------

TEST(CliValues, SlotsAreTheSixDigits) {
  for (int n = 0; n < 6; ++n) EXPECT_EQ(cli_parse_slot(std::to_string(n)), n);
  // -1 marks a refused text. Signs, blanks and leading zeros are refused although a number parser
  // might take them, and \xB3 is the digit 3 (0x33) with its high bit set.
  for (const char* bad : {"6", "9", "-0", "+1", " 1", "1 ", "01", "", "one", "\xB3"}) EXPECT_EQ(cli_parse_slot(bad), -1) << bad;
}

TEST(CliValues, LevelsByLetterOrByNameInAnyCase) {
  for (const game::LevelChoice& choice : game::level_choices) {
    // The X entry stands in the same table but is no level, so it is tested below among the
    // refused texts.
    if (choice.number == game::NO_LEVEL) continue;
    const char letter = choice.letter;
    // A label begins with its letter, a dot and a blank, so "B. High Rise" gives "High Rise".
    std::string name = std::string(choice.label).substr(3);
    while (name.back() == ' ') name.pop_back();
    std::string lower = name, upper = name;
    // tolower and toupper are undefined for negative values other than EOF, hence the step through
    // unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Adding 32 makes an ASCII capital small: 'A' is 65 and 'a' is 97. All five spellings must
    // give the capital letter, which is not yet the level byte written to the save.
    for (const std::string& text : {std::string(1, letter), std::string(1, static_cast<char>(letter + 32)), name, lower, upper})
      EXPECT_EQ(cli_parse_level(text), letter) << text;
  }
  // 0 means no level. Blanks count, so "HighRise" and "High  Rise" with two of them are refused,
  // as is a letter after a blank.
  for (const char* bad : {"X", "x", "Exit", "S", "No Such Level", "", "AB", "HighRise", "High  Rise", " A"})
    EXPECT_EQ(cli_parse_level(bad), 0) << bad;
}

TEST(CliValues, DifficultiesByLetterOrByNameInAnyCase) {
  // The result is the capital letter, not the byte stored in the save, and 0 marks a refused text.
  // A name has to match in full: "Easy!" fails on one extra character.
  const std::vector<std::pair<std::string, uint8_t>> cases = {
      {"E", 'E'},    {"e", 'E'},      {"Easy", 'E'},   {"EASY", 'E'}, {"easy", 'E'}, {"M", 'M'},
      {"m", 'M'},    {"Medium", 'M'}, {"mEdIuM", 'M'}, {"H", 'H'},    {"h", 'H'},    {"Hard", 'H'},
      {"HARD", 'H'}, {"Normal", 0},   {"N", 0},        {"", 0},       {"   ", 0},    {"Easy!", 0}};
  for (const auto& [text, letter] : cases) EXPECT_EQ(cli_parse_difficulty(text), letter) << text;
}

}  // namespace
