// The Windows program under Wine, on a pseudo-terminal: Wine's console draws
// on the terminal it was started in, so the screen is read back as on Linux.
// What Wine's console cannot show (the mouse, resizing, the first screen
// buffer redrawn at the end) is checked below the console calls instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/three_saves.h"
#include "support/wordings.h"

namespace {

// The credit line's start, whole on a screen 60 columns wide; the version
// is the build's, the same for Linux and Windows.
const std::string CREDIT = wording::credit_line_start(40);
const char PRESS_ANY_KEY[] = "Press any key to close this window.";

// A folder name outside every ANSI code page: Latin, Cyrillic, a CJK
// character and one beyond 16 bits (a surrogate pair in UTF-16).
const char UNICODE_FOLDER[] = "Bio Menace \u0413\u043e\u0441\u0442\u044c \u6e38\u620f \U0001F3AE";

// Whether the screen shows `text` (UTF-8) on one of its rows.
bool screen_has(PtySession& s, const std::string& text) {
  std::u32string wanted;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    wanted.push_back(c);
    i += static_cast<size_t>(length);
  }
  for (int r = 0; r < s.view().rows(); ++r) {
    // A wide character takes two cells: the second is not a character.
    std::u32string row;
    for (int c = 0; c < s.view().columns(); ++c)
      if (c == 0 || s.view().cell(r, c - 1).width != 2) row.push_back(s.view().char_at(r, c));
    if (row.find(wanted) != std::u32string::npos) return true;
  }
  return false;
}

// A folder of the Linux side as Wine names it: on drive Z:, which is /.
std::string windows_path(const std::filesystem::path& path) {
  std::string name = "Z:" + std::filesystem::canonical(path).string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class UnderWine : public ThreeSaves {
 protected:
  void SetUp() override {
    ThreeSaves::SetUp();
    exe_ = environment("BMLEVEL_WINDOWS_EXE");
    prefix_ = environment("WINEPREFIX");
    ASSERT_FALSE(exe_.empty()) << "BMLEVEL_WINDOWS_EXE names the bmlevel.exe to run";
    ASSERT_TRUE(std::filesystem::exists(exe_)) << exe_;
    ASSERT_FALSE(prefix_.empty()) << "WINEPREFIX names a Wine prefix made ready before the tests";
  }

  std::unique_ptr<PtySession> start(int rows = 25, int columns = 80, std::vector<std::string> args = {},
                                    const std::string& exe = "") {
    SessionOptions options;
    options.rows = rows;
    options.columns = columns;
    options.args = {exe.empty() ? exe_ : exe};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.directory = dir_.path().string();
    options.env = {{"WINEPREFIX", prefix_}, {"WINEDEBUG", "-all"}};
    return std::make_unique<PtySession>(options);
  }

  // The program ended by its own shutdown: exit code 0 and the credit line.
  static void expect_clean_end(PtySession& s) {
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(s.screen_contains(CREDIT)) << screen_text(s);
  }

  std::string exe_, prefix_;
};

TEST_F(UnderWine, FirstScreenListsTheSlots) {
  auto s = start();
  wait_slot_menu(*s);
  const VtermView& v = s->view();
  EXPECT_EQ(v.char_at(0, 0), U'\u2553');
  EXPECT_EQ(v.char_at(24, 79), U'\u255C');
  EXPECT_EQ(v.ascii(1, 1, 15), "-=BIO MENACE=--");
  EXPECT_EQ(v.ascii(SLOT_ROW + 1, SLOT_COL, 5), "EMPTY");
  for (const auto& [row, line] : {std::pair{SLOT_ROW + 2, "SAVEGAM2.BM1 - Jungle Run                - The Caves      - Medium"},
                                  std::pair{SLOT_ROW + 3, "SAVEGAM3.BM1 - Exactly twenty-five chars - Secret Level 1 - Hard"}})
    EXPECT_EQ(v.ascii(row, SLOT_COL, static_cast<int>(std::string(line).size())), line);
  EXPECT_NE(screen_text(*s).find("[ESC] To Exit"), std::string::npos) << screen_text(*s);
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

TEST_F(UnderWine, PatchFlowByKeysWritesTheFourBytes) {
  auto s = start();
  wait_slot_menu(*s);
  ASSERT_NO_FATAL_FAILURE(choose_the_patch_by_keys(*s));
  s->settle();
  s->type('y');
  ASSERT_TRUE(s->wait_text(SLOT_ROW + 2, SLOT_COL + 40, " - Secret Level 1 - Hard")) << screen_text(*s);
  expect_the_patch_written();
  // Wine reads an Escape followed at once by a key as Alt with that key.
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
}

TEST_F(UnderWine, ArrowsAndEnterChooseAndEscapeGoesBack) {
  auto s = start();
  wait_slot_menu(*s);
  s->key(VTERM_KEY_DOWN);
  s->key(VTERM_KEY_DOWN);
  s->key(VTERM_KEY_ENTER);  // slot 2
  wait_level_menu(*s);
  s->key(VTERM_KEY_ESCAPE);  // back to the slot list, nothing written
  ASSERT_TRUE(s->wait_for([&] { return !s->screen_contains("A. Down Town"); })) << screen_text(*s);
  wait_slot_menu(*s);
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  expect_saves_unchanged();
}

TEST_F(UnderWine, CtrlCEndsTheProgramThroughItsShutdown) {
  auto s = start();
  wait_slot_menu(*s);
  s->type('0');
  wait_level_menu(*s);
  s->send("\x03");  // the terminal's interrupt key: Wine's console hands it to the control handler
  expect_clean_end(*s);
  expect_saves_unchanged();
}

TEST_F(UnderWine, AnEmptySlotChosenEndsWithTheErrorBoxAndSaysWhy) {
  auto s = start();
  wait_slot_menu(*s);
  for (char c : std::string("1ae")) {
    s->type(static_cast<char32_t>(c));
    s->settle();
  }
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains("Error"); })) << screen_text(*s);
  s->settle();
  s->key(VTERM_KEY_ENTER);
  // Wine counts no process of the Linux side in the console: alone in it, as
  // after a double click, the program waits for a key after its lines.
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(PRESS_ANY_KEY); })) << screen_text(*s);
  EXPECT_TRUE(s->screen_contains(CREDIT)) << screen_text(*s);
  EXPECT_TRUE(s->screen_contains(wording::slot_empty(1)))
      << screen_text(*s);
  s->settle();
  EXPECT_FALSE(s->exited());
  s->type('q');
  expect_clean_end(*s);
  expect_saves_unchanged();
}

