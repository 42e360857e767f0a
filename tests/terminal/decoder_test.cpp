#include "platform/terminal/decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Inputs written compactly: "K4800" a key, "M4,9" a move to row 4, column 9,
// "P0" / "R1" a press / release of a PC button, "Z" the suspend character.
std::string describe(const std::vector<TerminalInput>& inputs) {
  std::string s;
  // The longest item is a move with two ints of 11 characters each: 24 characters and the
  // terminating NUL, so 32 bytes hold any of them.
  char item[32];
  for (const TerminalInput& in : inputs) {
    switch (in.kind) {
      case TerminalInput::Kind::Key: std::snprintf(item, sizeof item, "K%04X", in.key); break;
      case TerminalInput::Kind::MouseMove: std::snprintf(item, sizeof item, "M%d,%d", in.row, in.col); break;
      case TerminalInput::Kind::MousePress: std::snprintf(item, sizeof item, "P%d", in.button); break;
      case TerminalInput::Kind::MouseRelease: std::snprintf(item, sizeof item, "R%d", in.button); break;
      case TerminalInput::Kind::Suspend: std::snprintf(item, sizeof item, "Z"); break;
    }
    // The space goes before each item but the first, so an empty input list gives an empty string
    // and no trailing space has to be expected.
    if (!s.empty()) s += ' ';
    s += item;
  }
  return s;
}

// One read from the terminal: the bytes that arrive together and the time they arrive. Splitting a
// sequence over several chunks tests what the decoder keeps between reads.
struct Chunk {
  // A std::string and not a C string, since an input may hold a NUL byte, as the "nul has no key"
  // row does.
  std::string bytes;
  // Must not decrease from one chunk to the next; decode() takes the last one as the start of the
  // final wait.
  int64_t at_ms;
};

struct DecoderCase {
  const char* name;
  std::vector<Chunk> chunks;
  std::string expected;  // after the last chunk and a wait long enough for any Escape
  bool utf8 = true;
  int suspend_byte = 0x1A;  // the terminal's suspend character, -1 for none
};

// Plays one row through a fresh decoder, so no row can see what another left behind. The suspend
// character is set before the first byte, and the outputs of all chunks collect in one list, which
// keeps their order.
std::string decode(const DecoderCase& c) {
  InputDecoder decoder(c.utf8);
  decoder.set_suspend_byte(c.suspend_byte);
  std::vector<TerminalInput> out;
  int64_t last = 0;
  for (const Chunk& chunk : c.chunks) {
    decoder.feed(reinterpret_cast<const uint8_t*>(chunk.bytes.data()), chunk.bytes.size(), chunk.at_ms, out);
    last = chunk.at_ms;
  }
  // Without this call a lone Escape would stay held and its K011B never appear. The idle check
  // after it also fails a row whose output is right but which leaves half a sequence behind.
  decoder.expire(last + 1000, out);
  EXPECT_TRUE(decoder.idle()) << c.name;
  return describe(out);
}

// A std::string, so that + joins it to literals. It has to stand before the table: objects in one
// source file are initialised in the order of their definitions, and the table's rows are built
// from it.
const std::string ESC = "\x1b";

std::string test_name(const char* text);
// GoogleTest finds this by argument lookup and prints the row's name where it would otherwise dump
// the bytes of the struct.
void PrintTo(const DecoderCase& c, std::ostream* os) { *os << test_name(c.name); }

class DecoderTable : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(DecoderTable, GivesThePcKeysAndMouseReports) {
  const DecoderCase& c = GetParam();
  EXPECT_EQ(decode(c), c.expected) << c.name;
}

