// The lines on standard error after the run: which slot file an error box
// was about and why, and the hint for a folder without saves. The screens
// and the exit are those of every other run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "editor/editor_screens.h"
#include "support/child.h"
#include "platform/files/files.h"
#include "support/wordings.h"

namespace editor_screens {
namespace {

namespace fs = std::filesystem;

std::string no_saves_line() { return wording::no_saves(wording::shown_name(fs::current_path().string())); }

struct DiagnosticCase {
  const char* name;
  std::function<void()> prepare;  // changes the standard folder
  std::function<void(ScriptBackend&)> steps;
  std::function<std::vector<std::string>()> lines;  // what standard error must hold
  bool files_kept;  // every slot file stays as it was (the case itself changes none)
  bool as_nobody;   // rights matter: run as the user nobody (root may write anything)
};

void PrintTo(const DiagnosticCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> nothing() { return {}; }
std::function<std::vector<std::string>()> just(std::string line) {
  return [line] { return std::vector<std::string>{line}; };
}

void remove_all_saves() {
  for (int n = 0; n < 6; ++n) fs::remove(slot_file_name(n));
}

#if !defined(_WIN32)
constexpr uid_t NOBODY = 65534;

// Hands the folder and its saves to nobody, so that rights taken away
// below mean something to the program.
void hand_to_nobody() {
  chmod(".", 0755);
  for (int n = 0; n < 6; ++n) {
    const int ignored = chown(slot_file_name(n).c_str(), NOBODY, NOBODY);
    (void)ignored;
  }
}
#endif

class Diagnostics : public EditorRun, public ::testing::WithParamInterface<DiagnosticCase> {};

TEST_P(Diagnostics, FollowTheCreditLineAndChangeNothingElse) {
  const DiagnosticCase& c = GetParam();
#if !defined(_WIN32)
  if (c.as_nobody) hand_to_nobody();
#endif
  c.prepare();
  c.steps(script);
  std::string skip;
  const std::string failure = run_in_child(
      [&] {
        const RunResult r = run();
        std::string why;
        if (r.end != RunEnd::Exited || r.exit_code != 0) why += "did not exit with 0: " + r.message + "; ";
        if (script.printed_lines != std::vector<std::string>{wording::credit_line()}) why += "not just the credit line; ";
        if (describe_differences(dos_screen().cells, script.last_frame().cells, COLUMNS) != "")
          why += "the screen was not given back; ";
        if (c.files_kept && slot_files() != files_before) why += "a slot file changed; ";
        const std::vector<std::string> expected = c.lines();
        if (script.error_lines != expected) {
          why += "standard error held:";
          for (const std::string& line : script.error_lines) why += " [" + line + "]";
          why += " instead of:";
          for (const std::string& line : expected) why += " [" + line + "]";
        }
        return why;
      },
      c.as_nobody, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(failure, "");
}

void keep() {}
auto keys(std::string text, KeyCode last) {
  return [text, last](ScriptBackend& s) { s.keys(text).key(last); };
}

INSTANTIATE_TEST_SUITE_P(
    Editor, Diagnostics,
    ::testing::Values(
        DiagnosticCase{"LeavingSaysNothing", keep, keys("", KEY_ESCAPE), nothing, true, false},
        DiagnosticCase{"PatchingSaysNothing", keep, keys("2DHY", KEY_ESCAPE), nothing, false, false},
        DiagnosticCase{"EmptySlotChosen", keep, keys("3DH", KEY_ENTER),
                       just(wording::slot_empty(3)), true, false},
        DiagnosticCase{"EmptySlotChosenAndCtrlCEndsTheBox", keep, keys("5AE", KEY_CTRL_C),
                       just(wording::slot_empty(5)), true, false},
        DiagnosticCase{"SaveGoneBeforeTheOpen", keep,
                       [](ScriptBackend& s) {
                         s.keys("1D");
                         s.step({call_event([] { fs::remove(slot_file_name(1)); }), char_event('H')});
                         s.key(KEY_ENTER);
                       },
                       just(wording::slot_empty(1)), false, false},
        // A slot listed EMPTY although something stands under its name says
        // why, one line a slot, in slot order.
        DiagnosticCase{"FolderInASlotsPlace", [] { fs::create_directory(slot_file_name(3)); }, keys("", KEY_ESCAPE),
                       just(wording::listed_empty(3, "not a regular file")), true, false},
        // Chosen, such a slot's error box gives the same line, once.
        DiagnosticCase{"FolderChosen", [] { fs::create_directory(slot_file_name(3)); }, keys("3AE", KEY_ENTER),
                       just(wording::listed_empty(3, "not a regular file")), true, false},
        // The list speaks of the last scan only.
        DiagnosticCase{"FolderRemovedDuringTheRun", [] { fs::create_directory(slot_file_name(3)); },
                       [](ScriptBackend& s) {
                         s.keys("0");
                         s.step({call_event([] { fs::remove(slot_file_name(3)); }), char_event('X')});
                         s.key(KEY_ESCAPE);
                       },
                       nothing, true, false},
        // Names in another case are the slots' files.
        DiagnosticCase{"OnlyLowerCaseSaves",
                       [] {
                         remove_all_saves();
                         write_file("savegam3.bm1", make_save("Lower", 1, 1));
                       },
                       keys("", KEY_ESCAPE), nothing, true, false},
        DiagnosticCase{"NoSavesAtAll", remove_all_saves, keys("", KEY_ESCAPE), [] { return std::vector{no_saves_line()}; },
                       true, false},
        DiagnosticCase{"NoSavesAndCtrlC", remove_all_saves, keys("", KEY_CTRL_C),
                       [] { return std::vector{no_saves_line()}; }, true, false},
        DiagnosticCase{"NoSavesAndASlotChosen", remove_all_saves, keys("0AE", KEY_ENTER),
                       [] {
                         return std::vector<std::string>{
                             wording::slot_empty(0), no_saves_line()};
                       },
                       true, false},
        DiagnosticCase{"OneSaveIsEnough",
                       [] {
                         for (int n = 0; n < 6; ++n)
                           if (n != 4) fs::remove(slot_file_name(n));
                       },
                       keys("", KEY_ESCAPE), nothing, true, false},
        // A disk that fails every read: each save lists EMPTY for its
        // reason, none as a save at Down Town with an empty name.
        DiagnosticCase{"EveryReadFails", [] { file_fail_reads_from(1, EIO); }, keys("", KEY_ESCAPE),
                       [] {
                         std::vector<std::string> lines;
                         for (int n : {0, 1, 2, 4}) lines.push_back(wording::listed_empty(n, "Input/output error"));
                         return lines;
                       },
                       true, false},
        // Chosen, such a slot's error box names the read error, once.
        DiagnosticCase{"EveryReadFailsAndASaveIsChosen", [] { file_fail_reads_from(1, EIO); }, keys("1AE", KEY_ENTER),
                       [] {
                         std::vector<std::string> lines;
                         for (int n : {1, 0, 2, 4}) lines.push_back(wording::listed_empty(n, "Input/output error"));
                         return lines;
                       },
                       true, false},
        // The hint speaks of the folder as the last scan found it.
        DiagnosticCase{"SaveCopiedInDuringTheRun", remove_all_saves,
                       [](ScriptBackend& s) {
                         s.keys("0");
                         s.step({call_event([] { write_file(slot_file_name(2), make_save("Late", 1, 1)); }),
                                 char_event('X')});
                         s.key(KEY_ESCAPE);
                       },
                       nothing, false, false}),
    [](const ::testing::TestParamInfo<DiagnosticCase>& p) { return std::string(p.param.name); });

#if !defined(_WIN32)
// Modes, owners, FIFOs, links and one name in two cases are POSIX's.
INSTANTIATE_TEST_SUITE_P(
    Posix, Diagnostics,
    ::testing::Values(
        DiagnosticCase{"ReadOnlySave", [] { chmod(slot_file_name(1).c_str(), 0444); }, keys("", KEY_ENTER),
                       just(wording::slot_problem(1, "Permission denied")), true, true},
        DiagnosticCase{"ReadOnlySaveAndCtrlCEndsTheBox", [] { chmod(slot_file_name(2).c_str(), 0444); },
                       keys("", KEY_CTRL_C), just(wording::slot_problem(2, "Permission denied")), true, true},
        DiagnosticCase{"SaveOfAnotherUser",
                       [] {
                         const int ignored = chown(slot_file_name(0).c_str(), 0, 0);
                         (void)ignored;
                       },
                       keys("", KEY_ENTER), just(wording::slot_problem(0, "Permission denied")), true, true},
        // Unreadable, the slot lists as EMPTY; choosing it names the real
        // reason, in the words of the line for the list.
        DiagnosticCase{"UnreadableSaveChosen", [] { chmod(slot_file_name(4).c_str(), 0200); }, keys("4AE", KEY_ENTER),
                       just(wording::listed_empty(4, "Permission denied")), true, true},
        DiagnosticCase{"FifoInASlotsPlace", [] { ASSERT_EQ(mkfifo(slot_file_name(5).c_str(), 0644), 0); },
                       keys("", KEY_ESCAPE), just(wording::listed_empty(5, "not a regular file")),
                       true, false},
        DiagnosticCase{"DeviceInASlotsPlace", [] { fs::create_symlink("/dev/null", slot_file_name(5)); },
                       keys("", KEY_ESCAPE), just(wording::listed_empty(5, "not a regular file")),
                       true, false},
        DiagnosticCase{"DanglingLink", [] { fs::create_symlink("nowhere", slot_file_name(3)); }, keys("", KEY_ESCAPE),
                       just(wording::listed_empty(3, "No such file or directory")), true, false},
        DiagnosticCase{"SaveWithoutRights", [] { chmod(slot_file_name(4).c_str(), 0); }, keys("", KEY_ESCAPE),
                       just(wording::listed_empty(4, "Permission denied")), true, true},
        DiagnosticCase{"AnotherOwnersPrivateSave",
                       [] {
                         const int ignored = chown(slot_file_name(2).c_str(), 0, 0);
                         (void)ignored;
                         chmod(slot_file_name(2).c_str(), 0600);
                       },
                       keys("", KEY_CTRL_C), just(wording::listed_empty(2, "Permission denied")), true,
                       true},
        DiagnosticCase{"SeveralSlotsInSlotOrder",
                       [] {
                         fs::create_directory(slot_file_name(5));
                         fs::create_symlink("nowhere", slot_file_name(3));
                         chmod(slot_file_name(1).c_str(), 0);
                       },
                       keys("", KEY_ESCAPE),
                       [] {
                         return std::vector<std::string>{
                             wording::listed_empty(1, "Permission denied"),
                             wording::listed_empty(3, "No such file or directory"),
                             wording::listed_empty(5, "not a regular file")};
                       },
                       true, true},
        // The slot that stops the scan has the error box's line; an earlier
        // unreadable one is named as well.
        DiagnosticCase{"UnreadableBeforeTheUnwritable",
                       [] {
                         chmod(slot_file_name(0).c_str(), 0);
                         chmod(slot_file_name(1).c_str(), 0444);
                       },
                       keys("", KEY_ENTER),
                       [] {
                         return std::vector<std::string>{
                             wording::slot_problem(1, "Permission denied"),
                             wording::listed_empty(0, "Permission denied")};
                       },
                       true, true},
        // Made read-only while the confirmation waits: the change is
        // written through the handle open since, the next scan stops at the
        // save, and the line says the change was made.
        DiagnosticCase{"ReadOnlyWhileYesWaits", keep,
                       [](ScriptBackend& s) {
                         s.keys("0DH");
                         s.step({call_event([] { chmod(slot_file_name(0).c_str(), 0444); }), char_event('Y')});
                         s.key(KEY_ENTER);
                       },
                       just(wording::written_then_lost(0, true, "Permission denied")), false, true},
        // Made unreadable meanwhile: the change is written, the save then
        // lists EMPTY, and both are said.
        DiagnosticCase{"UnreadableWhileYesWaits", keep,
                       [](ScriptBackend& s) {
                         s.keys("1AE");
                         s.step({call_event([] { chmod(slot_file_name(1).c_str(), 0); }), char_event('Y')});
                         s.key(KEY_ESCAPE);
                       },
                       [] {
                         return std::vector<std::string>{wording::written_then_lost(1, false, "Permission denied"),
                                                         wording::listed_empty(1, "Permission denied")};
                       },
                       false, true},
        // Where two names differ only in case, the one ignored is named.
        DiagnosticCase{"SecondNameInAnotherCase",
                       [] { write_file("savegam0.bm1", make_save("Lower", 1, 1)); }, keys("", KEY_ESCAPE),
                       just(wording::name_ignored("savegam0.bm1", "SAVEGAM0.BM1", 0)), true, false}),
    [](const ::testing::TestParamInfo<DiagnosticCase>& p) { return std::string(p.param.name); });
#endif

}  // namespace
}  // namespace editor_screens
