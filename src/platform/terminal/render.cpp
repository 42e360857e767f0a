#include "platform/terminal/render.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/pc/cp437.h"
#include "platform/pc/notice.h"
#include "platform/terminal/terminfo.h"

namespace {

// CGA colour number (0-7) to ANSI colour number.
constexpr int ansi_of_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The sixteen CGA colours as the video DAC showed them.
constexpr uint8_t cga_rgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The entry of the 256-colour palette nearest to a CGA colour, among those
// every terminal has alike: the 6 x 6 x 6 cube (16-231), whose axes have the
// levels below, and the grey ramp (232-255), from 8 to 238 in steps of 10.
constexpr uint8_t nearest_palette_entry(int colour) {
  constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  const uint8_t* rgb = cga_rgb[colour];
  const auto distance = [&](int r, int g, int b) {
    return (r - rgb[0]) * (r - rgb[0]) + (g - rgb[1]) * (g - rgb[1]) + (b - rgb[2]) * (b - rgb[2]);
  };
  int best = 16, best_distance = distance(0, 0, 0);
  for (int entry = 17; entry < 256; ++entry) {
    const int n = entry - 16, grey = 8 + 10 * (entry - 232);
    const int d = entry < 232 ? distance(levels[n / 36], levels[n / 6 % 6], levels[n % 6]) : distance(grey, grey, grey);
    if (d < best_distance) {
      best = entry;
      best_distance = d;
    }
  }
  return static_cast<uint8_t>(best);
}

constexpr auto palette_of_cga = [] {
  std::array<uint8_t, 16> entries{};
  for (int colour = 0; colour < 16; ++colour) entries[static_cast<size_t>(colour)] = nearest_palette_entry(colour);
  return entries;
}();
static_assert(palette_of_cga[6] == 130, "brown is the palette's brown, not its yellow");

// What a pen asks of the terminal in a colour mode: its attribute, and the
// underline it may add. fg and bg are CGA colour numbers, -1 when the mode
// sends no colour.
constexpr uint16_t UNDERLINED_PEN = 0x100;

uint16_t pen_of(ScreenCell cell, bool underlined) {
  return static_cast<uint16_t>(cell_attr(cell) | (underlined ? UNDERLINED_PEN : 0));
}

struct Look {
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
  bool operator==(const Look&) const = default;
};

Look look_of(uint16_t pen, const RenderOptions& options) {
  Look look;
  const auto a = static_cast<Attribute>(pen & 0xFF);
  look.underline = (pen & UNDERLINED_PEN) != 0;
  look.blink = (a & 0x80) != 0;
  const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
  switch (options.colours) {
    case ColourMode::Monochrome:
      look.bold = (a & 0x08) != 0;
      look.reverse = bg != 0;
      break;
    case ColourMode::Eight:
      look.fg = fg & 7;
      look.bold = (a & 0x08) != 0;
      look.bg = bg;
      break;
    case ColourMode::Sixteen:
    case ColourMode::Palette256:
    case ColourMode::TrueColour:
      look.fg = fg;
      look.bg = bg;
      break;
  }
  return look;
}

// The underline flags of a row's cells; none for an image without them (a
// row has at most 255 cells).
constexpr uint8_t NONE_UNDERLINED[256] = {};

const uint8_t* underlined_row(const ScreenImage& image, size_t base) {
  return image.underlined.size() != image.cells.size() ? NONE_UNDERLINED : &image.underlined[base];
}

void append_number(std::string& out, int n) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
  out.append(buffer, static_cast<size_t>(end - buffer));
}

// Must agree with what append_number writes: 0 takes 1, -15 takes 3. Negating as unsigned keeps
// the lowest int from overflowing.
size_t decimal_length(int n) {
  size_t length = n < 0 ? 2 : 1;
  for (unsigned v = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n); v >= 10; v /= 10) ++length;
  return length;
}

void append_param(std::string& out, bool& first, int n) {
  if (!first) out.push_back(';');
  first = false;
  append_number(out, n);
}

