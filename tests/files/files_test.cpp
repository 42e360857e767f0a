#include "platform/files/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/handles.h"
#include "support/program.h"
#if !defined(_WIN32)
#include "support/child.h"
#endif

namespace {

namespace fs = std::filesystem;

// The null device as each system names it.
#if defined(_WIN32)
constexpr const char* NULL_DEVICE = "NUL";
#else
constexpr const char* NULL_DEVICE = "/dev/null";
#endif

// The byte at offset n is n + 1, so a value read back tells which offset it came from: offset 7
// holds 8. Up to 255 bytes none is zero, which keeps file content distinct from the zeros that
// reads and extensions fill in.
std::vector<uint8_t> counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

// The tests use bare relative names such as "save" and expect to start in an empty folder, so each
// relies on the directory that this member sets up for as long as the fixture lives.
class FilesTest : public ::testing::Test {
 protected:
  ScopedTempDir dir_;
};

// Four kinds of name are opened in both access modes, because the outcome can depend on the mode:
// on POSIX a folder opens for reading and is then turned down as not regular, while for update the
// open itself fails.
TEST_F(FilesTest, OnlyARegularFileOpens) {
  write_file("save", counting(10));
  fs::create_directory("folder");
  const struct {
    const char* name;
    FileOpen read, update;
  } cases[] = {
      {"save", FileOpen::Regular, FileOpen::Regular},
      {"missing", FileOpen::Failed, FileOpen::Failed},
      // POSIX refuses to open a folder for writing at all (EISDIR).
#if defined(_WIN32)
      {"folder", FileOpen::NotRegular, FileOpen::NotRegular},
#else
      {"folder", FileOpen::NotRegular, FileOpen::Failed},
#endif
      {NULL_DEVICE, FileOpen::NotRegular, FileOpen::NotRegular},
  };
  for (const auto& c : cases) {
    for (FileAccess access : {FileAccess::Read, FileAccess::Update}) {
      FileHandle file;
      const FileOpen got = file_open(c.name, access, file);
      EXPECT_EQ(got, access == FileAccess::Read ? c.read : c.update) << c.name;
      // The handle must hold a descriptor exactly when the open succeeded. An object that was
      // opened and then rejected as not regular must not be left in it.
      EXPECT_EQ(file.value != -1, got == FileOpen::Regular) << c.name;
      // Closing is done after failed opens too, and must leave the handle at -1 in either case.
      file_close(file);
      EXPECT_EQ(file.value, -1);
    }
  }
}

TEST_F(FilesTest, AMissingFileSaysSoInErrno) {
  FileHandle file;
  errno = 0;
  ASSERT_EQ(file_open("missing", FileAccess::Update, file), FileOpen::Failed);
  EXPECT_EQ(errno, ENOENT) << std::strerror(errno);
  EXPECT_EQ(file_last_problem(), ENOENT);
}

TEST_F(FilesTest, ReadsGiveTheFileAndZeroPastItsEnd) {
  write_file("save", counting(10));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Read, file), FileOpen::Regular);
  const struct {
    uint32_t offset;
    size_t count;
    std::vector<uint8_t> expected;
  } cases[] = {
      {0, 3, {1, 2, 3}}, {7, 3, {8, 9, 10}}, {8, 4, {9, 10, 0, 0}}, {10, 2, {0, 0}}, {500, 3, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The buffer starts as 0xEE, so a zero in the result must have been put there by the read.
    // Four bytes at offset 8 of the 10-byte file give 9, 10 and then two zeros, not 0xEE.
    std::vector<uint8_t> got(c.count, 0xEE);
    file_read_at(file, c.offset, got.data(), got.size());
    EXPECT_EQ(got, c.expected) << c.offset;
  }
  file_close(file);
}

// The return value counts the bytes that came from the file and leaves out the zero fill: four
// bytes asked for at offset 8 of 10 give 2, and an offset at or past the end gives 0, which is not
// an error.
TEST_F(FilesTest, ReadsSayHowManyBytesTheFileHad) {
  write_file("save", counting(10));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Read, file), FileOpen::Regular);
  const struct {
    uint32_t offset;
    size_t count;
    long read;
  } cases[] = {{0, 3, 3}, {7, 3, 3}, {8, 4, 2}, {10, 2, 0}, {500, 3, 0}};
  for (const auto& c : cases) {
    uint8_t got[8];
    EXPECT_EQ(file_read_at(file, c.offset, got, c.count), c.read) << c.offset;
  }
  uint64_t size = 0;
  EXPECT_TRUE(file_size(file, size));
  EXPECT_EQ(size, 10u);
  file_close(file);
}

