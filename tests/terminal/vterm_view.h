// A terminal emulator in memory (libvterm) to read back what a program
// wrote: characters, colours, cursor and modes, cell by cell.
#pragma once
#include <vterm.h>

#include <functional>
#include <string>

class VtermView {
 public:
  VtermView(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &VtermView::on_termprop;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, &VtermView::on_output, this);
  }
  ~VtermView() { vterm_free(vt_); }
  VtermView(const VtermView&) = delete;
  VtermView& operator=(const VtermView&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
  }
  // What the emulator sends back (answers to queries, keys and mouse reports).
  void on_reply(std::function<void(const char*, size_t)> reply) { reply_ = std::move(reply); }

  VTerm* vt() { return vt_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  // The character shown in a cell; an erased cell reads as a space.
  char32_t char_at(int row, int col) const {
    const VTermScreenCell c = cell(row, col);
    return c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  }
  std::u32string text(int row, int col, int length) const {
    std::u32string s;
    for (int i = 0; i < length; ++i) s.push_back(char_at(row, col + i));
    return s;
  }
  // ASCII view of a row stretch, '?' for anything else.
  std::string ascii(int row, int col, int length) const {
    std::string s;
    for (char32_t c : text(row, col, length)) s.push_back(c < 128 ? static_cast<char>(c) : '?');
    return s;
  }
  // Indexed colour of a cell: 0-15, or -1 for the default colour, -2 for RGB.
  static int index_of(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;
  }
  int fg(int row, int col) const { return index_of(cell(row, col).fg, true); }
  int bg(int row, int col) const { return index_of(cell(row, col).bg, false); }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  bool altscreen = false;
  bool cursor_visible = true;
  int mouse = 0;

 private:
  static int on_termprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermView*>(user);
    switch (prop) {
      case VTERM_PROP_ALTSCREEN: self->altscreen = value->boolean != 0; break;
      case VTERM_PROP_CURSORVISIBLE: self->cursor_visible = value->boolean != 0; break;
      case VTERM_PROP_MOUSE: self->mouse = value->number; break;
      default: break;
    }
    return 1;
  }
  static void on_output(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<VtermView*>(user);
    if (self->reply_) self->reply_(bytes, length);
  }

  int rows_, columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  std::function<void(const char*, size_t)> reply_;
};
