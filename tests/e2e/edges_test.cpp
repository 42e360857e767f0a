// The edges a user meets on a real terminal: a terminal too small for the
// screen, leaving after the terminal changed size, the lines on standard
// error after an error box or in a folder without saves.
#include <signal.h>
#include <sys/stat.h>

#include <cstring>

#include "e2e/reliability_fixture.h"
#include "platform/files/files.h"
#include "platform/pc/notice.h"

namespace reliability {
namespace {

using Bytes = std::vector<uint8_t>;

class Edges : public SavesFolder {
 protected:
  void SetUp() override { write_saves({0, 1, 2}); }
};

// ---- A terminal too small for the screen -----------------------------------------------------------

const std::string NOTICE_START = wording::size_notice_start("terminal");

void wait_notice(PtySession& s) {
  ASSERT_TRUE(s.wait_for([&] { return s.screen_contains(NOTICE_START); })) << screen_text(s);
  s.settle();
}

// Everything a user might try on the notice: the keys of a whole patch,
// Enter, arrows, and clicks where the menus would stand and anywhere else.
void try_everything(PtySession& s) {
  for (char32_t c : {U'0', U'p', U'h', U'y', U'2', U'D', U'H', U'Y'}) s.type(c);
  s.key(VTERM_KEY_ENTER);
  s.key(VTERM_KEY_DOWN);
  s.key(VTERM_KEY_ENTER);
  s.click(SLOT_ROW + 1, SLOT_COL + 3);
  s.click(5, 30);
  s.click(11, 40);
  s.click(0, 0, 3);  // right click: Escape, which would leave the slot list
  s.key(VTERM_KEY_ESCAPE);
  s.settle();
}

struct SmallCase {
  const char* name;
  bool start_small;  // else it starts at 80 x 25 and is made smaller
};

void PrintTo(const SmallCase& c, std::ostream* os) { *os << c.name; }

class SmallTerminal : public Edges, public ::testing::WithParamInterface<SmallCase> {};

TEST_P(SmallTerminal, DropsEveryKeyAndClickAndShowsTheScreenAsItWasWhenLargeAgain) {
  // The first screen as a session nobody disturbed shows it.
  auto calm = start();
  wait_slot_menu(*calm);
  const std::vector<Cell> first_screen = snapshot(calm->view());
  calm->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*calm);
  const auto before = folder_state(dir_.path());

  SessionOptions options;
  if (GetParam().start_small) {
    options.rows = 20;
    options.columns = 60;
  }
  auto s = start(options);
  if (!GetParam().start_small) {
    wait_slot_menu(*s);
    s->resize(20, 60);
  }
  wait_notice(*s);
  try_everything(*s);
  s->resize(25, 80);
  wait_slot_menu(*s);
  EXPECT_TRUE(snapshot(s->view()) == first_screen) << screen_text(*s);
  EXPECT_EQ(folder_state(dir_.path()), before);
  EXPECT_FALSE(s->exited()) << "nothing typed on the notice ended the program";

