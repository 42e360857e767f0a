// The demo-saves tool: a folder name is written to, anything that looks
// like an option it does not know is refused and writes nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  // Stays -1 when popen fails, and is -1 too when the shell does not exit normally, so it cannot
  // match the 0 or 2 that the tests expect.
  int exit_code = -1;
  std::string output;  // standard output and error together
};

// Runs the tool in `dir` with the arguments, each quoted for the shell.
ToolRun run_tool(const fs::path& dir, const std::vector<std::string>& args) {
  // The tool runs after the cd has succeeded, so relative folder names in the arguments land
  // inside the test's own folder.
  std::string command = "cd " + shell_word(dir.string()) + " && " + shell_word(BMLEVEL_DEMO_SAVES);
  for (const std::string& a : args) command += " " + shell_word(a);
  command += " 2>&1";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // Comes after reading to the end of the output: pclose waits for the shell, and gives a wait
  // status that still has to be unpacked into an exit code.
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Counts folders as well as files, at any depth, so a target folder created and left empty is
// noticed too.
size_t entries(const fs::path& dir) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(dir)) ++count;
  return count;
}

TEST(DemoSaves, WritesTheSlotsIntoTheFolderNamed) {
  ScopedTempDir dir;
  const ToolRun run = run_tool(dir.path(), {"saves"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Slots 1 and 4 are left without a file, so the demo set has gaps in it.
  for (int slot : {0, 2, 3, 5}) EXPECT_TRUE(fs::exists(dir.path() / "saves" / slot_file_name(slot))) << slot;
  for (int slot : {1, 4}) EXPECT_FALSE(fs::exists(dir.path() / "saves" / slot_file_name(slot))) << slot;
}

TEST(DemoSaves, AFolderNamedLikeAnOptionAfterTheEndOfOptions) {
  ScopedTempDir dir;
  // After "--" the word "--help" is a folder name; without it the same word prints the usage text,
  // as the first case further down shows.
  const ToolRun run = run_tool(dir.path(), {"--", "--help"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(fs::exists(dir.path() / "--help" / slot_file_name(0)));
}

TEST(DemoSaves, RefusesWhatItDoesNotKnowAndWritesNothing) {
  // The text in says has to open the output, not just occur in it: rfind with position 0 tries the
  // match at the start and nowhere else. The case with an escape byte expects it spelled out as
  // \x1B.
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string says;
  } cases[] = {
      {{"--help"}, 0, "usage: bmlevel-demo-saves [--] DIRECTORY\n"},
      {{"-h"}, 0, "usage: bmlevel-demo-saves"},
      {{"--force", "saves"}, 2, "bmlevel-demo-saves: unknown option '--force'\n"},
      {{"saves", "-x"}, 2, "bmlevel-demo-saves: unknown option '-x'\n"},
      {{"--\x1b[2J"}, 2, "bmlevel-demo-saves: unknown option '--\\x1B[2J'\n"},
      {{"one", "two"}, 2, "bmlevel-demo-saves: one DIRECTORY only\n"},
      {{}, 2, "usage: bmlevel-demo-saves"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that something written in one case cannot be counted in the
    // next.
    ScopedTempDir dir;
    const ToolRun run = run_tool(dir.path(), c.args);
    const std::string what = c.args.empty() ? "(nothing)" : c.args[0];
    EXPECT_EQ(run.exit_code, c.exit_code) << what << ": " << run.output;
    EXPECT_EQ(run.output.rfind(c.says, 0), 0u) << what << ": " << run.output;
    EXPECT_EQ(entries(dir.path()), 0u) << what;
  }
}

}  // namespace
