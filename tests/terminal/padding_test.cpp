// Padding delays in terminfo strings are for tputs; written out they would
// show as text. The back end drops them as tputs reads them, and keeps every
// "$<" that is no delay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/terminal/terminfo.h"

// Last: its macros (lines, columns, ...) would clash with names above.
#include <curses.h>
#include <term.h>

namespace {

struct PaddingCase {
  const char* code;
  const char* sent;
  // tputs writes the same bytes. Where it does not, the text is no delay by
  // the terminfo syntax, which tputs reads loosely and eats part of: we keep
  // it whole.
  bool as_tputs;
};

constexpr PaddingCase padding_cases[] = {
    // Delays: a number with at most one decimal place, then "*" and "/" in
    // any order and number.
    {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J", true},
    {"\x1b[K$<3>\x1b[m$<2>", "\x1b[K\x1b[m", true},
    {"a$<0>b", "ab", true},
    {"a$<5*>b", "ab", true},
    {"a$<5/>b", "ab", true},
    {"$<5*/>\x1b[A", "\x1b[A", true},
    {"$<5/*>\x1b[A", "\x1b[A", true},
    {"a$<5**>b", "ab", true},
    {"a$<5//>b", "ab", true},
    {"a$<5*/*>b", "ab", true},
    {"\x1b[1m$<1.5>", "\x1b[1m", true},
    {"\x1b[1m$<.5*>", "\x1b[1m", true},
    {"a$<1.5/*>b", "ab", true},
    {"a$<5.>b", "ab", true},
    {"$<2>$<3/>", "", true},
    {"a$<5>>b", "a>b", true},
    {"a$<$<5>b", "a$<b", true},
    // Not delays: kept.
    {"", "", true},
    {"$<", "$<", true},
    {"a$<5", "a$<5", true},
    {"a$<5*/", "a$<5*/", true},
    {"a$<5x", "a$<5x", true},
    {"$<>", "$<>", true},
    {"$<x>", "$<x>", true},
    {"a$<abc>b", "a$<abc>b", true},
    {"a$<*>b", "a$<*>b", true},
    {"a$<x5>b", "a$<x5>b", true},
    {"a$<5x>b", "a$<5x>b", false},
    {"a$<5 >b", "a$<5 >b", false},
    {"a$<5*x>b", "a$<5*x>b", false},
    {"a$<1.55>b", "a$<1.55>b", false},
    {"a$<1.5.5>b", "a$<1.5.5>b", false},
    {"a$<.>b", "a$<.>b", false},
    // A "$" before a delay is text; tputs reads "$$" as a pair and so keeps
    // the delay.
    {"$$<2>$", "$$", false},
};

void PrintTo(const PaddingCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.code)); }

class TerminfoPadding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(TerminfoPadding, DelaysAreDroppedAndOtherTextKept) {
  EXPECT_EQ(ti_strip_padding(GetParam().code), GetParam().sent) << GetParam().code;
}

std::string tputs_output;
int collect(int c) {
  if (c != 0) tputs_output.push_back(static_cast<char>(c));  // NUL: a pad character
  return c;
}

// The same bytes as ncurses' own tputs, which the delays were written for,
// but where the table says otherwise.
TEST_P(TerminfoPadding, AsTputsWritesIt) {
  int status = 0;
  ASSERT_EQ(setupterm("xterm", STDOUT_FILENO, &status), OK);
  tputs_output.clear();
  tputs(GetParam().code, 1, collect);
  del_curterm(cur_term);
  if (GetParam().as_tputs) EXPECT_EQ(tputs_output, GetParam().sent) << GetParam().code;
  else EXPECT_NE(tputs_output, GetParam().sent) << GetParam().code;
}

std::string case_name(const ::testing::TestParamInfo<PaddingCase>& info) { return "Form" + std::to_string(info.index); }

INSTANTIATE_TEST_SUITE_P(Forms, TerminfoPadding, ::testing::ValuesIn(padding_cases), case_name);

TEST(TerminfoPaddingExpanded, ParameterisedStringsLoseTheirDelays) {
  EXPECT_EQ(ti_expand("\x1b[%i%p1%d;%p2%dH$<5>", 2, 3), "\x1b[3;4H");
  EXPECT_EQ(ti_expand("\x1b[%p1%dL$<5/*>", 4), "\x1b[4L");
}

}  // namespace
