// Draws the PC's text screen on a terminal: keeps the frame last sent and
// writes only the runs of cells that changed, with a cursor move, an SGR
// only where the attribute changes, and each character's glyph.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/types.h"

enum class ColourMode : uint8_t {
  Monochrome,  // normal, bright, reverse video and blink only
  Eight,       // the eight ANSI colours, bold for the bright ones
  Sixteen,     // the sixteen ANSI colours
  Palette256,  // the nearest entries of the 256-colour palette's fixed part
  TrueColour,  // the exact CGA colours
};

// The entry of the 256-colour palette (16-255, the part every terminal has
// alike) nearest to each CGA colour: brown #AA5500 is 130 (#AF5F00).
int palette_entry_of_cga(int colour);

// Capability strings as terminfo names them. The defaults are those of an
// ANSI terminal such as xterm.
struct TerminalCodes {
  std::string cup = "\x1b[%i%p1%d;%p2%dH";  // cursor to row, column
  std::string cuf = "\x1b[%p1%dC";          // cursor forward n columns; empty if absent
  std::string clear = "\x1b[H\x1b[2J";
  std::string civis = "\x1b[?25l";  // cursor invisible; empty if absent
  std::string cnorm = "\x1b[?25h";
  std::string smacs, rmacs;  // line-drawing set on and off; empty: no line drawing
  std::string acsc;          // pairs: VT100 line-drawing character, the terminal's character
  bool last_cell_scrolls = false;  // writing the bottom-right cell scrolls (am without xenl)
};

struct RenderOptions {
  ColourMode colours = ColourMode::Sixteen;
  bool utf8 = true;  // false: only ASCII goes out
};

// One screen as the user is to see it.
struct ScreenImage {
  int rows = 25, columns = 80;
  std::vector<ScreenCell> cells;  // rows x columns, row after row
  bool cursor_visible = false;
  int cursor_row = 0, cursor_col = 0;
  // A hidden cursor still placed at cursor_row, cursor_col (on a menu's bar),
  // for screen readers and braille displays that follow the cursor.
  bool cursor_parked = false;
  // Empty, or rows x columns flags: the cells drawn underlined (the menus'
  // hot keys on a monochrome screen, where the attributes alone may not set
  // them apart).
  std::vector<uint8_t> underlined;
};

// A parameterised capability with up to two parameters. terminfo expands it
// once at set-up: when it turns out to be fixed text around the parameters
// in decimal (as on every ANSI terminal), each use is then a few appends
// instead of an interpretation of the pattern, which would cost more than
// all the rest of a cell's output.
class ParamCode {
 public:
  ParamCode() = default;
  explicit ParamCode(std::string pattern);
  bool empty() const { return pattern_.empty(); }
  void append(std::string& out, int p1, int p2 = 0) const;
  size_t length(int p1, int p2 = 0) const;

 private:
  void append_learned(std::string& out, int p1, int p2) const;

  std::string pattern_;
  bool decimal_ = false;
  int count_ = 0;          // parameters that appear in the text (1 or 2)
  int order_[2] = {0, 1};  // which parameter comes first, which second
  int add_[2] = {0, 0};    // added to each parameter before printing (%i)
  std::string text_[3];    // before, between and after the parameters
};

class Renderer {
 public:
  Renderer(TerminalCodes codes, RenderOptions options);

  // The terminal's size; the screen is centred in it. Forces a full repaint.
  void set_terminal_size(int rows, int columns);
  // The next render repaints everything (after the terminal lost its state).
  void invalidate();
  // Appends to `out` what brings the terminal from the last frame to `image`.
  void render(const ScreenImage& image, std::string& out);
  // Appends what leaves the terminal's pen and character set in their normal
  // state (before handing the terminal back).
  void reset_pen(std::string& out);

  int origin_row() const { return origin_row_; }
  int origin_col() const { return origin_col_; }
  bool screen_fits() const { return fits_; }

 private:
  // What the terminal is known to be in: its pen, character set and cursor.
  // A pen: the attribute in the low byte, 0x100 added for a cell drawn
  // underlined.
  using Pen = uint16_t;
  struct OutputState {
    bool pen_known = false;
    Pen pen = 0;
    bool line_drawing = false;
    bool cursor_known = false;
    int cursor_row = 0, cursor_col = 0;
  };

  void full_repaint(const ScreenImage& image, std::string& out);
  void move_to(int row, int col, std::string& out);  // terminal coordinates
  size_t move_length(int row, int col) const;        // bytes move_to would send
  void put_cell(ScreenCell cell, bool underlined, std::string& out);
  void put_row_utf8(const ScreenCell* cells, const uint8_t* underlined, int count, std::string& out);
  void set_pen(Pen pen, std::string& out);
  void set_line_drawing(bool on, std::string& out);
  void append_sgr(Pen pen, std::string& out) const;
  bool rewrite_is_cheaper(const ScreenImage& image, int row, int from, int to);
  void draw_notice(std::string& out);
  void update_cursor(const ScreenImage& image, std::string& out);

  TerminalCodes codes_;
  RenderOptions options_;
  ParamCode cup_, cuf_;
  std::string scratch_;  // bytes of a trial rewrite, kept to spare an allocation each time
  char line_map_[128] = {};  // VT100 line-drawing character -> terminal's, 0 if none
  // Each code page 437 character's UTF-8 bytes, made once: a frame has
  // thousands of cells.
  struct Utf8Glyph {
    char bytes[4];
    uint8_t length;
  };
  Utf8Glyph utf8_glyphs_[256] = {};

  int term_rows_ = 25, term_cols_ = 80;
  int origin_row_ = 0, origin_col_ = 0;
  bool fits_ = true;

  bool repaint_ = true;
  int last_rows_ = 0, last_cols_ = 0;
  std::vector<ScreenCell> last_;
  std::vector<uint8_t> last_underlined_;  // rows x columns, as last_
  OutputState st_;
  int cursor_shown_ = -1;  // -1 unknown, 0 hidden, 1 shown
};
