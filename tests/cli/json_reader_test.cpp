// The JSON reader the command-line tests read the program's output with:
// it must refuse what is not JSON, or those tests could pass on bad output.
#include <gtest/gtest.h>

#include <string>

#include "support/json.h"

namespace {

// The name doubles as the suffix of the generated test's name, so it must be unique within the
// list and made of letters and digits.
struct ReaderCase {
  const char* name;
  std::string text;
  bool valid;
};
// gtest finds this by argument lookup when it describes a parameter. Writing the name alone keeps
// the raw control bytes of some texts out of the test log.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class JsonReader : public ::testing::TestWithParam<ReaderCase> {};

// The reader's own error text is shown on a mismatch, which tells where a text that should have
// been accepted was refused.
TEST_P(JsonReader, AcceptsJsonAndOnlyJson) {
  JsonValue value;
  std::string error;
  EXPECT_EQ(parse_json(GetParam().text, value, error), GetParam().valid) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonReader,
    ::testing::Values(ReaderCase{"Array", " [1, -2.5e3, true, false, null, \"x\", {}, []] ", true},
                      ReaderCase{"Object", "{\"a\": {\"b\": [\"\\u263A\\\"\\\\\"]}}", true},
                      ReaderCase{"Utf8", "\"caf\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80\"", true},
                      ReaderCase{"SurrogatePair", "\"\\uD83D\\uDE00\"", true},
                      ReaderCase{"TrailingComma", "[1, 2,]", false},
                      ReaderCase{"MemberTrailingComma", "{\"a\": 1,}", false},
                      ReaderCase{"SingleQuotes", "['a']", false},
                      ReaderCase{"RawControlByte", "\"a\x1B[m\"", false},
                      ReaderCase{"RawNewline", "\"a\nb\"", false},
                      ReaderCase{"BadEscape", "\"\\x41\"", false},
                      ReaderCase{"ShortUnicodeEscape", "\"\\u26\"", false},
                      ReaderCase{"LoneSurrogate", "\"\\uD83D\"", false},
                      ReaderCase{"Latin1Byte", "\"caf\xE9\"", false},
                      ReaderCase{"OverlongUtf8", "\"\xC0\xAF\"", false},
                      ReaderCase{"Unterminated", "[\"abc", false},
                      ReaderCase{"TwoValues", "[] []", false},
                      ReaderCase{"LeadingZero", "[01]", false},
                      ReaderCase{"BareWord", "[True]", false},
                      ReaderCase{"Empty", "", false}),
    [](const ::testing::TestParamInfo<ReaderCase>& p) { return std::string(p.param.name); });

// The keys are given as b, a, c, so a reader that sorted its members would fail here.
TEST(JsonReaderValues, KeepsMembersInOrderWithTheirValues) {
  JsonValue value;
  std::string error;
  ASSERT_TRUE(parse_json("{\"b\": \"\\u00e9\\n\", \"a\": 7, \"c\": null}", value, error)) << error;
  EXPECT_EQ(value.keys(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(value.find("b")->text, "\xC3\xA9\n");
  EXPECT_EQ(value.find("a")->number, 7);
  EXPECT_TRUE(value.find("c")->is_null());
  // An absent member gives a null pointer, unlike "c", which is present and holds a JSON null.
  EXPECT_EQ(value.find("d"), nullptr);
}

}  // namespace
