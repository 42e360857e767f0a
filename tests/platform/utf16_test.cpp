// UTF-16 and UTF-8 both ways: what a wide command line and wide file names
// become, and what goes back to the system.
#include "platform/pc/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf16, ConvertsBothWays) {
  const struct {
    std::u16string wide;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"C:\\Games\\Bio Menace", "C:\\Games\\Bio Menace"},
      {u"C:\\Spiele\\Bio Menace \u0413\u043e\u0441\u0442\u044c", "C:\\Spiele\\Bio Menace \xD0\x93\xD0\xBE\xD1\x81\xD1\x82\xD1\x8C"},
      {u"caf\u00e9", "caf\xC3\xA9"},
      {u"\u2553\u2500", "\xE2\x95\x93\xE2\x94\x80"},
      {u"\U0001F3AE game", "\xF0\x9F\x8E\xAE game"},  // beyond 16 bits: a surrogate pair
      {u"\u07FF\u0800\uFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_from_utf16(c.wide), c.utf8) << c.utf8;
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.wide) << c.utf8;
  }
}

TEST(Utf16, ALoneSurrogateComesBackAsItWas) {
  for (const std::u16string& wide : {std::u16string(1, u'\xD800'), std::u16string(u"a") + u'\xDC00' + u"b",
                                     std::u16string(1, u'\xDBFF') + u"x"}) {
    const std::string utf8 = utf8_from_utf16(wide);
    EXPECT_EQ(utf16_from_utf8(utf8), wide);
  }
  EXPECT_EQ(utf8_from_utf16(std::u16string(1, u'\xD800')), "\xED\xA0\x80");
}

TEST(Utf16, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  const struct {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"\x80", u"\uFFFD"},                     // a stray continuation byte
      {"a\xC3", u"a\uFFFD"},                   // cut short at the end
      {"\xC3(", u"\uFFFD("},                   // cut short by another character
      {"\xE2\x95", u"\uFFFD"},                 // two of three bytes
      {"\xC0\xAF", u"\uFFFD\uFFFD"},           // an over-long '/', never a path separator
      {"\xE0\x80\xAF", u"\uFFFD"},             // over-long in three bytes
      {"\xF4\x90\x80\x80", u"\uFFFD"},         // past U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
      {"ok\x82" "ok", u"ok\uFFFDok"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_from_utf8(c.utf8), c.wide) << testing::PrintToString(c.utf8);
}

TEST(Utf16, AWideCommandLineBecomesUtf8ArgumentsOneForOne) {
  const std::u16string folder = u"C:\\Spiele\\Bio Menace \u0413\u043e\u0441\u0442\u044c";
  const std::u16string empty;
  const std::u16string lone = std::u16string(u"x") + u'\xD83C';
  const char16_t* argv[] = {u"bmlevel.exe", u"--list", folder.c_str(), empty.c_str(), lone.c_str(), nullptr};
  const std::vector<std::string> expected = {
      "bmlevel.exe", "--list", "C:\\Spiele\\Bio Menace \xD0\x93\xD0\xBE\xD1\x81\xD1\x82\xD1\x8C", "",
      "x\xED\xA0\xBC"};
  EXPECT_EQ(utf8_arguments(5, argv), expected);
  EXPECT_EQ(utf8_arguments(2, argv), std::vector<std::string>(expected.begin(), expected.begin() + 2));
  EXPECT_TRUE(utf8_arguments(0, argv).empty());
  // argc past the list's end stops at its null.
  EXPECT_EQ(utf8_arguments(9, argv), expected);
}

}  // namespace
