/*
 * Translates between a text-mode screen of character cells and a web page, in both directions.
 * Browser key names and pointer positions become key codes and cells, while rows of cells become
 * HTML spans whose classes match the generated style sheet. Text read from the screen is turned
 * from code page 437 into plain words that can be spoken. WebMenuMirror::update takes the facts of
 * one frame at a time and compares them with what it kept from earlier frames, giving words to say
 * and, when they changed, the menu's controls as JSON. Screens are flat arrays, with the cell at
 * row r and column c found at r * columns + c.
 */
#include "platform/web/translate.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/pc/keys.h"

namespace {

// KeyboardEvent.key names, and the older ones some browsers still send.
// Page Up and Page Down have no part in the program; the page keeps them
// from the browser all the same, so that they do not scroll it away. Tab is
// the browser's: it moves the focus between the screen and the page's
// controls, and the program takes none.
constexpr WebNamedKey named_keys[] = {
    {"ArrowUp", KEY_UP},     {"Up", KEY_UP},         {"ArrowDown", KEY_DOWN},   {"Down", KEY_DOWN},
    {"ArrowLeft", KEY_LEFT}, {"Left", KEY_LEFT},     {"ArrowRight", KEY_RIGHT}, {"Right", KEY_RIGHT},
    {"Home", KEY_HOME},      {"End", KEY_END},       {"Enter", KEY_ENTER},      {"Escape", KEY_ESCAPE},
    {"Esc", KEY_ESCAPE},     {"Backspace", KEY_BACKSPACE},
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

// The attribute byte splits into foreground (bits 0-3), background (bits 4-6) and blink (bit 7).
// For example, 0x9E gives the classes "f14 b1 k". The f and b numbers must agree with the
// selectors that web_colour_css writes.
void open_span(Attribute attr, bool cursor, WebMark mark, std::string& out) {
  out += "<span class=\"f";
  out += std::to_string(attr & 0x0F);
  out += " b";
  out += std::to_string((attr >> 4) & 0x07);
  if ((attr & 0x80) != 0) out += " k";
  if (cursor) out += " c";
  if (mark == WebMark::bar) out += " m";
  if (mark == WebMark::hot_key) out += " h";
  out += "\">";
}

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const WebNamedKey> web_named_keys() { return named_keys; }

// Returns 0 when the key means nothing to the program. The table is searched first, so a named key
// held with Ctrl gives 0 and never reaches the character rules below.
KeyCode web_key(std::string_view key, bool ctrl) {
  for (const WebNamedKey& named : named_keys)
    if (named.name == key) return ctrl ? 0 : named.key;
  if (key.size() != 1) return 0;  // another named key, or a character beyond ASCII
  const auto c = static_cast<uint8_t>(key[0]);
  if (c < 0x20 || c >= 0x7F) return 0;
  if (ctrl) {
    const int letter = ascii_upper(c);
    if (letter < 'A' || letter > 'Z') return 0;
    // Ctrl with a letter becomes its control code, 1 to 26, whatever the letter's case: Ctrl+c is
    // 'C' - 'A' + 1 = 3.
    return pc_key_for_char(static_cast<uint8_t>(letter - 'A' + 1));
  }
  return pc_key_for_char(c);
}

// Joins neighbouring cells of equal attribute and mark into one span, to keep the markup short.
// `marks` may be null, meaning no marks, and otherwise needs an entry for each of the row's
// columns. A cursor_column outside the row simply draws no cursor.
std::string web_row_markup(const ScreenCell* cells, int columns, int cursor_column, const WebMark* marks) {
  std::string out;
  out.reserve(static_cast<size_t>(columns) * 2 + 64);
  auto mark_at = [&](int c) { return marks != nullptr ? marks[c] : WebMark::none; };
  int c = 0;
  while (c < columns) {
    const Attribute attr = cell_attr(cells[c]);
    const WebMark mark = mark_at(c);
    const bool cursor = c == cursor_column;
    int end = c + 1;
    // The cursor's cell gets a span to itself, and a run before it stops short of it. In a uniform
    // row of 80 with the cursor at 5, the spans cover 0-4, 5 and 6-79.
    if (!cursor)
      while (end < columns && end != cursor_column && cell_attr(cells[end]) == attr && mark_at(end) == mark) ++end;
    open_span(attr, cursor, mark, out);
    for (int i = c; i < end; ++i) append_escaped(cell_char(cells[i]), out);
    out += "</span>";
    c = end;
  }
  return out;
}

// The result is row first, then column, though x comes before y in the arguments. Positions
// outside the box are clamped to its nearest edge cell.
WebCell web_cell_at(double x, double y, double left, double top, double width, double height, int rows,
                    int columns) {
  auto index = [](double offset, double size, int count) {
    // Written as a negated comparison so that a size that is not a number also ends here, before
    // the division.
    if (!(size > 0) || count <= 0) return 0;
    // With 80 columns in a width of 640, an offset of 100 gives 12.5 and so column 12. An offset
    // of exactly 640 gives 80, which the clamp below brings back to 79.
    const double cell = std::floor(offset / size * count);
    if (!(cell >= 0)) return 0;  // before the box, or not a number
    return static_cast<int>(std::min(cell, static_cast<double>(count - 1)));
  };
  return {index(y - top, height, rows), index(x - left, width, columns)};
}

namespace {

bool is_vertical_line(uint8_t c) { return c == 0xB3 || c == 0xBA; }
bool is_horizontal_line(uint8_t c) { return c == 0xC4 || c == 0xCD; }
bool is_top_left_corner(uint8_t c) { return c == 0xDA || c == 0xC9 || c == 0xD5 || c == 0xD6; }
bool is_top_right_corner(uint8_t c) { return c == 0xBF || c == 0xBB || c == 0xB8 || c == 0xB7; }

// Straight line-drawing glyphs count as blanks, but corners do not, so a caller reading a border
// has to leave the corners out of its range.
bool is_blank_byte(uint8_t c) { return c == 0 || c == ' ' || is_horizontal_line(c) || is_vertical_line(c); }

// Code page 437 bytes as said: glyphs in UTF-8, line drawing and runs of
// blanks as single blanks, none at either end; with `brackets_out`, a "<"
// or ">" with a blank (or the end) on both sides left out too.
std::string said_text(std::string_view bytes, bool brackets_out) {
  std::string text;
  bool blank = false;
  const size_t n = bytes.size();
  auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = byte(i);
    // In "> Start <" both brackets stand alone and are dropped, leaving "Start". In "a<b" the
    // bracket has text beside it and stays.
    const bool lone_bracket = brackets_out && (c == '<' || c == '>') && (i == 0 || is_blank_byte(byte(i - 1))) &&
                              (i + 1 == n || is_blank_byte(byte(i + 1)));
    if (is_blank_byte(c) || lone_bracket) {
      // A blank is only noted here and written when a later glyph follows, which is how trailing
      // blanks vanish. While the text is still empty nothing is noted, so leading ones vanish too.
      blank = !text.empty();
      continue;
    }
    if (blank) text += ' ';
    blank = false;
    char utf8[4];
    text.append(utf8, static_cast<size_t>(utf8_encode(cp437_to_unicode(c), utf8)));
  }
  return text;
}

// The text of a run of cells as it is said.
std::string spoken_text(const ScreenCell* cells, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(cell_char(cells[i]));
  return said_text(bytes, false);
}

// The title on the top border of the box around (row, column): left along
// the row to the box's side, up that side to its corner, then the border to
// the opposite corner. Empty when the cell is in no box.
std::string box_title(const ScreenCell* cells, int rows, int columns, int row, int column) {
  // The caller must pass a row and column on the screen, since `at` does no bounds check of its
  // own.
  auto at = [&](int r, int c) { return cell_char(cells[r * columns + c]); };
  int left = column - 1;
  while (left >= 0 && !is_vertical_line(at(row, left))) --left;
  if (left < 0) return "";
  int top = row;
  while (top > 0 && is_vertical_line(at(top, left))) --top;
  // The climb stops at the first cell that is not a vertical line. Unless that cell is a top left
  // corner, the line found was not the side of a box.
  if (!is_top_left_corner(at(top, left))) return "";
  int right = left + 1;
  while (right < columns && !is_top_right_corner(at(top, right))) ++right;
  if (right >= columns || top >= rows) return "";
  // Both corners are left out of the range. The border's horizontal lines count as blanks in
  // said_text, so only the title's words remain.
  return spoken_text(&cells[top * columns + left + 1], right - left - 1);
}

}  // namespace

// Gives "title: item", or the item alone when no titled box surrounds the bar. A bar of no width,
// or one reaching past the screen, gives an empty string before any cell is read.
std::string web_menu_words(const ScreenCell* cells, int rows, int columns, const PcMenuBar& bar) {
  if (bar.row >= rows || bar.column + bar.width > columns || bar.width == 0) return "";
  const std::string item = spoken_text(&cells[bar.row * columns + bar.column], bar.width);
  const std::string title = box_title(cells, rows, columns, bar.row, bar.column);
  return title.empty() ? item : title + ": " + item;
}

// Looks for a box exactly three rows high: a top border holding the title, one row of message and
// a bottom border. Returns an empty string when there is none.
std::string web_error_box_words(const ScreenCell* cells, int rows, int columns) {
  static constexpr std::string_view TITLE = "[ Error ]";
  const int title_length = static_cast<int>(TITLE.size());
  auto cell = [&](int r, int c) { return cells[r * columns + c]; };
  for (int top = 0; top + 2 < rows; ++top) {
    // Starting at column 1 and stopping short of the last column leaves room for a corner on
    // either side of the title.
    for (int start = 1; start + title_length < columns; ++start) {
      bool title = true;
      for (int i = 0; i < title_length && title; ++i) title = cell_char(cell(top, start + i)) == TITLE[i];
      if (!title) continue;
      // The corners either side of the title, along the border's line.
      const Attribute attr = cell_attr(cell(top, start));
      // Glyph and attribute must both match, so line drawing in another colour is not taken for
      // part of this box.
      auto border = [&](int r, int c, uint8_t glyph) { return cell(r, c) == make_cell(glyph, attr); };
      int left = start - 1;
      while (left > 0 && border(top, left, 0xC4)) --left;
      int right = start + title_length;
      while (right < columns - 1 && border(top, right, 0xC4)) ++right;
      // The two walks above stop at any cell that is not border, or at the screen's edge, so the
      // corners and sides still have to be proved here.
      bool box = border(top, left, 0xDA) && border(top, right, 0xBF) && border(top + 1, left, 0xB3) &&
                 border(top + 1, right, 0xB3) && border(top + 2, left, 0xC0) && border(top + 2, right, 0xD9);
      for (int c = start; c < start + title_length && box; ++c) box = cell_attr(cell(top, c)) == attr;
      for (int c = left + 1; c < right && box; ++c) box = border(top + 2, c, 0xC4);
      if (!box) continue;
      const std::string message = spoken_text(&cells[(top + 1) * columns + left + 1], right - left - 1);
      // A box with a blank message does not end the search; the scan goes on to later positions.
      if (!message.empty()) return "Error: " + message;
    }
  }
  return "";
}

// ---- The menu on screen, mirrored for the page ----

namespace {

// Bytes as said, lone angle brackets left out.
std::string said_bytes(std::string_view bytes) { return said_text(bytes, true); }

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The name is 12 characters long, the width of the file field at the start of a slot's line.
std::string slot_file(uint8_t digit) { return std::string("SAVEGAM") + static_cast<char>(digit) + ".BM1"; }

// A slot's line: "NAME - save name (25) - level (14) - difficulty".
struct SlotLine {
  std::string file, name, level, difficulty;
};
// Each offset is the end of the field before it plus the three characters of " - ": 12 + 3 = 15,
// 15 + 25 + 3 = 43, 43 + 14 + 3 = 60.
constexpr size_t SLOT_NAME_AT = 15, SLOT_LEVEL_AT = 43, SLOT_DIFFICULTY_AT = 60;

bool parse_slot_line(std::string_view text, SlotLine& line) {
  // The length is tested first because substr throws when its start lies past the end. A text of
  // exactly 60 characters passes, with an empty difficulty. On failure `line` is left untouched.
  if (text.size() < SLOT_DIFFICULTY_AT || text.substr(12, 3) != " - " || text.substr(40, 3) != " - " ||
      text.substr(57, 3) != " - ")
    return false;
  line.file = said_bytes(text.substr(0, 12));
  line.name = said_bytes(text.substr(SLOT_NAME_AT, 25));
  line.level = said_bytes(text.substr(SLOT_LEVEL_AT, 14));
  line.difficulty = said_bytes(text.substr(SLOT_DIFFICULTY_AT));
  return true;
}

// Empty parts are skipped together with their separator, so a missing field leaves no stray comma
// or blank.
std::string join(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += between;
    out += part;
  }
  return out;
}

// A sentence ends with its stop, unless it has one of its own.
std::string sentence(std::string text) {
  if (!text.empty() && text.back() != '.' && text.back() != '?' && text.back() != '!') text += '.';
  return text;
}

// A choice of a lettered item ("K. No Man's Land") in a menu whose title
// names what it chooses ("Choose New Level"): "Level K, No Man's Land".
std::string choice_words(const PcMenu& menu, int index) {
  const PcMenuItem& item = menu.items[static_cast<size_t>(index)];
  const std::string words = web_item_words(item);
  const std::string title = said_bytes(menu.title);
  const size_t space = title.rfind(' ');
  // The length test comes first, so that words[1] and words[2] exist and some text follows "K. ".
  // Words that do not begin with the item's own hot key are returned unchanged.
  if (words.size() > 3 && words[1] == '.' && words[2] == ' ' && ascii_upper(static_cast<uint8_t>(words[0])) ==
                                                                    ascii_upper(item.hotkey) &&
      !title.empty())
    return title.substr(space == std::string::npos ? 0 : space + 1) + " " + words[0] + ", " + words.substr(3);
  return words;
}

// The file a confirmation's window names on its line "File ...".
std::string confirmed_file(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.rfind("File ", 0) == 0) return line.substr(5);
  return "";
}