// Nothing to read: the window closes at once (ThreeSaves' empty slots have
// no file, which needs no line).
TEST_F(UnderWine, WithNothingToReadItEndsWithoutWaiting) {
  auto s = start();
  wait_slot_menu(*s);
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
  EXPECT_FALSE(s->screen_contains(PRESS_ANY_KEY)) << screen_text(*s);
}

// Ctrl-C answers the question too: the program ends at once.
TEST_F(UnderWine, CtrlCClosesTheWaitingWindow) {
  std::filesystem::remove(dir_.path() / "SAVEGAM0.BM1");
  std::filesystem::remove(dir_.path() / "SAVEGAM2.BM1");
  std::filesystem::remove(dir_.path() / "SAVEGAM3.BM1");
  // Wide enough for the whole line, which names the folder as Windows does.
  auto s = start(25, 200);
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains("[ESC] To Exit"); })) << screen_text(*s);
  s->settle();
  s->key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(PRESS_ANY_KEY); })) << screen_text(*s);
  EXPECT_TRUE(s->screen_contains(wording::no_saves(wording::shown_name(windows_path(dir_.path())))))
      << screen_text(*s);
  s->settle();
  s->send("\x03");
  expect_clean_end(*s);
}

TEST_F(UnderWine, TheCommandLineModeSetsAndListsASlot) {
  auto set = start(25, 80, {"--set", "2", "D", "hard"});
  EXPECT_EQ(set->wait_exit(), 0) << screen_text(*set);
  expect_the_patch_written();

  auto list = start(25, 80, {"--list"});
  EXPECT_EQ(list->wait_exit(), 0) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains("SAVEGAM2.BM1 - Jungle Run                - Secret Level 1 - Hard")) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains("SAVEGAM0.BM1 - Snake Logan")) << screen_text(*list);
}