const DecoderCase decoder_cases[] = {
    // Every form of the arrows, Home and End.
    {"csi arrows", {{ESC + "[A" + ESC + "[B" + ESC + "[C" + ESC + "[D", 0}}, "K4800 K5000 K4D00 K4B00"},
    {"ss3 arrows", {{ESC + "OA" + ESC + "OB" + ESC + "OC" + ESC + "OD", 0}}, "K4800 K5000 K4D00 K4B00"},
    {"home forms", {{ESC + "[H" + ESC + "OH" + ESC + "[1~" + ESC + "[7~", 0}}, "K4700 K4700 K4700 K4700"},
    {"end forms", {{ESC + "[F" + ESC + "OF" + ESC + "[4~" + ESC + "[8~", 0}}, "K4F00 K4F00 K4F00 K4F00"},
    {"arrow with parameter 1", {{ESC + "[1A", 0}}, "K4800"},
    {"shifted arrow is the arrow", {{ESC + "[1;2B", 0}}, "K5000"},
    {"ctrl arrow has no BIOS key", {{ESC + "[1;5A" + "a", 0}}, "K1E61"},
    {"ss3 with modifier", {{ESC + "O2A" + ESC + "O5A", 0}}, "K4800"},
    // Plain bytes.
    {"enter and escape bytes", {{"\r", 0}}, "K1C0D"},
    {"ctrl-c", {{"\x03", 0}}, "K2E03"},
    {"letters either case and digits", {{"yY3x", 0}}, "K1579 K1559 K0433 K2D78"},
    {"tab, backspace, delete", {{"\t\b\x7f", 0}}, "K0F09 K0E08 K0E08"},
    {"nul has no key", {{std::string("\0a", 2), 0}}, "K1E61"},
    // Escape alone and followed.
    {"lone escape after the wait", {{ESC, 0}}, "K011B"},
    {"escape twice", {{ESC + ESC, 0}}, "K011B K011B"},
    {"escape, then an arrow split 10 ms later", {{ESC, 0}, {"[A", 10}}, "K4800"},
    {"escape followed late is escape", {{ESC, 0}, {"[A", 40}}, "K011B K1A5B K1E41"},
    {"escape then enter", {{ESC + "\r", 0}}, "K011B K1C0D"},
    {"escape then ctrl-c", {{ESC + "\x03", 0}}, "K011B K2E03"},
    {"alt with a letter is dropped whole", {{ESC + "x" + "n", 0}}, "K316E"},
    {"a started sequence waits for the rest", {{ESC + "[", 0}, {"B", 500}}, "K5000"},
    // Split reads.
    {"arrow byte by byte", {{ESC, 0}, {"[", 1}, {"1", 2}, {";", 3}, {"2", 4}, {"D", 5}}, "K4B00"},
    {"sgr report split", {{ESC + "[<0;1", 0}, {"0;5M", 3}}, "M4,9 P0"},
    // SGR mouse reports.
    {"left press and release", {{ESC + "[<0;10;5M" + ESC + "[<0;10;5m", 0}}, "M4,9 P0 M4,9 R0"},
    {"right press and release", {{ESC + "[<2;3;4M" + ESC + "[<2;3;4m", 0}}, "M3,2 P1 M3,2 R1"},
    {"motion without a button", {{ESC + "[<35;20;10M", 0}}, "M9,19"},
    {"drag", {{ESC + "[<32;5;6M", 0}}, "M5,4"},
    {"wheel moves only", {{ESC + "[<64;1;1M" + ESC + "[<65;2;1M", 0}}, "M0,0 M0,1"},
    {"middle button moves only", {{ESC + "[<1;7;7M", 0}}, "M6,6"},
    {"modifier bits keep the button", {{ESC + "[<16;2;2M", 0}}, "M1,1 P0"},
    {"far cells", {{ESC + "[<0;300;200M", 0}}, "M199,299 P0"},
    // Mouse reports without SGR: ESC [ M and three bytes.
    {"legacy press and release", {{ESC + "[M" + " !!" + ESC + "[M" + "#!!", 0}}, "M0,0 P0 M0,0 R0"},
    {"legacy right", {{ESC + "[M" + "\"%#" + ESC + "[M" + "#%#", 0}}, "M2,4 P1 M2,4 R1"},
    // Other PC keys.
    {"keypad application keys", {{ESC + "OM" + ESC + "Oq" + ESC + "Ok", 0}}, "K1C0D K0231 K0D2B"},
    {"function and editing keys",
     {{ESC + "OP" + ESC + "[15~" + ESC + "[17~" + ESC + "[5~" + ESC + "[6~" + ESC + "[2~" + ESC + "[3~" + ESC + "[Z", 0}},
     "K3B00 K3F00 K4000 K4900 K5100 K5200 K5300 K0F00"},
    // Garbage is dropped whole, and what follows still reads.
    {"focus reports", {{ESC + "[I" + ESC + "[O" + "q", 0}}, "K1071"},
    {"device answers", {{ESC + "[?1;2c" + ESC + "[>0;95;0c" + "q", 0}}, "K1071"},
    {"intermediate bytes", {{ESC + "[2$~" + "q", 0}}, "K1071"},
    {"unknown tilde keys", {{ESC + "[99~" + ESC + "[23~" + "q", 0}}, "K1071"},
    {"huge parameter", {{ESC + "[" + std::string(1000, '9') + "A" + "q", 0}}, "K1071"},
    {"too many parameters", {{ESC + "[1;2;3;4;5;6;7;8;9;10A" + "q", 0}}, "K1071"},
    {"sgr report with column 0", {{ESC + "[<0;0;5M" + "q", 0}}, "K1071"},
    {"sgr report with two numbers", {{ESC + "[<0;5M" + "q", 0}}, "K1071"},
    {"sgr report with colons", {{ESC + "[<0:1;5;5M" + "q", 0}}, "K1071"},
    {"control byte breaks a sequence off", {{ESC + "[1" + "\x03", 0}}, "K2E03"},
    {"escape breaks a sequence off", {{ESC + "[1" + ESC + "[A", 0}}, "K4800"},
    {"a non-ascii byte breaks a sequence off", {{ESC + "[1\xc3\xa9" + "q", 0}}, "K1071"},
    // Characters outside ASCII have no key: dropped whole.
    {"utf-8 character", {{"\xc3\xa9" "a", 0}}, "K1E61"},
    {"utf-8 three bytes", {{"\xe2\x94\x80" "a", 0}}, "K1E61"},
    {"utf-8 split over reads", {{"\xe2\x94", 0}, {"\x80" "a", 1}}, "K1E61"},
    {"utf-8 cut short", {{"\xe2" "a", 0}}, "K1E61"},
    {"stray continuation byte", {{"\x80" "a", 0}}, "K1E61"},
    {"alt with a utf-8 character", {{ESC + "\xc3\xa9" + "a", 0}}, "K1E61"},
    {"single-byte locale", {{"\xe9" "a", 0}}, "K1E61", false},
    // The suspend character is no key, wherever a key may start; inside a
    // mouse report it is a coordinate.
    {"ctrl-z suspends", {{"\x1a", 0}}, "Z"},
    {"keys around a suspend keep their order", {{"a\x1a" "b", 0}}, "K1E61 Z K3062"},
    {"ctrl-z without a suspend character is a key", {{"\x1a", 0}}, "K2C1A", true, -1},
    {"another suspend character", {{"\x1a\x19", 0}}, "K2C1A Z", true, 0x19},
    {"escape then suspend", {{ESC + "\x1a", 0}}, "K011B Z"},
    {"suspend breaks a sequence off", {{ESC + "[1" + "\x1a", 0}}, "Z"},
    {"suspend cuts a utf-8 character short", {{"\xe2\x1a", 0}}, "Z"},
    {"suspend in a single-byte locale", {{"\xe9\x1a", 0}}, "Z", false},
    {"legacy report byte is no suspend", {{ESC + "[M" + "\x1a!!" + "q", 0}}, "K1071"},
    // A bracketed paste is dropped whole: its text never acts as keys.
    {"paste dropped whole", {{ESC + "[200~" + "0ahy\r" + ESC + "[201~" + "q", 0}}, "K1071"},
    {"paste holding sequences and control keys",
     {{ESC + "[200~" + ESC + "[A" + ESC + "\x03\x1a" + ESC + "[20" + ESC + ESC + "[201~" + "q", 0}}, "K1071"},
    {"paste over several reads", {{ESC + "[20", 0}, {"0~ab" + ESC + "[2", 1}, {"01~q", 2}}, "K1071"},
    {"paste with utf-8 and a cut-off marker", {{ESC + "[200~\xe2\x94\x80" + ESC + "[201" + "y" + ESC + "[201~q", 0}},
     "K1071"},
    {"end marker alone is nothing", {{ESC + "[201~" + "q", 0}}, "K1071"},
    {"keys around a paste", {{"a" + ESC + "[200~b" + ESC + "[201~c", 0}}, "K1E61 K2E63"},
    // A paste whose end never comes ends after a second of quiet; until then
    // every byte is the paste's, each one putting the end off again.
    {"paste without its end", {{ESC + "[200~abc", 0}, {"d", 900}, {"e", 1800}, {"q", 2800}}, "K1071"},
    {"paste without its end, escape after it", {{ESC + "[200~y", 0}, {ESC, 1000}}, "K011B"},
};

