// The web back end's translations, kept free of the browser's calls so that
// they can be checked anywhere: a key event of the page to the PC's key, a
// row of the PC's screen to the page's markup, and a pointer position over
// the screen element to its cell, and what a screen reader is told of the
// screen.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/pc/types.h"

// The PC key for a browser key event (KeyboardEvent.key and whether Ctrl was
// held), 0 when the PC keyboard read reports none: Alt or Meta combinations
// are filtered out by the page before. Characters become the US keyboard's
// key for them; Ctrl with a letter the control character's key (Ctrl-C is
// 2E03h).
KeyCode web_key(std::string_view key, bool ctrl);

// Every key the page takes by its KeyboardEvent.key name besides the
// characters (its list of keys kept from the browser is these names), with
// the PC key it gives: a key of the PC's table, or 0 for one kept from the
// browser that gives the program nothing.
struct WebNamedKey {
  std::string_view name;
  KeyCode key;
};
std::span<const WebNamedKey> web_named_keys();

// What a cell is to the menu on screen, for the page to show where colours
// are not the page's own (forced colours): the menu's bar, or a hot key of
// one of its other items.
enum class WebMark : uint8_t { none, bar, hot_key };

// The markup of one screen row: runs of cells of one attribute as
// <span class="fN bN"> (foreground 0-15, background 0-7 from bits 4-6, and
// "k" for bit 7, shown blinking as on the terminal), each character its
// code page 437 glyph, escaped for HTML. The cell at `cursor_column` (none
// when negative) gets a span of its own with the class "c" added. With
// `marks` (one a cell), runs also break where the mark changes, and the
// bar's cells get the class "m", the hot keys' "h".
std::string web_row_markup(const ScreenCell* cells, int columns, int cursor_column,
                           const WebMark* marks = nullptr);

// The marks of a screen of rows x columns cells for the menu bar `bar`
// (nothing marked when `shown` is false): the bar's cells, and the cells
// of the hot-key attribute inside the rectangle the menu layer gave, but
// not those under the bar.
std::vector<WebMark> web_menu_marks(const ScreenCell* cells, int rows, int columns, const PcMenuBar& bar,
                                    bool shown);

// ---- The page's colours ----

// An sRGB colour as 0xRRGGBB.
using WebRgb = uint32_t;
// The PC's sixteen colours, as the page shows them.
WebRgb web_pc_colour(int index);
// WCAG 2's contrast ratio of two colours, from 1 to 21.
double web_contrast(WebRgb a, WebRgb b);
// The least contrast the page lets text have on its background: WCAG AA for
// text of any size.
constexpr double WEB_MIN_CONTRAST = 4.5;
// The text colour `fg` shows in on `bg`: itself when it has the least
// contrast, else the colour nearest to it (by CIE76 distance in CIELAB)
// that has it, among `fg` mixed with white and mixed with black in steps of
// 1/255. Text the program draws in its background's own colour (meant
// unseen) keeps it.
WebRgb web_readable_colour(WebRgb fg, WebRgb bg);
// The style sheet's rules for the screen's colours: .f0-.f15 and .b0-.b7,
// then, for each pair whose contrast is too low, a rule ".fN.bM" with the
// readable text colour.
std::string web_colour_css();

// The cell under a pointer at (x, y) over an element whose box starts at
// (left, top) and is width x height, holding rows x columns cells; a pointer
// beside the box counts as on its nearest edge.
struct WebCell {
  int row = 0, column = 0;
  bool operator==(const WebCell&) const = default;
};
WebCell web_cell_at(double x, double y, double left, double top, double width, double height, int rows,
                    int columns);

// What a screen reader is told of a menu whose bar stands at `bar` on a
// screen of rows x columns cells (video memory, row after row): the title on
// the top border of the box the bar is in, then a colon and the text under
// the bar, as in "Choose New Level: B. High Rise"; the text alone when the
// bar is in no box with a title. Runs of blanks are said as one, line
// drawing not at all; the text is UTF-8.
std::string web_menu_words(const ScreenCell* cells, int rows, int columns, const PcMenuBar& bar);