// Two bmlevel.exe --set on one save at once take turns through the lock
// (LockFileEx): never both done with one change lost. Each program's lines
// are the slot before and after its change; when both are done, the later
// one's line before is the earlier one's line after.
TEST_F(UnderWine, TwoSetsAtOnceTakeTurns) {
  const std::filesystem::path save = dir_.path() / "SAVEGAM2.BM1";
  const std::vector<uint8_t> listed = read_file(save);
  // The save's lines on a program's screen, in order.
  const auto slot_lines = [](PtySession& s) {
    std::vector<std::string> lines;
    for (int r = 0; r < s.view().rows(); ++r) {
      std::string row = s.view().ascii(r, 0, s.view().columns());
      while (!row.empty() && row.back() == ' ') row.pop_back();
      if (row.rfind("SAVEGAM2.BM1 - ", 0) == 0) lines.push_back(row);
    }
    return lines;
  };
  int both = 0, one = 0;
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    write_file(save, listed);
    auto a = start(25, 80, {"--set", "2", "D", "hard"});
    auto b = start(25, 80, {"--set", "2", "Q", "easy"});
    const int code_a = a->wait_exit(), code_b = b->wait_exit();
    a->settle();
    b->settle();
    const std::vector<std::string> la = slot_lines(*a), lb = slot_lines(*b);
    ASSERT_EQ(la.size(), 2u) << screen_text(*a);
    ASSERT_EQ(lb.size(), 2u) << screen_text(*b);
    const std::vector<uint8_t> now = read_file(save);
    if (code_a == 0 && code_b == 0) {
      ++both;
      const bool a_then_b = lb[0] == la[1] && now == game::patched(game::patched(listed, 20, 3), 12, 1);
      const bool b_then_a = la[0] == lb[1] && now == game::patched(game::patched(listed, 12, 1), 20, 3);
      EXPECT_TRUE(a_then_b || b_then_a) << screen_text(*a) << screen_text(*b);
    } else {
      ++one;
      ASSERT_NE(code_a, code_b) << screen_text(*a) << screen_text(*b);
      EXPECT_EQ(now, code_a == 0 ? game::patched(listed, 20, 3) : game::patched(listed, 12, 1));
      PtySession& refused = code_a == 0 ? *b : *a;
      // The line wraps at the console's 80 columns.
      EXPECT_TRUE(refused.screen_contains("SAVEGAM2.BM1: the save was changed by another program") ||
                  refused.screen_contains("SAVEGAM2.BM1: the save is being changed by another"))
          << screen_text(refused);
    }
  }
  std::printf("two --set at once under Wine, 8 runs: %d both written in turn, %d one refused\n", both, one);
}

// The system finds a name in any case: a lower-case save is its slot's
// file and is changed in place; a folder under a slot's name says why the
// slot is EMPTY.
TEST_F(UnderWine, NamesInAnyCaseAreTheSlotsAndAFolderSaysWhyItIsEmpty) {
  std::filesystem::rename(dir_.path() / "SAVEGAM2.BM1", dir_.path() / "savegam2.bm1");
  std::filesystem::create_directory(dir_.path() / "SAVEGAM1.BM1");
  auto set = start(25, 80, {"--set", "2", "D", "hard"});
  EXPECT_EQ(set->wait_exit(), 0) << screen_text(*set);
  EXPECT_EQ(read_file(dir_.path() / "savegam2.bm1"), patched_slot_2());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "SAVEGAM2.BM1")) << "a second file was made";

  auto list = start(25, 80, {"--list"});
  EXPECT_EQ(list->wait_exit(), 0) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains("SAVEGAM2.BM1 - Jungle Run                - Secret Level 1 - Hard")) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains(wording::listed_empty(1, "not a regular file"))) << screen_text(*list);
}

// A folder name with control bytes in it: the message shows each as \xHH.
// Wine's console draws the text with sequences of its own, so the screen
// is what is checked: the name whole, its escape sequence never acted on.
TEST_F(UnderWine, AMissingFolderIsNamedQuoted) {
  auto s = start(25, 80, {"--list", "/nonexistent/\x1b]2;X\a\x1b[2J"});
  EXPECT_EQ(s->wait_exit(), 2) << screen_text(*s);
  EXPECT_TRUE(s->screen_contains("bmlevel: '/nonexistent/\\x1B]2;X\\x07\\x1B[2J': No such file or directory"))
      << screen_text(*s);
}

