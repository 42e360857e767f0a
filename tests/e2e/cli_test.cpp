// The command-line mode of the real binary: argument lists as a user or a
// script types them, with standard input and output pipes, files or a
// terminal, checked for their output, their exit status and every slot file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "support/game_tables.h"
#include "support/json.h"
#include "support/program.h"
#include "support/wordings.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Ends in its own newline, so that usage() can put it straight after a message's newline and the
// sum equals the whole of standard error.
const std::string TRY_HELP = wording::try_help() + "\n";

// The folder of every case: three saves, one with bytes above 127 and a
// control byte in its name; slots 1, 4 and 5 empty.
std::string row(int slot, const std::string& name, size_t characters, const std::string& level, const std::string& mode) {
  // `characters` counts what shows on screen, not bytes: "Café ← naïve" is 12 characters but 16
  // bytes in UTF-8, and its padding has to be 25 - 12 = 13 spaces. A name of 25 gets no padding. A
  // count above 25 would wrap around in this unsigned subtraction, so callers must stay within 25.
  return slot_file_name(slot) + " - " + name + std::string(25 - characters, ' ') + " - " + game::padded(level, 14) +
         " - " + mode + "\n";
}
const std::string SAVE0 = row(0, "Snake Logan", 11, "Down Town", "Easy");
// SetUp stores this name as single bytes: 0x82 has to come out as é, 0x1B as ← and 0x8B as ï.
const std::string SAVE2_UTF8 = row(2, "Caf\u00E9 \u2190 na\u00EFve", 12, "The Caves", "Medium");
const std::string SAVE2_ASCII = row(2, "Cafe < naive", 12, "The Caves", "Medium");
const std::string SAVE3 = row(3, "Exactly twenty-five chars", 25, "Secret Level 1", "Hard");
// A line's position is its slot number: an empty slot still takes a line, and the two lists differ
// in the row of slot 2 alone.
const std::string LIST_UTF8 = SAVE0 + "EMPTY\n" + SAVE2_UTF8 + SAVE3 + "EMPTY\nEMPTY\n";
const std::string LIST_ASCII = SAVE0 + "EMPTY\n" + SAVE2_ASCII + SAVE3 + "EMPTY\nEMPTY\n";

// Gtest builds a new fixture object for each test, so SetUp writes the three saves afresh and a
// test may rename, patch or remove them without regard to the others. The usual pattern is to run
// the program, then compare files() with before_, or with a copy of before_ in which the expected
// slot is patched.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second argument of make_save is the level, counted from 0, and the third the difficulty,
    // counted from 1. Here 0 and 1 must list as Down Town and Easy; below, 5 and 2 give The Caves
    // and Medium, and 20 and 3 give Secret Level 1 and Hard.
    write_file(dir_.path() / slot_file_name(0), make_save("Snake Logan", 0, 1, 1));
    write_file(dir_.path() / slot_file_name(2), make_save("Caf\x82 \x1B na\x8Bve", 5, 2, 2));
    write_file(dir_.path() / slot_file_name(3), make_save("Exactly twenty-five chars", 20, 3, 3));
    // Must follow the three writes, since this snapshot is what later comparisons take as the
    // untouched state.
    before_ = files();
  }

  // Looks up each slot by the exact spelling of slot_file_name(). On a file system that tells
  // upper from lower case, a save renamed to savegam2.bm1 is not seen here, so tests that rename
  // one compare that file by itself or take a new snapshot.
  std::array<Bytes, 6> files() const {
    std::array<Bytes, 6> bytes;
    for (int n = 0; n < 6; ++n) bytes[static_cast<size_t>(n)] = read_file(dir_.path() / slot_file_name(n));
    return bytes;
  }

  // Starts the program inside the folder of saves, so arguments need no folder. LANG is always
  // set, because it decides whether names come out in UTF-8 or in ASCII.
  PlainRun run(const std::vector<std::string>& args, const std::string& lang = "C.UTF-8") {
    PlainOptions options;
    options.directory = dir_.path().string();
    options.env["LANG"] = lang;
    return run_without_terminal(args, options);
  }

  ScopedTempDir dir_;
  std::array<Bytes, 6> before_;
};

// Nothing a terminal would act on, and no credit line.
void expect_plain_text(const PlainRun& r) {
  for (const std::string* text : {&r.out, &r.err}) {
    for (size_t i = 0; i < text->size(); ++i) {
      const auto b = static_cast<unsigned char>((*text)[i]);
      // Bytes above 127 pass, because names may be printed in UTF-8, while a carriage return, an
      // escape or DEL fails. first_unsafe_byte() below is the stricter check, which also looks
      // into those high bytes. int{b} makes the message show a number instead of the raw
      // character.
      EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "byte " << int{b} << " at " << i << " of\n" << *text;
    }
  }
  EXPECT_EQ(r.out.find("Bio Menace"), std::string::npos) << "no credit line";
}