  // The screen takes keys again.
  s->type('1');
  ASSERT_TRUE(s->wait_text(3, 31, LEVEL_MENU_TOP)) << screen_text(*s);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
  EXPECT_EQ(folder_state(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Terminal, SmallTerminal,
                         ::testing::Values(SmallCase{"StartedSmall", true}, SmallCase{"MadeSmaller", false}),
                         [](const ::testing::TestParamInfo<SmallCase>& p) { return std::string(p.param.name); });

TEST_F(Edges, NoticeOverTheConfirmationDropsTheAnswerAndTheConfirmationComesBack) {
  auto s = start();
  wait_slot_menu(*s);
  walk_to_confirmation(*s, 1, Patch{'D', 20, 'H', 3});
  const std::vector<Cell> confirmation = snapshot(s->view());
  const auto before = folder_state(dir_.path());
  s->resize(24, 80);
  wait_notice(*s);
  try_everything(*s);
  s->resize(25, 80);
  ASSERT_TRUE(s->wait_text(15, 22, VERIFY_QUESTION)) << screen_text(*s);
  s->settle();
  EXPECT_TRUE(snapshot(s->view()) == confirmation) << screen_text(*s);
  EXPECT_EQ(folder_state(dir_.path()), before);
  s->type('n');
  wait_slot_menu(*s);
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  EXPECT_EQ(folder_state(dir_.path()), before);
}

enum class WayOut { CtrlC, Sigint, Sigterm, Sighup };

struct WayOutCase {
  const char* name;
  WayOut way;
};

void PrintTo(const WayOutCase& c, std::ostream* os) { *os << c.name; }

class WayOutOfTheNotice : public Edges, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(WayOutOfTheNotice, EndsTheProgramCleanly) {
  const auto before = folder_state(dir_.path());
  SessionOptions options;
  options.rows = 20;
  options.columns = 60;
  auto s = start(options);
  wait_notice(*s);
  switch (GetParam().way) {
    case WayOut::CtrlC: s->type('c', VTERM_MOD_CTRL); break;
    case WayOut::Sigint: kill(s->pid(), SIGINT); break;
    case WayOut::Sigterm: kill(s->pid(), SIGTERM); break;
    case WayOut::Sighup: kill(s->pid(), SIGHUP); break;
  }
  expect_clean_end(*s);
  EXPECT_EQ(folder_state(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Terminal, WayOutOfTheNotice,
                         ::testing::Values(WayOutCase{"CtrlC", WayOut::CtrlC}, WayOutCase{"Sigint", WayOut::Sigint},
                                           WayOutCase{"Sigterm", WayOut::Sigterm}, WayOutCase{"Sighup", WayOut::Sighup}),
                         [](const ::testing::TestParamInfo<WayOutCase>& p) { return std::string(p.param.name); });

// The notice as a terminal of `rows` x `columns` shows it: each line where
// size_notice places it (its wrapping and centring have tests of their
// own), nothing else on the terminal, and the lines read in turn the whole
// sentence.
void expect_notice(PtySession& s, int rows, int columns) {
  const std::vector<NoticeLine> lines = size_notice(rows, columns, 25, 80, "terminal");
  ASSERT_FALSE(lines.empty());
  ASSERT_TRUE(s.wait_text(lines.back().row, lines.back().col, lines.back().text)) << screen_text(s);
  s.settle();
  std::string read;
  int expected = 0;
  for (const NoticeLine& line : lines) {
    EXPECT_EQ(s.view().ascii(line.row, line.col, static_cast<int>(line.text.size())), line.text) << screen_text(s);
    read += (read.empty() ? "" : " ") + line.text;
    for (char ch : line.text) expected += ch != ' ';
  }
  EXPECT_EQ(read, wording::size_notice("terminal", columns, rows));
  EXPECT_GT(lines.size(), 1u) << "the sizes below are small enough to wrap";
  // Nothing else on the terminal.
  int cells_written = 0;
  for (int r = 0; r < s.view().rows(); ++r)
    for (int c = 0; c < s.view().columns(); ++c) cells_written += s.view().ascii(r, c, 1) != " ";
  EXPECT_EQ(cells_written, expected) << screen_text(s);
}

TEST_F(Edges, NoticeIsReadWholeAndFollowsEveryResize) {
  SessionOptions options;
  options.rows = 20;
  options.columns = 60;
  auto s = start(options);
  wait_notice(*s);
  expect_notice(*s, 20, 60);
  s->resize(10, 40);
  expect_notice(*s, 10, 40);
  s->resize(7, 24);
  expect_notice(*s, 7, 24);
  s->resize(25, 80);  // room for the credit line
  wait_slot_menu(*s);
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
}

// ---- Leaving after the terminal changed size --------------------------------------------------

// Every row of the view from `first_row` on blank.
void expect_blank(const VtermView& v, int first_row, const std::string& what) {
  const std::string blank(static_cast<size_t>(v.columns()), ' ');
  for (int r = first_row; r < v.rows(); ++r) EXPECT_EQ(v.ascii(r, 0, v.columns()), blank) << what << ", row " << r;
}

// Grown while running, from too small to larger than the screen. A terminal
// that keeps the alternate screen's cells when its size changes may put them
// on the user's screen as it switches back, so nothing may be left there;
// the user's screen comes back as it was, with the credit line where the
// cursor stood.
TEST_F(Edges, LeavingAfterGrowingLeavesNothingOfTheScreenBehind) {
  SessionOptions options;
  options.rows = 20;
  options.columns = 60;
  auto s = start(options);
  const std::string earlier = "what the user had on the screen";
  s->view().feed(earlier + "\r\n");  // before any of the program's output
  wait_notice(*s);
  s->resize(30, 100);
  const int top = 2, left = 10;  // the screen centred
  ASSERT_TRUE(s->wait_text(top + SLOT_ROW, left + SLOT_COL, "SAVEGAM0.BM1 - Jungle Run")) << screen_text(*s);
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);

  // The alternate screen as the terminal had it when it was left: the
  // output up to the switch, replayed at the new size.
  const std::string& out = s->output();
  const size_t left_at = out.rfind("\x1b[?1049l");
  ASSERT_NE(left_at, std::string::npos);
  VtermView replay(30, 100);
  replay.feed(out.substr(0, left_at));
  ASSERT_TRUE(replay.altscreen);
  expect_blank(replay, 0, "left on the alternate screen");

  VtermView& v = s->view();
  EXPECT_EQ(v.ascii(0, 0, static_cast<int>(earlier.size())), earlier) << screen_text(*s);
  EXPECT_EQ(v.ascii(1, 0, static_cast<int>(CREDIT.size())), CREDIT) << screen_text(*s);
  expect_blank(v, 2, "the user's screen");
}

// ---- Lines on standard error after the run ---------------------------------------------------------

// The line follows the credit line, on the user's own screen once the
// terminal is given back; nothing else comes after it.
void expect_line_after_credit(PtySession& s, const std::string& line) {
  const std::string& out = s.output();
  const size_t credit = out.rfind(CREDIT);
  ASSERT_NE(credit, std::string::npos) << screen_text(s);
  const size_t end_of_credit = out.find("\r\n", credit);
  ASSERT_NE(end_of_credit, std::string::npos);
  EXPECT_EQ(out.substr(end_of_credit + 2), line + "\r\n");
  EXPECT_LT(out.rfind("\x1b[?1049l"), credit) << "written after the alternate screen was left";
}

void expect_nothing_after_credit(PtySession& s) {
  const std::string& out = s.output();
  const size_t credit = out.rfind(CREDIT);
  ASSERT_NE(credit, std::string::npos) << screen_text(s);
  EXPECT_EQ(out.substr(out.find("\r\n", credit) + 2), "");
}

struct ErrorCase {
  const char* name;
  int slot;
  bool unwritable;  // the slot's save is 0444, for a user other than its owner
  bool folder;      // a folder stands in the slot's place
  bool ctrl_c;      // Ctrl-C ends the error box, else a key
  std::string line;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorLine : public Edges, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorLine, NamesTheSlotFileAndWhyAfterTheCreditLine) {
  const ErrorCase& c = GetParam();
  SessionOptions options;
  if (c.unwritable) {
    if (const std::string why = why_nobody_cannot_run_it(); !why.empty()) GTEST_SKIP() << why;
    if (can_run_as_nobody()) {
      hand_to_user(dir_.path(), {slot_file_name(0), slot_file_name(1), slot_file_name(2)}, NOBODY, NOGROUP);
      options.user = NOBODY;
      options.group = NOGROUP;
    }
    fs::permissions(dir_.path() / slot_file_name(c.slot),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  if (c.folder) fs::create_directory(dir_.path() / slot_file_name(c.slot));
  const auto before = folder_state(dir_.path());
  auto s = start(options);
  const std::string message = c.unwritable ? wording::scan_error_box() : wording::open_error_box();
  if (!c.unwritable) {
    ASSERT_TRUE(s->wait_text(SLOT_ROW + c.slot, SLOT_COL, "EMPTY")) << screen_text(*s);
    s->settle();
    s->type(static_cast<char32_t>('0' + c.slot));
    ASSERT_TRUE(s->wait_text(3, 31, LEVEL_MENU_TOP)) << screen_text(*s);
    s->type('a');
    ASSERT_TRUE(s->wait_text(10, 27, DIFFICULTY_TITLE)) << screen_text(*s);
    s->type('e');
  }
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(ERROR_TITLE) && s->screen_contains(message); }))
      << screen_text(*s);
  s->settle();
  if (c.ctrl_c) s->type('c', VTERM_MOD_CTRL);
  else s->type('x');
  expect_clean_end(*s);
  expect_line_after_credit(*s, c.line);
  EXPECT_EQ(folder_state(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, ErrorLine,
    ::testing::Values(
        ErrorCase{"EmptySlotAfterAKey", 3, false, false, false,
                  wording::slot_empty(3)},
        ErrorCase{"EmptySlotAfterCtrlC", 5, false, false, true,
                  wording::slot_empty(5)},
        ErrorCase{"FolderInTheSlotsPlace", 4, false, true, false, wording::listed_empty(4, "not a regular file")},
        ErrorCase{"ReadOnlySaveAfterAKey", 1, true, false, false, wording::slot_problem(1, "Permission denied")},
        ErrorCase{"ReadOnlySaveAfterCtrlC", 2, true, false, true, wording::slot_problem(2, "Permission denied")}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

// Made read-only while the confirmation waits, as an ordinary user: YES
// writes the change through the handle open since, the next scan stops at
// the save with error box [1], and the line after the credit line says the
// change was written, not only that the save may not be opened.
TEST_F(Edges, AChangeWrittenAndThenMadeReadOnlyIsSaidToBeWritten) {
  if (const std::string why = why_nobody_cannot_run_it(); !why.empty()) GTEST_SKIP() << why;
  SessionOptions options;
  if (can_run_as_nobody()) {
    hand_to_user(dir_.path(), {slot_file_name(0), slot_file_name(1), slot_file_name(2)}, NOBODY, NOGROUP);
    options.user = NOBODY;
    options.group = NOGROUP;
  }
  const std::vector<uint8_t> save = read_file(dir_.path() / slot_file_name(0));
  auto s = start(options);
  wait_slot_menu(*s);
  walk_to_confirmation(*s, 0, {'D', 20, 'H', 3});
  fs::permissions(dir_.path() / slot_file_name(0),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  s->type('y');
  ASSERT_TRUE(s->wait_for([&] {
    return s->screen_contains(ERROR_TITLE) && s->screen_contains(wording::scan_error_box());
  })) << screen_text(*s);
  s->settle();
  s->type('x');
  expect_clean_end(*s);
  expect_line_after_credit(*s, wording::written_then_lost(0, true, "Permission denied"));
  EXPECT_EQ(read_file(dir_.path() / slot_file_name(0)), game::patched(save, 20, 3));
}

// A save under a lower-case name lists as its slot; a name ignored for its
// case and a slot EMPTY for a reason are told after the credit line.
TEST_F(Edges, WhatTheListDoesNotShowIsToldAfterTheCreditLine) {
  fs::rename(dir_.path() / slot_file_name(1), dir_.path() / "savegam1.bm1");
  write_file(dir_.path() / "savegam0.bm1", make_save("Second Zero", 3, 3));
  fs::create_directory(dir_.path() / slot_file_name(4));
  const auto before = folder_state(dir_.path());
  auto s = start();
  wait_slot_menu(*s);
  EXPECT_EQ(s->view().ascii(SLOT_ROW + 1, SLOT_COL, 12), "SAVEGAM1.BM1") << screen_text(*s);
  EXPECT_EQ(s->view().ascii(SLOT_ROW + 4, SLOT_COL, 6), "EMPTY ") << screen_text(*s);
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  expect_line_after_credit(*s, wording::name_ignored("savegam0.bm1", "SAVEGAM0.BM1", 0) + "\r\n" +
                                   wording::listed_empty(4, "not a regular file"));
  EXPECT_EQ(folder_state(dir_.path()), before);
}

TEST_F(Edges, ErrorBoxEndedBySigtermStillNamesTheFile) {
  auto s = start();
  wait_slot_menu(*s);
  s->type('4');
  ASSERT_TRUE(s->wait_text(3, 31, LEVEL_MENU_TOP)) << screen_text(*s);
  s->type('b');
  ASSERT_TRUE(s->wait_text(10, 27, DIFFICULTY_TITLE)) << screen_text(*s);
  s->type('m');
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(ERROR_TITLE); })) << screen_text(*s);
  s->settle();
  kill(s->pid(), SIGTERM);
  expect_clean_end(*s);
  expect_line_after_credit(*s, wording::slot_empty(4));
}

TEST_F(Edges, FolderWithoutSavesSaysSoAfterTheRun) {
  for (int n = 0; n < 3; ++n) fs::remove(dir_.path() / slot_file_name(n));
  auto s = start();
  ASSERT_TRUE(s->wait_text(SLOT_ROW + 5, SLOT_COL, "EMPTY")) << screen_text(*s);
  s->settle();
  for (int n = 0; n < 6; ++n) EXPECT_EQ(s->view().ascii(SLOT_ROW + n, SLOT_COL, 6), "EMPTY ") << "slot " << n;
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  expect_line_after_credit(*s, wording::no_saves(fs::canonical(dir_.path()).string()));
}

TEST_F(Edges, FolderNamedOnTheCommandLineIsTheOneNamed) {
  for (int n = 0; n < 3; ++n) fs::remove(dir_.path() / slot_file_name(n));
  fs::create_directory(dir_.path() / "game");
  SessionOptions options;
  options.args = {"game"};
  auto s = start(options);
  ASSERT_TRUE(s->wait_text(SLOT_ROW + 5, SLOT_COL, "EMPTY")) << screen_text(*s);
  s->settle();
  s->type('c', VTERM_MOD_CTRL);
  expect_clean_end(*s);
  expect_line_after_credit(*s, wording::no_saves(fs::canonical(dir_.path() / "game").string()));
}

// A folder name is outside text: its bytes would set the terminal's title
// and wipe the credit line if they reached the terminal as they are. Pasted
// into a shell, the folder in the line is the folder again.
TEST_F(Edges, FolderWithoutSavesIsNamedQuoted) {
  const struct {
    std::string name;   // the folder, in the test's folder
    std::string shown;  // the line's name for it, after the test folder's
  } cases[] = {
      {"empty\x1b]2;TITLE\a\x1b[2J", "/empty\\x1B]2;TITLE\\x07\\x1B[2J'"},
      {"it's my $saves; *", "/it'\\''s my $saves; *'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    fs::create_directory(dir_.path() / c.name);
    SessionOptions options;
    options.args = {c.name};
    auto s = start(options);
    ASSERT_TRUE(s->wait_text(SLOT_ROW + 5, SLOT_COL, "EMPTY")) << screen_text(*s);
    s->settle();
    s->key(VTERM_KEY_ESCAPE);
    expect_clean_end(*s);
    expect_line_after_credit(*s, wording::no_saves("'" + fs::canonical(dir_.path()).string() + c.shown));
    EXPECT_TRUE(s->screen_contains(CREDIT)) << screen_text(*s);
  }
}

TEST_F(Edges, OneSaveIsEnoughToSayNothing) {
  fs::remove(dir_.path() / slot_file_name(0));
  fs::remove(dir_.path() / slot_file_name(1));
  auto s = start();
  ASSERT_TRUE(s->wait_text(SLOT_ROW + 2, SLOT_COL, "SAVEGAM2.BM1 - Ripper")) << screen_text(*s);
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  expect_nothing_after_credit(*s);
}

// ---- A save changed while the confirmation waits ---------------------------------------------------

struct ChangeCase {
  const char* name;
  bool renamed_over;  // a new file put in place, else the save rewritten in place
  bool same_bytes;    // what the other program writes is what was listed
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangedAtTheConfirmation : public Edges, public ::testing::WithParamInterface<ChangeCase> {};

// YES writes only the save the confirmation showed; a change made meanwhile
// keeps its bytes, is told at once in an error box and after the credit
// line, and once the box is closed the next list shows the save as it is.
TEST_P(ChangedAtTheConfirmation, YesWritesOnlyTheSaveItShowed) {
  const ChangeCase& c = GetParam();
  const fs::path save = dir_.path() / slot_file_name(1);
  const Bytes listed = read_file(save);
  const Bytes other = make_save("Snake Logan", 6, 3, 7);  // the game saved meanwhile
  const Bytes& put = c.same_bytes ? listed : other;
  const Patch patch{'D', 20, 'H', 3};
  auto s = start();
  wait_slot_menu(*s);
  ASSERT_NO_FATAL_FAILURE(walk_to_confirmation(*s, 1, patch));
  if (c.renamed_over) {
    write_file(dir_.path() / "SAVEGAM1.BM1.tmp", put);
    fs::rename(dir_.path() / "SAVEGAM1.BM1.tmp", save);
  } else {
    write_file(save, put);
  }
  const bool refused = c.renamed_over || !c.same_bytes;
  const Bytes expected = refused ? put : patched(put, patch);
  s->type('y');
  if (refused) {
    ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(ERROR_TITLE) && s->screen_contains(CHANGED_BOX); }))
        << screen_text(*s);
    s->settle();
    s->type(' ');
  }
  ASSERT_TRUE(s->wait_text(SLOT_ROW + 1, SLOT_COL, shown(game::slot_line(1, expected)))) << screen_text(*s);
  s->settle();
  EXPECT_EQ(read_file(save), expected);
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  if (refused) {
    expect_line_after_credit(*s, wording::changed_since_listed(1));
  } else {
    expect_nothing_after_credit(*s);
  }
  EXPECT_EQ(read_file(save), expected);
}

INSTANTIATE_TEST_SUITE_P(Terminal, ChangedAtTheConfirmation,
                         ::testing::Values(ChangeCase{"NewFileRenamedOverIt", true, false},
                                           ChangeCase{"NewFileWithTheSameBytesRenamedOverIt", true, true},
                                           ChangeCase{"RewrittenInPlaceWithOtherBytes", false, false},
                                           ChangeCase{"RewrittenInPlaceWithTheSameBytes", false, true}),
                         [](const ::testing::TestParamInfo<ChangeCase>& p) { return std::string(p.param.name); });

// Another bmlevel patching the save holds its lock (here this test, through
// the files layer, as a second process would): YES waits for it a moment,
// writes nothing, and says so at once in a box; once it is closed the list
// shows the save as it is.
TEST_F(Edges, YesOnASaveAnotherBmlevelIsPatchingSaysSoInABox) {
  const fs::path save = dir_.path() / slot_file_name(1);
  const Bytes listed = read_file(save);
  auto s = start();
  wait_slot_menu(*s);
  ASSERT_NO_FATAL_FAILURE(walk_to_confirmation(*s, 1, Patch{'D', 20, 'H', 3}));
  FileHandle other;
  ASSERT_EQ(file_open(save.c_str(), FileAccess::Update, other), FileOpen::Regular);
  ASSERT_EQ(file_lock(other), FileLock::Held);
  s->type('y');
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(ERROR_TITLE) && s->screen_contains(LOCKED_BOX); }))
      << screen_text(*s);
  file_unlock(other);
  file_close(other);
  s->settle();
  s->type(' ');
  ASSERT_TRUE(s->wait_text(SLOT_ROW + 1, SLOT_COL, shown(game::slot_line(1, listed)))) << screen_text(*s);
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  expect_line_after_credit(*s, wording::locked_by_another(1));
  EXPECT_EQ(read_file(save), listed);
}

}  // namespace
}  // namespace reliability
