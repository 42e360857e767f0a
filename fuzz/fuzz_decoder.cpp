// Arbitrary byte streams, cut into reads at arbitrary moments, through the
// terminal input decoder.
//
// Rules checked: every key is one the PC keyboard has (a character's key or
// one of the named extended keys), a suspend comes only with a suspend
// character, every mouse report has a cell on the screen a terminal can
// report and a PC button; no byte gives more than one input, so nothing is
// invented; the same bytes read at the same moment give the same inputs
// however the reads cut them; the decoder is never stuck: after a pause and
// a few Enter bytes it is back at rest and hands out Enter, and a reset puts
// it at rest at once. A bracketed paste gives nothing at all.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "platform/pc/keys.h"
#include "platform/terminal/decoder.h"

namespace {

// Every KeyCode a PC keyboard gives that the decoder may hand out: the
// PC's named keys and the characters' keys.
std::set<KeyCode> known_keys() {
  std::set<KeyCode> keys;
  for (const PcNamedKey& key : pc_named_keys) keys.insert(key.code);
  for (int c = 1; c < 128; ++c)
    if (const KeyCode k = pc_key_for_char(static_cast<uint8_t>(c)); k != 0) keys.insert(k);
  return keys;
}

const std::set<KeyCode> keys = known_keys();

// Highest cell a report can name: parameters stop at 4 digits, raw legacy
// reports at a byte.
constexpr int MOST_CELL = 9998;

bool same(const TerminalInput& a, const TerminalInput& b) {
  return a.kind == b.kind && a.key == b.key && a.button == b.button && a.row == b.row && a.col == b.col;
}

void check_inputs(const std::vector<TerminalInput>& out, int suspend_byte) {
  for (const TerminalInput& in : out) {
    if (in.kind == TerminalInput::Kind::Key) {
      FUZZ_CHECK(keys.count(in.key) == 1, "key %04X is no PC key", in.key);
      continue;
    }
    if (in.kind == TerminalInput::Kind::Suspend) {
      FUZZ_CHECK(suspend_byte >= 0, "a suspend without a suspend character");
      continue;
    }
    FUZZ_CHECK(in.row >= 0 && in.row <= MOST_CELL && in.col >= 0 && in.col <= MOST_CELL, "mouse at %d,%d", in.row,
               in.col);
    if (in.kind != TerminalInput::Kind::MouseMove)
      FUZZ_CHECK(in.button == 0 || in.button == 1, "mouse button %d", in.button);
  }
}

struct Read {
  std::vector<uint8_t> bytes;
  int64_t at_ms;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data_bytes, size_t size) {
  FuzzedDataProvider data(data_bytes, size);
  const bool utf8 = data.ConsumeBool();
  const int suspend_byte = data.ConsumeBool() ? 0x1A : -1;  // Ctrl-Z, as most terminals have it
  std::vector<Read> reads;
  int64_t now = 1000;
  size_t total = 0;
  while (data.remaining_bytes() > 0) {
    // Reads come a few milliseconds apart, sometimes after a longer pause.
    now += data.ConsumeIntegralInRange<int64_t>(0, 40);
    reads.push_back({data.ConsumeBytes<uint8_t>(data.ConsumeIntegralInRange<size_t>(1, 64)), now});
    total += reads.back().bytes.size();
  }

  InputDecoder whole(utf8);
  whole.set_suspend_byte(suspend_byte);
  std::vector<TerminalInput> out;
  for (const Read& r : reads) {
    whole.feed(r.bytes.data(), r.bytes.size(), r.at_ms, out);
    whole.expire(r.at_ms, out);
    FUZZ_CHECK(whole.wait_ms(r.at_ms) <= ESCAPE_WAIT_MS, "an Escape waits %lld ms",
               static_cast<long long>(whole.wait_ms(r.at_ms)));
  }
  check_inputs(out, suspend_byte);
  FUZZ_CHECK(out.size() <= total, "%zu inputs from %zu bytes", out.size(), total);

  // The same reads, byte by byte.
  InputDecoder split(utf8);
  split.set_suspend_byte(suspend_byte);
  std::vector<TerminalInput> out_split;
  for (const Read& r : reads) {
    for (uint8_t b : r.bytes) split.feed(&b, 1, r.at_ms, out_split);
    split.expire(r.at_ms, out_split);
  }
  FUZZ_CHECK(out_split.size() == out.size(), "%zu inputs in one piece, %zu byte by byte", out.size(),
             out_split.size());
  for (size_t i = 0; i < out.size(); ++i)
    FUZZ_CHECK(same(out[i], out_split[i]), "input %zu differs when the bytes come one by one", i);

  // Never stuck: a pause (long enough to end a paste whose end never came),
  // then Enter typed four times (a cut-short raw mouse report may still take
  // three bytes).
  now += std::max(ESCAPE_WAIT_MS, PASTE_QUIET_MS);
  whole.expire(now, out);
  const size_t before = out.size();
  const uint8_t enter = '\r';
  for (int i = 0; i < 4; ++i) whole.feed(&enter, 1, now, out);
  FUZZ_CHECK(whole.idle(), "the decoder is not at rest after a pause and four Enter bytes");
  bool got_enter = false;
  for (size_t i = before; i < out.size(); ++i) got_enter |= out[i].kind == TerminalInput::Kind::Key && out[i].key == KEY_ENTER;
  FUZZ_CHECK(got_enter, "four Enter bytes after a pause gave no Enter");
  check_inputs(out, suspend_byte);

  // Any bytes between a paste's markers give no input, and the key after the
  // paste is read as ever.
  {
    std::string pasted;
    for (const Read& r : reads) pasted.append(r.bytes.begin(), r.bytes.end());
    const std::string end_marker = "\x1b[201~";
    for (size_t at; (at = pasted.find(end_marker)) != std::string::npos;) pasted.erase(at, end_marker.size());
    const std::string paste = "\x1b[200~" + pasted + end_marker + "q";
    InputDecoder paste_decoder(utf8);
    paste_decoder.set_suspend_byte(suspend_byte);
    std::vector<TerminalInput> paste_out;
    paste_decoder.feed(reinterpret_cast<const uint8_t*>(paste.data()), paste.size(), now, paste_out);
    FUZZ_CHECK(paste_out.size() == 1 && paste_out[0].kind == TerminalInput::Kind::Key &&
                   paste_out[0].key == pc_key_for_char('q'),
               "a paste of %zu bytes gave %zu inputs, not just the key after it", pasted.size(), paste_out.size());
  }

  // A reset (after a suspend) leaves it at rest wherever the bytes left it.
  if (!reads.empty()) {
    split.feed(reads.back().bytes.data(), reads.back().bytes.size(), now, out_split);
    split.reset();
    FUZZ_CHECK(split.idle() && split.wait_ms(now) == -1, "the decoder is not at rest after a reset");
  }
  return 0;
}