struct ArgumentCase {
  // Becomes the last part of the test's name, so it must be unique in its table and made of
  // letters, digits and underscores, as gtest demands.
  const char* name;
  std::vector<std::string> args;  // "DIR" stands for the folder of saves
  int exit_code;
  std::string out, err;
  // -1 means that no slot may change, which is what a table row gets when it leaves out the last
  // three values.
  int patched_slot = -1;
  // Numbered as for make_save: level from 0, difficulty from 1. They are read only when
  // patched_slot is 0 or more.
  uint8_t level = 0, difficulty = 0;
};
// Gtest finds this by argument-dependent lookup and prints the case's name in its reports. Without
// it the struct would be dumped as raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class CommandLineArguments : public CommandLine, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(CommandLineArguments, PrintExitAndTouchOnlyWhatTheyShould) {
  const ArgumentCase& c = GetParam();
  std::vector<std::string> args = c.args;
  // A case that names DIR is started from the root folder. Were it started among the saves, it
  // could pass even if the program ignored the folder argument and used its working directory.
  bool elsewhere = false;
  for (std::string& a : args)
    if (a == "DIR") a = dir_.path().string(), elsewhere = true;
  PlainOptions options;
  options.directory = elsewhere ? "/" : dir_.path().string();
  const PlainRun r = run_without_terminal(args, options);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  expect_plain_text(r);
  // Starting from the whole snapshot and patching one entry checks two things at once: the named
  // slot has exactly the new bytes, and the other five are as they were.
  auto expected = before_;
  if (c.patched_slot >= 0) {
    auto& bytes = expected[static_cast<size_t>(c.patched_slot)];
    bytes = game::patched(bytes, c.level, c.difficulty);
  }
  EXPECT_EQ(files(), expected);
}

// What a wrong command line prints. The program's name stands before the first line only, so a
// message may hold a newline of its own: for slot '8' the result is the "invalid slot" line, the
// "Valid slots" line and the hint.
std::string usage(const std::string& message) { return "bmlevel: " + message + "\n" + TRY_HELP; }

// A successful --set prints the slot's row twice, as it was and as it is now. The letters are not
// in level order: A is level 0 but h is 21, so SetByLetters expects slot 2 patched with 21 and 1.
// In this table status 1 is the slot that holds nothing to change, while 2 covers wrong arguments
// and a missing folder. The last has no hint line, since its syntax was right.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineArguments,
    ::testing::Values(
        ArgumentCase{"List", {"--list"}, 0, LIST_UTF8, ""},
        ArgumentCase{"ListAFolder", {"--list", "DIR"}, 0, LIST_UTF8, ""},
        ArgumentCase{"ListAFolderNamedFirst", {"DIR", "--list"}, 0, LIST_UTF8, ""},
        ArgumentCase{"SetByLetters", {"--set", "2", "h", "e"}, 0,
                     SAVE2_UTF8 + row(2, "Caf\u00E9 \u2190 na\u00EFve", 12, "Secret Level 2", "Easy"),
                     "", 2, 21, 1},
        ArgumentCase{"SetByNamesInAFolder", {"--set", "0", "computer core", "HARD", "DIR"}, 0,
                     SAVE0 + row(0, "Snake Logan", 11, "Computer Core", "Hard"), "", 0,
                     10, 3},
        ArgumentCase{"SetAfterTheFolder", {"DIR", "--set", "3", "A", "m"}, 0,
                     SAVE3 + row(3, "Exactly twenty-five chars", 25, "Down Town", "Medium"), "", 3,
                     0, 2},
        ArgumentCase{"SetAnEmptySlot", {"--set", "1", "A", "E"}, 1, "",
                     wording::slot_empty(1) + "\n"},
        ArgumentCase{"SetABadSlot", {"--set", "8", "A", "E"}, 2, "",
                     usage("invalid slot '8' for '--set'\nValid slots are 0 to 5.")},
        ArgumentCase{"SetABadDifficulty", {"--set", "0", "A", "Normal"}, 2, "",
                     usage("invalid difficulty 'Normal' for '--set'\n"
                           "Valid difficulties, by letter or by name, in any case: E Easy, M Medium, H Hard.")},
        ArgumentCase{"SetWithoutValues", {"--set"}, 2, "",
                     usage("option '--set' needs three values: SLOT LEVEL DIFFICULTY")},
        ArgumentCase{"SetWithTwoValues", {"--set", "0", "A"}, 2, "",
                     usage("option '--set' needs three values: SLOT LEVEL DIFFICULTY")},
        ArgumentCase{"JsonAlone", {"--json"}, 2, "", usage("option '--json' goes with '--list'")},
        ArgumentCase{"ListAndSet", {"--list", "--set", "0", "A", "E"}, 2, "",
                     usage("options '--list' and '--set' cannot be used together")},
        ArgumentCase{"ListTwoFolders", {"--list", "a", "b"}, 2, "", usage("extra operand 'b'")},
        ArgumentCase{"ListAnUnknownOption", {"--list", "--bogus"}, 2, "", usage("unrecognized option '--bogus'")},
        ArgumentCase{"ListAMissingFolder", {"--list", "/nonexistent/saves"}, 2, "",
                     "bmlevel: /nonexistent/saves: No such file or directory\n"},
        // A folder typed in place of a value: the value is told wrong, before any folder is entered.
        ArgumentCase{"SetAFolderAsDifficulty", {"--set", "0", "b", "/nonexistent/saves", "/nonexistent/e"}, 2, "",
                     usage("invalid difficulty '/nonexistent/saves' for '--set'\n"
                           "Valid difficulties, by letter or by name, in any case: E Easy, M Medium, H Hard.")},
        ArgumentCase{"SetInAMissingFolder", {"--set", "0", "A", "E", "/nonexistent/saves"}, 2, "",
                     "bmlevel: /nonexistent/saves: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<ArgumentCase>& p) { return std::string(p.param.name); });

// ---- Outside text in the messages ------------------------------------------------------------------

// The offset of the first byte in `text` that a terminal could act on or
// that is not text in the locale: a control other than the newline, DEL, a
// C1 control as a byte or UTF-8 encoded, or a byte of no valid UTF-8
// sequence (any byte above 127 outside a UTF-8 locale); npos when none.
size_t first_unsafe_byte(const std::string& text, bool utf8) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == '\n' || (b >= 0x20 && b < 0x7F)) {
      ++i;
      continue;
    }
    // Also catches the controls and DEL that the test above let through, as they lie below 0xC2.
    // In UTF-8, 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 would start an overlong
    // one, and above 0xF4 lies beyond U+10FFFF.
    if (!utf8 || b < 0xC2 || b > 0xF4) return i;
    // The first byte gives the length of the sequence: 0xC3 starts two bytes, 0xE2 three, 0xF0
    // four.
    const size_t length = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is reported at its first byte. The check has to
    // come before the loop, which would otherwise read past the end.
    if (i + length > text.size()) return i;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return i;
    // 0xC2 0x9B is well-formed UTF-8 for U+009B, which a terminal may take as the start of a
    // control sequence, so being valid is not enough. 0xC2 0xA0 and up are ordinary characters.
    if (b == 0xC2 && static_cast<uint8_t>(text[i + 1]) < 0xA0) return i;  // U+0080 to U+009F
    i += length;
  }
  return std::string::npos;
}

