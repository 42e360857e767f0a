// The documents a user reads besides --help: the manual page's template and
// the README must name every option the command line knows, so that a new
// option cannot be left out of them.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "cli/args.h"

namespace {

std::string read_source_file(const std::string& relative) {
  std::ifstream in(std::string(BMLEVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The manual page's text as it reads: the escaped dashes as dashes, the
// font changes dropped.
std::string man_text(std::string page) {
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  return std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
}

// Whether `text` holds `option` as a word of its own: "--list" is not found
// in "--listing", nor "-h" in "--help".
bool names(const std::string& text, const std::string& option) {
  auto part_of_a_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; };
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    const bool starts = at == 0 || !part_of_a_word(text[at - 1]);
    const size_t end = at + option.size();
    const bool ends = end == text.size() || !part_of_a_word(text[end]);
    if (starts && ends) return true;
  }
  return false;
}

TEST(Documents, TheWordTestFindsOnlyWholeOptions) {
  EXPECT_TRUE(names("run bmlevel --list now", "--list"));
  EXPECT_TRUE(names("`--list`", "--list"));
  EXPECT_FALSE(names("--listing", "--list"));
  EXPECT_FALSE(names("--help", "-h"));
  EXPECT_FALSE(names("-hx", "-h"));
  EXPECT_TRUE(names(man_text(".BR \\-h \", \" \\fB\\-\\-help\\fR"), "-h"));
  EXPECT_TRUE(names(man_text(".BR \\-h \", \" \\fB\\-\\-help\\fR"), "--help"));
}

TEST(Documents, NameEveryOption) {
  const std::string manual = man_text(read_source_file("docs/bmlevel.1.in"));
  const std::string readme = read_source_file("README.md");
  ASSERT_FALSE(manual.empty()) << "docs/bmlevel.1.in not read";
  ASSERT_FALSE(readme.empty()) << "README.md not read";
  ASSERT_FALSE(cli_option_spellings().empty());
  for (const std::string& option : cli_option_spellings()) {
    EXPECT_TRUE(names(manual, option)) << "docs/bmlevel.1.in does not name " << option;
    EXPECT_TRUE(names(readme, option)) << "README.md does not name " << option;
  }
}

// The help is made from the same table: every option is in it, in the
// column where the texts begin.
TEST(Documents, TheHelpNamesEveryOption) {
  const std::string help = cli_help_text();
  for (const std::string& option : cli_option_spellings())
    EXPECT_TRUE(names(help, option)) << option << "\n" << help;
  EXPECT_NE(help.find("\n  --list         print the six slots"), std::string::npos) << help;
  EXPECT_NE(help.find("\n  -h, --help     show this text and exit\n"), std::string::npos) << help;
  EXPECT_NE(help.find("\n  --set SLOT LEVEL DIFFICULTY\n                 change slot SLOT"), std::string::npos) << help;
}

}  // namespace
