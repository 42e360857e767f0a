// Where the program finds its terminal's description: each place where
// distributions keep terminfo, and the variables and the home folder that
// point elsewhere. A copy of a real entry under a name that no system has
// is put in one place at a time; the program draws its first screen only
// when it reads that place. With no folder at all, the terminals it has
// built-in entries for still draw. Run against `make static`'s binary too.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "e2e/three_saves.h"

namespace fs = std::filesystem;

namespace {

const char PROBE[] = "bmlevel-probe-term";
const char* const SYSTEM_PLACES[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// A compiled entry of this machine to copy: xterm's, wherever it is kept.
fs::path real_entry() {
  for (const char* place : SYSTEM_PLACES)
    for (const char* name : {"x/xterm-256color", "x/xterm"})
      if (fs::is_regular_file(fs::path(place) / name)) return fs::path(place) / name;
  return {};
}

// The probe entry in the directory tree `root`, as terminfo lays it out.
void put_probe(const fs::path& root) {
  fs::create_directories(root / "b");
  fs::copy_file(real_entry(), root / "b" / PROBE, fs::copy_options::overwrite_existing);
}

class Terminfo : public ThreeSaves {
 protected:
  void SetUp() override {
    ThreeSaves::SetUp();
    if (real_entry().empty()) GTEST_SKIP() << "no xterm entry on this machine to copy";
  }

  // Whether the program, started with TERM=PROBE and `env` (no TERMINFO or
  // TERMINFO_DIRS otherwise, HOME an empty folder unless given), draws the
  // list of saves; otherwise it must have said that it found no entry.
  bool draws_the_list(std::map<std::string, std::string> env, const char* term = PROBE) {
    env.emplace("HOME", empty_home_.path().string());
    env["TERM"] = term;
    SessionOptions options;
    options.directory = dir_.path().string();
    options.env = env;
    PtySession s(options);
    s.wait_for([&] { return s.exited() || s.screen_contains("SAVEGAM0.BM1 - Snake Logan"); });
    if (!s.exited()) {
      s.settle();
      s.key(VTERM_KEY_ESCAPE);
      EXPECT_EQ(s.wait_exit(), 0) << screen_text(s);
      return true;
    }
    EXPECT_NE(s.output().find("no terminfo entry for terminal type"), std::string::npos) << s.output();
    return false;
  }

  ScopedTempDir place_, empty_home_;
};

TEST_F(Terminfo, AnEntryNowhereIsNotFound) { EXPECT_FALSE(draws_the_list({})); }

TEST_F(Terminfo, TerminfoNamesTheTree) {
  put_probe(place_.path());
  EXPECT_TRUE(draws_the_list({{"TERMINFO", place_.path().string()}}));
}

TEST_F(Terminfo, TerminfoDirsIsSearchedInOrder) {
  put_probe(place_.path());
  EXPECT_TRUE(draws_the_list({{"TERMINFO_DIRS", "/nonexistent/terminfo:" + place_.path().string()}}));
}

TEST_F(Terminfo, TheHomeFolderHasItsOwn) {
  put_probe(place_.path() / ".terminfo");
  EXPECT_TRUE(draws_the_list({{"HOME", place_.path().string()}}));
}

// The system's places are changed for one child only: a mount namespace of
// its own (as root, or in a user namespace of its own) shows the probe's
// folder in the place. The child runs the program and says by its exit
// status whether the list was drawn: 0 yes, 1 no, 77 the namespace could
// not be made.
class SystemPlace : public Terminfo, public ::testing::WithParamInterface<const char*> {};

bool enter_private_mounts() {
  if (geteuid() != 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  } else if (unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST_P(SystemPlace, IsSearched) {
  const fs::path place = GetParam();
  if (!fs::is_directory(place)) GTEST_SKIP() << place << " is not on this machine";
  put_probe(place_.path());
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (!enter_private_mounts()) _exit(77);
    if (mount(place_.path().c_str(), place.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(77);
    _exit(draws_the_list({}) && !::testing::Test::HasFailure() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of its own can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the probe in " << place << " was not found";
}

// Every system place hidden under an empty folder, in a mount namespace of
// the child's own: the child runs the program with `term` and says as above
// whether the list was drawn (2: a place still shows an entry).
int draws_with_no_database(const fs::path& empty, const std::function<bool()>& run) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (!enter_private_mounts()) _exit(77);
    for (const char* place : SYSTEM_PLACES)
      if (fs::is_directory(place) && mount(empty.c_str(), place, nullptr, MS_BIND, nullptr) != 0) _exit(77);
    for (const char* place : SYSTEM_PLACES)
      if (fs::exists(fs::path(place) / "x")) _exit(2);
    _exit(run() && !::testing::Test::HasFailure() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}

class BuiltIn : public Terminfo, public ::testing::WithParamInterface<const char*> {};

TEST_P(BuiltIn, DrawsWithNoDatabaseAndEscapeEnds) {
  const int status = draws_with_no_database(place_.path(), [&] { return draws_the_list({}, GetParam()); });
  if (status == 77) GTEST_SKIP() << "no mount namespace of its own can be made here";
  EXPECT_EQ(status, 0) << GetParam() << " was not drawn without a database (2: a place was not hidden)";
}

INSTANTIATE_TEST_SUITE_P(Terminals, BuiltIn,
                         ::testing::Values("xterm", "xterm-256color", "screen", "screen-256color", "tmux",
                                           "tmux-256color", "linux", "vt100", "vt220"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name;
                           for (const char* c = p.param; *c != 0; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A terminal neither on disk nor built in is still refused with the error.
TEST_F(Terminfo, WithNoDatabaseAnotherTerminalIsNotFound) {
  const int status = draws_with_no_database(place_.path(), [&] { return !draws_the_list({}, "xterm-kitty"); });
  if (status == 77) GTEST_SKIP() << "no mount namespace of its own can be made here";
  EXPECT_EQ(status, 0) << "xterm-kitty drew without a database";
}

INSTANTIATE_TEST_SUITE_P(Places, SystemPlace, ::testing::ValuesIn(SYSTEM_PLACES),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name;
                           for (const char* c = p.param; *c != 0; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