void append_colour(std::string& out, bool& first, int colour, bool background, ColourMode mode) {
  if (mode == ColourMode::TrueColour) {
    append_param(out, first, background ? 48 : 38);
    append_param(out, first, 2);
    for (uint8_t component : cga_rgb[colour]) append_param(out, first, component);
    return;
  }
  if (mode == ColourMode::Palette256) {
    append_param(out, first, background ? 48 : 38);
    append_param(out, first, 5);
    append_param(out, first, palette_entry_of_cga(colour));
    return;
  }
  const int ansi = ansi_of_cga[colour & 7];
  if (background) append_param(out, first, 40 + ansi);
  else append_param(out, first, (colour >= 8 ? 90 : 30) + ansi);
}

}  // namespace

int palette_entry_of_cga(int colour) { return palette_of_cga[colour & 15]; }

// Learns a pattern by expanding it once and cutting the result at the sample numbers. A cursor
// string counting from 1 gives "ESC [ 13580 ; 24681 H", hence the texts "ESC [", ";" and "H" with
// 1 added to both numbers. An early return leaves decimal_ unset, and append and length then go
// through ti_expand each time.
ParamCode::ParamCode(std::string pattern) : pattern_(std::move(pattern)) {
  if (pattern_.empty()) return;
  // Two parameters whose decimal forms stand out in the expansion; each may
  // come out one higher (%i).
  constexpr int SAMPLE[2] = {13579, 24680};
  const std::string sample = ti_expand(pattern_, SAMPLE[0], SAMPLE[1]);
  struct Found {
    size_t at, length;
    int param, add;
  };
  Found found[2];
  int count = 0;
  for (int param = 0; param < 2; ++param) {
    for (int add = 0; add <= 1; ++add) {
      const std::string digits = std::to_string(SAMPLE[param] + add);
      const size_t at = sample.find(digits);
      if (at == std::string::npos) continue;
      if (sample.find(digits, at + 1) != std::string::npos) return;  // not plain text around numbers
      found[count++] = {at, digits.size(), param, add};
      break;
    }
  }
  // The texts are cut from left to right, so a pattern that prints the second parameter first
  // needs its finds swapped; order_ remembers which parameter belongs in each place.
  if (count == 2 && found[1].at < found[0].at) std::swap(found[0], found[1]);
  if (count == 2 && found[0].at + found[0].length > found[1].at) return;
  size_t from = 0;
  for (int i = 0; i < count; ++i) {
    text_[i] = sample.substr(from, found[i].at - from);
    order_[i] = found[i].param;
    add_[i] = found[i].add;
    from = found[i].at + found[i].length;
  }
  text_[count] = sample.substr(from);
  count_ = count;
  // The learned form must give exactly what terminfo gives, over the whole
  // range of rows and columns a terminal can have.
  constexpr int PROBES[][2] = {{0, 0}, {1, 2}, {9, 10}, {24, 79}, {99, 100}, {254, 255}, {999, 1000}, {9999, 31}};
  // A pattern that pads its numbers looks plain with five-digit samples and is only caught by
  // small values such as 0.
  for (const auto& probe : PROBES) {
    std::string learned;
    append_learned(learned, probe[0], probe[1]);
    if (learned != ti_expand(pattern_, probe[0], probe[1])) return;
  }
  decimal_ = true;
}

void ParamCode::append(std::string& out, int p1, int p2) const {
  if (decimal_) append_learned(out, p1, p2);
  else out += ti_expand(pattern_, p1, p2);
}

// Kept apart from append because the constructor tests the learned form before decimal_ is set.
void ParamCode::append_learned(std::string& out, int p1, int p2) const {
  out += text_[0];
  const int params[2] = {p1, p2};
  for (int i = 0; i < count_; ++i) {
    append_number(out, params[order_[i]] + add_[i]);
    out += text_[i + 1];
  }
}

// Must equal the number of bytes append adds for the same parameters: "ESC [ 5 ; 10 H" counts 7,
// the escape being one byte.
size_t ParamCode::length(int p1, int p2) const {
  if (!decimal_) return ti_expand(pattern_, p1, p2).size();
  const int params[2] = {p1, p2};
  size_t length = text_[0].size();
  for (int i = 0; i < count_; ++i) length += decimal_length(params[order_[i]] + add_[i]) + text_[i + 1].size();
  return length;
}

