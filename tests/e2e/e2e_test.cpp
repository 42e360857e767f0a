/*
 * Runs the editor in a terminal session, sends it keys, clicks, signals and resizes, and compares
 * the emulated screen, the terminal's settings, the exit code and the save files with what is
 * expected. A test calls start, which opens the session in the folder of prepared saves, then
 * waits for a menu to appear before it sends the next input, since input and drawing run side by
 * side. Most sessions finish in expect_clean_end, which waits for the exit before it looks at what
 * was left behind. The argument tests at the end need no session: they run the program without a
 * terminal and compare its exit code and its two output streams.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/three_saves.h"
#include "platform/pc/quote.h"
#include "support/wordings.h"

namespace {

// The sessions' terminal, xterm-256color, gets each CGA colour as the
// nearest entry of the palette's fixed part; an 8-colour terminal gets the
// ANSI colours.
constexpr int BLUE = 19, RED = 124, CYAN = 37, GREY = 248, BLACK = 16, DARK_GREY = 240, WHITE = 231, YELLOW = 227,
              BROWN = 130;
constexpr int ANSI_RED = 1, ANSI_GREY = 7;

const std::string CREDIT = wording::credit_line_start(40);

// A test name from a case's description.
std::string test_name(const std::string& text) {
  // Drops what is not a letter or digit and starts the next word with a capital: "help after a
  // folder" becomes HelpAfterAFolder. GoogleTest does not accept spaces in the name of a
  // parameterised case, and two cases must not end up with the same name.
  std::string name;
  bool upper = true;
  for (char ch : text) {
    // The cast is needed because isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(ch))) {
      upper = true;
      continue;
    }
    name.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch);
    upper = false;
  }
  return name;
}

// The screen's text where `expected` should stand, as long as it.
std::string at(const VtermView& v, int row, int col, const std::string& expected) {
  // Takes one cell for each byte of the expected text, so that text has to be plain ASCII.
  // Comparing the returned string, instead of a yes or no, puts what the screen held into the
  // failure message.
  return v.ascii(row, col, static_cast<int>(expected.size()));
}

class EndToEnd : public ThreeSaves {
 protected:
  // Fills in the folder of the saves unless the test has named another working folder. It does not
  // wait for the first screen; the caller does that.
  std::unique_ptr<PtySession> start(SessionOptions options = {}) {
    if (options.directory.empty()) options.directory = dir_.path().string();
    auto session = std::make_unique<PtySession>(options);
    return session;
  }

  // After the program ended: exit 0, the credit line on the user's screen,
  // and the terminal as it was.
  static void expect_clean_end(PtySession& s) {
    // Waiting comes first: the screen and the settings are final only once the program has ended.
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(s.screen_contains(CREDIT)) << screen_text(s);
    expect_restored(s);
  }

  // Kept apart from expect_clean_end because a crash must restore the terminal as well, though it
  // neither exits with 0 nor owes the credit line.
  static void expect_restored(PtySession& s) {
    EXPECT_FALSE(s.view().altscreen) << "still on the alternate screen";
    EXPECT_TRUE(s.view().cursor_visible) << "cursor left hidden";
    EXPECT_EQ(s.view().mouse, 0) << "mouse reporting left on";
    EXPECT_FALSE(s.bracketed_paste_on()) << "bracketed paste left on";
    // The flags hold such things as echo and line editing; VMIN and VTIME say how many bytes and
    // how long a raw read waits. A difference here would stay with the user's shell.
    const termios before = s.initial_settings(), after = s.current_settings();
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_cflag, after.c_cflag);
    EXPECT_EQ(before.c_cc[VMIN], after.c_cc[VMIN]);
    EXPECT_EQ(before.c_cc[VTIME], after.c_cc[VTIME]);
  }
};

TEST_F(EndToEnd, FirstScreenShowsTheSlotListInColour) {
  auto s = start();
  wait_slot_menu(*s);
  VtermView& v = s->view();
  EXPECT_TRUE(v.altscreen);
  EXPECT_FALSE(v.cursor_visible);
  // The mode that reports movement with no button held; the pointer drawn on the screen has to
  // follow the mouse between clicks.
  EXPECT_EQ(v.mouse, VTERM_PROP_MOUSE_MOVE);
  EXPECT_TRUE(s->bracketed_paste_on()) << "a paste comes marked, to be dropped";
  // Main window: single-line top, double-line sides, grey on blue; wallpaper blue on grey.
  EXPECT_EQ(v.char_at(0, 0), U'\u2553');
  EXPECT_EQ(v.char_at(0, 1), U'\u2500');
  EXPECT_EQ(v.char_at(1, 0), U'\u2551');
  EXPECT_EQ(v.char_at(24, 79), U'\u255C');
  EXPECT_EQ(v.fg(0, 0), GREY);
  EXPECT_EQ(v.bg(0, 0), BLUE);
  EXPECT_EQ(v.ascii(1, 1, 14), "-=BIO MENACE=-");
  EXPECT_EQ(v.fg(1, 1), BLUE);
  EXPECT_EQ(v.bg(1, 1), GREY);
  // The slot list: heading, the six lines, the footer.
  EXPECT_EQ(v.ascii(5, 4, 12), "  FileName  ");
  EXPECT_EQ(v.ascii(SLOT_ROW + 1, SLOT_COL, 5), "EMPTY");
  EXPECT_EQ(at(v, SLOT_ROW + 2, SLOT_COL, "SAVEGAM2.BM1 - Jungle Run                - The Caves      - Medium  "),
            "SAVEGAM2.BM1 - Jungle Run                - The Caves      - Medium  ");
  // The name column is 25 cells wide, from SLOT_COL + 15 to SLOT_COL + 39. This name fills it
  // exactly, so " - " follows at once, while "Jungle Run", 10 characters, is padded with 15
  // spaces.
  EXPECT_EQ(at(v, SLOT_ROW + 3, SLOT_COL, "SAVEGAM3.BM1 - Exactly twenty-five chars - Secret Level 1 - Hard"),
            "SAVEGAM3.BM1 - Exactly twenty-five chars - Secret Level 1 - Hard");
  EXPECT_EQ(v.ascii(14, 36, 15), " [ESC] To Exit ");
  // Colours: the bar on slot 0, the text of the others, the hot-key digit.
  EXPECT_EQ(v.fg(SLOT_ROW, SLOT_COL + 1), BLACK);
  EXPECT_EQ(v.bg(SLOT_ROW, SLOT_COL + 1), CYAN);
  EXPECT_EQ(v.fg(SLOT_ROW + 2, SLOT_COL), WHITE);
  EXPECT_EQ(v.bg(SLOT_ROW + 2, SLOT_COL), RED);
  // Column 7 of the line is the slot's digit: "SAVEGAM" takes columns 0 to 6.
  EXPECT_EQ(v.fg(SLOT_ROW + 2, SLOT_COL + 7), YELLOW);
  EXPECT_EQ(v.bg(SLOT_ROW + 2, SLOT_COL + 7), RED);
  EXPECT_FALSE(v.cell(SLOT_ROW + 2, SLOT_COL + 7).attrs.underline) << "in colour the colour alone sets it apart";
  EXPECT_EQ(v.bg(5, 3), BROWN) << "the menu's border is brown, not the palette's first yellow";
  EXPECT_EQ(v.fg(5, 3), YELLOW);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

// Screen readers and braille displays follow the cursor: while a menu
// waits, the hidden cursor stands on the first cell of its bar, and at the
// end the user's cursor is back where it was, under the credit line.
TEST_F(EndToEnd, HiddenCursorWaitsOnTheBarsFirstCell) {
  auto s = start();
  // Has to be read before the wait for the menu, because by then the cursor stands on the bar.
  const VTermPos user_cursor = s->view().cursor();
  wait_slot_menu(*s);
  // On the bar's first cell: the bar's colour there, not left of it.
  auto cursor_on_bar = [&](int row) {
    const VtermView& v = s->view();
    const VTermPos at = v.cursor();
    return !v.cursor_visible && at.row == row && v.bg(at.row, at.col) == CYAN &&
           v.bg(at.row, at.col - 1) != CYAN;
  };
  EXPECT_TRUE(s->wait_for([&] { return cursor_on_bar(SLOT_ROW); })) << screen_text(*s);
  EXPECT_EQ(s->view().cursor().col, SLOT_COL);
  s->key(VTERM_KEY_DOWN);
  EXPECT_TRUE(s->wait_for([&] { return cursor_on_bar(SLOT_ROW + 1); })) << screen_text(*s);
  // Slot 1 is EMPTY, yet its digit still opens the level menu.
  s->type('1');
  ASSERT_TRUE(s->wait_text(3, 31, "A. Down Town")) << screen_text(*s);
  EXPECT_TRUE(s->wait_for([&] { return cursor_on_bar(3); })) << screen_text(*s);
  s->key(VTERM_KEY_DOWN);
  EXPECT_TRUE(s->wait_for([&] { return cursor_on_bar(4); })) << screen_text(*s);
  s->key(VTERM_KEY_ESCAPE);
  // The bar was on slot 1 when the level menu opened; after Escape the list starts again with the
  // bar on slot 0.
  EXPECT_TRUE(s->wait_for([&] { return cursor_on_bar(SLOT_ROW); })) << screen_text(*s);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
  const VtermView& v = s->view();
  // The credit line begins in the very cell where the user's cursor stood and takes one row, so
  // the cursor ends one row lower in column 0.
  EXPECT_EQ(v.ascii(user_cursor.row, user_cursor.col, static_cast<int>(CREDIT.size())), CREDIT);
  EXPECT_EQ(v.cursor().row, user_cursor.row + 1);
  EXPECT_EQ(v.cursor().col, 0);
}

TEST_F(EndToEnd, PatchFlowWritesTheFourBytes) {
  auto s = start();
  wait_slot_menu(*s);
  // A fatal failure inside a helper ends the helper alone. The wrapper ends the test too;
  // otherwise the 'y' would go to whatever menu happened to be open.
  ASSERT_NO_FATAL_FAILURE(choose_the_patch_by_keys(*s));
  s->type('y');
  // The list line changes from The Caves and Medium to the new choice. Waiting for it means the
  // answer has been dealt with before the file is read.
  ASSERT_TRUE(s->wait_text(SLOT_ROW + 2, SLOT_COL + 40, " - Secret Level 1 - Hard")) << screen_text(*s);
  expect_the_patch_written();
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
}

TEST_F(EndToEnd, ArrowsAndEnterChooseTooAndNoLeavesTheFileAlone) {
  auto s = start();
  wait_slot_menu(*s);
  s->key(VTERM_KEY_DOWN);
  s->key(VTERM_KEY_DOWN);
  s->key(VTERM_KEY_ENTER);  // slot 2
  wait_level_menu(*s);
  // End goes to the last item, X. Exit, and one step up from there is R. Asteroids.
  s->key(VTERM_KEY_END);
  s->key(VTERM_KEY_UP);
  s->key(VTERM_KEY_ENTER);  // R. Asteroids
  wait_difficulty_menu(*s);
  // One step right from the item the bar starts on is Medium.
  s->key(VTERM_KEY_RIGHT);
  s->key(VTERM_KEY_ENTER);  // Medium
  // The question repeats the choices made, so it proves what the keys selected even though the
  // answer is no and nothing gets written.
  ASSERT_TRUE(s->wait_text(12, 22, "Level > Asteroids")) << screen_text(*s);
  EXPECT_EQ(at(s->view(), 13, 22, "Mode  > Medium"), "Mode  > Medium");
  s->type('n');
  wait_slot_menu(*s);
  expect_saves_unchanged();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
}

TEST_F(EndToEnd, LeftClicksChooseItemsAndARightClickAnswersNo) {
  auto s = start();
  wait_slot_menu(*s);
  // Slot n stands on row SLOT_ROW + n, and a click well inside the line, here 20 cells in, counts
  // as a click on the slot.
  s->click(SLOT_ROW + 3, SLOT_COL + 20);  // slot 3
  wait_level_menu(*s);
  s->click(LEVEL_ROW + 2, LEVEL_COL + 3);  // C. The Forest
  wait_difficulty_menu(*s);
  s->click(11, 49);  // Hard
  ASSERT_TRUE(s->wait_text(12, 22, "Level > The Forest")) << screen_text(*s);
  EXPECT_EQ(at(s->view(), 10, 22, "File  > SAVEGAM3.BM1"), "File  > SAVEGAM3.BM1");
  EXPECT_EQ(at(s->view(), 13, 22, "Mode  > Hard"), "Mode  > Hard");
  s->settle();
  s->click(0, 0, 3);  // right click anywhere: Escape, which answers NO
  wait_slot_menu(*s);
  expect_saves_unchanged();
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

TEST_F(EndToEnd, PointerShowsAsTheCellInInvertedColours) {
  auto s = start();
  wait_slot_menu(*s);
  VtermView& v = s->view();
  // Parked at row 12, column 40 on an "EMPTY" line: white on red (4Fh)
  // shows XOR 77h, dark grey on cyan.
  EXPECT_EQ(v.fg(12, 40), DARK_GREY);
  EXPECT_EQ(v.bg(12, 40), CYAN);
  s->mouse_move(9, 20);
  // Waits for the new cell to turn, then checks that the cell left behind has its own white on red
  // back.
  ASSERT_TRUE(s->wait_for([&] { return v.bg(9, 20) == CYAN; })) << screen_text(*s);
  EXPECT_EQ(v.fg(9, 20), DARK_GREY);
  EXPECT_EQ(v.fg(12, 40), WHITE);
  EXPECT_EQ(v.bg(12, 40), RED);
  EXPECT_EQ(v.bg(SLOT_ROW, SLOT_COL + 1), CYAN) << "the bar stays on slot 0";
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

TEST_F(EndToEnd, EscapeAloneLeavesTheLevelMenu) {
  auto s = start();
  wait_slot_menu(*s);
  s->type('0');
  wait_level_menu(*s);
  // An arrow key's sequence begins with this same byte, so the program has to stop waiting for
  // more before it can take it as Escape.
  s->send("\x1b");  // nothing follows: the Escape key
  wait_slot_menu(*s);
  // The list must also be drawn over the place where the level menu stood, not just be present
  // around it.
  EXPECT_NE(s->view().ascii(LEVEL_ROW, LEVEL_COL, 12), "A. Down Town") << "the level menu closed";
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
}

TEST_F(EndToEnd, EscapeStartingAnArrowIsTheArrow) {
  auto s = start();
  wait_slot_menu(*s);
  s->type('0');
  wait_level_menu(*s);
  s->send("\x1b[B\x1bOB");  // Down in both cursor-key modes, each in one read
  // Two steps down take the bar from A. Down Town to C. The Forest, at LEVEL_ROW + 2. Had the
  // first byte been taken as the Escape key, the level menu would have closed instead.
  ASSERT_TRUE(s->wait_for([&] { return s->view().bg(LEVEL_ROW + 2, LEVEL_COL) == CYAN; })) << screen_text(*s);
  EXPECT_EQ(s->view().bg(LEVEL_ROW, LEVEL_COL), RED);
  s->key(VTERM_KEY_ENTER);
  wait_difficulty_menu(*s);
  s->type('e');
  ASSERT_TRUE(s->wait_text(12, 22, "Level > The Forest")) << screen_text(*s);
  s->type('n');
  wait_slot_menu(*s);
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

enum class WayOut { CtrlC, Term, Hangup };

// GoogleTest finds this function by the argument's type and prints the name in its messages in
// place of the raw value.
void PrintTo(WayOut way, std::ostream* os) {
  *os << (way == WayOut::CtrlC ? "CtrlC" : way == WayOut::Term ? "Sigterm" : "Sighup");
}

// EndToEnd is a plain fixture, so the parameter comes in through WithParamInterface as a second
// base.
class WaysOut : public EndToEnd, public ::testing::WithParamInterface<WayOut> {};

// Goes two choices deep, slot 2 and then level D, so that the end comes with a menu open and a
// change half chosen.
TEST_P(WaysOut, EndTheProgramCleanlyFromAMenu) {
  auto s = start();
  wait_slot_menu(*s);
  s->type('2');
  wait_level_menu(*s);
  s->type('d');
  wait_difficulty_menu(*s);
  switch (GetParam()) {
    // Ctrl+C is typed into the terminal, while the other two are signals sent straight to the
    // process.
    case WayOut::CtrlC: s->type('c', VTERM_MOD_CTRL); break;
    case WayOut::Term: kill(s->pid(), SIGTERM); break;
    case WayOut::Hangup: kill(s->pid(), SIGHUP); break;
  }
  // SIGTERM and SIGHUP count as ordinary ends here: exit code 0 and the credit line, unlike the
  // 128 + signal that Crashes expects.
  expect_clean_end(*s);
  expect_saves_unchanged();
}

// The function gives the last part of the test's name, as in
// Signals/WaysOut.EndTheProgramCleanlyFromAMenu/CtrlC.
INSTANTIATE_TEST_SUITE_P(Signals, WaysOut, ::testing::Values(WayOut::CtrlC, WayOut::Term, WayOut::Hangup),
                         [](const ::testing::TestParamInfo<WayOut>& p) {
                           return p.param == WayOut::CtrlC ? "CtrlC" : p.param == WayOut::Term ? "Sigterm" : "Sighup";
                         });

TEST_F(EndToEnd, SuspendGivesTheTerminalBackAndContinueTakesItAgain) {
  auto s = start();
  wait_slot_menu(*s);
  // The searches below begin at this offset, so the switch to the alternate screen made at the
  // start is not mistaken for the one made after the suspend.
  const size_t before = s->output().size();
  kill(s->pid(), SIGTSTP);
  // Given back (normal screen, mouse off), then taken again and drawn anew.
  ASSERT_TRUE(s->wait_for([&] {
    // The order matters: leaving the alternate screen (1049l) must come first, and entering it
    // (1049h) is looked for from that point on.
    const size_t left = s->output().find("\x1b[?1049l", before);
    return left != std::string::npos && s->output().find("\x1b[?1049h", left) != std::string::npos &&
           s->view().altscreen && s->view().ascii(SLOT_ROW, SLOT_COL, 12) == "SAVEGAM0.BM1";
  })) << screen_text(*s);
  EXPECT_NE(s->output().find("\x1b[?1003l", before), std::string::npos);
  // By now the screen has been taken back and drawn. This signal must leave the screen, the mouse
  // mode and the handling of keys as they are, which the rest of the test checks.
  kill(s->pid(), SIGCONT);
  s->settle();
  EXPECT_TRUE(s->view().altscreen);
  EXPECT_EQ(s->view().mouse, VTERM_PROP_MOUSE_MOVE);
  s->type('1');
  wait_level_menu(*s);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

class Crashes : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(Crashes, RestoreTheTerminalAndDieByTheSameSignal) {
  SessionOptions options;
  // In a sanitizer build the sanitizer would catch the signal and exit
  // with its own report; here the default action is what is checked.
  options.env["ASAN_OPTIONS"] = "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
  auto s = start(options);
  wait_slot_menu(*s);
  kill(s->pid(), GetParam());
  // A death by signal is reported as 128 plus its number, so SIGSEGV, 11, gives 139. A program
  // that restored the terminal and then exited by itself with an ordinary code would fail here.
  EXPECT_EQ(s->wait_exit(), 128 + GetParam());
  // Not expect_clean_end, which would ask for exit code 0 and the credit line.
  expect_restored(*s);
  expect_saves_unchanged();
}

// sigabbrev_np gives the signal's name without its prefix, SEGV for SIGSEGV, which serves as the
// case's name.
INSTANTIATE_TEST_SUITE_P(Signals, Crashes, ::testing::Values(SIGSEGV, SIGABRT, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& p) { return std::string(sigabbrev_np(p.param)); });

TEST_F(EndToEnd, TerminalGoingAwayEndsTheProgram) {
  auto s = start();
  wait_slot_menu(*s);
  s->type('3');
  wait_level_menu(*s);
  // With the terminal gone there is no screen or setting left to compare, so the exit code and the
  // save files are what remains to check.
  s->close_terminal();
  EXPECT_EQ(s->wait_exit(), 0);
  expect_saves_unchanged();
}

TEST_F(EndToEnd, ResizeToSmallerShowsANoticeAndBackRedraws) {
  auto s = start();
  wait_slot_menu(*s);
  // The screen needs 25 rows and 80 columns, and this is too small in both directions.
  s->resize(20, 60);
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(wording::size_notice_start("terminal")); }))
      << screen_text(*s);
  // Exactly the size needed. The whole picture has to come back, so the checks cover the corner,
  // the title and the bar as well as the list.
  s->resize(25, 80);
  wait_slot_menu(*s);
  EXPECT_EQ(s->view().char_at(0, 0), U'\u2553');
  EXPECT_EQ(s->view().ascii(1, 1, 14), "-=BIO MENACE=-");
  EXPECT_EQ(s->view().bg(SLOT_ROW, SLOT_COL + 1), CYAN);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

TEST_F(EndToEnd, LargerTerminalCentresTheScreenAndItsMouse) {
  SessionOptions options;
  options.rows = 35;
  options.columns = 120;
  auto s = start(options);
  // Half of what is left over on each axis: (35 - 25) / 2 = 5 rows and (120 - 80) / 2 = 20
  // columns.
  const int top = 5, left = 20;
  wait_slot_menu(*s, top, left);
  EXPECT_EQ(s->view().char_at(top, left), U'\u2553');
  // -1 stands for the terminal's default colour. The centred screen covers rows 5 to 29 and
  // columns 20 to 99, and the cells just above, to the left of and below it must stay unpainted.
  EXPECT_EQ(s->view().bg(top - 1, left), -1);
  EXPECT_EQ(s->view().bg(top, left - 1), -1);
  EXPECT_EQ(s->view().bg(top + 25, left + 79), -1);
  // The terminal reports the click in its own coordinates, so the program has to subtract the
  // margins to arrive at slot 2.
  s->click(top + SLOT_ROW + 2, left + SLOT_COL + 5);  // slot 2, in the centred screen
  ASSERT_TRUE(s->wait_text(top + LEVEL_ROW, left + LEVEL_COL, "A. Down Town")) << screen_text(*s);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

TEST_F(EndToEnd, NoColorGivesTheMonochromeLook) {
  SessionOptions options;
  options.env["NO_COLOR"] = "1";
  auto s = start(options);
  wait_slot_menu(*s);
  VtermView& v = s->view();
  for (int r = 0; r < 25; ++r)
    for (int col = 0; col < 80; ++col) {
      // ASSERT and not EXPECT: one coloured cell ends the test instead of filling the log with up
      // to 2000 cells.
      ASSERT_EQ(v.fg(r, col), -1) << r << "," << col;
      ASSERT_EQ(v.bg(r, col), -1) << r << "," << col;
    }
  EXPECT_TRUE(v.cell(1, 1).attrs.reverse) << "the wallpaper, grey background, is reverse video";
  EXPECT_TRUE(v.cell(SLOT_ROW, SLOT_COL + 1).attrs.reverse) << "the bar";
  EXPECT_FALSE(v.cell(SLOT_ROW + 2, SLOT_COL).attrs.reverse);
  EXPECT_TRUE(v.cell(SLOT_ROW + 2, SLOT_COL).attrs.bold) << "bright white text is bright";
  EXPECT_FALSE(v.cell(0, 0).attrs.reverse || v.cell(0, 0).attrs.bold) << "the main border is normal";
  // The hot-key digit, bright yellow beside bright white in colour, is as
  // bright as its item here: it is underlined, and nothing else is; in the
  // bar it is part of the bar, and an EMPTY slot has none.
  const auto underlined_cells = [&] {
    // Collected row by row from left to right, so the lists it is compared with must be in that
    // order too.
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col)
        if (v.cell(r, col).attrs.underline != 0) cells.emplace_back(r, col);
    return cells;
  };
  EXPECT_TRUE(v.cell(SLOT_ROW + 2, SLOT_COL + 7).attrs.bold) << "slot 2's hot key keeps its brightness";
  EXPECT_FALSE(v.cell(SLOT_ROW + 2, SLOT_COL + 7).attrs.reverse);
  EXPECT_EQ(underlined_cells(), (std::vector<std::pair<int, int>>{{SLOT_ROW + 2, SLOT_COL + 7},
                                                                 {SLOT_ROW + 3, SLOT_COL + 7}}))
      << "slots 2 and 3's digits; not slot 0's under the bar, none on the EMPTY line";
  // The bar moved to the EMPTY slot: slot 0's digit is underlined again.
  s->key(VTERM_KEY_DOWN);
  ASSERT_TRUE(s->wait_for([&] { return v.cell(SLOT_ROW + 1, SLOT_COL + 1).attrs.reverse; })) << screen_text(*s);
  // Waits again, because the bar reaching its new line does not show that the line it left has
  // been redrawn.
  EXPECT_TRUE(s->wait_for([&] {
    return underlined_cells() == std::vector<std::pair<int, int>>{
                                     {SLOT_ROW, SLOT_COL + 7}, {SLOT_ROW + 2, SLOT_COL + 7}, {SLOT_ROW + 3, SLOT_COL + 7}};
  })) << screen_text(*s);
  // The level menu: each item's letter but the one under the bar.
  constexpr size_t LEVEL_COUNT = 19;  // A. to R., then X. Exit
  // The total is 18 and the loop below finds one underline on each row but the bar's. Together
  // these leave no room for an underline anywhere else on the screen.
  s->type('2');
  wait_level_menu(*s);
  const auto levels = underlined_cells();
  EXPECT_EQ(levels.size(), LEVEL_COUNT - 1);
  // Stays -1 if no row is in reverse video, which the check after the loop then reports.
  int bar_row = -1;
  for (int row = LEVEL_ROW; row < LEVEL_ROW + static_cast<int>(LEVEL_COUNT); ++row) {
    const bool in_bar = v.cell(row, LEVEL_COL).attrs.reverse != 0;
    if (in_bar) bar_row = row;
    EXPECT_EQ(std::count(levels.begin(), levels.end(), std::make_pair(row, LEVEL_COL)), in_bar ? 0 : 1) << row;
    EXPECT_TRUE(v.cell(row, LEVEL_COL).attrs.bold || in_bar) << row;
  }
  EXPECT_GE(bar_row, LEVEL_ROW) << "a level carries the bar";
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

TEST_F(EndToEnd, LinuxConsoleInTheCLocale) {
  SessionOptions options;
  options.env["TERM"] = "linux";
  options.env["LANG"] = "C";
  auto s = start(options);
  wait_slot_menu(*s);
  VtermView& v = s->view();
  // The C locale promises no more than ASCII, so the borders checked below cannot have been sent
  // as UTF-8.
  for (char c : s->output()) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "only ASCII goes out";
  EXPECT_EQ(v.mouse, 0) << "no mouse reporting on the console";
  EXPECT_EQ(v.char_at(0, 1), U'\u2500') << "borders through the line-drawing set";
  // A single line where the UTF-8 screen has a double one: the line-drawing set has no double
  // lines.
  EXPECT_EQ(v.char_at(1, 0), U'\u2502');
  // Eight colours have no separate bright white, so it takes grey together with bold, which the
  // next check looks for.
  EXPECT_EQ(v.fg(SLOT_ROW + 2, SLOT_COL), ANSI_GREY) << "eight colours: white is bright grey";
  EXPECT_TRUE(v.cell(SLOT_ROW + 2, SLOT_COL).attrs.bold);
  EXPECT_EQ(v.bg(SLOT_ROW + 2, SLOT_COL), ANSI_RED);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

// The vt100 entry asks for delays after its codes ("$<5>"); a terminal of
// today needs none, and one sent as it stands shows as text.
TEST_F(EndToEnd, PaddingOfAnOldTerminalTypeIsNeverShown) {
  SessionOptions options;
  options.env["TERM"] = "vt100";
  auto s = start(options);
  wait_slot_menu(*s);
  // Delay codes shown as text would push the drawing along, so two opposite corners in their
  // places show that none came through.
  EXPECT_EQ(s->view().char_at(0, 0), U'\u2553') << screen_text(*s);
  EXPECT_EQ(s->view().char_at(24, 79), U'\u255C') << screen_text(*s);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
  // Searched after the end, so the codes sent while giving the terminal back are covered too.
  EXPECT_EQ(s->output().find("$<"), std::string::npos);
}

TEST_F(EndToEnd, SaveNameBytesNeverReachTheTerminalRaw) {
  const std::string name = std::string("A\x1b[2J\x07\r\n") + "B\x9b\xe9\x01Z";
  // Slot 1 is EMPTY in the other tests; the file is written before the start so that the first
  // list already shows it.
  write_file(dir_.path() / "SAVEGAM1.BM1", make_save(name, 2, 1, 9));
  auto s = start();
  wait_slot_menu(*s);
  VtermView& v = s->view();
  // Each of the name's 13 bytes takes one cell, drawn as its code page 437 character: 1Bh is a
  // left arrow, 07h a bullet, 0Dh a note, 9Bh a cent sign. The escape sequence thus appears as
  // harmless text, and the columns after it keep their places.
  const std::u32string shown = v.text(SLOT_ROW + 1, SLOT_COL + 15, 13);
  EXPECT_EQ(shown, U"A\u2190[2J\u2022\u266A\u25D9B\u00A2\u0398\u263AZ");
  EXPECT_EQ(at(v, SLOT_ROW + 1, SLOT_COL + 40, " - The Forest     - Easy"), " - The Forest     - Easy") << "layout intact";
  EXPECT_EQ(at(v, SLOT_ROW + 2, SLOT_COL, "SAVEGAM2.BM1"), "SAVEGAM2.BM1");
  const std::string& out = s->output();
  // Looks at the output up to this point, with the menu still open, so it judges the drawing of
  // the screen and not the text written at the end. Escape is let through because the program's
  // own codes begin with it.
  for (size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    ASSERT_TRUE(b >= 0x20 || b == 0x1B) << "control byte " << int(b) << " sent at " << i;
  }
  // The bell byte belongs to the search because the program may clear the screen itself with the
  // same first four bytes.
  EXPECT_EQ(out.find("\x1b[2J\x07"), std::string::npos);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

TEST_F(EndToEnd, DirectoryArgumentWorksOnTheSavesThere) {
  SessionOptions options;
  // Start keeps a folder that is already set, so the program runs in the root folder and can find
  // the saves through its argument alone.
  options.directory = "/";
  options.args = {dir_.path().string()};
  auto s = start(options);
  wait_slot_menu(*s);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

// A save file named for the folder, in any case, as dropping it on the
// program gives it: the editor opens the folder the save is in.
TEST_F(EndToEnd, ASaveFileArgumentOpensTheFolderItIsIn) {
  // The mixed case makes sure that the name is recognised as a save without regard to case.
  std::filesystem::rename(dir_.path() / "SAVEGAM0.BM1", dir_.path() / "savegam0.Bm1");
  SessionOptions options;
  options.directory = "/";
  options.args = {(dir_.path() / "savegam0.Bm1").string()};
  auto s = start(options);
  wait_slot_menu(*s);
  // Slot 2 comes from another file than the one named, which shows that the whole folder was
  // opened.
  EXPECT_EQ(at(s->view(), SLOT_ROW + 2, SLOT_COL, "SAVEGAM2.BM1 - Jungle Run"), "SAVEGAM2.BM1 - Jungle Run");
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

TEST(Arguments, NotATerminalIsAnErrorWithTheTerminalUntouched) {
  const PlainRun run = run_without_terminal({});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "bmlevel: standard input and standard output must be a terminal; to list or change saves without one, "
            "use bmlevel --list or bmlevel --set (see bmlevel --help)\n");
  // Nothing at all on standard output, which means no terminal codes either.
  EXPECT_EQ(run.out, "");
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  // The text standard output must begin with; an empty one means that standard output must be
  // empty.
  const char* out_starts;
  std::string err;  // all of standard error
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << test_name(c.name); }

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, PrintAndExit) {
  const ArgumentCase& c = GetParam();
  const PlainRun run = run_without_terminal(c.args);
  EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
  // substr cuts at the end of a shorter output, so too little text fails the comparison and throws
  // nothing.
  EXPECT_EQ(run.out.substr(0, std::string(c.out_starts).size()), c.out_starts) << c.name;
  // An empty start would match any output, so these cases need a check of their own.
  if (*c.out_starts == 0) {
    EXPECT_EQ(run.out, "") << c.name;
  }
  EXPECT_EQ(run.err, c.err) << c.name;
}

// Follows the errors in the command line itself, such as an unknown option or a second operand. A
// folder that cannot be opened gets its message without this hint, though both exit with 2.
const std::string TRY_HELP = wording::try_help() + "\n";
// The version line, then the copyright and license lines.
#define VERSION_TEXT                                                     \
  "bmlevel " BMLEVEL_VERSION "\nCopyright (C) 2026 the bmlevel authors\n" \
  "License MIT: <https://opensource.org/licenses/MIT>\n"

// These runs have no terminal, yet a missing folder is reported as such with exit code 2, not as
// the missing terminal with 1, so the folder is looked at first. Help goes before both:
// "/nonexistent --help" prints the usage text and exits with 0.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(ArgumentCase{"help", {"--help"}, 0, "usage: bmlevel [DIRECTORY]\n", ""},
                      ArgumentCase{"short help", {"-h"}, 0, "usage: bmlevel [DIRECTORY]\n", ""},
                      ArgumentCase{"help after a folder", {"/nonexistent", "--help"}, 0, "usage: bmlevel", ""},
                      ArgumentCase{"version", {"--version"}, 0, VERSION_TEXT, ""},
                      ArgumentCase{"short version", {"-V"}, 0, VERSION_TEXT, ""},
                      ArgumentCase{"unknown short option", {"-x"}, 2, "", "bmlevel: invalid option -- 'x'\n" + TRY_HELP},
                      ArgumentCase{"unknown long option", {"--bogus"}, 2, "",
                                   "bmlevel: unrecognized option '--bogus'\n" + TRY_HELP},
                      ArgumentCase{"value for help", {"--help=me"}, 2, "",
                                   "bmlevel: option '--help' doesn't allow an argument\n" + TRY_HELP},
                      ArgumentCase{"two arguments", {"a", "b"}, 2, "", "bmlevel: extra operand 'b'\n" + TRY_HELP},
                      ArgumentCase{"missing directory", {"/nonexistent/saves"}, 2, "",
                                   "bmlevel: /nonexistent/saves: No such file or directory\n"},
                      ArgumentCase{"folder after double dash", {"--", "-nonexistent"}, 2, "",
                                   "bmlevel: -nonexistent: No such file or directory\n"},
                      // Named as the program quotes a name: the build folder may hold spaces.
                      ArgumentCase{"a file", {bmlevel_binary()}, 2, "",
                                   "bmlevel: " + quote_name(bmlevel_binary(), true) + ": not a directory\n"}),
    [](const ::testing::TestParamInfo<ArgumentCase>& p) { return test_name(p.param.name); });

}  // namespace