TEST_F(FilesTest, AWriteChangesItsBytesAndPastTheEndExtendsWithZeros) {
  write_file("save", counting(10));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Update, file), FileOpen::Regular);
  const uint8_t inside[] = {0xAB, 0xAC};
  EXPECT_EQ(file_write_at(file, 4, inside, 2), 2u);
  const uint8_t past[] = {0xCD};
  // Offset 14 lies past the end of the 10-byte file, so this one byte makes the length 15 and
  // leaves offsets 10 to 13 as a gap that must read as zeros.
  EXPECT_EQ(file_write_at(file, 14, past, 1), 1u);
  EXPECT_TRUE(file_sync(file));
  EXPECT_TRUE(file_close(file));
  EXPECT_FALSE(file_close(file));  // nothing left to close
  std::vector<uint8_t> expected = counting(10);
  expected[4] = 0xAB;
  expected[5] = 0xAC;
  // The resize adds zeros at offsets 10 to 14; the last of them is then replaced by the byte
  // written there.
  expected.resize(15, 0);
  expected[14] = 0xCD;
  EXPECT_EQ(read_file("save"), expected);
}

TEST_F(FilesTest, SettingTheSizeCutsOrExtendsWithZeros) {
  write_file("save", counting(10));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Update, file), FileOpen::Regular);
  EXPECT_TRUE(file_set_size(file, 4));
  // The file is read back while the handle is still open, so a new size has to show at once and
  // not just after the close.
  EXPECT_EQ(read_file("save"), counting(4));
  // Growing from 4 to 6 must give zeros at offsets 4 and 5; the old values 5 and 6 that were cut
  // off must not come back.
  EXPECT_TRUE(file_set_size(file, 6));
  std::vector<uint8_t> expected = counting(4);
  expected.resize(6, 0);
  EXPECT_EQ(read_file("save"), expected);
  file_close(file);
}

// Both ways of changing a file are refused through a read handle: the write reports 0 bytes and
// the resize reports false. The final read proves that neither had a partial effect.
TEST_F(FilesTest, AReadOnlyOpenCannotWrite) {
  write_file("save", counting(10));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Read, file), FileOpen::Regular);
  const uint8_t byte = 0xFF;
  EXPECT_EQ(file_write_at(file, 0, &byte, 1), 0u);
  EXPECT_FALSE(file_set_size(file, 2));
  file_close(file);
  EXPECT_EQ(read_file("save"), counting(10));
}

