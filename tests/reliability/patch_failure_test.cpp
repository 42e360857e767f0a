// A confirmed patch is all or nothing: a failure injected at each call of
// the file interface's write side (each of the four bytes' writes, the
// sync, and the writes that put the save back) leaves the four old bytes, and the old
// length of a short file the patch extended, or says why it could not. The
// line after the credit line tells it; the next slot list shows the file as
// it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "reliability/patch_run.h"
#include "support/game_tables.h"
#include "support/program.h"
#include "support/wordings.h"

namespace {

// What the C library says for EIO: glibc's and Windows' "Input/output
// error", the web build's "I/O error".
const std::string IO_ERROR = std::strerror(EIO);

using namespace patch_run;

// ---- Failures injected into the file interface ----------------------------------------------------

struct Failure {
  long nth;  // the call of the write side: 1 to 4 the bytes at 49, 81, 82 and 79, 5 the sync, 6... putting them back
  int error;
  bool short_write = false;
};

struct InjectedCase {
  const char* name;
  size_t file_size;
  std::vector<Failure> failures;
  long calls;         // calls of the write side the patch made
  bool left_patched;  // the file holds the new bytes; else exactly the old file
  std::string line;   // after the credit line; empty: none
  // Putting back failed: these bytes stay as the patch wrote them, the
  // file at least 83 bytes long when one of them lies past its old end.
  std::vector<size_t> left_new = {};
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
  } else if (!c.left_new.empty()) {
    const Bytes patched = game::patched(save, LEVEL, DIFFICULTY);
    for (const size_t i : c.left_new)
      if (i >= save.size()) expected.resize(std::max(save.size(), patched.size()), 0);
    for (const size_t i : c.left_new) expected[i] = patched[i];
  }
  EXPECT_EQ(read_file(slot_file_name(0)), expected);

  const std::vector<std::string> lines =
      c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line};
  EXPECT_EQ(r.error_lines, lines);
  // The list is read from the file again: it shows what is on disk.
  if (c.file_size >= 83 && c.left_new.empty()) {
    EXPECT_EQ(r.listed, c.left_patched ? SLOT_LINE_NEW : SLOT_LINE_OLD);
  }
  file_fail_reset();
}

INSTANTIATE_TEST_SUITE_P(
    FileInterface, InjectedFailure,
    ::testing::Values(
        InjectedCase{"nothing fails", 131, {}, 5, true, ""},
        InjectedCase{"the first byte", 131, {{1, EIO}}, 1, false, wording::not_written(0, IO_ERROR)},
        InjectedCase{"a short write of the first byte", 131, {{1, ENOSPC, true}}, 1, false,
                     wording::not_written(0, "No space left on device")},
        // Two bytes written: both are put back, and synced.
        InjectedCase{"the third byte", 131, {{3, ENOSPC}}, 6, false,
                     wording::not_written(0, "No space left on device")},
        InjectedCase{"the last byte", 131, {{4, EIO}}, 8, false, wording::not_written(0, IO_ERROR)},
        InjectedCase{"the sync", 131, {{5, EIO}}, 10, false, wording::not_written(0, IO_ERROR)},
        // Putting the save back fails too: the program says so, and why.
        InjectedCase{"the third byte, then the write back", 131, {{3, ENOSPC}, {4, EIO}}, 4, false,
                     wording::not_written_nor_put_back(0, "No space left on device", IO_ERROR), {49, 81}},
        InjectedCase{"the third byte, then the second write back", 131, {{3, ENOSPC}, {5, EIO}}, 5, false,
                     wording::not_written_nor_put_back(0, "No space left on device", IO_ERROR), {81}},
        InjectedCase{"the third byte, then the sync back", 131, {{3, ENOSPC}, {6, EROFS}}, 6, false,
                     wording::not_written_nor_put_back(0, "No space left on device", "Read-only file system")},
        InjectedCase{"the sync, then the write back", 131, {{5, EIO}, {6, ENOSPC}}, 6, false,
                     wording::not_written_nor_put_back(0, IO_ERROR, "No space left on device"), {49, 79, 81, 82}},
        // A short file, which the editor extends: on a failure it gets its
        // old length back, too.
        InjectedCase{"short file, nothing fails", 60, {}, 5, true, ""},
        InjectedCase{"short file, the first byte", 60, {{1, EFBIG}}, 1, false,
                     wording::not_written(0, "File too large")},
        // The byte at 49 lies inside the file and is put back; the write at
        // 81 that would have extended it failed.
        InjectedCase{"short file, the second byte", 60, {{2, EFBIG}}, 4, false,
                     wording::not_written(0, "File too large")},
        InjectedCase{"short file, the sync", 60, {{5, EIO}}, 8, false, wording::not_written(0, IO_ERROR)},
        InjectedCase{"short file, the sync, then the length", 60, {{5, EIO}, {7, EIO}}, 7, false,
                     wording::not_written_nor_put_back(0, IO_ERROR, IO_ERROR), {79, 81, 82}},
        // All four bytes lie past its end: only the length is put back.
        InjectedCase{"file ending before the bytes, the sync", 30, {{5, EIO}}, 7, false,
                     wording::not_written(0, IO_ERROR)}),
    [](const ::testing::TestParamInfo<InjectedCase>& param) { return test_name(param.param.name); });

}  // namespace
