/*
 * Turns screen cells into plain ASCII text. Characters pass through one mapping that gives a
 * single printable character for each byte, so the columns of a dumped frame stay aligned;
 * attributes are printed as hex instead. The difference list combines both forms for each cell it
 * shows.
 */
#include "support/screen_dump.h"

#include <algorithm>
#include <cstdio>

namespace {

// Several bytes share a look: C4h and CDh both give '-', so two cells that differ only in these
// print alike in a difference line.
char look_alike(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  switch (c) {
    case 0xC4: case 0xCD: case 0xDC: case 0xDF: return '-';
    case 0xB3: case 0xBA: case 0xDD: case 0xDE: return '|';
    case 0xDA: case 0xBF: case 0xC0: case 0xD9: case 0xC9: case 0xBB: case 0xC8: case 0xBC:
    case 0xD5: case 0xB8: case 0xD4: case 0xBE: case 0xD6: case 0xB7: case 0xD3: case 0xBD:
      return '+';
    case 0x00: return ' ';
    default: return '.';
  }
}

std::string cell_text(ScreenCell cell) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "'%c' %02X", look_alike(cell_char(cell)), cell_attr(cell));
  return buffer;
}

}  // namespace

std::string dump_frame(const Frame& frame) {
  std::string out;
  for (int row = 0; row < frame.rows; ++row) {
    for (int column = 0; column < frame.columns; ++column) out.push_back(look_alike(frame.char_at(row, column)));
    out.push_back('\n');
  }
  return out;
}

std::string dump_attributes(const Frame& frame) {
  std::string out;
  char hex[4];
  for (int row = 0; row < frame.rows; ++row) {
    for (int column = 0; column < frame.columns; ++column) {
      std::snprintf(hex, sizeof hex, "%02X", frame.attr_at(row, column));
      out += hex;
    }
    out.push_back('\n');
  }
  return out;
}

std::string describe_differences(const std::vector<ScreenCell>& expected, const std::vector<ScreenCell>& actual,
                                 int columns, size_t limit) {
  std::string out;
  if (expected.size() != actual.size())
    out += "sizes differ: " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) + " cells\n";
  // When the sizes differ, only the cells both screens have are compared.
  const size_t count = std::min(expected.size(), actual.size());
  size_t shown = 0, total = 0;
  for (size_t i = 0; i < count; ++i) {
    if (expected[i] == actual[i]) continue;
    ++total;
    // Counting goes on past the limit, so that the last line is exact: 15 differences with a limit
    // of 12 end in "... 3 more cells differ".
    if (shown == limit) continue;
    ++shown;
    // With 80 columns, index 165 is row 2, column 5. `columns` must not be 0 once a cell differs.
    const int row = static_cast<int>(i) / columns, column = static_cast<int>(i) % columns;
    out += "(" + std::to_string(row) + "," + std::to_string(column) + ") expected " + cell_text(expected[i]) +
           ", got " + cell_text(actual[i]) + "\n";
  }
  if (total > shown) out += "... " + std::to_string(total - shown) + " more cells differ\n";
  return out;
}