TEST_F(UnderWine, ALargerConsoleShowsTheScreenInTheMiddle) {
  auto s = start(30, 100);
  wait_slot_menu(*s, 2, 10);
  EXPECT_EQ(s->view().char_at(2, 10), U'\u2553');
  EXPECT_EQ(s->view().char_at(26, 89), U'\u255C');
  EXPECT_EQ(s->view().ascii(1, 0, 100), std::string(100, ' '));
  s->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*s);
}

TEST_F(UnderWine, ASmallConsoleShowsTheNoticeAndTakesNoKey) {
  auto s = start(20, 60);
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains("this one"); })) << screen_text(*s);
  s->settle();
  std::string notice;
  for (int r = 0; r < 20; ++r) {
    std::string line = s->view().ascii(r, 0, 60);
    const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
    if (first != std::string::npos) notice += (notice.empty() ? "" : " ") + line.substr(first, last - first + 1);
  }
  EXPECT_EQ(notice, wording::size_notice("console window", 60, 20));
  // Slot 0, level P, Hard, YES: typed blind, none of it may count.
  for (char c : std::string("0phy")) s->type(static_cast<char32_t>(c));
  s->key(VTERM_KEY_ENTER);
  s->settle();
  EXPECT_FALSE(s->exited());
  s->send("\x03");
  expect_clean_end(*s);
  expect_saves_unchanged();
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every line of `text` ended by CRLF, and no other line end.
bool crlf_only(const std::string& text) {
  if (text.empty() || text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
  }
  return true;
}

// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The zip that users download, unpacked as they would: one folder named
// for the version, the program in it runs, and its text files read in
// Notepad.
TEST_F(UnderWine, TheZipHoldsTheProgramTheReadmeAndTheLicense) {
  const std::string zip = environment("BMLEVEL_WINDOWS_ZIP");
  ASSERT_FALSE(zip.empty()) << "BMLEVEL_WINDOWS_ZIP names the zip to check";
  ScopedTempDir extracted;
  const std::string command = "python3 -m zipfile -e " + shell_word(zip) + " " + shell_word(extracted.path().string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string folder = "bmlevel-" BMLEVEL_VERSION "-windows-x86_64";
  ASSERT_EQ(folder_names(extracted.path()), std::vector<std::string>{folder});
  const std::filesystem::path unpacked = extracted.path() / folder;
  EXPECT_EQ(folder_names(unpacked), (std::vector<std::string>{"LICENSE.txt", "README.txt", "bmlevel.exe"}));

  EXPECT_EQ(file_text(unpacked / "bmlevel.exe"), file_text(exe_));
  // Plain text for Notepad: UTF-8 with its byte-order mark, CRLF, no
  // Markdown; what the program does first, then the error boxes by name
  // and how to mend each.
  const std::string readme = file_text(unpacked / "README.txt");
  EXPECT_TRUE(crlf_only(readme));
  EXPECT_EQ(readme.rfind("\xEF\xBB\xBF" "bmlevel " BMLEVEL_VERSION " for Windows\r\n\r\nbmlevel changes the level", 0),
            0u)
      << readme.substr(0, 80);
  for (const char* mark : {"##", "**", "`", "](", "\r\n- ", "\r\n# "})
    EXPECT_EQ(readme.find(mark), std::string::npos) << "Markdown: " << mark;
  const std::vector<std::string> readme_words = {
      "Copy your saves first", "double-click", "Drop the game's folder", "or one of its saves: a save",
      "changed by another program", wording::scan_error_box(), wording::open_error_box(),
      wording::changed_error_box(), wording::locked_error_box(), "attrib -r", "Read-only",
      "close it", "bmlevel --set 0 D hard", "R  Asteroids", "bmlevel /?"};
  for (const std::string& words : readme_words) EXPECT_NE(readme.find(words), std::string::npos) << words;
  EXPECT_EQ(readme.find("as on Linux"), std::string::npos);
  std::string license = file_text(BMLEVEL_SOURCE_DIR "/LICENSE"), license_crlf;
  for (char c : license) license_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(file_text(unpacked / "LICENSE.txt"), license_crlf);

  auto version = start(25, 80, {"--version"}, (unpacked / "bmlevel.exe").string());
  EXPECT_EQ(version->wait_exit(), 0);
  EXPECT_TRUE(version->screen_contains("bmlevel " BMLEVEL_VERSION)) << screen_text(*version);
}

// A folder named outside the ANSI code page: given on the command line,
// entered, listed and patched, and named in full when it is missing.
TEST_F(UnderWine, AUnicodeFolderIsListedAndPatched) {
  const std::filesystem::path folder = dir_.path() / std::filesystem::u8path(UNICODE_FOLDER);
  std::filesystem::create_directory(folder);
  for (int slot : {0, 2, 3})
    std::filesystem::rename(dir_.path() / slot_file_name(slot), folder / slot_file_name(slot));

  auto list = start(25, 100, {"--list", UNICODE_FOLDER});
  EXPECT_EQ(list->wait_exit(), 0) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains("SAVEGAM2.BM1 - Jungle Run                - The Caves      - Medium"))
      << screen_text(*list);

  auto set = start(25, 100, {"--set", "2", "D", "hard", UNICODE_FOLDER});
  EXPECT_EQ(set->wait_exit(), 0) << screen_text(*set);
  EXPECT_TRUE(set->screen_contains("SAVEGAM2.BM1 - Jungle Run                - Secret Level 1 - Hard"))
      << screen_text(*set);
  EXPECT_EQ(read_file(folder / "SAVEGAM2.BM1"), patched_slot_2());
  EXPECT_EQ(read_file(folder / "SAVEGAM0.BM1"), original_[0]);

  // The editor on it, by the folder alone (as dropped on the program).
  auto editor = start(25, 80, {UNICODE_FOLDER});
  ASSERT_TRUE(editor->wait_text(SLOT_ROW + 2, SLOT_COL, "SAVEGAM2.BM1 - Jungle Run")) << screen_text(*editor);
  editor->settle();
  editor->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*editor);

  // Wine's console shows a character beyond 16 bits as two U+FFFD: the
  // name in the message is checked without one.
  const std::string missing = "Bio Menace \u0413\u043e\u0441\u0442\u044c \u6e38\u620f 2";
  auto gone = start(25, 100, {"--list", missing});
  EXPECT_EQ(gone->wait_exit(), 2) << screen_text(*gone);
  EXPECT_TRUE(screen_has(*gone, "bmlevel: '" + missing + "': No such file or directory")) << screen_text(*gone);
}