// Makes a GoogleTest name from a row's text: characters other than letters and digits are dropped
// and the next one kept is made upper case, so "ctrl-z suspends" gives CtrlZSuspends. Two rows
// whose texts differ only in punctuation or spacing can get the same name, which GoogleTest
// refuses.
std::string test_name(const char* text) {
  std::string name;
  bool upper = true;
  for (const char* p = text; *p != 0; ++p) {
    // The cast is needed because isalnum and toupper are undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(*p))) {
      upper = true;
      continue;
    }
    name.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p);
    upper = false;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Forms, DecoderTable, ::testing::ValuesIn(decoder_cases),
                         [](const ::testing::TestParamInfo<DecoderCase>& p) { return test_name(p.param.name); });

TEST(Decoder, EscapeWaitsItsTimeAndNoLonger) {
  InputDecoder decoder;
  std::vector<TerminalInput> out;
  // -1 stands for no deadline: nothing is held, so the caller may wait for input as long as it
  // likes.
  EXPECT_EQ(decoder.wait_ms(0), -1);
  decoder.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1, 100, out);
  EXPECT_EQ(decoder.wait_ms(110), ESCAPE_WAIT_MS - 10);
  // One millisecond before the end the Escape must still be held, as the rest of an arrow key
  // could yet arrive.
  decoder.expire(100 + ESCAPE_WAIT_MS - 1, out);
  EXPECT_TRUE(out.empty());
  // Asked after the deadline, the wait is 0 and not negative, which would read as no deadline.
  EXPECT_EQ(decoder.wait_ms(100 + ESCAPE_WAIT_MS + 5), 0);
  decoder.expire(100 + ESCAPE_WAIT_MS, out);
  EXPECT_EQ(describe(out), "K011B");
  EXPECT_EQ(decoder.wait_ms(200), -1);
}