// The failures a test injects: the nth call of the write side fails with
// the reason given, a short write having written the first half first;
// every other call goes through.
TEST_F(FilesTest, AnInjectedFailureHitsTheNthCallOfTheWriteSide) {
  const uint8_t four[] = {0xA1, 0xA2, 0xA3, 0xA4};
  struct Case {
    const char* name;
    long nth;
    bool short_write;
    size_t first_written;  // by the write that is call 1
    bool sync_ok, size_ok; // calls 2 and 3
    size_t size;           // the file's length at the end
    std::vector<uint8_t> head;  // its first four bytes
  };
  const Case cases[] = {
      {"none", 0, false, 4, true, true, 12, {0xA1, 0xA2, 0xA3, 0xA4}},
      {"write", 1, false, 0, true, true, 12, {1, 2, 3, 4}},
      {"short write", 1, true, 2, true, true, 12, {0xA1, 0xA2, 3, 4}},
      {"sync", 2, false, 4, false, true, 12, {0xA1, 0xA2, 0xA3, 0xA4}},
      {"size", 3, false, 4, true, false, 10, {0xA1, 0xA2, 0xA3, 0xA4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("save", counting(10));
    FileHandle file;
    ASSERT_EQ(file_open("save", FileAccess::Update, file), FileOpen::Regular);
    file_fail_reset();
    file_fail_call(c.nth, ENOSPC, c.short_write);
    errno = 0;
    EXPECT_EQ(file_write_at(file, 0, four, sizeof four), c.first_written);
    if (c.first_written < sizeof four) {
      EXPECT_EQ(errno, ENOSPC);
    }
    errno = 0;
    EXPECT_EQ(file_sync(file), c.sync_ok);
    if (!c.sync_ok) {
      EXPECT_EQ(errno, ENOSPC);
    }
    EXPECT_EQ(file_set_size(file, 12), c.size_ok);
    EXPECT_EQ(file_calls_counted(), 3);
    file_close(file);
    const std::vector<uint8_t> now = read_file("save");
    EXPECT_EQ(now.size(), c.size);
    EXPECT_EQ(std::vector<uint8_t>(now.begin(), now.begin() + 4), c.head);
  }
  file_fail_reset();
}

// Reads fail from the nth on, with the reason given and nothing read; the
// write side's count is not theirs.
TEST_F(FilesTest, AnInjectedReadFailureHitsEveryReadFromTheNth) {
  write_file("save", counting(10));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Read, file), FileOpen::Regular);
  file_fail_reset();
  file_fail_reads_from(2, EIO);
  uint8_t bytes[4] = {};
  EXPECT_EQ(file_read_at(file, 0, bytes, sizeof bytes), 4);
  EXPECT_EQ(bytes[3], counting(10)[3]);
  for (int read = 2; read <= 3; ++read) {
    SCOPED_TRACE(read);
    errno = 0;
    EXPECT_EQ(file_read_at(file, 0, bytes, sizeof bytes), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(bytes[0], 0) << "a failed read leaves its bytes 0";
  }
  EXPECT_EQ(file_reads_counted(), 3);
  EXPECT_EQ(file_calls_counted(), 0);
  file_fail_reset();
  EXPECT_EQ(file_read_at(file, 0, bytes, sizeof bytes), 4);
  file_close(file);
}

// The hook runs once, right before the call it was set for, and may write
// the file itself: its own calls are counted and do not run it again.
TEST_F(FilesTest, TheHookRunsOnceRightBeforeItsCall) {
  write_file("save", counting(10));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Update, file), FileOpen::Regular);
  file_fail_reset();
  std::vector<uint8_t> seen;
  int runs = 0;
  file_before_call(2, [&] {
    ++runs;
    seen = read_file("save");  // the first write made, the second not yet
    const uint8_t other = 0xEE;
    EXPECT_EQ(file_write_at(file, 5, &other, 1), 1u);
  });
  const uint8_t a = 0xA1, b = 0xB2;
  EXPECT_EQ(file_write_at(file, 0, &a, 1), 1u);
  EXPECT_EQ(file_write_at(file, 1, &b, 1), 1u);
  EXPECT_TRUE(file_sync(file));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(file_calls_counted(), 4);
  file_close(file);
  std::vector<uint8_t> first = counting(10);
  first[0] = 0xA1;
  EXPECT_EQ(seen, first);
  first[1] = 0xB2;
  first[5] = 0xEE;
  EXPECT_EQ(read_file("save"), first);
  file_fail_reset();
}

#if !defined(__EMSCRIPTEN__)
// The lock bmlevel processes take turns by: one handle holds it, every
// other handle on the file (in this process too, as in another) is told
// Busy until it is given back or its handle closed, and closing some other
// handle on the file does not give it back. Reading and writing the file's
// bytes go on meanwhile through any handle: the lock lies past them.
TEST_F(FilesTest, OneHandleAtATimeHoldsTheLock) {
  write_file("save", counting(131));
  FileHandle first, second, third;
  ASSERT_EQ(file_open("save", FileAccess::Update, first), FileOpen::Regular);
  ASSERT_EQ(file_open("save", FileAccess::Update, second), FileOpen::Regular);
  ASSERT_EQ(file_lock(first), FileLock::Held);
  EXPECT_EQ(file_lock(second, FileLockMode::Exclusive, 3), FileLock::Busy);

  ASSERT_EQ(file_open("save", FileAccess::Read, third), FileOpen::Regular);
  uint8_t head[83];
  EXPECT_EQ(file_read_at(third, 0, head, sizeof head), 83);
  EXPECT_TRUE(file_close(third));
  const uint8_t level = 20;
  EXPECT_EQ(file_write_at(second, 49, &level, 1), 1u);
  EXPECT_EQ(file_lock(second, FileLockMode::Exclusive, 3), FileLock::Busy) << "closing another handle gave the lock back";

  file_unlock(first);
  EXPECT_EQ(file_lock(second, FileLockMode::Exclusive, 1), FileLock::Held);
  EXPECT_EQ(file_lock(first, FileLockMode::Exclusive, 3), FileLock::Busy);
  EXPECT_TRUE(file_close(second));
  EXPECT_EQ(file_lock(first, FileLockMode::Exclusive, 1), FileLock::Held) << "closing the holder's handle gives the lock back";
  file_unlock(first);
  EXPECT_TRUE(file_close(first));
  std::vector<uint8_t> expected = counting(131);
  expected[49] = 20;
  EXPECT_EQ(read_file("save"), expected) << "the lock changed no byte nor the length";
}

