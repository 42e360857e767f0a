// A confirmed patch under a file size limit (a POSIX limit: these tests are
// Linux's; patch_failure_test.cpp injects each failure on every system):
// the write fails instead of ending the program, the file holds the four
// old bytes again and its old length, and the line after the credit line
// says why.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "reliability/patch_run.h"
#include "support/child.h"
#include "support/game_tables.h"
#include "support/program.h"
#include "support/wordings.h"

namespace {

using namespace patch_run;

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
  const std::string line = c.left_patched ? "" : wording::not_written(0, "File too large") + "\n";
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