struct OutsideTextCase {
  const char* name;
  std::vector<std::string> args;  // "DIR" at the start stands for the folder of saves
  // Serves twice: as LANG for the program and as the choice of which bytes first_unsafe_byte()
  // accepts.
  const char* lang;
  int exit_code;
  std::string err;  // "DIR" at the start of a name stands for the folder too
};
void PrintTo(const OutsideTextCase& c, std::ostream* os) { *os << c.name; }

class OutsideTextInMessages : public CommandLine, public ::testing::WithParamInterface<OutsideTextCase> {};

// Every reproduction of outside bytes reaching the terminal through a
// message: the message names the text with each such byte shown as \xHH,
// and nothing a terminal would act on reaches standard error.
TEST_P(OutsideTextInMessages, ReachStandardErrorQuoted) {
  const OutsideTextCase& c = GetParam();
  // Gives the case AFileInPlaceOfTheFolder a file that really exists, so that its refusal is "not
  // a directory" and not a missing name. files() does not look at it.
  write_file(dir_.path() / "notes\x1b[2J", make_save("not a folder", 0, 1, 1));
  const std::string dir = dir_.path().string();
  std::vector<std::string> args = c.args;
  // Unlike the first table, "DIR" is matched as a prefix, so that "DIR/notes..." becomes a path
  // inside the folder.
  for (std::string& a : args)
    if (a.rfind("DIR", 0) == 0) a.replace(0, 3, dir);
  std::string err = c.err;
  for (size_t at; (at = err.find("DIR")) != std::string::npos;) err.replace(at, 3, dir);
  const PlainRun r = run(args, c.lang);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, err);
  // Only this spelling counts as UTF-8 here. A table row with a LANG such as en_GB.utf8 would be
  // judged by the ASCII rule.
  const bool utf8 = std::string(c.lang).find("UTF-8") != std::string::npos;
  // Checked apart from the comparison above, so that a raw control byte put into the table's
  // expected text by mistake still fails the test.
  const size_t unsafe = first_unsafe_byte(r.err, utf8);
  // The text after << is evaluated only when the check fails, so r.err is not indexed with npos
  // when nothing was found.
  EXPECT_EQ(unsafe, std::string::npos) << "byte " << int{static_cast<uint8_t>(r.err[unsafe])} << " at " << unsafe;
  EXPECT_EQ(files(), before_);
}

const char UTF8[] = "C.UTF-8", ASCII[] = "C";
// Runs from the colon after the name to the final newline, so its length can also be used to cut a
// message's tail off.
const char MISSING[] = ": No such file or directory\n";
// Starts with a newline and ends without one: it follows the first line of a message inside
// usage(), which adds the last newline itself.
const std::string DIFFICULTIES = "\nValid difficulties, by letter or by name, in any case: E Easy, M Medium, H Hard.";

