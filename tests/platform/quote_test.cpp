// Outside text in diagnostics: no byte that could act on a terminal gets
// through, and plain text reads as it is.
#include "platform/pc/quote.h"

#include <gtest/gtest.h>

namespace {

// The two results differ only in the quotes: quote_name adds them when a byte was escaped or the
// input is empty, and otherwise returns the plain text.
struct QuoteCase {
  const char* name;
  // A std::string and not a C string, because one input holds a NUL byte.
  std::string input;
  bool utf8;
  std::string text;   // quote_text
  std::string shown;  // quote_name
};

// Names the case in a failure message, so that the raw control bytes of its input are not what
// identifies it.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class Quote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quote, ShowsEveryUnsafeByteAsHex) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(quote_text(c.input, c.utf8), c.text);
  EXPECT_EQ(quote_name(c.input, c.utf8), c.shown);
  // quote_value puts quotes around the text in every case, even where quote_name leaves them out.
  EXPECT_EQ(quote_value(c.input, c.utf8), "'" + c.text + "'");
}

// With utf8 set, well-formed sequences pass, except the control characters U+0080 to U+009F: C2 9F
// is escaped while C2 A0, the next character, is kept. Malformed sequences are escaped byte by
// byte, and a lead byte does not swallow what follows, so E2 before an escape character gives
// \xE2\x1B. Without utf8, bytes from 0x80 up are escaped. Backslashes and quotes in the input stay
// as they are. Some literals are split because a hex escape takes all the hex digits after it:
// "\x9b2J" would read 9b2 as one number.
const QuoteCase quote_cases[] = {
    {"plain", "/home/you/dosbox", true, "/home/you/dosbox", "/home/you/dosbox"},
    {"spaces_and_quotes", "Bio Menace 'x' \\", false, "Bio Menace 'x' \\", "Bio Menace 'x' \\"},
    {"empty", "", true, "", "''"},
    {"osc_title", "/nonexistent/\x1b]2;X\a", true, "/nonexistent/\\x1B]2;X\\x07", "'/nonexistent/\\x1B]2;X\\x07'"},
    {"csi_clear", "b\x1b[2J", true, "b\\x1B[2J", "'b\\x1B[2J'"},
    {"newline_tab_del", "a\nb\tc\x7f", true, "a\\x0Ab\\x09c\\x7F", "'a\\x0Ab\\x09c\\x7F'"},
    {"nul_inside", std::string("a\0b", 3), true, "a\\x00b", "'a\\x00b'"},
    {"c1_byte", "x\x9b" "2J", true, "x\\x9B2J", "'x\\x9B2J'"},
    {"c1_utf8_encoded", "x\xc2\x9b" "2J", true, "x\\xC2\\x9B2J", "'x\\xC2\\x9B2J'"},
    {"c1_last_utf8", "\xc2\x9f", true, "\\xC2\\x9F", "'\\xC2\\x9F'"},
    {"latin1_nbsp_utf8", "\xc2\xa0" "caf\xc3\xa9", true, "\xc2\xa0" "caf\xc3\xa9", "\xc2\xa0" "caf\xc3\xa9"},
    {"cyrillic_utf8", "\xd0\x93\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c", true, "\xd0\x93\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c",
     "\xd0\x93\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c"},
    {"three_and_four_bytes", "\xe2\x95\x94\xf0\x9f\x98\x80", true, "\xe2\x95\x94\xf0\x9f\x98\x80",
     "\xe2\x95\x94\xf0\x9f\x98\x80"},
    {"utf8_in_ascii_locale", "caf\xc3\xa9", false, "caf\\xC3\\xA9", "'caf\\xC3\\xA9'"},
    {"lone_continuation", "a\x80z", true, "a\\x80z", "'a\\x80z'"},
    {"overlong_slash", "\xc0\xaf", true, "\\xC0\\xAF", "'\\xC0\\xAF'"},
    {"overlong_three", "\xe0\x80\xaf", true, "\\xE0\\x80\\xAF", "'\\xE0\\x80\\xAF'"},
    {"surrogate", "\xed\xa0\x80", true, "\\xED\\xA0\\x80", "'\\xED\\xA0\\x80'"},
    {"beyond_unicode", "\xf4\x90\x80\x80", true, "\\xF4\\x90\\x80\\x80", "'\\xF4\\x90\\x80\\x80'"},
    {"cut_short", "ab\xe2\x95", true, "ab\\xE2\\x95", "'ab\\xE2\\x95'"},
    {"lead_then_escape", "\xe2\x1b[m", true, "\\xE2\\x1B[m", "'\\xE2\\x1B[m'"},
    {"c1_byte_in_ascii_locale", "\x85x\x9b", false, "\\x85x\\x9B", "'\\x85x\\x9B'"},
    {"bytes_never_in_utf8", "\xc1\xbf\xf5\x80\xfe\xff", true, "\\xC1\\xBF\\xF5\\x80\\xFE\\xFF",
     "'\\xC1\\xBF\\xF5\\x80\\xFE\\xFF'"},
};

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Quote, ::testing::ValuesIn(quote_cases),
                         [](const ::testing::TestParamInfo<QuoteCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
