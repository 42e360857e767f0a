// The size notice: read whole at every terminal or console window size,
// wrapped at word boundaries, centred, naming the size needed and the size
// there is, and how to leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/notice.h"

#include "support/wordings.h"

namespace {

// Rows come before columns here, while the notice text names columns first: rows 25 and cols 79
// read as "79 x 25".
struct NoticeCase {
  const char* name;
  int rows, cols;
  std::vector<std::string> lines;  // as shown, top to bottom
  const char* display = "terminal";
};

// Found by argument-dependent lookup, so it must stay in the namespace of NoticeCase; without it a
// failure would dump the struct's raw bytes.
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class Notice : public ::testing::TestWithParam<NoticeCase> {};

// What keys do while the notice shows, on a line of its own where it fits.
const std::string KEYS = "Ctrl-C leaves; other keys do nothing until it is large enough.";

TEST_P(Notice, IsWrappedWholeAndCentred) {
  const NoticeCase& c = GetParam();
  // The size needed is fixed at 25 rows by 80 columns for all these cases.
  const std::vector<NoticeLine> notice = size_notice(c.rows, c.cols, 25, 80, c.display);
  std::vector<std::string> texts;
  for (const NoticeLine& line : notice) texts.push_back(line.text);
  EXPECT_EQ(texts, c.lines);
  // An assertion and not an expectation, because front() below is undefined on an empty vector.
  ASSERT_FALSE(notice.empty());
  // Centred: the block top to bottom, each line left to right (an odd cell
  // left over goes below and to the right).
  EXPECT_EQ(notice.front().row, (c.rows - static_cast<int>(notice.size())) / 2);
  // In the "Sixty" case the first line has 57 characters, so it starts at column (60 - 57) / 2 =
  // 1, with one cell free on its left and two on its right.
  for (size_t i = 0; i < notice.size(); ++i) {
    const NoticeLine& line = notice[i];
    const int length = static_cast<int>(line.text.size());
    EXPECT_EQ(line.row, notice.front().row + static_cast<int>(i));
    EXPECT_EQ(line.col, (c.cols - length) / 2) << line.text;
    EXPECT_GE(line.col, 0);
    // Needed beside the check for a negative column: 11 characters in 10 columns give (10 - 11) /
    // 2 = 0, which passes that check although the line runs over the edge.
    EXPECT_LE(line.col + length, c.cols) << line.text;
    EXPECT_LT(line.row, c.rows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TerminalSizes, Notice,
    ::testing::Values(
        NoticeCase{"OneColumnShort", 25, 79, {"bmlevel needs a terminal of at least 80 x 25; this one is 79 x 25.", KEYS}},
        NoticeCase{"OneRowShort", 24, 80, {"bmlevel needs a terminal of at least 80 x 25; this one is 80 x 24.", KEYS}},
        NoticeCase{"Wide", 10, 200, {"bmlevel needs a terminal of at least 80 x 25; this one is 200 x 10.", KEYS}},
        NoticeCase{"Sixty",
                   20,
                   60,
                   {"bmlevel needs a terminal of at least 80 x 25; this one is", "60 x 20.",
                    "Ctrl-C leaves; other keys do nothing until it is large", "enough."}},
        NoticeCase{"Forty",
                   10,
                   40,
                   {"bmlevel needs a terminal of at least", "80 x 25; this one is 40 x 10.",
                    "Ctrl-C leaves; other keys do nothing", "until it is large enough."}},
        // Too few rows for what keys do: the way out alone.
        NoticeCase{"FortyByThree",
                   3,
                   40,
                   {"bmlevel needs a terminal of at least", "80 x 25; this one is 40 x 3.", "Ctrl-C leaves."}},
        NoticeCase{"Twenty",
                   5,
                   20,
                   {"bmlevel needs a", "terminal of at least", "80 x 25; this one is", "20 x 5.", "Ctrl-C leaves."}},
        // The way out before the longer words for the size.
        NoticeCase{"TwentyByFour", 4, 20, {"bmlevel needs", "80 x 25; this one is", "20 x 4.", "Ctrl-C leaves."}},
        NoticeCase{"OneWideRow", 1, 200, {"bmlevel needs a terminal of at least 80 x 25; this one is 200 x 1."}},
        NoticeCase{"TooFewRowsForTheWholeSentence", 3, 20, {"bmlevel needs", "80 x 25; this one is", "20 x 3."}},
        NoticeCase{"Twelve", 3, 12, {"Needs", "80 x 25, has", "12 x 3."}},
        NoticeCase{"TenByTwo", 2, 10, {"Needs", "80 x 25."}},
        NoticeCase{"OneRow", 1, 10, {"80 x 25"}},
        NoticeCase{"FiveByTwo", 2, 5, {"80 x", "25"}},
        NoticeCase{"OneCell", 1, 1, {"8"}},
        NoticeCase{"ConsoleWindow",
                   20,
                   60,
                   {"bmlevel needs a console window of at least 80 x 25; this one", "is 60 x 20.",
                    "Ctrl-C leaves; other keys do nothing until it is large", "enough."},
                   "console window"},
        NoticeCase{"NarrowConsoleWindow",
                   10,
                   40,
                   {"bmlevel needs a console window of at", "least 80 x 25; this one is 40 x 10.",
                    "Ctrl-C leaves; other keys do nothing", "until it is large enough."},
                   "console window"}),
    [](const ::testing::TestParamInfo<NoticeCase>& p) { return std::string(p.param.name); });

// One dimension of zero is enough to give an empty list, whatever the other is.
TEST(Notice, NothingForATerminalWithoutCells) {
  EXPECT_TRUE(size_notice(0, 80, 25, 80, "terminal").empty());
  EXPECT_TRUE(size_notice(25, 0, 25, 80, "terminal").empty());
}

TEST(Notice, NamesTheSizeTheScreenNeeds) {
  const std::vector<NoticeLine> notice = size_notice(30, 100, 43, 80, "terminal");
  ASSERT_EQ(notice.size(), 2u);
  EXPECT_EQ(notice[0].text + " " + notice[1].text, wording::size_notice("terminal", 100, 30, 80, 43));
}

}  // namespace