// The expected quoting follows the content. A folder with nothing special in it is shown bare, and
// one with a space, a shell sign or an escaped byte goes in single quotes. With a single quote
// inside, double quotes are used, unless the text also holds something like " or $: then it's $5
// becomes 'it'\''s $5'. Literals such as "\x9b" "2J" are split because a hex escape would
// otherwise take the 2 as one more digit.
INSTANTIATE_TEST_SUITE_P(
    Table, OutsideTextInMessages,
    ::testing::Values(
        OutsideTextCase{"ListAFolderSettingTheTitle", {"--list", "/nonexistent/\x1b]2;X\a"}, UTF8, 2,
                        std::string("bmlevel: '/nonexistent/\\x1B]2;X\\x07'") + MISSING},
        OutsideTextCase{"ExtraOperandClearingTheScreen", {"a", "b\x1b[2J"}, UTF8, 2, usage("extra operand 'b\\x1B[2J'")},
        OutsideTextCase{"ShortOptionEscape", {"-\x1b"}, UTF8, 2, usage("invalid option -- '\\x1B'")},
        OutsideTextCase{"LongOptionSettingTheTitle", {"--list", "--\x1b]2;X\a"}, UTF8, 2,
                        usage("unrecognized option '--\\x1B]2;X\\x07'")},
        OutsideTextCase{"EmptyFolderName", {""}, UTF8, 2, std::string("bmlevel: ''") + MISSING},
        OutsideTextCase{"EmptyFolderNameToList", {"--list", ""}, ASCII, 2, std::string("bmlevel: ''") + MISSING},
        OutsideTextCase{"AFileInPlaceOfTheFolder", {"--list", "DIR/notes\x1b[2J"}, UTF8, 2,
                        "bmlevel: 'DIR/notes\\x1B[2J': not a directory\n"},
        OutsideTextCase{"AFolderInUtf8", {"--list", "/nonexistent/caf\xc3\xa9"}, UTF8, 2,
                        std::string("bmlevel: /nonexistent/caf\xc3\xa9") + MISSING},
        OutsideTextCase{"AFolderInUtf8InAsciiLocale", {"--list", "/nonexistent/caf\xc3\xa9"}, ASCII, 2,
                        std::string("bmlevel: '/nonexistent/caf\\xC3\\xA9'") + MISSING},
        OutsideTextCase{"SetAnEightBitCsi", {"--set", "0", "A", "\x9b" "2J"}, UTF8, 2,
                        usage("invalid difficulty '\\x9B2J' for '--set'" + DIFFICULTIES)},
        OutsideTextCase{"SetAnEncodedCsi", {"--set", "0", "A", "\xc2\x9b" "2J"}, UTF8, 2,
                        usage("invalid difficulty '\\xC2\\x9B2J' for '--set'" + DIFFICULTIES)},
        OutsideTextCase{"SetAnEncodedCsiInAsciiLocale", {"--set", "0", "A", "\xc2\x9b" "2J"}, ASCII, 2,
                        usage("invalid difficulty '\\xC2\\x9B2J' for '--set'" + DIFFICULTIES)},
        OutsideTextCase{"SetASlotWithANewline", {"--set", "0\n", "A", "E"}, UTF8, 2,
                        usage("invalid slot '0\\x0A' for '--set'\nValid slots are 0 to 5.")},
        // Quoted so that, pasted into a shell, the name is the name again.
        OutsideTextCase{"ListAFolderWithASpace", {"--list", "/nonexistent/my saves"}, UTF8, 2,
                        std::string("bmlevel: '/nonexistent/my saves'") + MISSING},
        OutsideTextCase{"ListAFolderWithAQuote", {"--list", "/nonexistent/it's"}, UTF8, 2,
                        std::string("bmlevel: \"/nonexistent/it's\"") + MISSING},
        OutsideTextCase{"ListAFolderWithBothQuotes", {"--list", "/nonexistent/\"it's\""}, UTF8, 2,
                        std::string("bmlevel: '/nonexistent/\"it'\\''s\"'") + MISSING},
        OutsideTextCase{"ListAFolderWithShellSigns", {"--list", "/nonexistent/$HOME;echo *\\"}, ASCII, 2,
                        std::string("bmlevel: '/nonexistent/$HOME;echo *\\'") + MISSING},
        OutsideTextCase{"ListAFolderThatLooksLikeTwoMessages", {"--list", "x': No such file or directory\n"}, UTF8, 2,
                        std::string("bmlevel: 'x'\\'': No such file or directory\\x0A'") + MISSING},
        OutsideTextCase{"SetASlotWithASpace", {"--set", "0 1", "A", "E"}, UTF8, 2,
                        usage("invalid slot '0 1' for '--set'\nValid slots are 0 to 5.")},
        OutsideTextCase{"SetADifficultyWithAQuote", {"--set", "0", "A", "it's"}, UTF8, 2,
                        usage("invalid difficulty \"it's\" for '--set'" + DIFFICULTIES)},
        OutsideTextCase{"SetADifficultyWithAQuoteAndADollar", {"--set", "0", "A", "it's $5"}, UTF8, 2,
                        usage("invalid difficulty 'it'\\''s $5' for '--set'" + DIFFICULTIES)}),
    [](const ::testing::TestParamInfo<OutsideTextCase>& p) { return std::string(p.param.name); });

// The name in a message, given to bash as it is shown, is the folder again.
TEST_F(CommandLine, AFolderNamedInAMessageReadsBackInBash) {
  // The names are printable throughout. A byte shown as \xHH inside single quotes is four plain
  // characters to bash and would not read back as the byte.
  for (const std::string name : {"my saves", "it's", "\"it's\"", "$HOME;echo *\\", "a`b`|c&d", "{", "x{a,b}",
                                 "{1..3}", "#1", "~x", "x': No such file or directory"}) {
    const std::string folder = "/nonexistent/" + name;
    const PlainRun r = run({"--list", folder});
    const std::string start = "bmlevel: ";
    ASSERT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    // Guards the subtractions below: with a shorter message the unsigned lengths would wrap
    // around.
    ASSERT_GT(r.err.size(), start.size() + std::strlen(MISSING)) << r.err;
    ASSERT_EQ(r.err.substr(r.err.size() - std::strlen(MISSING)), MISSING) << r.err;
    // Cut by length from both ends, not by a search, because the last name itself contains the
    // words of the error. For "my saves" the message has 60 bytes: 9 of prefix, 28 of tail, and
    // the 23 between are the quoted folder.
    const std::string shown = r.err.substr(start.size(), r.err.size() - start.size() - std::strlen(MISSING));
    const fs::path script = dir_.path() / "paste.sh";
    // The unnamed stream is closed at the end of this statement, so the script is complete before
    // bash opens it. Writing the text to a file also keeps it from the shell that popen starts,
    // which would interpret the quotes once before bash did. Had the name split into two words,
    // printf would print them without the space, and the comparison would fail.
    std::ofstream(script) << "printf %s " << shown << "\n";
    std::FILE* pipe = popen(("bash " + shell_word(script.string())).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string read_back;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) read_back.append(buffer, n);
    // pclose returns the wait status, so 0 means that bash ran the line and ended without an
    // error, such as an unclosed quote.
    EXPECT_EQ(pclose(pipe), 0) << shown;
    EXPECT_EQ(read_back, folder) << shown;
  }
}

