// Outside text in diagnostics: no byte that could act on a terminal gets
// through, and plain text reads as it is.
#include "platform/pc/quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/program.h"
#include "support/wordings.h"

namespace {

// One input with the output expected of quote_text and quote_name; what quote_value must give is
// built from `text` in the test body. That holds only for inputs without a single quote, so a name
// such as it's belongs in shell_cases.
struct QuoteCase {
  const char* name;
  // A std::string and not a char pointer, so that a NUL can stand inside: nul_inside passes its
  // length, 3, explicitly.
  std::string input;
  // When false, even well-formed UTF-8 is shown byte by byte: C3 A9 becomes \xC3\xA9.
  bool utf8;
  std::string text;   // quote_text
  std::string shown;  // quote_name
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failure would dump the object's raw bytes.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class Quote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quote, ShowsEveryUnsafeByteAsHex) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(quote_text(c.input, c.utf8), c.text);
  EXPECT_EQ(quote_name(c.input, c.utf8), c.shown);
  EXPECT_EQ(quote_value(c.input, c.utf8), "'" + c.text + "'");
}

// Expected escapes are literal text: "\\x1B" is the four characters \x1B. Some literals are split
// in two because a hex escape takes every hex digit that follows, so "\x9b2J" would be read as
// \x9b2. Bytes C2 9F are valid UTF-8 but encode a control, so they become hex, while C2 A0, the
// next code point, passes. After a broken sequence the scan must not swallow what follows: in E2
// 1B [ m both E2 and 1B are escaped and "[m" stays.
const QuoteCase quote_cases[] = {
    {"plain", "/home/you/dosbox", true, "/home/you/dosbox", "/home/you/dosbox"},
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

// The name becomes part of the test's name, so each row needs a unique one made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Quote, ::testing::ValuesIn(quote_cases),
                         [](const ::testing::TestParamInfo<QuoteCase>& param_info) { return std::string(param_info.param.name); });

// Names a shell would read otherwise, quoted as GNU's shell-escape quoting
// quotes them (as `ls --quoting-style=shell-escape` and the messages of
// GNU's tools show them), in a UTF-8 locale.
struct ShellCase {
  const char* name;
  std::string input;
  std::string shown;  // quote_name
  // Quoted even where `shown` is bare; in rows where `shown` is already quoted the two are equal.
  std::string value;  // quote_value
  // Rows that set this skip the comparison with ls, but must still survive the trip through sh and
  // bash.
  bool beyond_gnu = false;  // quoted where GNU's ls leaves it bare: bash would expand it
};

void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class ShellQuote : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellQuote, QuotesAsGnuToolsDo) {
  const ShellCase& c = GetParam();
  EXPECT_EQ(quote_name(c.input, true), c.shown);
  EXPECT_EQ(quote_value(c.input, true), c.value);
  // The tests' own rule for the names they expect in lines.
  if (c.input.find_first_of("\n\xff") == std::string::npos) {
    // Holds the helper to the same table as quote_name, so the two cannot drift apart on these
    // names. Rows with a newline or an FF byte expect hex and are left out.
    EXPECT_EQ(wording::shown_name(c.input), c.shown);
  }
}