// Bytes of 0x80 and above pass through unchanged, so UTF-8 text stays UTF-8. The cast to unsigned
// keeps them from comparing as below 0x20.
void append_json_string(std::string_view text, std::string& out) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// Items keep the order of menu.items and disabled ones are listed too, so a position in the JSON
// array is the same index that `current` uses.
std::string controls_json(const PcMenu& menu, int current, int level) {
  std::string out = "{\"serial\":" + std::to_string(menu.serial) + ",\"title\":";
  append_json_string(said_bytes(menu.title), out);
  out += ",\"level\":" + std::to_string(level) + ",\"current\":" + std::to_string(current) + ",\"items\":[";
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const PcMenuItem& item = menu.items[i];
    if (i != 0) out += ',';
    out += "{\"words\":";
    append_json_string(web_item_words(item), out);
    out += ",\"key\":";
    // Only a printable hot key other than the blank is passed on; otherwise the key is an empty
    // string.
    const bool typed = item.hotkey > ' ' && item.hotkey < 0x7F;
    append_json_string(typed ? std::string(1, static_cast<char>(item.hotkey)) : std::string(), out);
    out += item.enabled ? ",\"enabled\":true}" : ",\"enabled\":false}";
  }
  out += "]}";
  return out;
}

// False when another enabled item shares the hot key, ignoring case, as the key would then not
// single out this item. Disabled items with the same key do not count.
bool chosen_by_its_own_key(const PcMenu& menu, int index) {
  const uint8_t key = menu.items[static_cast<size_t>(index)].hotkey;
  if (key <= ' ' || key >= 0x7F || pc_key_for_char(key) == 0) return false;
  for (size_t i = 0; i < menu.items.size(); ++i)
    if (static_cast<int>(i) != index && menu.items[i].enabled && ascii_upper(menu.items[i].hotkey) == ascii_upper(key))
      return false;
  return true;
}