Renderer::Renderer(TerminalCodes codes, RenderOptions options)
    : codes_(std::move(codes)), options_(options), cup_(codes_.cup), cuf_(codes_.cuf) {
  if (options_.utf8) {
    for (int c = 0; c < 256; ++c) {
      Utf8Glyph& glyph = utf8_glyphs_[c];
      glyph.length = static_cast<uint8_t>(utf8_encode(cp437_to_unicode(static_cast<uint8_t>(c)), glyph.bytes));
    }
  }
  if (!codes_.smacs.empty()) {
    const std::string& pairs = codes_.acsc;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const auto vt100 = static_cast<unsigned char>(pairs[i]);
      const auto mine = static_cast<unsigned char>(pairs[i + 1]);
      if (vt100 < 128 && mine > 32 && mine < 127) line_map_[vt100] = static_cast<char>(mine);
    }
  }
}

// Both the centring and the column where the cursor becomes unknown depend on the size, so the old
// picture can't be patched.
void Renderer::set_terminal_size(int rows, int columns) {
  term_rows_ = std::max(rows, 1);
  term_cols_ = std::max(columns, 1);
  repaint_ = true;
}

void Renderer::invalidate() { repaint_ = true; }

// A move forward along the row when that is shorter than placing the
// cursor, else a placement.
size_t Renderer::move_length(int row, int col) const {
  // Has to choose as move_to does, since rewrite_is_cheaper weighs its result against real output.
  // Three columns forward as "ESC [ 3 C" is 4 bytes and beats a 7-byte placement; a tie goes to
  // the placement.
  if (st_.cursor_known && st_.cursor_row == row && st_.cursor_col == col) return 0;
  const size_t place = cup_.length(row, col);
  if (st_.cursor_known && st_.cursor_row == row && col > st_.cursor_col && !cuf_.empty()) {
    const size_t forward = cuf_.length(col - st_.cursor_col);
    if (forward > 0 && forward < place) return forward;
  }
  return place;
}

void Renderer::move_to(int row, int col, std::string& out) {
  if (st_.cursor_known && st_.cursor_row == row && st_.cursor_col == col) return;
  const bool forward = st_.cursor_known && st_.cursor_row == row && col > st_.cursor_col && !cuf_.empty() &&
                       move_length(row, col) < cup_.length(row, col);
  if (forward) cuf_.append(out, col - st_.cursor_col);
  else cup_.append(out, row, col);
  st_.cursor_known = true;
  st_.cursor_row = row;
  st_.cursor_col = col;
}

void Renderer::append_sgr(Pen pen, std::string& out) const {
  const Look want = look_of(pen, options_);
  bool first = true;
  const bool reset = !st_.pen_known || [&] {
    const Look have = look_of(st_.pen, options_);
    return (have.bold && !want.bold) || (have.blink && !want.blink) || (have.reverse && !want.reverse) ||
           (have.underline && !want.underline);
  }();
  const Look have = reset ? Look{} : look_of(st_.pen, options_);
  // The parameters go straight into the output, which is taken back when
  // none came.
  const size_t start = out.size();
  out += "\x1b[";
  if (reset) append_param(out, first, 0);
  if (want.bold && !have.bold) append_param(out, first, 1);
  if (want.blink && !have.blink) append_param(out, first, 5);
  if (want.reverse && !have.reverse) append_param(out, first, 7);
  if (want.underline && !have.underline) append_param(out, first, 4);
  if (want.fg >= 0 && want.fg != have.fg) append_colour(out, first, want.fg, false, options_.colours);
  if (want.bg >= 0 && want.bg != have.bg) append_colour(out, first, want.bg, true, options_.colours);
  if (first) {
    out.resize(start);
    return;
  }
  out += 'm';
}

void Renderer::set_pen(Pen pen, std::string& out) {
  if (st_.pen_known && st_.pen == pen) return;
  if (st_.pen_known && look_of(st_.pen, options_) == look_of(pen, options_)) {
    st_.pen = pen;
    return;
  }
  append_sgr(pen, out);
  st_.pen_known = true;
  st_.pen = pen;
}

void Renderer::set_line_drawing(bool on, std::string& out) {
  if (st_.line_drawing == on) return;
  out += on ? codes_.smacs : codes_.rmacs;
  st_.line_drawing = on;
}

