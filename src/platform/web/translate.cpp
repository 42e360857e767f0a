#include "platform/web/translate.h"

#include <algorithm>
#include <cmath>

#include "platform/pc/cp437.h"
#include "platform/pc/keys.h"

namespace {

// KeyboardEvent.key names, and the older ones some browsers still send.
// Page Up and Page Down have no part in the program; the page keeps them
// from the browser all the same, so that they do not scroll it away.
constexpr WebNamedKey named_keys[] = {
    {"ArrowUp", KEY_UP},     {"Up", KEY_UP},         {"ArrowDown", KEY_DOWN},   {"Down", KEY_DOWN},
    {"ArrowLeft", KEY_LEFT}, {"Left", KEY_LEFT},     {"ArrowRight", KEY_RIGHT}, {"Right", KEY_RIGHT},
    {"Home", KEY_HOME},      {"End", KEY_END},       {"Enter", KEY_ENTER},      {"Escape", KEY_ESCAPE},
    {"Esc", KEY_ESCAPE},     {"Tab", KEY_TAB},       {"Backspace", KEY_BACKSPACE},
    {"PageUp", 0},           {"PageDown", 0},
};

// The byte's glyph as page text; the three bytes that are markup in HTML are
// their own glyphs in code page 437, so they are escaped by value.
void append_escaped(uint8_t c, std::string& out) {
  switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: cp437_append_text(c, true, out);
  }
}

void open_span(Attribute attr, bool cursor, std::string& out) {
  out += "<span class=\"f";
  out += std::to_string(attr & 0x0F);
  out += " b";
  out += std::to_string((attr >> 4) & 0x07);
  if ((attr & 0x80) != 0) out += " k";
  if (cursor) out += " c";
  out += "\">";
}

}  // namespace

std::span<const WebNamedKey> web_named_keys() { return named_keys; }

KeyCode web_key(std::string_view key, bool ctrl) {
  for (const WebNamedKey& named : named_keys)
    if (named.name == key) return ctrl ? 0 : named.key;
  if (key.size() != 1) return 0;  // another named key, or a character beyond ASCII
  const auto c = static_cast<uint8_t>(key[0]);
  if (c < 0x20 || c >= 0x7F) return 0;
  if (ctrl) {
    const int letter = ascii_upper(c);
    if (letter < 'A' || letter > 'Z') return 0;
    return pc_key_for_char(static_cast<uint8_t>(letter - 'A' + 1));
  }
  return pc_key_for_char(c);
}

std::string web_row_markup(const ScreenCell* cells, int columns, int cursor_column) {
  std::string out;
  out.reserve(static_cast<size_t>(columns) * 2 + 64);
  int c = 0;
  while (c < columns) {
    const Attribute attr = cell_attr(cells[c]);
    const bool cursor = c == cursor_column;
    int end = c + 1;
    if (!cursor)
      while (end < columns && end != cursor_column && cell_attr(cells[end]) == attr) ++end;
    open_span(attr, cursor, out);
    for (int i = c; i < end; ++i) append_escaped(cell_char(cells[i]), out);
    out += "</span>";
    c = end;
  }
  return out;
}

WebCell web_cell_at(double x, double y, double left, double top, double width, double height, int rows,
                    int columns) {
  auto index = [](double offset, double size, int count) {
    if (!(size > 0) || count <= 0) return 0;
    const double cell = std::floor(offset / size * count);
    if (!(cell >= 0)) return 0;  // before the box, or not a number
    return static_cast<int>(std::min(cell, static_cast<double>(count - 1)));
  };
  return {index(y - top, height, rows), index(x - left, width, columns)};
}
