// Arbitrary bytes as a compiled terminfo entry, through the program's own
// reader, and every string it finds through the parameter expansion.
//
// Rules checked: an entry is accepted only whole, and everything read from it
// (names, every string, every extended capability's name) lies inside its
// bytes; a number read is never negative but -1; a string holds no NUL; an
// expansion stays within what its pattern can give (no code writes more
// than a field of 10,000 characters) and holds no NUL.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/terminfo_file.h"

namespace {

bool inside(std::string_view part, const std::vector<char>& bytes) {
  return part.empty() || (part.data() >= bytes.data() && part.data() + part.size() <= bytes.data() + bytes.size());
}

void check_expansion(std::string_view pattern) {
  for (const int p : {0, 7, 255, -1, 2147483647}) {
    const std::string out = ti_expand(pattern, p, 1000);
    FUZZ_CHECK(out.size() <= pattern.size() * 10010 + 1, "expansion of %zu bytes gave %zu", pattern.size(),
               out.size());
    FUZZ_CHECK(out.find('\0') == std::string::npos, "a NUL in an expansion");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of exactly this size: any read past it is a finding.
  const std::vector<char> bytes(data, data + size);
  TerminfoEntry entry;
  if (!entry.parse(std::string_view(bytes.data(), bytes.size()))) return 0;
  FUZZ_CHECK(inside(entry.names(), bytes), "names outside the entry");
  for (int i = -1; i < 600; ++i) {
    FUZZ_CHECK(entry.number(i) >= -1, "number %d is %d", i, entry.number(i));
    std::string_view value;
    if (!entry.string(i, value)) continue;
    FUZZ_CHECK(inside(value, bytes), "string %d outside the entry", i);
    FUZZ_CHECK(value.find('\0') == std::string_view::npos, "string %d holds a NUL", i);
    if (i < 420) check_expansion(value);
  }
  for (size_t i = 0; i < entry.extended_count(); ++i) {
    const TerminfoExtended cap = entry.extended(i);
    FUZZ_CHECK(!cap.name.empty() && inside(cap.name, bytes), "extended name %zu outside the entry", i);
    FUZZ_CHECK(inside(cap.text, bytes), "extended string %zu outside the entry", i);
    FUZZ_CHECK(cap.number >= -1, "extended number %zu is %d", i, cap.number);
  }
  const TerminfoCaps caps = entry.caps();
  for (const auto& f : TERMINFO_STRING_FIELDS) FUZZ_CHECK(inside(caps.*f.field, bytes), "%s outside", f.name);
  return 0;
}