// Readers share the lock, through handles open for reading only too; a
// patch's exclusive lock waits for them, and they for it.
TEST_F(FilesTest, ReadersShareTheLockAndAPatchHasItAlone) {
  write_file("save", counting(131));
  FileHandle reader, other_reader, patch;
  ASSERT_EQ(file_open("save", FileAccess::Read, reader), FileOpen::Regular);
  ASSERT_EQ(file_open("save", FileAccess::Read, other_reader), FileOpen::Regular);
  ASSERT_EQ(file_open("save", FileAccess::Update, patch), FileOpen::Regular);
  const FileLockMode shared = FileLockMode::Shared, alone = FileLockMode::Exclusive;
  ASSERT_EQ(file_lock(reader, shared, 1), FileLock::Held);
  EXPECT_EQ(file_lock(other_reader, shared, 1), FileLock::Held);
  EXPECT_EQ(file_lock(patch, alone, 3), FileLock::Busy);
  file_unlock(reader);
  EXPECT_EQ(file_lock(patch, alone, 3), FileLock::Busy) << "one reader still holds it";
  file_unlock(other_reader);
  EXPECT_EQ(file_lock(patch, alone, 1), FileLock::Held);
  EXPECT_EQ(file_lock(reader, shared, 3), FileLock::Busy);
  file_unlock(patch);
  EXPECT_EQ(file_lock(reader, shared, 1), FileLock::Held);
  file_unlock(reader);
  for (FileHandle* h : {&reader, &other_reader, &patch}) file_close(*h);
}

// A lock another handle holds all through the default tries (about 2 s) is
// Busy after them; given back, it is had at the first try.
TEST_F(FilesTest, ALockHeldThroughTheWholeWaitIsBusy) {
  write_file("save", counting(131));
  FileHandle first, second;
  ASSERT_EQ(file_open("save", FileAccess::Update, first), FileOpen::Regular);
  ASSERT_EQ(file_open("save", FileAccess::Update, second), FileOpen::Regular);
  ASSERT_EQ(file_lock(first), FileLock::Held);
  EXPECT_EQ(file_lock(second), FileLock::Busy);  // the whole wait, about 2 s
  file_unlock(first);
  EXPECT_EQ(file_lock(second), FileLock::Held);
  file_unlock(second);
  file_close(first);
  file_close(second);
}
#else
// The web page runs one program on its in-memory files: there is nothing to
// take turns with, and no lock is had.
TEST_F(FilesTest, TheWebPageHasNoLocks) {
  write_file("save", counting(131));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Update, file), FileOpen::Regular);
  EXPECT_EQ(file_lock(file), FileLock::Unsupported);
  EXPECT_EQ(file_lock(file, FileLockMode::Shared), FileLock::Unsupported);
  file_unlock(file);
  file_close(file);
}
#endif