// Callers use this before indexing menu.items, so it has to reject negative and too large indexes
// as well as disabled items.
bool valid_item(const PcMenu& menu, int index) {
  return index >= 0 && index < static_cast<int>(menu.items.size()) && menu.items[static_cast<size_t>(index)].enabled;
}

}  // namespace

// An item with a digit as hot key is read as a save slot: for 3 and the text "EMPTY" it gives
// "Slot 3, SAVEGAM3.BM1: empty". A digit item that is neither empty nor laid out as a slot's line
// keeps its own words.
std::string web_item_words(const PcMenuItem& item) {
  const std::string words = said_bytes(item.text);
  if (!is_digit(item.hotkey)) return words;
  const std::string slot = std::string("Slot ") + static_cast<char>(item.hotkey) + ", ";
  if (words == "EMPTY") return slot + slot_file(item.hotkey) + ": empty";
  SlotLine line;
  if (!parse_slot_line(item.text, line)) return words;
  return slot + line.file + ": " + join({line.name, line.level, line.difficulty}, ", ");
}

// Returns no keys when the bar is already on the item or the item cannot be chosen.
std::vector<KeyCode> web_keys_to_move_bar(const PcMenu& menu, int current, int index) {
  if (!valid_item(menu, index) || index == current) return {};
  const PcMenuItem& target = menu.items[static_cast<size_t>(index)];
  // Order is by position on the screen, row and then column, so the items need not be stored in
  // that order.
  const auto before = [&target](const PcMenuItem& item) {
    return item.row < target.row || (item.row == target.row && item.column < target.column);
  };
  // Home gives a known starting point, so the count does not depend on where the bar is now. With
  // items on rows 5, 6 and 7 and row 6 disabled, reaching row 7 takes Home and one Down; this
  // relies on the bar stepping over disabled items.
  std::vector<KeyCode> keys = {KEY_HOME};
  for (const PcMenuItem& item : menu.items)
    if (item.enabled && before(item)) keys.push_back(menu.horizontal ? KEY_RIGHT : KEY_DOWN);
  return keys;
}