void Renderer::put_cell(ScreenCell cell, bool underlined, std::string& out) {
  set_pen(pen_of(cell, underlined), out);
  const uint8_t c = cell_char(cell);
  if (options_.utf8) {
    const Utf8Glyph& glyph = utf8_glyphs_[c];
    if (glyph.length == 1) out.push_back(glyph.bytes[0]);  // most cells: no call into the string's append
    else out.append(glyph.bytes, glyph.length);
  } else {
    const AsciiGlyph glyph = cp437_to_ascii(c);
    const char line = glyph.line != 0 ? line_map_[static_cast<unsigned char>(glyph.line)] : 0;
    set_line_drawing(line != 0, out);
    out.push_back(line != 0 ? line : glyph.ascii);
  }
  ++st_.cursor_col;
  if (st_.cursor_col >= term_cols_) st_.cursor_known = false;  // the terminal waits to wrap
}

// Whether rewriting the unchanged cells [from, to) of a row costs fewer
// bytes than moving the cursor over them.
bool Renderer::rewrite_is_cheaper(const ScreenImage& image, int row, int from, int to) {
  const OutputState saved = st_;
  scratch_.clear();
  const size_t base = static_cast<size_t>(row * image.columns);
  const uint8_t* underlined = underlined_row(image, base);
  for (int c = from; c < to; ++c) put_cell(image.cells[base + c], underlined[c] != 0, scratch_);
  st_ = saved;
  return scratch_.size() <= move_length(origin_row_ + row, origin_col_ + to);
}

// Needs last_rows_ and last_cols_ already set for the current image. On the bottom row of 80
// columns, a 12-byte text at column 70 is cut to 9 when the last cell scrolls.
void Renderer::draw_notice(std::string& out) {
  for (NoticeLine& line : size_notice(term_rows_, term_cols_, last_rows_, last_cols_, "terminal")) {
    // Never the cell that would scroll the terminal.
    if (codes_.last_cell_scrolls && line.row == term_rows_ - 1 &&
        line.col + static_cast<int>(line.text.size()) >= term_cols_)
      line.text.resize(static_cast<size_t>(std::max(0, term_cols_ - 1 - line.col)));
    move_to(line.row, line.col, out);
    out += line.text;
    st_.cursor_known = false;
  }
}

void Renderer::full_repaint(const ScreenImage& image, std::string& out) {
  set_line_drawing(false, out);
  out += "\x1b[0m";
  out += codes_.clear;
  st_.pen_known = false;
  st_.cursor_known = false;
  fits_ = term_rows_ >= image.rows && term_cols_ >= image.columns;
  origin_row_ = fits_ ? (term_rows_ - image.rows) / 2 : 0;
  origin_col_ = fits_ ? (term_cols_ - image.columns) / 2 : 0;
  last_rows_ = image.rows;
  last_cols_ = image.columns;
  last_.clear();
  repaint_ = false;
  if (!fits_) {
    draw_notice(out);
    return;
  }
  // Room for the whole frame at once: a few bytes a cell, more where the
  // colours change.
  out.reserve(out.size() + image.cells.size() * 3);
  for (int r = 0; r < image.rows; ++r) {
    move_to(origin_row_ + r, origin_col_, out);
    const size_t base = static_cast<size_t>(r * image.columns);
    const ScreenCell* row = &image.cells[base];
    const uint8_t* underlined = underlined_row(image, base);
    // Never the cell that would scroll the terminal: the bottom-right one,
    // which a fitting screen reaches only with its last cell.
    const bool scrolling_cell = codes_.last_cell_scrolls && origin_row_ + r == term_rows_ - 1 &&
                                origin_col_ + image.columns == term_cols_;
    const int count = scrolling_cell ? image.columns - 1 : image.columns;
    if (options_.utf8) {
      put_row_utf8(row, underlined, count, out);
    } else {
      for (int c = 0; c < count; ++c) put_cell(row[c], underlined[c] != 0, out);
    }
    if (scrolling_cell) st_.cursor_known = false;
  }
  last_ = image.cells;
  if (image.underlined.size() == image.cells.size()) last_underlined_ = image.underlined;
  else last_underlined_.assign(image.cells.size(), 0);
}