// The names of the files written come back once each, in the order first
// written: every call of the write side counts, reads and opens do not, and
// a handle closed and given out again is its new file's.
TEST_F(FilesTest, TheFilesWrittenAreNamedOnceEach) {
  for (const char* name : {"a", "b", "c", "d"}) write_file(name, counting(10));
  file_take_written();
  FileHandle a, b, c;
  ASSERT_EQ(file_open("a", FileAccess::Update, a), FileOpen::Regular);
  ASSERT_EQ(file_open("b", FileAccess::Update, b), FileOpen::Regular);
  ASSERT_EQ(file_open("c", FileAccess::Read, c), FileOpen::Regular);
  uint8_t byte = 7;
  file_read_at(a, 0, &byte, 1);
  EXPECT_EQ(file_take_written(), std::vector<std::string>{});
  const std::function<void(FileHandle)> write_side[] = {
      [](FileHandle f) { file_write_at(f, 2, "x", 1); },
      [](FileHandle f) { file_set_size(f, 12); },
      [](FileHandle f) { file_sync(f); },
  };
  for (const auto& call : write_side) {
    call(b);
    call(a);
    call(b);
    EXPECT_EQ(file_take_written(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(file_take_written(), std::vector<std::string>{});
  }
  file_close(a);
  file_close(b);
  file_close(c);
  FileHandle d;
  ASSERT_EQ(file_open("d", FileAccess::Update, d), FileOpen::Regular);
  file_write_at(d, 0, "y", 1);
  EXPECT_EQ(file_take_written(), std::vector<std::string>{"d"});
  file_close(d);
}

#if defined(_WIN32)
TEST_F(FilesTest, AReadOnlyFileCannotBeOpenedForUpdate) {
  write_file("save", counting(10));
  fs::permissions("save", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  FileHandle file;
  errno = 0;
  const FileOpen got = file_open("save", FileAccess::Update, file);
  file_close(file);
  fs::permissions("save", fs::perms::owner_all, fs::perm_options::add);
  if (got == FileOpen::Regular && running_under_wine_as_root())
    GTEST_SKIP() << "Wine run by root opens a read-only file for writing";
  EXPECT_EQ(got, FileOpen::Failed);
  EXPECT_EQ(errno, EACCES) << std::strerror(errno);
  EXPECT_EQ(file_last_problem(), EACCES);
}
#endif

}  // namespace

namespace {

using Names = std::vector<std::string>;

// A name in the case it has on disk is found, and opens, on both systems;
// Windows answers with the name asked for, which opens the same file.
// The current folder in UTF-8, whatever characters its name holds; on
// POSIX also one longer than the first buffer tried.
TEST_F(FilesTest, TheCurrentFolderIsItsFullNameInUtf8) {
  std::vector<fs::path> folders = {fs::path(u8"Bio Menace \u0413\u043e\u0441\u0442\u044c \u6e38\u620f")};
#if !defined(_WIN32)
  folders.push_back(folders[0] / std::string(200, 'a') / std::string(200, 'b'));
#endif
  for (const fs::path& folder : folders) {
    fs::create_directories(dir_.path() / folder);
    fs::current_path(dir_.path() / folder);
    std::string name;
    ASSERT_TRUE(file_current_folder(name)) << std::strerror(errno);
    const std::u8string expected = fs::current_path().u8string();
    EXPECT_EQ(name, std::string(expected.begin(), expected.end()));
  }
}

// A current folder removed meanwhile has no name to give. Windows, and
// the file system the web build's tests run on, refuse to remove it.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
TEST_F(FilesTest, ARemovedCurrentFolderHasNoName) {
  fs::create_directory("gone");
  fs::current_path("gone");
  ASSERT_EQ(rmdir((dir_.path() / "gone").c_str()), 0);
  std::string name = "untouched";
  errno = 0;
  EXPECT_FALSE(file_current_folder(name));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(name, "untouched");
}
#endif

TEST_F(FilesTest, ANameIsFoundWhateverTheCaseOnDisk) {
  write_file("savegam0.bm1", counting(10));
  const Names found = file_find_any_case("SAVEGAM0.BM1");
#if defined(_WIN32)
  EXPECT_EQ(found, Names{"SAVEGAM0.BM1"});
#else
  EXPECT_EQ(found, Names{"savegam0.bm1"});
#endif
  ASSERT_EQ(found.size(), 1u);
  FileHandle file;
  ASSERT_EQ(file_open(found[0].c_str(), FileAccess::Read, file), FileOpen::Regular);
  uint8_t byte = 0;
  file_read_at(file, 3, &byte, 1);
  EXPECT_EQ(byte, 4);
  file_close(file);
  EXPECT_EQ(file_find_any_case("SAVEGAM1.BM1"), Names{});
}

// Each name gets the entries it alone stands for, from one look at the
// folder, as the single look-up gives them.
TEST_F(FilesTest, SeveralNamesAreFoundInOneLookAtTheFolder) {
  write_file("savegam0.bm1", counting(10));
  write_file("SAVEGAM2.BM1", counting(10));
  const Names names = {"SAVEGAM0.BM1", "SAVEGAM1.BM1", "SAVEGAM2.BM1"};
  file_fail_reset();
  const std::vector<Names> found = file_find_each_any_case(names);
  EXPECT_EQ(file_folder_looks_counted(), 1);
  ASSERT_EQ(found.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(found[i], file_find_any_case(names[i].c_str())) << names[i];
  EXPECT_EQ(found[1], Names{});
  EXPECT_EQ(found[2], Names{"SAVEGAM2.BM1"});
  EXPECT_EQ(file_folder_looks_counted(), 4);
}

// ---- Which file a handle and a name are ---------------------------------------------------------

FileIdentity identity_at(const char* name) {
  FileIdentity identity{};
  EXPECT_TRUE(file_identity_at(name, identity)) << name;
  return identity;
}

FileIdentity identity_of(const char* name) {
  FileHandle file;
  EXPECT_EQ(file_open(name, FileAccess::Read, file), FileOpen::Regular) << name;
  FileIdentity identity{};
  EXPECT_TRUE(file_identity(file, identity)) << name;
  file_close(file);
  return identity;
}

TEST_F(FilesTest, AHandleAndItsNameAreOneFileAndAnotherFileIsNot) {
  write_file("save", counting(10));
  write_file("other", counting(10));  // the same bytes, another file
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Update, file), FileOpen::Regular);
  FileIdentity open{};
  ASSERT_TRUE(file_identity(file, open));
  EXPECT_EQ(identity_at("save"), open);
  EXPECT_EQ(identity_of("save"), open) << "a second handle on the same file";
  EXPECT_FALSE(identity_at("other") == open);
  // Rewritten in place, it stays the same file.
  write_file("save", counting(20));
  EXPECT_EQ(identity_at("save"), open);
  file_close(file);
  FileIdentity none{};
  errno = 0;
  EXPECT_FALSE(file_identity_at("missing", none));
  EXPECT_EQ(errno, ENOENT) << std::strerror(errno);
}

// A copy tool writes a new file beside the save and renames it over it: the
// name is then another file. (Windows refuses that rename while the save is
// open, so it is made between two opens there.)
TEST_F(FilesTest, AFileRenamedOverANameIsAnotherFile) {
  write_file("save", counting(10));
  const FileIdentity before = identity_of("save");
  write_file("save.new", counting(10));
  fs::rename("save.new", "save");
  EXPECT_FALSE(identity_at("save") == before);
  EXPECT_FALSE(identity_of("save") == before);
#if !defined(_WIN32)
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Update, file), FileOpen::Regular);
  FileIdentity open{};
  ASSERT_TRUE(file_identity(file, open));
  write_file("save.new", counting(10));
  fs::rename("save.new", "save");
  EXPECT_FALSE(identity_at("save") == open);
#if !defined(__EMSCRIPTEN__)  // the web build's fstat looks the handle's name up again
  FileIdentity still{};
  ASSERT_TRUE(file_identity(file, still));
  EXPECT_EQ(still, open) << "the handle keeps the old file";
#endif
  file_close(file);
#endif
}

