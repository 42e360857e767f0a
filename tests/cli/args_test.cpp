// The command-line parser: every form of argument list it may meet, and
// what it makes of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/args.h"

namespace {

// One row of the parser's table: the arguments to pass and what each field of the resulting
// CliArgs must hold. Rows are filled by position, so the order of the fields is part of the
// table's format, and a new field belongs at the end with a default, as `json` and `values` have,
// so that the rows already there still compile and keep their meaning.
struct ParseCase {
  // Becomes the last part of the test's name through the lambda that ends the instantiation.
  // GoogleTest takes only letters, digits and underscores there, and no name twice in one table.
  const char* name;
  std::vector<std::string> args;  // after the program name
  CliMode mode;
  // A null pointer and "" are different expectations: {} must leave no folder given, while {""}
  // must give a folder whose name is empty.
  const char* directory;  // nullptr: none given
  // The whole message, compared to the letter; "" where the arguments are accepted.
  const char* error;
  bool json = false;
  std::vector<std::string> values = {"", "", ""};  // --set's slot, level and difficulty
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of ParseCase.
// Without it a failure would show the row as a dump of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Lays the arguments out as main() receives them and runs cli_parse on them. The pointers are
// borrowed from `args`, so those strings must live until the call is over. No system is passed,
// which leaves cli_parse its default one; the question mark test needs a chosen system and so
// builds its own list.
CliArgs parse(const std::vector<std::string>& args, bool utf8) {
  std::vector<const char*> argv = {"bmlevel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  // main() is promised a null pointer after the last argument, so the parser gets one here too.
  argv.push_back(nullptr);
  // The closing null is not counted: {"a", "b"} makes four entries with the program name and the
  // null, and a count of 3.
  return cli_parse(static_cast<int>(argv.size() - 1), argv.data(), utf8);
}

class Parse : public ::testing::TestWithParam<ParseCase> {};

// Runs once for each row, as in a UTF-8 locale. The checks do not stop at the first failure, so
// one run shows every field that is wrong.
TEST_P(Parse, GivesTheModeTheFolderOrTheReason) {
  const ParseCase& c = GetParam();
  const CliArgs args = parse(c.args, true);
  EXPECT_EQ(args.mode, c.mode);
  // Needed besides the comparison of the names: with no folder and with an empty one `directory`
  // is "" both times, and only this flag tells them apart.
  EXPECT_EQ(args.has_directory, c.directory != nullptr);
  // Rows for help, version and usage errors expect no folder even when one was read first:
  // {"saves", "-q"} must not leave "saves" behind.
  EXPECT_EQ(args.directory, c.directory != nullptr ? c.directory : "");
  EXPECT_EQ(args.error, c.error);
  EXPECT_EQ(args.json, c.json);
  // The inner parentheses keep the macro from splitting the braced list at its commas. Rows that
  // end in help or an error expect three empty values, even when --set had already read its own,
  // as in {"--set", "0", "a", "e", "-h"}.
  EXPECT_EQ((std::vector<std::string>{args.slot, args.level, args.difficulty}), c.values);
}

// Short names keep a row on one line or two.
constexpr CliMode EDITOR = CliMode::Editor, HELP = CliMode::Help, VERSION = CliMode::Version,
                  USAGE = CliMode::UsageError, LIST = CliMode::List, SET = CliMode::Set;
// Names the bare `true` in a row. A --set row has to write `false` in that place to reach the
// values behind it.
constexpr bool JSON = true;

// The rows also fix which finding wins. The first of help, version or an unknown option decides,
// so {"--bogus", "--help"} is an error, but an extra operand gives way to a later -h: {"a", "b",
// "-h"} is help. --set takes the next three arguments whatever they look like, so "--json" and
// "-h" can be its values. After "--" it is a plain operand: in {"--", "--set", "0", "a", "e"} the
// folder is "--set", and "0" is the extra operand.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Parse,
    ::testing::Values(
        ParseCase{"Nothing", {}, EDITOR, nullptr, ""},
        ParseCase{"AFolder", {"saves"}, EDITOR, "saves", ""},
        ParseCase{"AFolderWithSpaces", {"my saves/bio menace"}, EDITOR, "my saves/bio menace", ""},
        ParseCase{"AnEmptyOperandIsAFolderName", {""}, EDITOR, "", ""},
        ParseCase{"ALoneDashIsAFolderName", {"-"}, EDITOR, "-", ""},
        ParseCase{"DoubleDashEndsTheOptions", {"--", "-h"}, EDITOR, "-h", ""},
        ParseCase{"DoubleDashThenAFolder", {"--", "saves"}, EDITOR, "saves", ""},
        ParseCase{"DoubleDashAlone", {"--"}, EDITOR, nullptr, ""},
        ParseCase{"SecondDoubleDashIsAnOperand", {"--", "--"}, EDITOR, "--", ""},
        ParseCase{"Help", {"--help"}, HELP, nullptr, ""},
        ParseCase{"ShortHelp", {"-h"}, HELP, nullptr, ""},
        ParseCase{"Version", {"--version"}, VERSION, nullptr, ""},
        ParseCase{"ShortVersion", {"-V"}, VERSION, nullptr, ""},
        ParseCase{"HelpAfterAFolder", {"saves", "--help"}, HELP, nullptr, ""},
        ParseCase{"HelpWinsOverExtraOperands", {"a", "b", "-h"}, HELP, nullptr, ""},
        ParseCase{"FirstOfHelpAndVersionDecides", {"-V", "--help"}, VERSION, nullptr, ""},
        ParseCase{"ShortCluster", {"-hV"}, HELP, nullptr, ""},
        ParseCase{"UnknownLongOption", {"--bogus"}, USAGE, nullptr, "unrecognized option '--bogus'"},
        ParseCase{"UnknownLongOptionWithValue", {"--bogus=1"}, USAGE, nullptr, "unrecognized option '--bogus=1'"},
        ParseCase{"LongOptionsAreNotAbbreviated", {"--he"}, USAGE, nullptr, "unrecognized option '--he'"},
        ParseCase{"LongOptionsAreCaseSensitive", {"--HELP"}, USAGE, nullptr, "unrecognized option '--HELP'"},
        ParseCase{"HelpTakesNoValue", {"--help=yes"}, USAGE, nullptr, "option '--help' doesn't allow an argument"},
        ParseCase{"UnknownShortOption", {"-x"}, USAGE, nullptr, "invalid option -- 'x'"},
        ParseCase{"ShortOptionsAreCaseSensitive", {"-v"}, USAGE, nullptr, "invalid option -- 'v'"},
        ParseCase{"UnknownOptionBeforeHelp", {"--bogus", "--help"}, USAGE, nullptr, "unrecognized option '--bogus'"},
        ParseCase{"UnknownOptionAfterAFolder", {"saves", "-q"}, USAGE, nullptr, "invalid option -- 'q'"},
        ParseCase{"ExtraOperand", {"a", "b"}, USAGE, nullptr, "extra operand 'b'"},
        ParseCase{"ExtraOperandNamesTheSecond", {"a", "b", "c"}, USAGE, nullptr, "extra operand 'b'"},
        ParseCase{"ExtraOperandAfterDoubleDash", {"a", "--", "-b"}, USAGE, nullptr, "extra operand '-b'"},
        // The command-line mode.
        ParseCase{"List", {"--list"}, LIST, nullptr, ""},
        ParseCase{"ListAFolder", {"--list", "saves"}, LIST, "saves", ""},
        ParseCase{"ListAFolderNamedFirst", {"saves", "--list"}, LIST, "saves", ""},
        ParseCase{"ListTwice", {"--list", "--list"}, LIST, nullptr, ""},
        ParseCase{"ListJson", {"--list", "--json"}, LIST, nullptr, "", JSON},
        ParseCase{"JsonBeforeList", {"--json", "saves", "--list"}, LIST, "saves", "", JSON},
        ParseCase{"Set", {"--set", "0", "d", "hard"}, SET, nullptr, "", false, {"0", "d", "hard"}},
        ParseCase{"SetAFolder", {"--set", "5", "Secret Level 3", "e", "saves"}, SET, "saves", "", false,
                  {"5", "Secret Level 3", "e"}},
        ParseCase{"SetAfterAFolder", {"saves", "--set", "1", "b", "m"}, SET, "saves", "", false, {"1", "b", "m"}},
        ParseCase{"SetTakesItsValuesAsTheyAre", {"--set", "-1", "--json", "-h"}, SET, nullptr, "", false,
                  {"-1", "--json", "-h"}},
        ParseCase{"SetThenHelp", {"--set", "0", "a", "e", "-h"}, HELP, nullptr, ""},
        ParseCase{"HelpWinsOverList", {"--list", "--help"}, HELP, nullptr, ""},
        ParseCase{"SetWithoutValues", {"--set"}, USAGE, nullptr, "option '--set' needs three values: SLOT LEVEL DIFFICULTY"},
        ParseCase{"SetWithTwoValues", {"--set", "0", "a"}, USAGE, nullptr,
                  "option '--set' needs three values: SLOT LEVEL DIFFICULTY"},
        ParseCase{"SetTwice", {"--set", "0", "a", "e", "--set", "1", "b", "m"}, USAGE, nullptr,
                  "option '--set' given twice"},
        ParseCase{"SetWithEquals", {"--set=0", "a", "e"}, USAGE, nullptr,
                  "option '--set' takes its values as separate arguments"},
        ParseCase{"ListTakesNoValue", {"--list=yes"}, USAGE, nullptr, "option '--list' doesn't allow an argument"},
        ParseCase{"ListIsNotAbbreviated", {"--lis"}, USAGE, nullptr, "unrecognized option '--lis'"},
        ParseCase{"JsonAlone", {"--json"}, USAGE, nullptr, "option '--json' goes with '--list'"},
        ParseCase{"JsonWithSet", {"--set", "0", "a", "e", "--json"}, USAGE, nullptr, "option '--json' goes with '--list'"},
        ParseCase{"ListAndSet", {"--list", "--set", "0", "a", "e"}, USAGE, nullptr,
                  "options '--list' and '--set' cannot be used together"},
        ParseCase{"ListTwoFolders", {"--list", "a", "b"}, USAGE, nullptr, "extra operand 'b'"},
        ParseCase{"SetValuesAfterDoubleDashAreOperands", {"--", "--set", "0", "a", "e"}, USAGE, nullptr,
                  "extra operand '0'"},
        ParseCase{"AFolderNamedLikeTheOption", {"--", "--list"}, EDITOR, "--list", ""}),
    [](const ::testing::TestParamInfo<ParseCase>& p) { return std::string(p.param.name); });

// An option or operand a message names comes from outside: every byte that
// could act on a terminal is shown as \xHH, in any locale; text outside
// ASCII stays as it is only in a UTF-8 one.
struct QuotedCase {
  const char* name;
  // May hold raw control bytes. A hex escape in C++ swallows every hex digit after it, so a byte
  // followed by such a digit needs the literal split, as in "b\x9b" "2J".
  std::vector<std::string> args;
  // Whether the locale is a UTF-8 one; the same two bytes after "caf" stay as they are with true
  // and become \xC3\xA9 with false.
  bool utf8;
  // The doubled backslash stands for one printed backslash: "\\x1B" is four visible characters,
  // while "\x1b" in `args` is a single byte.
  const char* error;
};

void PrintTo(const QuotedCase& c, std::ostream* os) { *os << c.name; }

class QuotedInTheMessage : public ::testing::TestWithParam<QuotedCase> {};

// Every row is an argument list the parser must refuse, so the mode is fixed here and the row
// carries only the message.
TEST_P(QuotedInTheMessage, ShowsUnsafeBytesAsHex) {
  const QuotedCase& c = GetParam();
  const CliArgs args = parse(c.args, c.utf8);
  EXPECT_EQ(args.mode, CliMode::UsageError);
  EXPECT_EQ(args.error, c.error);
}

// Being valid UTF-8 is not enough to stay as it is: C2 9B encodes a control character and is shown
// as hex, while C3 A9 is a letter and is kept. A short option is named by one byte, so "-\xc3\xa9"
// shows \xC3 alone, half a character, even in a UTF-8 locale. A value refused by --help is not
// quoted at all, so its bell never reaches the message.
INSTANTIATE_TEST_SUITE_P(
    OutsideText, QuotedInTheMessage,
    ::testing::Values(
        QuotedCase{"ExtraOperandClearingTheScreen", {"a", "b\x1b[2J"}, true, "extra operand 'b\\x1B[2J'"},
        QuotedCase{"ExtraOperandWithAnEightBitCsi", {"a", "b\x9b" "2J"}, true, "extra operand 'b\\x9B2J'"},
        QuotedCase{"ExtraOperandWithAnEncodedCsi", {"a", "b\xc2\x9b" "2J"}, true, "extra operand 'b\\xC2\\x9B2J'"},
        QuotedCase{"ExtraOperandWithANewline", {"a", "b\nc"}, false, "extra operand 'b\\x0Ac'"},
        QuotedCase{"ExtraOperandEmpty", {"a", ""}, true, "extra operand ''"},
        QuotedCase{"ExtraOperandInUtf8", {"a", "caf\xc3\xa9"}, true, "extra operand 'caf\xc3\xa9'"},
        QuotedCase{"ExtraOperandInUtf8InAsciiLocale", {"a", "caf\xc3\xa9"}, false, "extra operand 'caf\\xC3\\xA9'"},
        QuotedCase{"ShortOptionEscape", {"-\x1b"}, true, "invalid option -- '\\x1B'"},
        QuotedCase{"ShortOptionDelete", {"-\x7f"}, false, "invalid option -- '\\x7F'"},
        QuotedCase{"ShortOptionFirstByteOfUtf8", {"-\xc3\xa9"}, true, "invalid option -- '\\xC3'"},
        QuotedCase{"LongOptionSettingTheTitle", {"--\x1b]2;X\x07"}, true, "unrecognized option '--\\x1B]2;X\\x07'"},
        QuotedCase{"LongOptionWithAnEscapeInItsValue", {"--bogus=\x1b[2J"}, true,
                   "unrecognized option '--bogus=\\x1B[2J'"},
        QuotedCase{"LongOptionWithABellInItsValue", {"--help=\x07"}, true, "option '--help' doesn't allow an argument"}),
    [](const ::testing::TestParamInfo<QuotedCase>& p) { return std::string(p.param.name); });

// A save file given for DIRECTORY: the folder it is in, on each system's
// paths, or false for any other name.
struct SaveFolderCase {
  const char* name;
  const char* path;
  // Given in each row, so both systems' path rules are tested wherever the tests run.
  CliSystem system;
  // Ends with the separator as it was typed, "bm//" included, or is "." when the path is a name
  // alone.
  const char* folder;  // nullptr: not a save file's name
};
void PrintTo(const SaveFolderCase& c, std::ostream* os) { *os << c.name; }

class SaveFileFolder : public ::testing::TestWithParam<SaveFolderCase> {};

// Checks both the answer and the output string, which must change only when the answer is true.
TEST_P(SaveFileFolder, IsTheFolderOfASaveAlone) {
  const SaveFolderCase& c = GetParam();
  // A marker no row expects as a folder: if it is still there after a refusal, the function wrote
  // nothing.
  std::string folder = "untouched";
  EXPECT_EQ(cli_save_file_folder(c.path, c.system, folder), c.folder != nullptr);
  EXPECT_EQ(folder, c.folder != nullptr ? c.folder : "untouched");
}

constexpr CliSystem POSIX = CliSystem::Posix, WINDOWS = CliSystem::Windows;

// The folder is everything up to and including the last separator. Slots 0 to 5 are accepted in
// either case of letters, and slot 6 is not. A backslash separates only on Windows; on Posix it is
// part of the name, which then is no save file's. A drive without a separator stays that way:
// "d:savegam1.bm1" gives "d:" and not "d:\", which would be the root instead of the drive's
// current folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, SaveFileFolder,
    ::testing::Values(
        SaveFolderCase{"InAFolder", "/home/you/bm/SAVEGAM0.BM1", POSIX, "/home/you/bm/"},
        SaveFolderCase{"MixedCase", "games/SaveGam5.bm1", POSIX, "games/"},
        SaveFolderCase{"LowerCase", "savegam3.bm1", POSIX, "."},
        SaveFolderCase{"AtTheRoot", "/SAVEGAM2.BM1", POSIX, "/"},
        SaveFolderCase{"DoubledSeparator", "bm//SAVEGAM1.BM1", POSIX, "bm//"},
        SaveFolderCase{"BackslashIsAPosixName", "bm\\SAVEGAM1.BM1", POSIX, nullptr},
        SaveFolderCase{"SlotSix", "bm/SAVEGAM6.BM1", POSIX, nullptr},
        SaveFolderCase{"AnotherFile", "bm/CONFIG.BM1", POSIX, nullptr},
        SaveFolderCase{"ASuffix", "bm/SAVEGAM0.BM1.bak", POSIX, nullptr},
        SaveFolderCase{"APrefix", "bm/xSAVEGAM0.BM1", POSIX, nullptr},
        SaveFolderCase{"TrailingSeparator", "bm/SAVEGAM0.BM1/", POSIX, nullptr},
        SaveFolderCase{"AFolderPath", "/home/you/bm", POSIX, nullptr},
        SaveFolderCase{"Empty", "", POSIX, nullptr},
        SaveFolderCase{"NonAsciiCaseIsNotFolded", "bm/SAVEGAM0.BM\xc4\xb1", POSIX, nullptr},
        SaveFolderCase{"WindowsFolder", "C:\\Games\\Bio Menace\\SAVEGAM4.BM1", WINDOWS, "C:\\Games\\Bio Menace\\"},
        SaveFolderCase{"WindowsMixedCase", "C:\\Games\\BM\\Savegam4.Bm1", WINDOWS, "C:\\Games\\BM\\"},
        SaveFolderCase{"WindowsForwardSlashes", "C:/Games/BM/SAVEGAM0.BM1", WINDOWS, "C:/Games/BM/"},
        SaveFolderCase{"WindowsDriveRoot", "D:\\SAVEGAM1.BM1", WINDOWS, "D:\\"},
        SaveFolderCase{"WindowsDriveAlone", "d:savegam1.bm1", WINDOWS, "d:"},
        SaveFolderCase{"WindowsShare", "\\\\nas\\games\\SAVEGAM2.BM1", WINDOWS, "\\\\nas\\games\\"},
        SaveFolderCase{"WindowsNameAlone", "SAVEGAM0.BM1", WINDOWS, "."},
        SaveFolderCase{"WindowsStreamIsNoSave", "C:\\BM\\SAVEGAM0.BM1:x", WINDOWS, nullptr},
        SaveFolderCase{"WindowsAnotherFile", "C:\\BM\\BMENACE1.EXE", WINDOWS, nullptr}),
    [](const ::testing::TestParamInfo<SaveFolderCase>& p) { return std::string(p.param.name); });

// cmd.exe's "C:\dir\" arrives as C:\dir": the last '"' is the '\' typed.
TEST(CmdQuotedFolder, ATrailingQuoteIsTheBackslashTyped) {
  // Only a quote at the very end counts: C:" becomes C:\, while a"b, a path that already ends in a
  // backslash and an empty argument are refused.
  const struct {
    const char* argument;
    const char* folder;  // nullptr: not such an argument
  } cases[] = {
      {"C:\\Games\\Bio Menace\"", "C:\\Games\\Bio Menace\\"},
      {"C:\"", "C:\\"},
      {"\\\\nas\\games\"", "\\\\nas\\games\\"},
      {"Bio Menace\"", "Bio Menace\\"},
      {"C:\\Games\\Bio Menace", nullptr},
      {"C:\\Games\\Bio Menace\\", nullptr},
      {"a\"b", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    // The rows have no names here, so a failure in either check below is reported with the
    // argument it came from.
    SCOPED_TRACE(c.argument);
    // Set anew for each row, so that a folder left by the row before cannot pass for this one's
    // result.
    std::string folder = "untouched";
    EXPECT_EQ(cli_cmd_quoted_folder(c.argument, folder), c.folder != nullptr);
    EXPECT_EQ(folder, c.folder != nullptr ? c.folder : "untouched");
  }
}


// The help's other spellings: -? on every system, /? on Windows only (on
// Linux it names a folder), and neither once "--" has ended the options.
TEST(Parse, QuestionMarkAsksForTheHelpAsEachSystemHasIt) {
  // The same argument is listed under both systems where they differ: "/?" is help on Windows and
  // a folder's name on Posix.
  const struct {
    CliSystem system;
    std::vector<std::string> args;
    CliMode mode;
    // "" where no folder is expected; unlike ParseCase, a null pointer is not used here.
    const char* directory;
  } cases[] = {
      {CliSystem::Windows, {"/?"}, CliMode::Help, ""},
      {CliSystem::Windows, {"-?"}, CliMode::Help, ""},
      {CliSystem::Windows, {"C:\\Games", "/?"}, CliMode::Help, ""},
      {CliSystem::Windows, {"--list", "/?"}, CliMode::Help, ""},
      {CliSystem::Windows, {"--", "/?"}, CliMode::Editor, "/?"},
      {CliSystem::Posix, {"-?"}, CliMode::Help, ""},
      {CliSystem::Posix, {"saves", "-?"}, CliMode::Help, ""},
      {CliSystem::Posix, {"/?"}, CliMode::Editor, "/?"},
      {CliSystem::Posix, {"--", "-?"}, CliMode::Editor, "-?"},
  };
  for (const auto& c : cases) {
    // Built as in parse(), with the system as a further argument to cli_parse.
    std::vector<const char*> argv = {"bmlevel"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const CliArgs args = cli_parse(static_cast<int>(argv.size() - 1), argv.data(), true, c.system);
    // In each row the question mark comes last, so the last argument and the system say what was
    // tried. A row must not have an empty list, since back() needs an element.
    const std::string shown = c.args.back() + (c.system == CliSystem::Windows ? " on Windows" : " on Linux");
    EXPECT_EQ(args.mode, c.mode) << shown;
    EXPECT_EQ(args.directory, c.directory) << shown;
  }
}

}  // namespace
