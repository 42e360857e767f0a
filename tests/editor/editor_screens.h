// What the editor's screens look like, composed cell by cell from the
// windows the user sees, and a fixture that runs the whole program over a
// folder of slot files.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/startup.h"
#include "platform/pc/pc.h"
#include "platform/script/script.h"
#include "support/game_tables.h"
#include "support/handles.h"
#include "support/program.h"
#include "support/screen_dump.h"
#include "support/wordings.h"

namespace editor_screens {

constexpr int ROWS = 25;
constexpr int COLUMNS = 80;

// Box characters: corners and edges in the order top-left, top, top-right,
// left, right, bottom-left, bottom, bottom-right.
constexpr uint8_t SINGLE_DOUBLE[8] = {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD};
constexpr uint8_t DOUBLE_SINGLE[8] = {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE};
constexpr uint8_t SINGLE[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};

constexpr const char* SLOT_HEADING = "  FileName       Save Name                   Current Level    Difficulty ";
// The error boxes' messages, from the tests' wordings; the last two for a
// confirmed change that another program kept from being made alone.
const std::string SCAN_ERROR = wording::scan_error_box();
const std::string OPEN_ERROR = wording::open_error_box();
const std::string CHANGED_ERROR = wording::changed_error_box();
const std::string LOCKED_ERROR = wording::locked_error_box();

// How a monochrome screen shows each colour the editor uses.
constexpr std::array<std::pair<Attribute, Attribute>, 9> MONOCHROME_SHOWS = {{
    {0x07, 0x07}, {0x17, 0x07}, {0x40, 0x07},  // grey on black
    {0x1F, 0x0F}, {0x4E, 0x0F}, {0x4F, 0x0F},  // white on black
    {0x30, 0x70}, {0x6E, 0x70}, {0x71, 0x70},  // black on grey
}};
// A selection bar there: its item colour reversed, black on light grey.
constexpr Attribute MONOCHROME_BAR = 0x70;

inline Attribute on_monochrome(Attribute colour) {
  for (const auto& [from, to] : MONOCHROME_SHOWS)
    if (from == colour) return to;
  ADD_FAILURE() << "no monochrome look written down for attribute " << int{colour};
  return colour;
}

// An expected screen. Attributes are given as the colour program passes
// them; on a monochrome screen they are mapped as the user would see them.
struct Screen {
  bool mono = false;
  std::vector<ScreenCell> cells = std::vector<ScreenCell>(ROWS * COLUMNS, make_cell(' ', 0x07));