// Save names in their code page 437 glyphs, on the console as Unicode.
TEST_F(UnderWine, TheListShowsSaveNamesInTheirGlyphs) {
  write_file(dir_.path() / "SAVEGAM4.BM1", make_save("Caf\x82 \x9B \xB1\xDB", 1, 1, 1));
  auto list = start(25, 80, {"--list"});
  EXPECT_EQ(list->wait_exit(), 0) << screen_text(*list);
  EXPECT_TRUE(screen_has(*list, "SAVEGAM4.BM1 - Caf\u00e9 \u00a2 \u2592\u2588")) << screen_text(*list);
}

// A folder that cannot be entered, given the way Explorer gives one (dropped
// on the program): alone in its console, the program waits for a key.
TEST_F(UnderWine, AFolderDroppedOnTheProgramThatIsMissingWaitsToBeRead) {
  auto s = start(25, 80, {"no such folder"});
  ASSERT_TRUE(s->wait_for([&] { return s->screen_contains(PRESS_ANY_KEY); })) << screen_text(*s);
  EXPECT_TRUE(s->screen_contains("bmlevel: 'no such folder': No such file or directory")) << screen_text(*s);
  s->settle();
  EXPECT_FALSE(s->exited());
  s->key(VTERM_KEY_ENTER);
  EXPECT_EQ(s->wait_exit(), 2);
}

// Standard output that takes nothing, a full device, a pipe whose reader
// has gone or none at all: every mode says why and exits 1, as on Linux,
// and --set says so before it changes anything. Lines on a file or a pipe
// end with CRLF.
TEST_F(UnderWine, OutputThatCannotBeWrittenFailsInEveryMode) {
  struct Sink {
    const char* name;
    PlainOptions options;
    std::string reason;
  };
  Sink sinks[] = {{"a full device", {}, "No space left on device"},
                  {"a closed pipe", {}, "Broken pipe"},
                  {"no standard output", {}, "Bad file descriptor"}};
  sinks[0].options.stdout_path = "/dev/full";
  sinks[1].options.stdout_reader_gone = true;
  sinks[2].options.stdout_closed = true;
  for (Sink& sink : sinks) {
    sink.options.directory = dir_.path().string();
    sink.options.env = {{"WINEPREFIX", prefix_}, {"WINEDEBUG", "-all"}};
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--version"}, {"--list"},
                                                  {"--list", "--json"}, {"--set", "2", "D", "hard"}}) {
      SCOPED_TRACE(std::string(sink.name) + ", " + args.back());
      std::vector<std::string> command = {exe_};
      command.insert(command.end(), args.begin(), args.end());
      const PlainRun r = run_without_terminal(command, sink.options);
      const bool set = args.front() == "--set";
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_EQ(r.err, (set ? wording::output_failed(sink.reason, false) : wording::output_failed(sink.reason)) + "\r\n");
      expect_saves_unchanged();
    }
  }
}