// A single quote alone calls for double quotes: it's gives "it's". If another character rules
// those out, the text goes between single quotes and each quote inside becomes '\'': it's $x gives
// 'it'\''s $x'. Position counts too: # and ~ need quoting only in front, and a brace when it is
// the whole name or part of an expansion. Rows also serve as real file names further down.
const ShellCase shell_cases[] = {
    {"plain", "SAVEGAM0.BM1", "SAVEGAM0.BM1", "'SAVEGAM0.BM1'"},
    {"harmless_signs", "a%b+c,d-e.f:g]h_i@j", "a%b+c,d-e.f:g]h_i@j", "'a%b+c,d-e.f:g]h_i@j'"},
    {"path", "/home/you/dosbox", "/home/you/dosbox", "'/home/you/dosbox'"},
    {"leading_dash", "-a", "-a", "'-a'"},
    {"space", "my saves", "'my saves'", "'my saves'"},
    {"single_quote", "it's", "\"it's\"", "\"it's\""},
    {"single_quote_alone", "'", "\"'\"", "\"'\""},
    {"single_quote_and_space", "a b'c", "\"a b'c\"", "\"a b'c\""},
    {"single_quote_and_dollar", "it's $x", "'it'\\''s $x'", "'it'\\''s $x'"},
    {"single_quote_and_bang", "it's!", "'it'\\''s!'", "'it'\\''s!'"},
    {"single_then_double_quote", "'\"", "''\\''\"'", "''\\''\"'"},
    {"both_quotes", "a'b\"c", "'a'\\''b\"c'", "'a'\\''b\"c'"},
    {"double_quote", "a\"b", "'a\"b'", "'a\"b'"},
    {"dollar", "a$b", "'a$b'", "'a$b'"},
    {"backslash", "a\\b", "'a\\b'", "'a\\b'"},
    {"semicolon", "a;b", "'a;b'", "'a;b'"},
    {"star", "a*b", "'a*b'", "'a*b'"},
    {"question_mark", "a?b", "'a?b'", "'a?b'"},
    {"equals", "a=b", "'a=b'", "'a=b'"},
    {"bracket", "a[b", "'a[b'", "'a[b'"},
    {"caret", "a^b", "'a^b'", "'a^b'"},
    {"backquote", "a`b", "'a`b'", "'a`b'"},
    {"pipe", "a|b", "'a|b'", "'a|b'"},
    {"ampersand", "a&b", "'a&b'", "'a&b'"},
    {"parenthesis", "a(b", "'a(b'", "'a(b'"},
    {"less_than", "a<b", "'a<b'", "'a<b'"},
    {"bang_first", "!a", "'!a'", "'!a'"},
    {"hash_first", "#a", "'#a'", "'#a'"},
    {"hash_inside", "a#b", "a#b", "'a#b'"},
    {"tilde_first", "~a", "'~a'", "'~a'"},
    {"tilde_last", "a~", "a~", "'a~'"},
    {"brace_alone", "{", "'{'", "'{'"},
    {"closing_brace_alone", "}", "'}'", "'}'"},
    {"braces", "{}", "{}", "'{}'"},
    {"brace_inside", "a{b", "a{b", "'a{b'"},
    {"hash_first_and_quote", "#a's", "\"#a's\"", "\"#a's\""},
    {"hash_inside_and_quote", "a#b's", "'a#b'\\''s'", "'a#b'\\''s'"},
    {"tilde_first_and_quote", "~'", "\"~'\"", "\"~'\""},
    {"tilde_last_and_quote", "a~'", "'a~'\\'''", "'a~'\\'''"},
    {"brace_and_quote", "{'", "'{'\\'''", "'{'\\'''"},
    // Brace expansion: bash makes several words of these.
    {"brace_list", "x{a,b}", "'x{a,b}'", "'x{a,b}'", true},
    {"brace_sequence", "{1..3}", "'{1..3}'", "'{1..3}'", true},
    {"brace_list_nested", "a{b{c,d}}", "'a{b{c,d}}'", "'a{b{c,d}}'", true},
    {"brace_list_and_quote", "it's{a,b}", "'it'\\''s{a,b}'", "'it'\\''s{a,b}'", true},
    {"brace_comma_outside", "a,{b}", "a,{b}", "'a,{b}'"},
    {"brace_comma_after", "{b},c", "{b},c", "'{b},c'"},
    {"brace_one_dot", "{a.b}", "{a.b}", "'{a.b}'"},
    {"brace_unclosed_list", "{a,b", "{a,b", "'{a,b'"},
    {"question_mark_and_quote", "a?b's", "'a?b'\\''s'", "'a?b'\\''s'"},
    {"looks_like_a_message", "x': No such", "\"x': No such\"", "\"x': No such\""},
    {"utf8", "caf\xc3\xa9", "caf\xc3\xa9", "'caf\xc3\xa9'"},
    {"utf8_and_quote", "caf\xc3\xa9's", "\"caf\xc3\xa9's\"", "\"caf\xc3\xa9's\""},
    {"empty", "", "''", "''"},
    // A byte shown as \xHH: between single quotes, every single quote as '\''.
    {"quote_and_newline", "x': No such\n", "'x'\\'': No such\\x0A'", "'x'\\'': No such\\x0A'"},
    {"quote_and_invalid_byte", "it's\xff", "'it'\\''s\\xFF'", "'it'\\''s\\xFF'"},
    {"spaces_quotes_and_backslash", "Bio Menace 'x' \\", "'Bio Menace '\\''x'\\'' \\'",
     "'Bio Menace '\\''x'\\'' \\'"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShellQuote, ::testing::ValuesIn(shell_cases),
                         [](const ::testing::TestParamInfo<ShellCase>& param_info) { return std::string(param_info.param.name); });

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
std::string command_output(const std::string& command);

// What bash prints for `script`, run from a file as a user's script runs:
// bash expands braces, which sh does not.
std::string bash_output(const std::string& script) {
  ScopedTempDir dir;
  const std::filesystem::path file = dir.path() / "paste.sh";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before bash opens it. Going through a file also spares the script a second layer of
  // quoting.
  std::ofstream(file) << script << "\n";
  return command_output("bash '" + file.string() + "'");
}

// Runs the command through popen's shell and returns its standard output unchanged; the exit
// status is ignored. The text for a failed popen matches no row's input, so the comparison fails
// instead of passing unnoticed.
std::string command_output(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "(no shell)";
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Each printable file name of the table: GNU's ls quotes it alike, and the
// quoted name or value given to the shell is the text again.
TEST(ShellQuoteCheck, LsQuotesAlikeAndTheShellReadsItBack) {
  for (const ShellCase& c : shell_cases) {
    // The shell does not turn \xFF between single quotes back into a byte, so names shown in hex
    // cannot make the round trip.
    const bool printable = c.input.find_first_of("\n\xff") == std::string::npos;
    if (!printable) continue;
    // The quoted text is pasted in as it is, so missing quotes show: a bare my saves would be two
    // words, and printf would repeat %s and print mysaves.
    EXPECT_EQ(command_output("printf %s " + quote_name(c.input, true)), c.input) << c.name;
    EXPECT_EQ(command_output("printf %s " + quote_value(c.input, true)), c.input) << c.name;
    EXPECT_EQ(bash_output("printf %s " + quote_name(c.input, true)), c.input) << c.name;
    // An empty string names no file, and a slash would point into another directory.
    if (c.input.empty() || c.input.find('/') != std::string::npos || c.beyond_gnu) continue;
    ScopedTempDir dir;
    std::ofstream(dir.path() / c.input).put('x');
    // The new file must be the sole entry listed. No path is given, so this relies on
    // ScopedTempDir making its directory the current one. The UTF-8 locale lets ls show accented
    // letters as they are.
    EXPECT_EQ(command_output("LC_ALL=C.UTF-8 ls --quoting-style=shell-escape"), c.shown + "\n") << c.name;
  }
}
#endif

}  // namespace