// Prefers the item's own hot key when it is unambiguous, and otherwise moves the bar and presses
// Enter. If the bar is already there, the move is empty and Enter alone remains. An invalid index
// gives no keys, not a lone Enter.
std::vector<KeyCode> web_keys_to_choose(const PcMenu& menu, int current, int index) {
  if (!valid_item(menu, index)) return {};
  if (chosen_by_its_own_key(menu, index)) return {pc_key_for_char(menu.items[static_cast<size_t>(index)].hotkey)};
  std::vector<KeyCode> keys = web_keys_to_move_bar(menu, current, index);
  keys.push_back(KEY_ENTER);
  return keys;
}

// A tap on an item's cells picks it at once, even a disabled one, so callers still need a check
// such as the one in web_keys_to_choose. A tap beside items takes the nearest on that row, but
// only inside the menu's window; otherwise the result is -1.
int web_item_for_tap(const PcMenu& menu, int row, int column) {
  int nearest = -1, nearest_distance = 0;
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const PcMenuItem& item = menu.items[i];
    if (item.width == 0 || item.row != row) continue;
    const int last = item.column + item.width - 1;
    if (column >= item.column && column <= last) return static_cast<int>(i);
    // For an item on columns 10 to 19, a tap at column 8 is 2 away and one at 22 is 3 away. On a
    // tie the item listed first is kept.
    const int distance = column < item.column ? item.column - column : column - last;
    if (nearest < 0 || distance < nearest_distance) {
      nearest = static_cast<int>(i);
      nearest_distance = distance;
    }
  }
  const bool in_window = row >= menu.top && row <= menu.bottom && column >= menu.left && column <= menu.right;
  return in_window ? nearest : -1;
}

