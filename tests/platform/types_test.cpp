// Names compared as DOS compares them: ASCII letters in any case, every
// other byte as it is.
#include "platform/pc/types.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct NameCase {
  std::string_view a, b;
  bool same;
};

const NameCase NAME_CASES[] = {
    {"SAVEGAM0.BM1", "SAVEGAM0.BM1", true},
    {"savegam0.bm1", "SAVEGAM0.BM1", true},
    {"SaveGam0.Bm1", "sAVEgAM0.bM1", true},
    {"SAVEGAM0.BM1", "SAVEGAM1.BM1", false},
    {"SAVEGAM0.BM1", "SAVEGAM0.BM", false},    // a prefix is not the name
    {"SAVEGAM0.BM", "SAVEGAM0.BM1", false},
    {"", "", true},
    {"[", "{", false},                          // '[' and '{' are 0x20 apart, as 'A' and 'a'
    {"@", "`", false},
    {"\xC9", "\xE9", false},                   // bytes above ASCII are never folded
    {"\xE9", "\xE9", true},
    {std::string_view("A\0B", 3), "A", false},  // a NUL inside counts as a byte
};

TEST(AsciiSameAnyCase, OnlyAsciiLettersFold) {
  for (const NameCase& c : NAME_CASES) {
    EXPECT_EQ(ascii_same_any_case(c.a, c.b), c.same) << '"' << c.a << "\" ~ \"" << c.b << '"';
    EXPECT_EQ(ascii_same_any_case(c.b, c.a), c.same) << "reversed: \"" << c.a << "\" ~ \"" << c.b << '"';
  }
}

}  // namespace