// An unknown TERM is the user's text too: the terminal is told nothing but
// the reason, with TERM's value quoted.
TEST_F(CommandLine, AnUnknownTerminalTypeIsNamedQuoted) {
  SessionOptions options;
  options.directory = dir_.path().string();
  // Holds one example each of an escape sequence, a bell and an 8-bit control, all of which the
  // message must show as \xHH.
  options.env["TERM"] = "nosuch\x1b]2;X\a\x9b" "2J";
  PtySession s(options);
  EXPECT_EQ(s.wait_exit(), 1);
  s.wait_for([] { return false; }, 200);  // whatever is still on its way
  // The whole output is compared, so any sequence sent before the failure would show up. The
  // terminal itself turns the program's newline into \r\n.
  EXPECT_EQ(s.output(), "bmlevel: no terminfo entry for terminal type 'nosuch\\x1B]2;X\\x07\\x9B2J'\r\n");
  EXPECT_EQ(files(), before_);
}

// A save file given for the folder, as dropping one on the program gives
// it: the folder it is in is listed and changed, whatever the case of the
// save's name, from anywhere. Any other file, and a name that leads to no
// file, is refused as before, and nothing is changed.
TEST_F(CommandLine, ASaveFileGivenForTheFolderOpensTheFolderItIsIn) {
  // From here on files() no longer finds slot 3 under its usual name, so before_ cannot serve for
  // the comparison at the end.
  fs::rename(dir_.path() / "SAVEGAM3.BM1", dir_.path() / "SaveGam3.bm1");
  const std::string dir = dir_.path().string();
  PlainOptions from_root;
  // Started away from the saves, the program can reach them only through the path it is given.
  from_root.directory = "/";
  from_root.env["LANG"] = "C.UTF-8";
  const PlainRun by_folder = run_without_terminal({"--list", dir}, from_root);
  ASSERT_EQ(by_folder.exit_code, 0) << by_folder.err;
  EXPECT_EQ(by_folder.out, LIST_UTF8);
  for (const std::string& save : {dir + "/SAVEGAM0.BM1", dir + "/SaveGam3.bm1", dir + "//SAVEGAM2.BM1"}) {
    const PlainRun r = run_without_terminal({"--list", save}, from_root);
    EXPECT_EQ(r.exit_code, 0) << save << ": " << r.err;
    EXPECT_EQ(r.out, by_folder.out) << save;
    EXPECT_EQ(r.err, by_folder.err) << save;
  }
  // A bare file name has no folder part, so the folder must be taken as the working directory.
  const PlainRun here = run({"--list", "SAVEGAM2.BM1"});
  EXPECT_EQ(here.exit_code, 0) << here.err;
  EXPECT_EQ(here.out, LIST_UTF8);

  const PlainRun set = run_without_terminal({"--set", "0", "computer core", "HARD", dir + "/SAVEGAM0.BM1"}, from_root);
  EXPECT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.out, SAVE0 + row(0, "Snake Logan", 11, "Computer Core", "Hard"));
  EXPECT_EQ(read_file(dir_.path() / "SAVEGAM0.BM1"), game::patched(before_[0], 10, 3));
  // Taken after the successful --set, this is the state that the refused runs below must leave
  // alone.
  const auto changed = files();

  const fs::path odd = dir_.path() / "odd";
  fs::create_directory(odd);
  write_file(odd / "notes", make_save("not a save", 0, 1, 1));
  write_file(odd / "SAVEGAM6.BM1", make_save("no such slot", 0, 1, 1));
  write_file(odd / "SAVEGAM0.BM1.bak", make_save("a copy", 0, 1, 1));
  fs::create_symlink("nowhere", odd / "SAVEGAM1.BM1");
  // Opening a FIFO to read waits until something opens it to write. A program that opened this one
  // that way to see what it is would hang here instead of refusing it.
  ASSERT_EQ(mkfifo((odd / "SAVEGAM4.BM1").c_str(), 0600), 0);
  struct Refused {
    std::string path, reason;
  };
  // The lower-case "not a directory" is the program's own wording for a file that exists but is no
  // save of slots 0 to 5. "Not a directory" is the system's text, which comes from the slash after
  // a regular file. The last name differs in case from the file on disk, so it leads nowhere, even
  // though the folder does hold that slot's save.
  for (const Refused& c : {Refused{odd / "notes", "not a directory"}, Refused{odd / "SAVEGAM6.BM1", "not a directory"},
                           Refused{odd / "SAVEGAM0.BM1.bak", "not a directory"},
                           Refused{odd / "SAVEGAM1.BM1", "No such file or directory"},
                           Refused{odd / "SAVEGAM4.BM1", "not a directory"},
                           Refused{dir + "/SAVEGAM0.BM1/", "Not a directory"},
                           Refused{dir + "/savegam0.bm1", "No such file or directory"}}) {
    for (const char* mode : {"--list", "--set"}) {
      std::vector<std::string> args = {mode, c.path};
      // The three values are valid, so the path is the only thing left to refuse.
      if (std::string(mode) == "--set") args = {mode, "0", "A", "E", c.path};
      const PlainRun r = run_without_terminal(args, from_root);
      EXPECT_EQ(r.exit_code, 2) << c.path;
      EXPECT_EQ(r.out, "") << c.path;
      EXPECT_EQ(r.err, "bmlevel: " + c.path + ": " + c.reason + "\n") << c.path;
    }
  }
  EXPECT_EQ(files(), changed);
}