// Once "[" has followed, the Escape can no longer be the key alone, so time does not end the
// sequence: even after 10 seconds nothing comes out and the decoder still waits for its final
// byte.
TEST(Decoder, AStartedSequenceSetsNoEscapeWait) {
  InputDecoder decoder;
  std::vector<TerminalInput> out;
  decoder.feed(reinterpret_cast<const uint8_t*>("\x1b["), 2, 0, out);
  EXPECT_EQ(decoder.wait_ms(0), -1);
  decoder.expire(10000, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(decoder.idle());
}

TEST(Decoder, EveryByteValueAloneLeavesItReadyForTheNextKey) {
  for (int b = 0; b < 256; ++b) {
    for (bool utf8 : {true, false}) {
      InputDecoder decoder(utf8);
      std::vector<TerminalInput> out;
      const uint8_t byte = static_cast<uint8_t>(b);
      decoder.feed(&byte, 1, 0, out);
      decoder.expire(1000, out);
      out.clear();
      decoder.feed(reinterpret_cast<const uint8_t*>("\r"), 1, 2000, out);
      // A byte that starts a sequence may take the Enter as its end; the
      // decoder must be back at rest either way.
      decoder.feed(reinterpret_cast<const uint8_t*>("\x1b[A"), 3, 2000, out);
      // "K4800" is five characters long, so this looks at the last input only, whatever the byte
      // and the Enter gave before it.
      EXPECT_EQ(describe(out).substr(describe(out).size() - 5), "K4800") << "byte " << b;
    }
  }
}

// Every key of the PC's table comes from some form a terminal sends: a byte
// alone, "ESC [ x", "ESC O x" or "ESC [ n ~".
TEST(Decoder, EveryKeyOfThePcsTableComesFromTheTerminal) {
  std::vector<std::string> forms;
  for (int b = 0; b < 0x80; ++b) forms.emplace_back(1, static_cast<char>(b));
  for (char final_byte = 0x40; final_byte <= 0x7E; ++final_byte) {
    forms.push_back(ESC + "[" + final_byte);
    forms.push_back(ESC + "O" + final_byte);
  }
  for (int n = 0; n <= 40; ++n) forms.push_back(ESC + "[" + std::to_string(n) + "~");
  std::set<KeyCode> given;
  for (const std::string& form : forms) {
    InputDecoder decoder;
    std::vector<TerminalInput> out;
    decoder.feed(reinterpret_cast<const uint8_t*>(form.data()), form.size(), 0, out);
    decoder.expire(1000, out);
    for (const TerminalInput& in : out)
      if (in.kind == TerminalInput::Kind::Key) given.insert(in.key);
  }
  for (const PcNamedKey& key : pc_named_keys) EXPECT_EQ(given.count(key.code), 1u) << key.label;
}

// After a suspend the back end drops what the decoder held: the rest of a
// sequence that came before the stop must not swallow the keys after it.
TEST(Decoder, ResetDropsASequenceBegun) {
  // Without the reset, 'q' would end the begun "[1;" sequence, pass for Alt with a letter after
  // the lone Escape, or, with 'A', fill the two coordinates still owed to "[M!". For the cut UTF-8
  // character it is the idle check that tells.
  for (const std::string& begun : {ESC, ESC + "[1;", ESC + "[<0;5", ESC + "[M!", std::string("\xe2\x94")}) {
    InputDecoder decoder;
    std::vector<TerminalInput> out;
    decoder.feed(reinterpret_cast<const uint8_t*>(begun.data()), begun.size(), 0, out);
    decoder.reset();
    EXPECT_TRUE(decoder.idle());
    EXPECT_EQ(decoder.wait_ms(0), -1);
    decoder.feed(reinterpret_cast<const uint8_t*>("qA"), 2, 1, out);
    EXPECT_EQ(describe(out), "K1071 K1E41") << begun;
  }
}

}  // namespace
