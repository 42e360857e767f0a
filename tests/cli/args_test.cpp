// The command-line parser: every form of argument list it may meet, and
// what it makes of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/args.h"

namespace {

struct ParseCase {
  const char* name;
  std::vector<std::string> args;  // after the program name
  CliMode mode;
  const char* directory;  // nullptr: none given
  const char* error;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, GivesTheModeTheFolderOrTheReason) {
  const ParseCase& c = GetParam();
  std::vector<const char*> argv = {"bmlevel"};
  for (const std::string& a : c.args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const CliArgs args = cli_parse(static_cast<int>(argv.size() - 1), argv.data());
  EXPECT_EQ(args.mode, c.mode);
  EXPECT_EQ(args.has_directory, c.directory != nullptr);
  EXPECT_EQ(args.directory, c.directory != nullptr ? c.directory : "");
  EXPECT_EQ(args.error, c.error);
}

constexpr CliMode EDITOR = CliMode::Editor, HELP = CliMode::Help, VERSION = CliMode::Version,
                  USAGE = CliMode::UsageError;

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
        ParseCase{"ExtraOperandAfterDoubleDash", {"a", "--", "-b"}, USAGE, nullptr, "extra operand '-b'"}),
    [](const ::testing::TestParamInfo<ParseCase>& p) { return std::string(p.param.name); });

}  // namespace