// The message of the error box on the screen, as "Error: " and its text; empty
// when there is none. The error box is a single-line box three rows high
// whose top border carries the title "[ Error ]" between its corners, all
// its border cells in one attribute; only such a box is read.
std::string web_error_box_words(const ScreenCell* cells, int rows, int columns);

// ---- The menu on screen, mirrored for the page ----

// The words of a menu's item, as its control shows them and a screen reader
// says them: the text with runs of blanks as one and a lone "<" or ">" (a
// frame like "< YES >") dropped; a slot's line as "Slot 2, SAVEGAM2.BM1:
// name, level, difficulty", an empty slot as "Slot 1, SAVEGAM1.BM1: empty"
// (the slot is the item's hot key). UTF-8.
std::string web_item_words(const PcMenuItem& item);

// The keys that choose item `index` of `menu` (the bar on `current`): its
// hot key where no other item that can be chosen shares it, else the keys
// that bring the bar there and Enter. None for an item that cannot be
// chosen.
std::vector<KeyCode> web_keys_to_choose(const PcMenu& menu, int current, int index);
// The keys that bring the bar to item `index` and choose nothing: Home, then
// one step along the bar's way (Right, or Down) per item that can be chosen
// before it in reading order. None when the bar is there or it cannot be
// chosen.
std::vector<KeyCode> web_keys_to_move_bar(const PcMenu& menu, int current, int index);
// The item a finger at (row, column) means: the one whose cells hold it,
// else in the menu's window the one nearest along the same row; -1 for
// none.
int web_item_for_tap(const PcMenu& menu, int row, int column);

// What a screen reader is told and the page shows as controls, from what
// the back end sees at each frame: the menu told and its bar, the items
// chosen since the frame before, and whether the bell rang (an error box
// may have opened).
struct WebFrameFacts {
  const ScreenCell* cells = nullptr;
  int rows = 0, columns = 0;
  bool bar_shown = false;
  PcMenuBar bar;
  const PcMenu* menu = nullptr;
  std::vector<PcMenuChoice> choices;
  bool bell = false;
};
struct WebMirrorUpdate {
  std::string words;             // to say in the live region; empty: nothing new
  bool controls_changed = false;  // the page's controls must be made again...
  std::string controls;           // ...from this JSON, "null" when no menu is shown
};

// Follows the menus from frame to frame. Each decisive step is said once:
// a menu as it opens (its title, the lines of its window besides the items,
// the item under the bar), each move of the bar (the item), each choice
// (a level as "Level K, No Man's Land"), after a confirmation's YES what
// the chosen file now is ("SAVEGAM2.BM1 is now No Man's Land, Hard", from
// the list that follows), and an error box's message. The controls' JSON:
// {"serial", "title", "level" (0 for the first menu's title, one more for
// each menu opened after it), "current", "items": [{"words", "key",
// "enabled"}]}.
class WebMenuMirror {
 public:
  WebMirrorUpdate update(const WebFrameFacts& facts);
  // The menu whose controls the page shows (serial 0: none), and the item
  // under its bar.
  const PcMenu& shown() const { return shown_; }
  int current() const { return current_; }

 private:
  PcMenu shown_;
  std::vector<std::string> shown_lines_;  // its window's lines besides the items
  int current_ = -1;
  uint32_t said_bar_ = 0;
  bool controls_shown_ = false;
  std::string root_title_;
  int level_ = 0;
  std::string changed_file_;  // a confirmation's file whose YES was chosen, until the list shows it
};

// The lines of `menu`'s window other than its items' cells, each as said
// (blanks and lone angle brackets as above); empty lines left out.
std::vector<std::string> web_window_lines(const ScreenCell* cells, int rows, int columns, const PcMenu& menu);