TEST_F(CommandLine, ListFollowsTheLocale) {
  struct LocaleCase {
    const char* lang;
    // A reference is enough, since both lists live as long as the program.
    const std::string& expected;
  };
  for (const LocaleCase& c : {LocaleCase{"C.UTF-8", LIST_UTF8}, LocaleCase{"en_GB.utf8", LIST_UTF8},
                              LocaleCase{"C", LIST_ASCII}, LocaleCase{"POSIX", LIST_ASCII},
                              LocaleCase{"", LIST_ASCII}}) {
    const PlainRun r = run({"--list"}, c.lang);
    EXPECT_EQ(r.exit_code, 0) << c.lang;
    EXPECT_EQ(r.out, c.expected) << c.lang;
    expect_plain_text(r);
  }
  PlainOptions options;
  options.directory = dir_.path().string();
  options.env = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C"}};  // LC_ALL decides
  EXPECT_EQ(run_without_terminal({"--list"}, options).out, LIST_ASCII);
}

TEST_F(CommandLine, JsonParsesTheSameInEveryLocale) {
  // The two runs also swap the options, so their order is shown not to matter.
  const PlainRun utf8 = run({"--list", "--json"}), ascii = run({"--json", "--list"}, "C");
  ASSERT_EQ(utf8.exit_code, 0);
  ASSERT_EQ(ascii.exit_code, 0);
  EXPECT_EQ(utf8.err, "");
  JsonValue a, b;
  std::string error;
  ASSERT_TRUE(parse_json(utf8.out, a, error)) << error << "\n" << utf8.out;
  ASSERT_TRUE(parse_json(ascii.out, b, error)) << error << "\n" << ascii.out;
  // With the C locale the output must be pure ASCII, yet the parsed names below must equal those
  // of the UTF-8 run. The accents therefore have to travel as JSON escapes, not be replaced by
  // plain letters as in LIST_ASCII.
  for (char c : ascii.out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  ASSERT_EQ(a.items.size(), 6u);
  ASSERT_EQ(b.items.size(), 6u);
  for (size_t n = 0; n < 6; ++n) {
    EXPECT_EQ(a.items[n].keys(), b.items[n].keys());
    const JsonValue* name_a = a.items[n].find("name");
    const JsonValue* name_b = b.items[n].find("name");
    // Stops the test if just one side has a name, because the lines below read both pointers after
    // testing one.
    ASSERT_EQ(name_a == nullptr, name_b == nullptr);
    if (name_a != nullptr) {
      EXPECT_EQ(name_a->text, name_b->text);
    }
  }
  EXPECT_EQ(a.items[2].find("name")->text, "Caf\u00E9 \u2190 na\u00EFve");
  EXPECT_EQ(a.items[3].find("letter")->text, "D");
  EXPECT_TRUE(a.items[1].find("empty")->boolean);
}

// Names in another case list as their slots; what the list does not show
// (a name ignored for its case, why a slot is EMPTY) comes on standard
// error, and standard output stays the list.
TEST_F(CommandLine, ListTellsOnStandardErrorWhatTheLinesDoNotShow) {
  fs::rename(dir_.path() / slot_file_name(2), dir_.path() / "savegam2.bm1");
  // A second file for slot 0, with another name and level than the first. The exact spelling
  // SAVEGAM0.BM1 must win, or the list would show "Second Zero".
  write_file(dir_.path() / "SaveGam0.Bm1", make_save("Second Zero", 3, 3));
  fs::create_directory(dir_.path() / slot_file_name(4));
  fs::create_symlink("nowhere", dir_.path() / "savegam5.bm1");
  // The notes come in slot order. Slot 4 is told by its number, but slot 5 by its file name, since
  // that is not the usual spelling.
  const std::string err = wording::name_ignored("SaveGam0.Bm1", "SAVEGAM0.BM1", 0) + "\n" +
                          wording::listed_empty(4, "not a regular file") + "\n" +
                          wording::listed_empty("savegam5.bm1", "No such file or directory") + "\n";
  const PlainRun r = run({"--list"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, LIST_UTF8);
  EXPECT_EQ(r.err, err);
  const PlainRun json = run({"--list", "--json"});
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_EQ(json.err, err);
  JsonValue array;
  std::string error;
  ASSERT_TRUE(parse_json(json.out, array, error)) << error << "\n" << json.out;
  ASSERT_EQ(array.items.size(), 6u);
  EXPECT_EQ(array.items[2].find("name")->text, "Caf\u00E9 \u2190 na\u00EFve");
  EXPECT_EQ(array.items[4].find("problem")->text, "not a regular file");
  EXPECT_EQ(array.items[5].find("problem")->text, "No such file or directory");
  // A slot that simply has no file is no problem; the key is for entries that exist but cannot be
  // used.
  EXPECT_EQ(array.items[1].find("problem"), nullptr);

  const PlainRun set = run({"--set", "2", "b", "e"});
  EXPECT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.err, "");
  // The change must go into the file under the name it already has. Level b is 1 and difficulty e
  // is 1.
  EXPECT_EQ(read_file(dir_.path() / "savegam2.bm1"), game::patched(before_[2], 1, 1));
  EXPECT_FALSE(fs::exists(dir_.path() / slot_file_name(2))) << "--set made a file of its own";
}

TEST_F(CommandLine, ListInAFolderWithoutSavesSaysSo) {
  for (int n = 0; n < 6; ++n) fs::remove(dir_.path() / slot_file_name(n));
  const PlainRun r = run({"--list"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "EMPTY\nEMPTY\nEMPTY\nEMPTY\nEMPTY\nEMPTY\n");
  // canonical() resolves symbolic links, because the program names the real path, which can differ
  // from the one the test used for the temporary folder.
  EXPECT_EQ(r.err, wording::no_saves(fs::canonical(dir_.path()).string()) + "\n");
}

TEST_F(CommandLine, OutputToAFileIsTheSameAsToAPipe) {
  PlainOptions options;
  options.directory = dir_.path().string();
  // The output file lies in the listed folder itself, so the list also has to pass over a name
  // that is no save.
  options.stdout_path = (dir_.path() / "listing.txt").string();
  const PlainRun r = run_without_terminal({"--list"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const Bytes written = read_file(options.stdout_path);
  EXPECT_EQ(std::string(written.begin(), written.end()), LIST_UTF8);
}

TEST_F(CommandLine, AFullDiskIsAnErrorNotASilentSuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  PlainOptions options;
  options.directory = dir_.path().string();
  options.stdout_path = "/dev/full";
  // The first element spells out its type because the type of the whole list is deduced from it;
  // the bare braces after it have none of their own.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--list"}, {"--list", "--json"},
                                                {"--help"}, {"-h"}, {"--version"}, {"-V"}}) {
    SCOPED_TRACE(args.back());
    const PlainRun r = run_without_terminal(args, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, wording::output_failed("No space left on device") + "\n");
  }
}

// A reader of standard output gone away (`bmlevel --list | true`): exit 1
// and the reason, never a death by SIGPIPE (141).
TEST_F(CommandLine, AReaderGoneIsAnErrorNotADeathBySignal) {
  PlainOptions options;
  options.directory = dir_.path().string();
  // Writing to a pipe without a reader raises SIGPIPE, number 13, which a shell reports as 128 +
  // 13 = 141. To get "Broken pipe" as an error instead, the program must not let the signal end
  // it.
  options.stdout_reader_gone = true;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--list"}, {"--list", "--json"},
                                                {"--help"}, {"--version"}}) {
    SCOPED_TRACE(args.back());
    const PlainRun r = run_without_terminal(args, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, wording::output_failed("Broken pipe") + "\n");
  }
  EXPECT_EQ(files(), before_);
}