  Attribute shown(Attribute a) const { return mono ? on_monochrome(a) : a; }
  // A menu bar: its own colour, or the monochrome bar.
  Attribute bar(Attribute bar_attr) const { return mono ? MONOCHROME_BAR : bar_attr; }
  ScreenCell& at(int row, int column) { return cells[static_cast<size_t>(row * COLUMNS + column)]; }
  void put(int row, int column, uint8_t c, Attribute final_attr) { at(row, column) = make_cell(c, final_attr); }
  void text(int row, int column, const std::string& s, Attribute a) {
    for (size_t i = 0; i < s.size(); ++i)
      put(row, column + static_cast<int>(i), static_cast<uint8_t>(s[i]), shown(a));
  }
  void window(int top, int left, int bottom, int right, const uint8_t set[8], Attribute border, Attribute interior) {
    for (int c = left + 1; c < right; ++c) {
      put(top, c, set[1], shown(border));
      put(bottom, c, set[6], shown(border));
    }
    for (int r = top + 1; r < bottom; ++r) {
      put(r, left, set[3], shown(border));
      put(r, right, set[4], shown(border));
    }
    put(top, left, set[0], shown(border));
    put(top, right, set[2], shown(border));
    put(bottom, left, set[5], shown(border));
    put(bottom, right, set[7], shown(border));
    for (int r = top + 1; r < bottom; ++r)
      for (int c = left + 1; c < right; ++c) put(r, c, ' ', shown(interior));
  }
  // The 07h shadow right of and below a window: the characters beneath
  // stay, their blink bit too.
  void shadow(int top, int left, int bottom, int right) {
    auto darken = [this](int r, int c) {
      const ScreenCell under = at(r, c);
      put(r, c, cell_char(under), static_cast<Attribute>(shown(0x07) | (cell_attr(under) & 0x80)));
    };
    for (int r = top + 1; r <= bottom; ++r) {
      darken(r, right + 1);
      darken(r, right + 2);
    }
    for (int c = left + 2; c <= right + 2; ++c) darken(bottom + 1, c);
  }
  // A menu item: its text, the first cell equal to its hot key in the
  // hot-key colour, or all of it in the bar colour.
  void item(int row, int column, const std::string& s, char hotkey, Attribute text_attr, Attribute hotkey_attr,
            Attribute bar_attr, bool with_bar) {
    bool highlighted = false;
    for (size_t i = 0; i < s.size(); ++i) {
      Attribute a = shown(text_attr);
      if (with_bar) a = bar(bar_attr);
      else if (!highlighted && s[i] == hotkey) {
        a = shown(hotkey_attr);
        highlighted = true;
      }
      put(row, column + static_cast<int>(i), static_cast<uint8_t>(s[i]), a);
    }
  }
};

// The main window with its wallpaper, as it stands under every menu.
inline Screen main_screen(bool mono = false) {
  Screen s;
  s.mono = mono;
  s.window(0, 0, 24, 79, SINGLE_DOUBLE, 0x17, 0x71);
  const std::string pattern = "-=BIO MENACE=-";
  for (int i = 0; i < 14 * 128; ++i)
    s.put(1 + i / 78, 1 + i % 78, static_cast<uint8_t>(pattern[static_cast<size_t>(i) % 14]), s.shown(0x71));
  return s;
}

inline void add_slot_menu(Screen& s, const std::array<std::string, 6>& lines, int bar) {
  s.window(5, 3, 14, 76, DOUBLE_SINGLE, 0x6E, 0x4F);
  s.text(5, 4, std::string(SLOT_HEADING).substr(0, 72), 0x1F);
  s.text(14, 36, " [ESC] To Exit ", 0x1F);
  s.shadow(5, 3, 14, 76);
  for (int n = 0; n < 6; ++n)
    s.item(7 + n, 6, lines[static_cast<size_t>(n)], static_cast<char>('0' + n), 0x4F, 0x4E, 0x30, n == bar);
}

inline void add_level_menu(Screen& s, char bar) {
  s.window(1, 28, 23, 52, DOUBLE_SINGLE, 0x6E, 0x4F);
  s.text(1, 31, " Choose New Level ", 0x1F);
  s.text(23, 32, " [ESC] To Abort ", 0x1F);
  s.shadow(1, 28, 23, 52);
  for (size_t k = 0; k < game::level_choices.size(); ++k) {
    const game::LevelChoice& choice = game::level_choices[k];
    s.item(3 + static_cast<int>(k), 31, choice.label, choice.letter, 0x4F, 0x4E, 0x30, choice.letter == bar);
  }
}

inline void add_difficulty_menu(Screen& s, char bar) {
  s.window(10, 26, 12, 54, DOUBLE_SINGLE, 0x6E, 0x4F);
  s.text(10, 27, " Choose Difficulty Setting ", 0x1F);
  s.text(12, 33, " [ESC] To Abort ", 0x1F);
  s.shadow(10, 26, 12, 54);
  s.item(11, 28, "Easy", 'E', 0x4F, 0x4E, 0x30, bar == 'E');
  s.item(11, 37, "Medium", 'M', 0x4F, 0x4E, 0x30, bar == 'M');
  s.item(11, 48, "Hard", 'H', 0x4F, 0x4E, 0x30, bar == 'H');
}

inline void add_verify(Screen& s, const std::string& file, const std::string& name, const std::string& level,
                       const std::string& mode, char bar) {
  s.window(8, 18, 16, 61, DOUBLE_SINGLE, 0x6E, 0x4F);
  s.shadow(8, 18, 16, 61);
  s.text(8, 32, " Verify Choices ", 0x1F);
  s.text(10, 22, "File  >", 0x4F);
  s.text(10, 30, file, 0x4F);
  s.text(11, 22, "Name  >", 0x4F);
  s.text(11, 30, name, 0x4F);
  s.text(12, 22, "Level >", 0x4F);
  s.text(12, 30, level, 0x4F);
  s.text(13, 22, "Mode  >", 0x4F);
  s.text(13, 30, mode, 0x4F);
  s.text(15, 22, "Is This What You Want?", 0x4F);
  s.item(15, 45, "< YES >", 'Y', 0x40, 0x4E, 0x1F, bar == 'Y');
  s.item(15, 53, "< NO  >", 'N', 0x40, 0x4E, 0x1F, bar == 'N');
}

// The error box where the editor shows it: the hardware cursor rests at the
// end of the wallpaper, screen (23, 77), so the box opens above it at the
// right edge.
inline void add_error_box(Screen& s, const std::string& message) {
  const Attribute frame = s.mono ? 0x07 : 0x4F, words = s.mono ? 0x0F : 0x4E;
  const int w = static_cast<int>(message.size()) + 3, top = 19, left = COLUMNS - 1 - w;
  const bool mono = s.mono;
  s.mono = false;  // the box's colours are already the ones shown
  s.window(top, left, top + 2, left + w, SINGLE, frame, frame);
  s.text(top, left + 1 + (w - 1) / 2 - 4, "[ Error ]", frame);
  s.text(top + 1, left + 1, " " + message, words);
  s.mono = mono;
}

// The screen the program finds at start: every cell distinct, attributes of
// every kind (blink included), so that any cell not given back shows.
inline Screen dos_screen() {
  Screen s;
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c)
      s.put(r, c, static_cast<uint8_t>('!' + (r * 7 + c) % 90), static_cast<Attribute>(r * 16 + c * 3));
  return s;
}
constexpr uint8_t DOS_CURSOR_ROW = 17;
constexpr uint8_t DOS_CURSOR_COL = 5;

