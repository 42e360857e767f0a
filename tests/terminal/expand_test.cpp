// Parameterised strings expanded by the program's own code give what
// ncurses' tiparm gives: every cursor code of this machine's database, and
// each operation of the language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/terminal/terminfo.h"
#include "platform/terminal/terminfo_file.h"
#include "terminal/ncurses_oracle.h"

namespace fs = std::filesystem;

namespace {

// Neighbours such as 9 and 10, 95 and 96 or 99 and 100 fall on both sides of a change in digit
// count or of a condition in the patterns below. Each pattern is run with all 22 x 22 = 484 pairs.
const int PARAMS[] = {0, 1, 2, 7, 9, 10, 23, 24, 31, 32, 79, 80, 95, 96, 99, 100, 127, 199, 254, 255, 1000, 9999};

void expect_as_ncurses(const std::string& pattern) {
  for (int p1 : PARAMS)
    for (int p2 : PARAMS)
      ASSERT_EQ(ti_expand(pattern, p1, p2), ti_strip_padding(ncurses_expand(pattern, p1, p2)))
          << ::testing::PrintToString(pattern) << " with " << p1 << ", " << p2;
}

TEST(TerminfoExpand, EveryCursorCodeOfTheDatabase) {
  std::set<std::string> patterns;
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty walk instead of an
    // exception.
    for (const auto& file : fs::recursive_directory_iterator(folder, error)) {
      if (!file.is_regular_file()) continue;
      std::ifstream in(file.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      const std::string text = bytes.str();
      TerminfoEntry entry;
      if (!entry.parse(text)) continue;
      const TerminfoCaps caps = entry.caps();
      // Many terminals share the same codes; the set keeps one of each, so the pairs are not run
      // again for every entry.
      patterns.emplace(caps.cup);
      patterns.emplace(caps.cuf);
    }
  }
  // Entries without a code may leave an empty string, which must not count as a pattern when
  // deciding to skip.
  patterns.erase("");
  if (patterns.empty()) GTEST_SKIP() << "no terminfo database on this machine";
  // Guards against a parser that turns down nearly every file and lets the test pass on the few
  // left.
  EXPECT_GT(patterns.size(), 50u);
  for (const std::string& pattern : patterns) expect_as_ncurses(pattern);
}

// The name becomes part of the test's name, where GoogleTest wants letters and digits only.
struct ExpandCase {
  const char* name;
  const char* pattern;
};

class TerminfoLanguage : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(TerminfoLanguage, AsNcursesExpandsIt) { expect_as_ncurses(GetParam().pattern); }

// The conditions are picked so that PARAMS reaches their branches: in Ansi256, 7 gives "37m", 9
// gives "91m" and 23 gives "38;5;23m" after the bracket.
INSTANTIATE_TEST_SUITE_P(
    Codes, TerminfoLanguage,
    ::testing::Values(
        ExpandCase{"Percent", "100%%"}, ExpandCase{"Decimal", "\x1b[%p1%d;%p2%dH"},
        ExpandCase{"Increment", "\x1b[%i%p1%d;%p2%dH"}, ExpandCase{"Swapped", "\x1b[%i%p2%d;%p1%dH"},
        ExpandCase{"Widths", "%p1%3d|%p2%03d|%p1%:-4d|%p2%.3d|%p1% d"},
        ExpandCase{"Radixes", "%p1%o %p2%x %p1%X %p2%#x %p1%#o"},
        ExpandCase{"Characters", "\x1b=%p1%' '%+%c%p2%' '%+%c"}, ExpandCase{"CharacterZero", "[%p1%c]"},
        ExpandCase{"Constants", "%{12}%{5}%-%d %{7}%{3}%*%d %{20}%{6}%/%d %{20}%{6}%m%d"},
        ExpandCase{"ByZero", "%p1%{0}%/%d %p2%{0}%m%d"},
        ExpandCase{"Bits", "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d %p1%!%d"},
        ExpandCase{"Comparisons", "%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d%p1%p2%A%d%p1%p2%O%d"},
        ExpandCase{"Condition", "%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;"},
        ExpandCase{"ElseIf", "%?%p1%{10}%<%tsmall%e%p1%{100}%<%tmid%ebig%;"},
        ExpandCase{"Nested", "%?%p1%t%?%p2%ta%eb%;%ec%;."},
        ExpandCase{"Variables", "%p1%Pa%p2%Pb%gb%ga%d%d%p1%PZ%gZ%d"},
        ExpandCase{"Xor", "\x0c%p2%'`'%^%c%p1%'`'%^%c"},
        ExpandCase{"DecimalBelow96", "%p1%{96}%<%t%p1%{32}%+%c%e%p1%d%;"},
        ExpandCase{"EmptyStack", "%d%+%d"}, ExpandCase{"UnknownCode", "a%yb%"},
        ExpandCase{"Padding", "\x1b[%p1%dL$<5*/>"}, ExpandCase{"Ansi256", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"}),
    [](const ::testing::TestParamInfo<ExpandCase>& p) { return std::string(p.param.name); });

// What ncurses cannot be asked: arithmetic past int's range wraps, a width
// too large for any terminal is not expanded, and %s (no strings here) is
// empty.
TEST(TerminfoExpand, EdgesNcursesCannotShow) {
  // 131072 squared is 2 to the 34th, whose low 32 bits are all zero.
  EXPECT_EQ(ti_expand("%p1%p1%*%d", 65536 * 2), "0");
  EXPECT_EQ(ti_expand("%{2147483647}%{1}%+%d", 0), "-2147483648");
  // The divisor is made as 0 - 1. The lowest int divided by -1 does not fit an int and has to wrap
  // to itself.
  EXPECT_EQ(ti_expand("%p1%{0}%{1}%-%/%d", -2147483647 - 1), "-2147483648");
  EXPECT_EQ(ti_expand("[%p1%s]", 5), "[]");
  EXPECT_EQ(ti_expand("a%p1%99999db", 5).substr(0, 1), "a");
  // Only a bound on the length is checked, so what stands in for the refused width is left open.
  EXPECT_LT(ti_expand("a%p1%99999db", 5).size(), 20u);
  EXPECT_EQ(ti_expand("", 1, 2), "");
}

}  // namespace