// --set writes its first line before it changes anything, and changes
// nothing when that line cannot go out (a full disk, a reader gone away, no
// standard output at all: the save's file must not take its place);
// when the line after the change cannot go out, it says the change was made.
TEST_F(CommandLine, SetTellsTheTruthAboutStandardOutput) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const Bytes patched = game::patched(before_[0], 20, 3);
  const std::string before_line = SAVE0;
  struct Case {
    const char* name;
    PlainOptions options;
    std::string err;
    bool changed;
    std::string out;  // what reached the file standard output went to
  };
  PlainOptions full, gone, closed, limited;
  full.stdout_path = "/dev/full";
  gone.stdout_reader_gone = true;
  // A newly opened file gets the lowest free descriptor. With standard output closed that is 1, so
  // a save opened carelessly would receive the lines meant for the user.
  closed.stdout_closed = true;
  // The first line fits below the limit, the second does not; the patch's
  // bytes (up to offset 82) lie below it too.
  limited.stdout_path = (dir_.path().parent_path() / (dir_.path().filename().string() + ".out")).string();
  // Each of the two rows is 65 bytes: 12 for the file name, 25 and 14 for the columns, 9 for the
  // separators, 4 for the mode and the newline. The first fits below 100; the second would end at
  // 130 and is cut after 35 bytes.
  limited.file_size_limit = 100;
  // The flag given to output_failed agrees with the `changed` column: false while the save is
  // untouched, true once the patch is in the file and only the report of it failed.
  const Case cases[] = {
      {"a full disk", full, wording::output_failed("No space left on device", false) + "\n", false, ""},
      {"a reader gone", gone, wording::output_failed("Broken pipe", false) + "\n", false, ""},
      {"no standard output", closed, wording::output_failed("Bad file descriptor", false) + "\n", false, ""},
      {"room for one line", limited, wording::output_failed("File too large", true) + "\n", true,
       before_line},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the save back before each run, so that a case does not depend on what the one before it
    // did.
    write_file(dir_.path() / slot_file_name(0), before_[0]);
    c.options.directory = dir_.path().string();
    const PlainRun r = run_without_terminal({"--set", "0", "d", "h"}, c.options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir_.path() / slot_file_name(0)), c.changed ? patched : before_[0]);
    if (c.name == std::string("room for one line")) {
      const Bytes out = read_file(c.options.stdout_path);
      // The second line is cut at the limit.
      EXPECT_EQ(std::string(out.begin(), out.end()).substr(0, before_line.size()), before_line);
      EXPECT_EQ(out.size(), 100u);
      fs::remove(c.options.stdout_path);
    }
  }
}

