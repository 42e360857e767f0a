#include "platform/files/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/handles.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

// The null device as each system names it.
#if defined(_WIN32)
constexpr const char* NULL_DEVICE = "NUL";
#else
constexpr const char* NULL_DEVICE = "/dev/null";
#endif

std::vector<uint8_t> counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

class FilesTest : public ::testing::Test {
 protected:
  ScopedTempDir dir_;
};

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
      EXPECT_EQ(file.value != -1, got == FileOpen::Regular) << c.name;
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
    std::vector<uint8_t> got(c.count, 0xEE);
    file_read_at(file, c.offset, got.data(), got.size());
    EXPECT_EQ(got, c.expected) << c.offset;
  }
  file_close(file);
}

TEST_F(FilesTest, AWriteChangesOneByteAndPastTheEndExtendsWithZeros) {
  write_file("save", counting(10));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Update, file), FileOpen::Regular);
  EXPECT_TRUE(file_write_byte_at(file, 4, 0xAB));
  EXPECT_TRUE(file_write_byte_at(file, 14, 0xCD));
  EXPECT_TRUE(file_sync(file));
  EXPECT_TRUE(file_close(file));
  EXPECT_FALSE(file_close(file));  // nothing left to close
  std::vector<uint8_t> expected = counting(10);
  expected[4] = 0xAB;
  expected.resize(15, 0);
  expected[14] = 0xCD;
  EXPECT_EQ(read_file("save"), expected);
}

TEST_F(FilesTest, AReadOnlyOpenCannotWrite) {
  write_file("save", counting(10));
  FileHandle file;
  ASSERT_EQ(file_open("save", FileAccess::Read, file), FileOpen::Regular);
  EXPECT_FALSE(file_write_byte_at(file, 0, 0xFF));
  file_close(file);
  EXPECT_EQ(read_file("save"), counting(10));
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