// A save dropped on the program: Explorer gives its full path, which
// opens the folder the save is in, whatever the case of its name, in the
// editor and from a command prompt, by a drive path or a relative one.
// Another file is still refused.
TEST_F(UnderWine, ASaveFileGivenForTheFolderOpensTheFolderItIsIn) {
  const std::filesystem::path game = dir_.path() / "game";
  std::filesystem::create_directory(game);
  for (int slot : {0, 2, 3})
    std::filesystem::rename(dir_.path() / slot_file_name(slot), game / slot_file_name(slot));
  std::filesystem::rename(game / "SAVEGAM2.BM1", game / "SaveGam2.bm1");
  write_file(game / "notes.txt", make_save("not a save", 0, 1, 1));
  std::string drive_path = "Z:" + (game / "SaveGam2.bm1").string();
  std::replace(drive_path.begin(), drive_path.end(), '/', '\\');

  auto editor = start(25, 80, {drive_path});
  ASSERT_TRUE(editor->wait_text(SLOT_ROW + 2, SLOT_COL, "SAVEGAM2.BM1 - Jungle Run")) << screen_text(*editor);
  editor->settle();
  editor->key(VTERM_KEY_ESCAPE);
  expect_clean_end(*editor);

  auto set = start(25, 80, {"--set", "2", "D", "hard", "game\\savegam0.BM1"});
  EXPECT_EQ(set->wait_exit(), 0) << screen_text(*set);
  EXPECT_EQ(read_file(game / "SaveGam2.bm1"), patched_slot_2());

  auto list = start(25, 80, {"--list", drive_path});
  EXPECT_EQ(list->wait_exit(), 0) << screen_text(*list);
  EXPECT_TRUE(list->screen_contains("SAVEGAM2.BM1 - Jungle Run                - Secret Level 1 - Hard")) << screen_text(*list);

  auto refused = start(25, 80, {"--list", "game\\notes.txt"});
  EXPECT_EQ(refused->wait_exit(), 2) << screen_text(*refused);
  EXPECT_TRUE(refused->screen_contains("bmlevel: 'game\\notes.txt': not a directory")) << screen_text(*refused);
}