// What put_cell writes for each of the cells in turn, in a UTF-8 terminal,
// with the glyphs of each run of one pen gathered into one append.
void Renderer::put_row_utf8(const ScreenCell* cells, const uint8_t* underlined, int count, std::string& out) {
  char run[4 * 256 + 4];  // a row has at most 255 cells, each glyph at most 4 bytes
  size_t used = 0;
  for (int i = 0; i < count; ++i) {
    const Pen pen = pen_of(cells[i], underlined[i] != 0);
    if (!st_.pen_known || st_.pen != pen) {
      out.append(run, used);
      used = 0;
      set_pen(pen, out);
    }
    const Utf8Glyph& glyph = utf8_glyphs_[cell_char(cells[i])];
    std::memcpy(run + used, glyph.bytes, sizeof glyph.bytes);
    used += glyph.length;
  }
  out.append(run, used);
  st_.cursor_col += count;
  if (st_.cursor_col >= term_cols_) st_.cursor_known = false;  // the terminal waits to wrap
}

void Renderer::update_cursor(const ScreenImage& image, std::string& out) {
  const bool placed = fits_ && image.cursor_row >= 0 && image.cursor_row < image.rows && image.cursor_col >= 0 &&
                      image.cursor_col < image.columns;
  if (placed && image.cursor_visible) {
    move_to(origin_row_ + image.cursor_row, origin_col_ + image.cursor_col, out);
    if (cursor_shown_ != 1) out += codes_.cnorm;
    cursor_shown_ = 1;
  } else {
    if (cursor_shown_ != 0) out += codes_.civis;
    cursor_shown_ = 0;
    if (placed && image.cursor_parked) move_to(origin_row_ + image.cursor_row, origin_col_ + image.cursor_col, out);
  }
}

void Renderer::render(const ScreenImage& image, std::string& out) {
  if (image.rows != last_rows_ || image.columns != last_cols_ ||
      image.cells.size() != static_cast<size_t>(image.rows * image.columns))
    repaint_ = true;
  if (repaint_) {
    cursor_shown_ = -1;
    full_repaint(image, out);
    update_cursor(image, out);
    return;
  }
  if (!fits_) return;
  const size_t row_bytes = static_cast<size_t>(image.columns) * sizeof(ScreenCell);
  for (int r = 0; r < image.rows; ++r) {
    const size_t base = static_cast<size_t>(r * image.columns);
    const uint8_t* underlined = underlined_row(image, base);
    uint8_t* last_underlined = &last_underlined_[base];
    // Most rows are as they were: skip them whole.
    if (std::memcmp(&image.cells[base], &last_[base], row_bytes) == 0 &&
        std::memcmp(underlined, last_underlined, static_cast<size_t>(image.columns)) == 0)
      continue;
    for (int c = 0; c < image.columns; ++c) {
      if (image.cells[base + c] == last_[base + c] && underlined[c] == last_underlined[c]) continue;
      const int term_row = origin_row_ + r, term_col = origin_col_ + c;
      if (codes_.last_cell_scrolls && term_row == term_rows_ - 1 && term_col == term_cols_ - 1) continue;
      // Just behind a run on this row: bridge a short gap by rewriting it
      // when that is cheaper than a cursor move.
      const int gap_start = st_.cursor_col - origin_col_;
      const bool near = st_.cursor_known && st_.cursor_row == term_row && st_.cursor_col < term_col &&
                        term_col - st_.cursor_col <= 8;
      if (near && rewrite_is_cheaper(image, r, gap_start, c)) {
        for (int k = gap_start; k < c; ++k) put_cell(image.cells[base + k], underlined[k] != 0, out);
      }
      move_to(term_row, term_col, out);
      put_cell(image.cells[base + c], underlined[c] != 0, out);
      last_[base + c] = image.cells[base + c];
      last_underlined[c] = underlined[c];
    }
  }
  update_cursor(image, out);
}

// Leaves the terminal with plain attributes; the next cell drawn sends its full attribute again.
void Renderer::reset_pen(std::string& out) {
  set_line_drawing(false, out);
  out += "\x1b[0m";
  st_.pen_known = false;
}