// A size limit cuts the patch's write short: the save is put back, and the
// program, not killed by SIGXFSZ, says so.
TEST_F(CommandLine, SetLeavesTheSaveAsItWasWhenThePatchCannotBeWritten) {
  PlainOptions options;
  options.directory = dir_.path().string();
  // Falls below the patch's last offset, 82, so writing the save is what fails. Standard output is
  // a pipe here, and the limit applies to regular files only.
  options.file_size_limit = 80;
  const PlainRun r = run_without_terminal({"--set", "0", "d", "h"}, options);
  EXPECT_EQ(r.exit_code, 1);
  // The second row repeats the first: it reports what the save holds after the failed attempt, not
  // what was asked for.
  EXPECT_EQ(r.out, SAVE0 + SAVE0);
  EXPECT_EQ(r.err, wording::not_written(0, "File too large") + "\n");
  EXPECT_EQ(files(), before_);
}

// A copy cut short is no save: --set leaves it alone, --list shows it as the
// slot menu does, and --list --json says why it cannot be changed.
TEST_F(CommandLine, AFileTooShortToBeASaveIsRefusedAndNamed) {
  // Three bytes hold no complete name, level or difficulty. Slot 1 was empty, so the other rows of
  // the list stay as they were.
  write_file(dir_.path() / slot_file_name(1), Bytes{'a', 'b', 'c'});
  const auto before = files();
  const PlainRun set = run({"--set", "1", "a", "e"});
  EXPECT_EQ(set.exit_code, 1);
  EXPECT_EQ(set.out, "");
  EXPECT_EQ(set.err, wording::too_short(1, 3) + "\n");
  EXPECT_EQ(files(), before);
  const PlainRun list = run({"--list"});
  EXPECT_EQ(list.exit_code, 0);
  // Written out because row() would leave a space after the last dash, where there is no mode. The
  // substr skips SAVE0 and the 6 bytes of "EMPTY\n", and so goes on with slot 2.
  EXPECT_EQ(list.out, SAVE0 + "SAVEGAM1.BM1 -                           - Down Town      -\n" + LIST_UTF8.substr(SAVE0.size() + 6));
  EXPECT_EQ(list.err, wording::listed_too_short(1, 3) + "\n");
  // An empty file is said so.
  write_file(dir_.path() / slot_file_name(1), Bytes{});
  EXPECT_EQ(run({"--list"}).err, wording::listed_too_short(1, 0) + "\n");
  EXPECT_EQ(run({"--set", "1", "a", "e"}).err, wording::too_short(1, 0) + "\n");
  // Back to three bytes after the empty file, as the reason checked below names the size.
  write_file(dir_.path() / slot_file_name(1), Bytes{'a', 'b', 'c'});
  const PlainRun json = run({"--list", "--json"});
  JsonValue value;
  std::string error;
  ASSERT_TRUE(parse_json(json.out, value, error)) << error;
  // at() throws if the array is too short, which fails the test cleanly, as the number of items is
  // not asserted first.
  const JsonValue* problem = value.items.at(1).find("problem");
  ASSERT_NE(problem, nullptr) << json.out;
  EXPECT_EQ(problem->text, wording::too_short_reason(3));
  EXPECT_EQ(value.items.at(0).find("problem"), nullptr);
}

TEST_F(CommandLine, OnATerminalNothingIsDrawnAndTheTerminalStaysAsItWas) {
  // Both runs share the folder, and the list comes first because it expects the saves untouched.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--list"}, std::vector<std::string>{"--set", "0", "b", "m"}}) {
    SessionOptions options;
    options.directory = dir_.path().string();
    options.args = args;
    PtySession s(options);
    EXPECT_EQ(s.wait_exit(), 0);
    s.wait_for([] { return false; }, 200);  // whatever is still on its way
    const std::string out = s.output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no escape sequence";
    EXPECT_FALSE(s.view().altscreen);
    EXPECT_EQ(s.view().mouse, 0);
    // Echo and line editing are switched by flags in c_lflag, and the treatment of typed input by
    // c_iflag, so a program that had gone into raw mode and not come back would differ here.
    const termios before = s.initial_settings(), after = s.current_settings();
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(out.find("Bio Menace"), std::string::npos) << "no credit line";
    if (args[0] == "--list") {
      std::string crlf;
      // The terminal sends each newline as \r\n, so the expected text is converted the same way
      // before the exact comparison.
      for (char c : LIST_UTF8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      EXPECT_EQ(out, crlf);
    } else {
      std::string crlf;
      for (char c : SAVE0 + row(0, "Snake Logan", 11, "High Rise", "Medium"))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      EXPECT_EQ(out, crlf);
    }
  }
  auto expected = before_;
  // Level b is 1 and difficulty m is 2; the --list run must have left no trace of its own.
  expected[0] = game::patched(expected[0], 1, 2);
  EXPECT_EQ(files(), expected);
}

TEST_F(CommandLine, HelpDescribesBothModes) {
  const PlainRun r = run({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  // Looked up as fragments, so the help may be laid out anew as long as these phrases stay whole.
  // One broken across two lines would not be found.
  for (const char* text : {"--list", "--json", "--set SLOT LEVEL DIFFICULTY", "bmlevel --set 0 D hard", "Ctrl-Z",
                           "whatever the case", "whole or not at all"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

}  // namespace
