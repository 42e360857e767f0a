// What a confirmed patch leaves on disk when writing fails part way (a file
// that may not grow past a size limit), and that the next slot list then
// shows the file as it is, never the patch as if it had been made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/script/script.h"
#include "support/child.h"
#include "support/program.h"

namespace {

struct LimitCase {
  const char* name;
  size_t file_size;    // the save cut to this many bytes
  rlim_t size_limit;   // no write may reach past this offset
  std::vector<size_t> written;  // offsets of the patch that reach the disk
  const char* listed;           // slot 0's line in the next slot list, as wide as the menu shows it
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public ::testing::TestWithParam<LimitCase> {};

// Slot 0 gets Secret Level 1 (20) on Hard (3), which writes 20 at 49, 4 at
// 81, 3 at 82 and 9 at 79, in that order. Each write is made whatever the
// one before it did; those that pass the limit fail alone.
TEST_P(WriteFailure, LeavesWhatWasWrittenAndTheListShowsTheFileAsItIs) {
  const LimitCase& c = GetParam();
  ScopedTempDir dir;
  std::vector<uint8_t> save = make_save("Snake Logan", 0, 1, 1);
  save.resize(c.file_size);
  write_file(slot_file_name(0), save);

  std::string skip;
  const std::string report = run_in_child(
      [&c] {
    ScriptBackend script;
    reset_program(script);
    script.keys("0DHY");
    script.key(KEY_ESCAPE);
    // A write past the limit then fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{c.size_limit, c.size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
    const RunResult r = script.run(editor_main);
    if (r.end != RunEnd::Exited || r.exit_code != 0) return "did not exit with 0: " + r.message;
    // The slot list after the patch: slot 0's line as the program showed it.
    return script.frames[script.frames.size() - 2].text(7, 6, 66);
      },
      false, skip);
  ASSERT_EQ(skip, "");

  std::vector<uint8_t> expected = save;
  const std::pair<size_t, uint8_t> patch[] = {{49, 20}, {81, 4}, {82, 3}, {79, 9}};
  for (const auto& [offset, value] : patch) {
    bool reaches = false;
    for (size_t w : c.written) reaches |= w == offset;
    if (!reaches) continue;
    if (expected.size() <= offset) expected.resize(offset + 1, 0);
    expected[offset] = value;
  }
  const std::vector<uint8_t> on_disk = read_file(slot_file_name(0));
  EXPECT_EQ(on_disk, expected) << c.name;

  // The list is read from the file again, so it shows what is on disk.
  EXPECT_EQ(report, c.listed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    SizeLimits, WriteFailure,
    ::testing::Values(
        // A whole save: writes inside the file still fail past the limit.
        LimitCase{"save, limit 80", 131, 80, {49, 79},
                  "SAVEGAM0.BM1 - Snake Logan               - Secret Level 1 - Easy  "},
        LimitCase{"save, limit 82", 131, 82, {49, 81, 79},
                  "SAVEGAM0.BM1 - Snake Logan               - Secret Level 1 - Easy  "},
        // A short save that the patch must extend; a difficulty it lacks reads as none.
        LimitCase{"50 bytes, limit 60", 50, 60, {49},
                  "SAVEGAM0.BM1 - Snake Logan               - Secret Level 1 -       "},
        LimitCase{"50 bytes, limit 83", 50, 83, {49, 81, 82, 79},
                  "SAVEGAM0.BM1 - Snake Logan               - Secret Level 1 - Hard  "},
        // Nothing may be written at all.
        LimitCase{"save, limit 0", 131, 0, {}, "SAVEGAM0.BM1 - Snake Logan               - Down Town      - Easy  "}),
    [](const ::testing::TestParamInfo<LimitCase>& param) {
      std::string name;
      for (const char* p = param.param.name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