// A folder typed as file managers copy it, in quotes and ending in a
// backslash, from a batch file: cmd.exe hands "...\Bio Menace\" to the
// program as ...\Bio Menace" (the backslash quotes the quote), which is read
// as the folder typed. A folder that is not there is named as typed.
TEST_F(UnderWine, AFolderInQuotesEndingInABackslashOpensFromABatchFile) {
  const std::filesystem::path game = dir_.path() / "Bio Menace";
  std::filesystem::create_directory(game);
  for (int slot : {0, 2, 3})
    std::filesystem::rename(dir_.path() / slot_file_name(slot), game / slot_file_name(slot));
  const std::string exe = windows_path(exe_), folder = windows_path(game);
  const struct {
    const char* name;
    std::string command;
    int exit_code;
    std::string shown;
  } cases[] = {
      {"set", "--set 2 D hard \"" + folder + "\\\"", 0, "SAVEGAM2.BM1 - Jungle Run                - Secret Level 1 - Hard"},
      {"list", "--list \"" + folder + "\\\"", 0, "SAVEGAM2.BM1 - Jungle Run                - Secret Level 1 - Hard"},
      {"missing", "--list \"" + folder + " 2\\\"", 2, "bmlevel: '" + folder + " 2\\': "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path batch = dir_.path() / (std::string(c.name) + ".bat");
    std::ofstream(batch, std::ios::binary) << "@\"" << exe << "\" " << c.command << "\r\n";
    auto s = start(25, 100, {"/c", windows_path(batch)}, "cmd");
    EXPECT_EQ(s->wait_exit(), c.exit_code) << screen_text(*s);
    EXPECT_TRUE(s->screen_contains(c.shown)) << screen_text(*s);
  }
  EXPECT_EQ(read_file(game / "SAVEGAM2.BM1"), patched_slot_2());
}

// --help in Windows words: the console window, Windows folders in the
// examples, no terminal and no Ctrl-Z.
TEST_F(UnderWine, TheHelpSpeaksOfTheConsoleWindowAndWindowsFolders) {
  auto help = start(60, 100, {"--help"});
  EXPECT_EQ(help->wait_exit(), 0) << screen_text(*help);
  const std::string text = screen_text(*help);
  for (const char* line : {"usage: bmlevel [DIRECTORY]", "it takes the whole console window",
                           "  bmlevel \"C:\\Games\\Bio Menace\"", "  bmlevel --list \"C:\\Games\\Bio Menace\"",
                           "  bmlevel --set 2 \"high rise\" easy \"C:\\Games\\Bio Menace\""})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  for (const char* word : {"terminal", "Ctrl-Z", "~/"}) EXPECT_EQ(text.find(word), std::string::npos) << word << text;
}

// /? and -? give the same help, as Windows programs do.
TEST_F(UnderWine, SlashQuestionMarkShowsTheHelp) {
  for (const char* asked : {"/?", "-?"}) {
    auto help = start(60, 100, {asked});
    EXPECT_EQ(help->wait_exit(), 0) << asked << screen_text(*help);
    EXPECT_TRUE(help->screen_contains("usage: bmlevel [DIRECTORY]")) << asked << screen_text(*help);
    EXPECT_TRUE(help->screen_contains("show this text and exit (also /? and -?)")) << asked << screen_text(*help);
  }
}

// What a command prints on standard output; empty when it fails.
std::string command_output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pclose(pipe) != 0) out.clear();
  }
  return out;
}

// The strings of a version resource, UTF-16 read as ASCII, with one '|'
// for each run of what lies between them (lengths, types, padding).
std::string ascii_of_utf16(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const bool printable = bytes[i + 1] == 0 && bytes[i] >= 0x20 && bytes[i] < 0x7F;
    if (printable) text += bytes[i];
    else if (text.empty() || text.back() != '|') text += '|';
  }
  return text;
}

// What Explorer and Windows read of bmlevel.exe, read back with icoutils'
// wrestool and MinGW's objdump: the version, the manifest, the icon, and
// no build time in the header.
TEST_F(UnderWine, TheProgramCarriesItsVersionManifestAndIcon) {
  const std::string list = command_output("wrestool -l " + shell_word(exe_));
  ASSERT_FALSE(list.empty()) << "wrestool -l failed";
  for (const char* type : {"--type=14 ", "--type=16 ", "--type=24 "})
    EXPECT_NE(list.find(type), std::string::npos) << type << list;

  const std::string version = ascii_of_utf16(command_output("wrestool -x --raw --type=16 " + shell_word(exe_)));
  for (const char* entry :
       {"FileVersion|" BMLEVEL_VERSION "|", "ProductVersion|" BMLEVEL_VERSION "|", "ProductName|bmlevel|",
        "OriginalFilename|bmlevel.exe|", "FileDescription|bmlevel - change the level and difficulty",
        "LegalCopyright|Copyright (C) 2026 the bmlevel authors. MIT License.|"})
    EXPECT_NE(version.find(entry), std::string::npos) << entry << "\n" << version;

  const std::string manifest = command_output("wrestool -x --raw --type=24 " + shell_word(exe_));
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
  // Windows 10 and 11, then 8.1, 8 and 7.
  for (const char* id : {"8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                         "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "35138b9a-5d96-4fbd-8e2d-a2440225f93a"})
    EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + id + "}\"/>"), std::string::npos) << id;

  const std::string icons = command_output("wrestool -l --type=3 " + shell_word(exe_));
  for (const char* size : {"size=1128]", "size=4264]", "size=9640]"})  // 16, 32 and 48 pixels, 32-bit
    EXPECT_NE(icons.find(size), std::string::npos) << size << icons;

  const std::string header = command_output("x86_64-w64-mingw32-objdump -p " + shell_word(exe_));
  EXPECT_NE(header.find("Time/Date\t\tThu Jan  1 00:00:00 1970"), std::string::npos) << header.substr(0, 600);
}

}  // namespace