using game::slot_line;

// The folder every test starts from: four saves and two empty slots.
struct SaveFixture {
  int slot;
  std::string name;
  uint8_t level, difficulty;
};
inline const std::vector<SaveFixture>& standard_saves() {
  static const std::vector<SaveFixture> saves = {
      {0, "Snake Logan", 0, 1},
      {1, "Mangle Hunter", 9, 2},
      {2, "Ripper", 5, 2},
      {4, "Down to the Sewers of Doom!", 13, 3},  // 27 characters: shown cut to 25
  };
  return saves;
}
inline std::array<std::string, 6> standard_lines() {
  return {slot_line(0, "Snake Logan", "Down Town", "Easy"),
          slot_line(1, "Mangle Hunter", "Lab Entrance", "Medium"),
          slot_line(2, "Ripper", "The Caves", "Medium"),
          "EMPTY",
          slot_line(4, "Down to the Sewers of Doo", "Asteroids", "Hard"),
          "EMPTY"};
}

inline size_t open_descriptors() {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
  return open_handle_count();
#endif
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

// Runs editor_main in a fresh folder of slot files, on the script back end,
// over the DOS screen above.
class EditorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program(script);
    write_saves(standard_saves());
  }

  void write_saves(const std::vector<SaveFixture>& saves) {
    for (const SaveFixture& save : saves) {
      const auto bytes = make_save(save.name, save.level, save.difficulty, static_cast<uint8_t>(save.slot + 1));
      write_file(slot_file_name(save.slot), bytes);
    }
  }

  // Every slot file as it is now; an empty vector for a slot without one.
  std::array<std::vector<uint8_t>, 6> slot_files() const {
    std::array<std::vector<uint8_t>, 6> files;
    for (int n = 0; n < 6; ++n) files[static_cast<size_t>(n)] = read_file(slot_file_name(n));
    return files;
  }

  // The mouse driver as a test wants it; call before run().
  void install_mouse() { pc_state.mouse.installed = true; }

  RunResult run(Routine entry = editor_main) {
    const Screen dos = dos_screen();
    ScreenCell* memory = pc_video_memory(pc_display_segment());
    std::copy(dos.cells.begin(), dos.cells.end(), memory);
    pc_state.cursor_row = DOS_CURSOR_ROW;
    pc_state.cursor_col = DOS_CURSOR_COL;
    files_before = slot_files();
    descriptors_before = open_descriptors();
    return script.run(entry);
  }

  // The end every way out shares: exit code 0, the DOS screen and cursor
  // back, the credit line, no key left for DOS, no slot file left open.
  void expect_clean_end(const RunResult& r) {
    EXPECT_EQ(r.end, RunEnd::Exited) << r.message;
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_FALSE(script.frames.empty());
    const Frame& last = script.last_frame();
    EXPECT_EQ(describe_differences(dos_screen().cells, last.cells, COLUMNS), "") << dump_frame(last);
    EXPECT_FALSE(last.mouse_visible);
    EXPECT_EQ(last.cursor_row, DOS_CURSOR_ROW);
    EXPECT_EQ(last.cursor_col, DOS_CURSOR_COL);
    EXPECT_EQ(last.cursor_start, 6);
    EXPECT_EQ(last.cursor_end, 7);
    EXPECT_EQ(script.printed_lines, std::vector<std::string>{wording::credit_line()});
    EXPECT_EQ(pc_keys_buffered(), 0u);
    EXPECT_EQ(editor_slot_file, nullptr);
    EXPECT_EQ(open_descriptors(), descriptors_before);
  }

  void expect_files_unchanged() { EXPECT_EQ(slot_files(), files_before); }

  // Slot `slot` patched with exactly the four bytes, every other file as it was.
  void expect_patched(int slot, uint8_t level, uint8_t difficulty) {
    auto expected = files_before;
    auto& bytes = expected[static_cast<size_t>(slot)];
    ASSERT_EQ(bytes.size(), 131u);
    bytes = game::patched(bytes, level, difficulty);
    EXPECT_EQ(slot_files(), expected);
  }

  void expect_screen(const Frame& frame, const Screen& expected, const std::string& what) {
    EXPECT_EQ(describe_differences(expected.cells, frame.raw, COLUMNS), "") << what << "\n" << dump_frame(frame);
  }

  ScriptBackend script;
  ScopedTempDir dir;
  std::array<std::vector<uint8_t>, 6> files_before;
  size_t descriptors_before = 0;
};

}  // namespace editor_screens