#if !defined(_WIN32)  // on Windows one name cannot stand twice in two cases
struct FindCase {
  const char* name;
  std::function<void()> make;  // in an empty folder
  Names found;                 // what file_find_any_case("SAVEGAM0.BM1") gives
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

void file(const char* name) { write_file(name, counting(3)); }

class FindAnyCase : public FilesTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindAnyCase, TheEntryToUseComesFirst) {
  GetParam().make();
  EXPECT_EQ(file_find_any_case("SAVEGAM0.BM1"), GetParam().found);
}

// The expected lists follow two rules. Regular files come before everything else, and within each
// group names are in character-code order, where capitals precede small letters: "SAVEGAM0.BM1",
// then "SaveGam0.Bm1", then "savegam0.bm1".
INSTANTIATE_TEST_SUITE_P(
    Posix, FindAnyCase,
    ::testing::Values(
        FindCase{"Exact", [] { file("SAVEGAM0.BM1"); }, {"SAVEGAM0.BM1"}},
        FindCase{"Lower", [] { file("savegam0.bm1"); }, {"savegam0.bm1"}},
        FindCase{"Mixed", [] { file("SaveGam0.Bm1"); }, {"SaveGam0.Bm1"}},
        FindCase{"OnlyNamesOfOtherLengthsOrLetters",
                 [] {
                   // Near misses: one character short, a suffix, a trailing space, another digit,
                   // the letter O in place of the zero, and a prefix. A match has to cover the
                   // whole name and may differ in letter case alone.
                   for (const char* n : {"SAVEGAM0.BM", "SAVEGAM0.BM1.bak", "SAVEGAM0.BM1 ", "SAVEGAM1.BM1",
                                         "SAVEGAMO.BM1", "xSAVEGAM0.BM1"})
                     file(n);
                 },
                 {}},
        FindCase{"SeveralUpperCaseFirst",
                 [] {
                   // Created in the reverse of the expected order, so returning the names in order
                   // of creation would fail.
                   file("savegam0.bm1");
                   file("SaveGam0.Bm1");
                   file("SAVEGAM0.BM1");
                 },
                 {"SAVEGAM0.BM1", "SaveGam0.Bm1", "savegam0.bm1"}},
        FindCase{"SeveralWithoutTheUpperCaseName",
                 [] {
                   file("savegam0.bm1");
                   file("SaveGam0.Bm1");
                 },
                 {"SaveGam0.Bm1", "savegam0.bm1"}},
        // A regular file is a save; a folder or FIFO never is.
        FindCase{"AFolderGivesWayToAFile",
                 [] {
                   fs::create_directory("SAVEGAM0.BM1");
                   file("savegam0.bm1");
                 },
                 {"savegam0.bm1", "SAVEGAM0.BM1"}},
        FindCase{"AFifoGivesWayToALinkToAFile",
                 [] {
                   // An ASSERT inside this lambda leaves just the lambda; the test body still goes
                   // on to its own comparison.
                   ASSERT_EQ(mkfifo("SAVEGAM0.BM1", 0644), 0);
                   file("real");
                   // The link is judged by what it points to, so it counts as a regular file and
                   // comes before the FIFO, although the FIFO has the exact name asked for.
                   fs::create_symlink("real", "savegam0.bm1");
                 },
                 {"savegam0.bm1", "SAVEGAM0.BM1"}},
        FindCase{"NoRegularFileUpperCaseFirst",
                 [] {
                   // Neither entry is a regular file here, so the order of the names alone
                   // decides.
                   fs::create_symlink("nowhere", "savegam0.bm1");
                   fs::create_directory("SAVEGAM0.BM1");
                 },
                 {"SAVEGAM0.BM1", "savegam0.bm1"}},
        FindCase{"ADanglingLinkIsThere", [] { fs::create_symlink("nowhere", "SaveGam0.bm1"); }, {"SaveGam0.bm1"}}),
    [](const ::testing::TestParamInfo<FindCase>& p) { return std::string(p.param.name); });

// A folder that may be entered but not read still gives its exact names.
TEST_F(FilesTest, AFolderThatCannotBeListedStillHasItsExactNames) {
  chmod(dir_.path().c_str(), 0755);  // the unprivileged child must reach it
  fs::create_directory("locked");
  file("locked/SAVEGAM0.BM1");
  file("locked/savegam1.bm1");
  // Mode 0311 gives others the execute bit without the read bit: they can enter the folder and
  // reach a name they know, but cannot list it.
  chmod("locked", 0311);
  std::string skip;
  const std::string result = run_in_child(
      [] {
        if (chdir("locked") != 0) return std::string("cannot enter");
        std::string s;
        // One digit per name gives "100". The first exists exactly as asked; the second is there
        // in small letters, which takes a listing to discover; the third does not exist.
        for (const char* name : {"SAVEGAM0.BM1", "SAVEGAM1.BM1", "SAVEGAM2.BM1"})
          s += std::to_string(file_find_any_case(name).size());
        return s;
      },
      true, skip);
  // The folder is made readable again before the skip or the check, so this happens on both ways
  // out.
  chmod("locked", 0755);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(result, "100");
}
#endif

}  // namespace
