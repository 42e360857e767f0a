// A confirmed patch is all or nothing: when any write of it fails (a write,
// a short write, the sync), the file holds the four old bytes again, and its
// old length; the line after the credit line says so, or says why putting
// the save back failed too. The next slot list shows the file as it is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/startup.h"
#include "platform/files/files.h"
#include "platform/script/script.h"
#include "support/child.h"
#include "support/game_tables.h"
#include "support/program.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Slot 0 gets Secret Level 1 (20) on Hard (3): 20 at 49, 4 at 81, 3 at 82
// and 9 at 79.
constexpr uint8_t LEVEL = 20, DIFFICULTY = 3;
const char SLOT_LINE_OLD[] = "SAVEGAM0.BM1 - Snake Logan               - Down Town      - Easy  ";
const char SLOT_LINE_NEW[] = "SAVEGAM0.BM1 - Snake Logan               - Secret Level 1 - Hard  ";
const char AS_IT_WAS[] = "; the save is as it was";

Bytes a_save(size_t size) {
  Bytes save = make_save("Snake Logan", 0, 1, 1);
  save.resize(size);
  return save;
}

std::string test_name(const char* text) {
  std::string name;
  for (const char* p = text; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

struct RunReport {
  std::string failure;  // empty when the run ended as every run must
  std::string listed;   // slot 0's line in the slot list after the patch
  std::vector<std::string> error_lines;
};

// Chooses slot 0, Secret Level 1, Hard, YES, then leaves from the next slot list.
RunReport run_patch(ScriptBackend& script) {
  script.keys("0DHY");
  script.key(KEY_ESCAPE);
  const RunResult r = script.run(editor_main);
  RunReport report;
  if (r.end != RunEnd::Exited || r.exit_code != 0) report.failure = "did not exit with 0: " + r.message;
  if (script.printed_lines != std::vector<std::string>{editor_credit_line}) report.failure += " not just the credit line";
  if (script.frames.size() >= 2) report.listed = script.frames[script.frames.size() - 2].text(7, 6, 66);
  report.error_lines = script.error_lines;
  return report;
}

// ---- Failures injected into the file interface ----------------------------------------------------

struct Failure {
  long nth;  // the call of the write side: 1 the patch's write, 2 its sync, 3... putting it back
  int error;
  bool short_write = false;
};

struct InjectedCase {
  const char* name;
  size_t file_size;
  std::vector<Failure> failures;
  long calls;         // calls of the write side the patch made
  bool left_patched;  // the file holds the new bytes; else exactly the old file
  std::string line;   // after the credit line, without "bmlevel: SAVEGAM0.BM1: "; empty: none
  // Putting back failed: the bytes from offset new_from to new_to stay as
  // the patch wrote them, the file at least that long.
  size_t new_from = 0, new_to = 0;
};

void PrintTo(const InjectedCase& c, std::ostream* os) { *os << c.name; }

class InjectedFailure : public ::testing::TestWithParam<InjectedCase> {};

TEST_P(InjectedFailure, LeavesTheOldBytesOrTheNewOnesAndSaysWhy) {
  const InjectedCase& c = GetParam();
  ScopedTempDir dir;
  const Bytes save = a_save(c.file_size);
  write_file(slot_file_name(0), save);
  ScriptBackend script;
  reset_program(script);
  for (const Failure& f : c.failures) file_fail_call(f.nth, f.error, f.short_write);

  const RunReport r = run_patch(script);
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(file_calls_counted(), c.calls);

  Bytes expected = save;
  if (c.left_patched) {
    expected = game::patched(save, LEVEL, DIFFICULTY);
  } else if (c.new_to > 0) {
    const Bytes patched = game::patched(save, LEVEL, DIFFICULTY);
    expected.resize(std::max(save.size(), c.new_to), 0);
    for (size_t i = c.new_from; i < c.new_to; ++i) expected[i] = patched[i];
  }
  EXPECT_EQ(read_file(slot_file_name(0)), expected);

  const std::vector<std::string> lines =
      c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{"bmlevel: SAVEGAM0.BM1: " + c.line};
  EXPECT_EQ(r.error_lines, lines);
  // The list is read from the file again: it shows what is on disk.
  if (c.file_size >= 83 && c.new_to == 0) {
    EXPECT_EQ(r.listed, c.left_patched ? SLOT_LINE_NEW : SLOT_LINE_OLD);
  }
  file_fail_reset();
}

const std::string NOT_WRITTEN = "the change was not written: ";

INSTANTIATE_TEST_SUITE_P(
    FileInterface, InjectedFailure,
    ::testing::Values(
        InjectedCase{"nothing fails", 131, {}, 2, true, ""},
        InjectedCase{"the write", 131, {{1, EIO}}, 1, false, NOT_WRITTEN + "Input/output error" + AS_IT_WAS},
        InjectedCase{"a short write", 131, {{1, ENOSPC, true}}, 3, false,
                     NOT_WRITTEN + "No space left on device" + AS_IT_WAS},
        InjectedCase{"the sync", 131, {{2, EIO}}, 4, false, NOT_WRITTEN + "Input/output error" + AS_IT_WAS},
        // Putting the save back fails too: the program says so, and why.
        InjectedCase{"a short write, then the write back", 131, {{1, ENOSPC, true}, {2, EIO}}, 2, false,
                     NOT_WRITTEN + "No space left on device; putting the save back failed too: Input/output error", 49, 66},
        InjectedCase{"a short write, then the sync back", 131, {{1, ENOSPC, true}, {3, EROFS}}, 3, false,
                     NOT_WRITTEN + "No space left on device; putting the save back failed too: Read-only file system"},
        InjectedCase{"the sync, then the write back", 131, {{2, EIO}, {3, ENOSPC}}, 3, false,
                     NOT_WRITTEN + "Input/output error; putting the save back failed too: No space left on device", 49, 83},
        // A short file, which the editor extends: on a failure it gets its
        // old length back, too.
        InjectedCase{"short file, nothing fails", 60, {}, 2, true, ""},
        InjectedCase{"short file, the write", 60, {{1, EFBIG}}, 1, false, NOT_WRITTEN + "File too large" + AS_IT_WAS},
        InjectedCase{"short file, a short write", 60, {{1, ENOSPC, true}}, 4, false,
                     NOT_WRITTEN + "No space left on device" + AS_IT_WAS},
        InjectedCase{"short file, the sync", 60, {{2, EIO}}, 5, false, NOT_WRITTEN + "Input/output error" + AS_IT_WAS},
        InjectedCase{"short file, the sync, then the length", 60, {{2, EIO}, {4, EIO}}, 4, false,
                     NOT_WRITTEN + "Input/output error; putting the save back failed too: Input/output error", 60, 83},
        InjectedCase{"file ending before the span, the sync", 30, {{2, EIO}}, 4, false,
                     NOT_WRITTEN + "Input/output error" + AS_IT_WAS}),
    [](const ::testing::TestParamInfo<InjectedCase>& param) { return test_name(param.param.name); });

// ---- A file size limit, end to end in the program ---------------------------------------------------

struct LimitCase {
  const char* name;
  size_t file_size;   // the save cut to this many bytes
  rlim_t size_limit;  // no write may reach past this offset
  bool left_patched;  // else the file is exactly as it was
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class SizeLimit : public ::testing::TestWithParam<LimitCase> {};

// The limit makes the span's write short (it stops at the limit), and the
// write of the rest fails with EFBIG, which would send SIGXFSZ: the program
// must not depend on the signal being ignored by whoever started it.
TEST_P(SizeLimit, LeavesTheSaveAsItWasAndSaysWhy) {
  const LimitCase& c = GetParam();
  ScopedTempDir dir;
  const Bytes save = a_save(c.file_size);
  write_file(slot_file_name(0), save);

  std::string skip;
  const std::string report = run_in_child(
      [&c] {
        ScriptBackend script;
        reset_program(script);
        // What main does at start, so that the failure is told, not fatal.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{c.size_limit, c.size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        const RunReport r = run_patch(script);
        std::string lines;
        for (const std::string& line : r.error_lines) lines += line + "\n";
        return r.failure + "|" + r.listed + "|" + lines;
      },
      false, skip);
  ASSERT_EQ(skip, "");

  const Bytes expected = c.left_patched ? game::patched(save, LEVEL, DIFFICULTY) : save;
  EXPECT_EQ(read_file(slot_file_name(0)), expected);
  const std::string listed = c.left_patched ? SLOT_LINE_NEW
                             : c.file_size >= 83
                                 ? SLOT_LINE_OLD
                                 // A difficulty the short file lacks reads as none.
                                 : "SAVEGAM0.BM1 - Snake Logan               - Down Town      -       ";
  const std::string line =
      c.left_patched ? "" : "bmlevel: SAVEGAM0.BM1: the change was not written: File too large; the save is as it was\n";
  EXPECT_EQ(report, "|" + listed + "|" + line);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SizeLimit,
    ::testing::Values(
        // A whole save: the patch's writes lie inside it but reach past the limit.
        LimitCase{"save, limit 80", 131, 80, false}, LimitCase{"save, limit 82", 131, 82, false},
        LimitCase{"save, limit 0", 131, 0, false},
        // A short save that the editor extends, and gets back its length.
        LimitCase{"50 bytes, limit 60", 50, 60, false}, LimitCase{"50 bytes, limit 83", 50, 83, true}),
    [](const ::testing::TestParamInfo<LimitCase>& param) { return test_name(param.param.name); });

}  // namespace