// Collects the window's own text, such as a question above the choices. Cells belonging to items
// are replaced by blanks, because the items are spoken separately. Rows that come out empty are
// dropped, and the window is clipped to the screen's bottom and right edges.
std::vector<std::string> web_window_lines(const ScreenCell* cells, int rows, int columns, const PcMenu& menu) {
  std::vector<std::string> lines;
  for (int r = menu.top; r <= menu.bottom && r < rows; ++r) {
    std::string bytes;
    for (int c = menu.left; c <= menu.right && c < columns; ++c) {
      bool in_item = false;
      for (const PcMenuItem& item : menu.items)
        in_item = in_item || (item.row == r && c >= item.column && c < item.column + item.width);
      bytes += in_item ? ' ' : static_cast<char>(cell_char(cells[r * columns + c]));
    }
    std::string line = said_bytes(bytes);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Must see the frames in order, since each call compares with shown_, said_bar_ and
// controls_shown_ from the one before. Choices are handled first, while shown_ still holds the
// menu they were made in; replacing it earlier would lose their words.
WebMirrorUpdate WebMenuMirror::update(const WebFrameFacts& facts) {
  WebMirrorUpdate update;
  std::vector<std::string> said;
  // The choices made since the last frame, in the menu they were made in.
  for (const PcMenuChoice& choice : facts.choices) {
    // A choice from a menu other than the remembered one, or with an index past its items, is
    // dropped, as its words cannot be looked up.
    if (choice.menu_serial != shown_.serial || choice.index >= static_cast<int>(shown_.items.size())) continue;
    const std::string file = confirmed_file(shown_lines_);
    if (!file.empty()) {
      // A confirmation: the list that follows says what became of the file.
      if (ascii_upper(shown_.items[static_cast<size_t>(choice.index)].hotkey) == 'Y') changed_file_ = file;
      continue;
    }
    said.push_back(sentence(choice_words(shown_, choice.index)));
  }
  const PcMenu* menu = facts.menu;
  const int current = facts.bar_shown && menu != nullptr ? pc_menu_current(*menu, facts.bar) : -1;
  // The screen is searched for an error box only on frames where the bell rang, so a box that
  // stays up is not announced again on each frame.
  const bool error_box = facts.bell && !web_error_box_words(facts.cells, facts.rows, facts.columns).empty();
  if (error_box || current < 0) {
    if (error_box) said.push_back(web_error_box_words(facts.cells, facts.rows, facts.columns));
    // The flag makes "null" go out once, not on every frame without a menu. shown_ is kept, so if
    // the same menu comes back its controls are sent again without its title and text being
    // repeated.
    if (controls_shown_) {
      update.controls_changed = true;
      update.controls = "null";
      controls_shown_ = false;
    }
    // said_bar_ keeps a bar that stays put from being said on every frame.
    if (current < 0 && facts.bar_shown && facts.bar.serial != said_bar_ && !error_box) {
      // A bar the menu layer told no menu for: said from the screen.
      said_bar_ = facts.bar.serial;
      said.push_back(web_menu_words(facts.cells, facts.rows, facts.columns, facts.bar));
    }
    update.words = join(said, " ");
    return update;
  }
  // Entered for a new menu, and also when the same menu returns after its controls were withdrawn.
  // Only the first case adds words.
  if (menu->serial != shown_.serial || !controls_shown_) {
    const bool opened = menu->serial != shown_.serial;
    if (opened) {
      const std::string title = said_bytes(menu->title);
      // The first menu seen gives the root title. Whenever a menu with that title opens, the level
      // goes back to 0; a newly opened menu with another title adds 1.
      if (root_title_.empty() && shown_.serial == 0) root_title_ = title;
      level_ = title == root_title_ ? 0 : level_ + 1;
      shown_ = *menu;
      shown_lines_ = web_window_lines(facts.cells, facts.rows, facts.columns, *menu);
      if (!changed_file_.empty()) {
        for (const PcMenuItem& item : menu->items) {
          SlotLine line;
          if (!parse_slot_line(item.text, line) || line.file != changed_file_) continue;
          said.push_back(sentence(line.file + " is now " + join({line.level, line.difficulty}, ", ")));
        }
        // Cleared after the first menu opened since the confirmation, whether or not a line
        // matched, so the news cannot turn up in a later list.
        changed_file_.clear();
      }
      const std::string item = web_item_words(menu->items[static_cast<size_t>(current)]);
      // A window without text of its own is said as "title: item". With text, the title and each
      // line become sentences, followed by the item.
      if (shown_lines_.empty()) {
        said.push_back(title.empty() ? item : title + ": " + item);
      } else {
        std::vector<std::string> lines;
        for (const std::string& line : shown_lines_) lines.push_back(sentence(line));
        said.push_back(join({sentence(title), join(lines, " "), item}, " "));
      }
    }
    current_ = current;
    said_bar_ = facts.bar.serial;
    controls_shown_ = true;
    update.controls_changed = true;
    update.controls = controls_json(shown_, current_, level_);
  } else if (facts.bar.serial != said_bar_) {
    said_bar_ = facts.bar.serial;
    current_ = current;
    said.push_back(web_item_words(menu->items[static_cast<size_t>(current)]));
    update.controls_changed = true;
    update.controls = controls_json(shown_, current_, level_);
  }
  update.words = join(said, " ");
  return update;
}

// Returns one mark for each cell of the screen, so the marks of row r begin at r * columns, as
// web_row_markup expects for its row.
std::vector<WebMark> web_menu_marks(const ScreenCell* cells, int rows, int columns, const PcMenuBar& bar,
                                    bool shown) {
  std::vector<WebMark> marks(static_cast<size_t>(rows * columns), WebMark::none);
  if (!shown || bar.row >= rows) return marks;
  const PcMenuHotKeys& hot = bar.hot_keys;
  // An attribute of 0 stands for a menu without marked hot keys; without this test, black-on-black
  // cells would be marked.
  if (hot.attr != 0) {
    for (int r = hot.top; r <= hot.bottom && r < rows; ++r)
      for (int c = hot.left; c <= hot.right && c < columns; ++c)
        if (cell_attr(cells[r * columns + c]) == hot.attr) marks[static_cast<size_t>(r * columns + c)] = WebMark::hot_key;
  }
  // The bar is written after the hot keys, so a hot key lying under it shows as part of the bar.
  for (int c = bar.column; c < bar.column + bar.width && c < columns; ++c)
    marks[static_cast<size_t>(bar.row * columns + c)] = WebMark::bar;
  return marks;
}

// ---- The page's colours ----

namespace {

constexpr WebRgb pc_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

int channel(WebRgb colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// Undoes the sRGB curve, giving light intensity from 0 to 1. Weighted sums such as the one in
// luminance are only meaningful on these linear values.
double linear(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(WebRgb colour) {
  return 0.2126 * linear(channel(colour, 16)) + 0.7152 * linear(channel(colour, 8)) + 0.0722 * linear(channel(colour, 0));
}

struct Lab {
  double l, a, b;
};

// Converts to CIELAB, where straight-line distance follows the difference people see more closely
// than distance between RGB values does.
Lab to_lab(WebRgb colour) {
  const double r = linear(channel(colour, 16)), g = linear(channel(colour, 8)), b = linear(channel(colour, 0));
  auto f = [](double t) {
    constexpr double delta = 6.0 / 29.0;
    // Near black the cube root is replaced by a straight line, which keeps the slope finite there.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
  };
  // XYZ of D65 white, relative to that white.
  const double x = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
  const double y = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
  const double z = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
  return {116 * y - 16, 500 * (x - y), 200 * (y - z)};
}

double distance(WebRgb one, WebRgb other) {
  const Lab p = to_lab(one), q = to_lab(other);
  return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

// `from` moved `step` 255ths of the way to `to`, each channel rounded.
WebRgb mixed(WebRgb from, WebRgb to, int step) {
  WebRgb out = 0;
  for (int shift : {16, 8, 0}) {
    const int f = channel(from, shift), t = channel(to, shift);
    // The difference may be negative, so it is worked out as a signed number and added before the
    // cast. From 0xAA towards 0xFF at step 51, 85 * 51 / 255 = 17, giving 0xBB. Step 255 gives
    // `to` exactly.
    out |= static_cast<WebRgb>(f + static_cast<int>(std::lround((t - f) * step / 255.0))) << shift;
  }
  return out;
}

bool readable(WebRgb fg, WebRgb bg) { return web_contrast(fg, bg) > WEB_MIN_CONTRAST; }

std::string hex(WebRgb colour) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "#";
  // Starting at bit 20 always writes six digits, leading zeros included: 0x00AAAA becomes
  // "#00aaaa".
  for (int shift = 20; shift >= 0; shift -= 4) out += digits[(colour >> shift) & 0xF];
  return out;
}

}  // namespace

// The mask wraps the index, so 16 reads colour 0 and no value reads outside the table.
WebRgb web_pc_colour(int index) { return pc_colours[index & 0x0F]; }

// Taking the lighter colour on top makes the order of the arguments irrelevant. The result runs
// from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double web_contrast(WebRgb a, WebRgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

WebRgb web_readable_colour(WebRgb fg, WebRgb bg) {
  // Text in exactly its background's colour is left as it is, so what the screen hides stays
  // hidden on the page.
  if (fg == bg || readable(fg, bg)) return fg;
  WebRgb best = fg;
  double best_distance = INFINITY;
  // Both directions are tried, and of the first readable step in each, the one nearer to `fg` by
  // Lab distance wins. If neither gets enough contrast, `fg` comes back unchanged.
  for (WebRgb towards : {WebRgb{0xFFFFFF}, WebRgb{0x000000}}) {
    for (int step = 1; step <= 255; ++step) {
      const WebRgb candidate = mixed(fg, towards, step);
      if (!readable(candidate, bg)) continue;
      const double d = distance(fg, candidate);
      if (d < best_distance) {
        best = candidate;
        best_distance = d;
      }
      break;  // further along the same way only moves away
    }
  }
  return best;
}

std::string web_colour_css() {
  std::string css = "/* The sixteen colours of the PC. Foreground 0-15; background 0-7, since\n"
                    "   bit 7 of the attribute makes the text blink. */\n";
  for (int f = 0; f < 16; ++f) css += ".f" + std::to_string(f) + " { color: " + hex(pc_colours[f]) + "; }\n";
  for (int b = 0; b < 8; ++b) css += ".b" + std::to_string(b) + " { background: " + hex(pc_colours[b]) + "; }\n";
  css += "/* Text whose colour has too little contrast with its background shows in\n"
         "   the colour nearest to it that has enough. */\n";
  for (int b = 0; b < 8; ++b) {
    for (int f = 0; f < 16; ++f) {
      const WebRgb shown = web_readable_colour(pc_colours[f], pc_colours[b]);
      // Only pairs whose colour changed get a rule. Its selector names two classes and so outranks
      // the single-class .f rule, wherever the two stand in the sheet.
      if (shown == pc_colours[f]) continue;
      css += ".f" + std::to_string(f) + ".b" + std::to_string(b) + " { color: " + hex(shown) + "; }\n";
    }
  }
  return css;
}
