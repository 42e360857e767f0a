// Shared by the fault matrix and the signal tests: a folder of saves, the
// walk to a confirmed patch, and the checks every case ends with (exit code,
// the terminal given back, every file as it must be).
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/pty_session.h"
#include "support/game_tables.h"
#include "support/program.h"
#include "support/wordings.h"

namespace reliability {

namespace fs = std::filesystem;

// Where the screens stand: slot n's line on row 7 + n from column 6; the
// heading of each later screen.
constexpr int SLOT_ROW = 7, SLOT_COL = 6;
const char LEVEL_MENU_TOP[] = "A. Down Town";  // row 3, column 31
const char DIFFICULTY_TITLE[] = " Choose Difficulty Setting ";  // row 10, column 27
const char VERIFY_QUESTION[] = "Is This What You Want?";  // row 15, column 22
const char ERROR_TITLE[] = "[ Error ]";
// The error boxes of a confirmed change that another program kept from
// being made alone.
const std::string CHANGED_BOX = wording::changed_error_box();
const std::string LOCKED_BOX = wording::locked_error_box();
// Whole on the smallest terminal a test ends on.
inline const std::string CREDIT = wording::credit_line_start(40);

// A slot's line as the terminal shows it in ASCII: every byte outside
// printable ASCII is a code page 437 glyph, which reads as '?'.
inline std::string shown(const std::string& line) {
  std::string s;
  for (char c : line) s.push_back(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F ? c : '?');
  return s;
}

inline uint8_t byte_at(const std::vector<uint8_t>& bytes, size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

// A confirmed patch: the letters typed and what they write.
struct Patch {
  char level_letter;
  uint8_t level;
  char mode_letter;
  uint8_t mode;
};
inline std::vector<uint8_t> patched(std::vector<uint8_t> bytes, const Patch& p) {
  return game::patched(std::move(bytes), p.level, p.mode);
}

// Every cell as the user sees it: character, colours and the look.
struct Cell {
  char32_t c;
  int fg, bg;
  bool reverse, bold;
  bool operator==(const Cell&) const = default;
};
inline std::vector<Cell> snapshot(const VtermView& v) {
  std::vector<Cell> cells;
  for (int r = 0; r < v.rows(); ++r)
    for (int c = 0; c < v.columns(); ++c) {
      const VTermScreenCell cell = v.cell(r, c);
      cells.push_back({v.char_at(r, c), v.fg(r, c), v.bg(r, c), cell.attrs.reverse != 0, cell.attrs.bold != 0});
    }
  return cells;
}

// From the slot list through the level and difficulty menus to the verify
// window, by hot keys; returns once the screen has settled there.
inline void walk_to_confirmation(PtySession& s, int slot, const Patch& p) {
  s.type(static_cast<char32_t>('0' + slot));
  ASSERT_TRUE(s.wait_text(3, 31, LEVEL_MENU_TOP)) << screen_text(s);
  s.type(static_cast<char32_t>(p.level_letter));
  ASSERT_TRUE(s.wait_text(10, 27, DIFFICULTY_TITLE)) << screen_text(s);
  s.type(static_cast<char32_t>(p.mode_letter));
  ASSERT_TRUE(s.wait_text(15, 22, VERIFY_QUESTION)) << screen_text(s);
  s.settle();
}

// A case on a folder of its own: the program started there on a
// pseudo-terminal, and the slot list known by slot 0's line.
class SavesFolder : public ::testing::Test {
 protected:
  explicit SavesFolder(const std::string& slot0_name = "Jungle Run") : slot0_line_("SAVEGAM0.BM1 - " + slot0_name) {}

  // Writes the given slots of the usual three saves (slots 0, 1 and 2).
  void write_saves(std::initializer_list<int> slots) const {
    for (int n : slots) {
      switch (n) {
        case 0: write_file(dir_.path() / slot_file_name(0), make_save("Jungle Run", 0, 1, 1)); break;
        case 1: write_file(dir_.path() / slot_file_name(1), make_save("Snake Logan", 5, 2, 7)); break;
        case 2: write_file(dir_.path() / slot_file_name(2), make_save("Ripper", 13, 3, 2)); break;
        default: ADD_FAILURE() << "no usual save for slot " << n;
      }
    }
  }

  // The program in this folder, unless the options name another.
  std::unique_ptr<PtySession> start(SessionOptions options = {}) const {
    if (options.directory.empty()) options.directory = dir_.path().string();
    return std::make_unique<PtySession>(options);
  }

  void wait_slot_menu(PtySession& s) const {
    ASSERT_TRUE(s.wait_text(SLOT_ROW, SLOT_COL, slot0_line_)) << screen_text(s);
    s.settle();
  }

  ScopedTempDir dir_;

 private:
  std::string slot0_line_;
};

// The terminal as it was before the program ran.
inline void expect_restored(PtySession& s) {
  EXPECT_FALSE(s.view().altscreen) << "still on the alternate screen";
  EXPECT_TRUE(s.view().cursor_visible) << "cursor left hidden";
  EXPECT_EQ(s.view().mouse, 0) << "mouse reporting left on";
  EXPECT_FALSE(s.bracketed_paste_on()) << "bracketed paste left on";
  const termios before = s.initial_settings(), after = s.current_settings();
  EXPECT_EQ(before.c_iflag, after.c_iflag) << "input modes";
  EXPECT_EQ(before.c_oflag, after.c_oflag) << "output modes";
  EXPECT_EQ(before.c_lflag, after.c_lflag) << "local modes (echo, canonical, signals)";
  EXPECT_EQ(before.c_cflag, after.c_cflag) << "control modes";
  EXPECT_EQ(before.c_cc[VMIN], after.c_cc[VMIN]);
  EXPECT_EQ(before.c_cc[VTIME], after.c_cc[VTIME]);
}

inline void expect_clean_end(PtySession& s) {
  EXPECT_EQ(s.wait_exit(), 0) << screen_text(s);
  EXPECT_TRUE(s.screen_contains(CREDIT)) << screen_text(s);
  expect_restored(s);
}

// What a case leaves in its folder: every regular file's bytes, and the
// kind of everything else.
inline std::map<std::string, std::string> folder_state(const fs::path& dir) {
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::path& p = entry.path();
    const std::string name = p.filename().string();
    if (fs::is_symlink(fs::symlink_status(p))) {
      state[name] = "symlink to " + fs::read_symlink(p).string();
    } else if (fs::is_regular_file(fs::symlink_status(p))) {
      const std::vector<uint8_t> bytes = read_file(p);
      state[name] = "file " + std::string(bytes.begin(), bytes.end());
    } else if (fs::is_directory(fs::symlink_status(p))) {
      state[name] = "folder";
    } else if (fs::is_fifo(fs::symlink_status(p))) {
      state[name] = "fifo";
    } else {
      state[name] = "other";
    }
  }
  return state;
}

// Lets an unprivileged user into the folder and gives it the named files.
inline void hand_to_user(const fs::path& dir, const std::vector<std::string>& files, uid_t user, gid_t group) {
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  for (const std::string& f : files) {
    if (chown((dir / f).c_str(), user, group) != 0) ADD_FAILURE() << "chown " << f;
  }
}

constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;

// Root can take rights away from the program only by running it as someone
// else; other users run it as themselves.
inline bool can_run_as_nobody() { return geteuid() == 0; }

// Whether the user nobody can start the program at all (its folder may be
// closed to others); empty when it can, else why not.
inline std::string why_nobody_cannot_run_it() {
  if (!can_run_as_nobody()) return "";
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(NOGROUP) != 0 || setuid(NOBODY) != 0) _exit(2);
    _exit(access(bmlevel_binary(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return std::string("the user nobody cannot run ") + bmlevel_binary();
}

}  // namespace reliability
