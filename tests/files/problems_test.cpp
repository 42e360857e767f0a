// File problems in words: the Windows error codes that the file calls give,
// mapped to the reason the user reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/files.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

std::string words(int problem) {
  char text[200];
  std::memset(text, 'x', sizeof text);
  file_describe_problem(problem, text, sizeof text);
  return text;
}

TEST(FileProblems, WindowsErrorsReadAsTheirReason) {
  const struct {
    uint32_t code;
    int problem;
  } cases[] = {
      {2, ENOENT},        // ERROR_FILE_NOT_FOUND
      {3, ENOENT},        // ERROR_PATH_NOT_FOUND
      {123, ENOENT},      // ERROR_INVALID_NAME
      {53, ENOENT},       // ERROR_BAD_NETPATH
      {5, EACCES},        // ERROR_ACCESS_DENIED
      {19, EACCES},       // ERROR_WRITE_PROTECT
      {32, FILE_IN_USE},  // ERROR_SHARING_VIOLATION: the game or DOSBox holds the save
      {33, FILE_IN_USE},  // ERROR_LOCK_VIOLATION
      {4, EMFILE},        // ERROR_TOO_MANY_OPEN_FILES
      {8, ENOMEM},        // ERROR_NOT_ENOUGH_MEMORY
      {14, ENOMEM},       // ERROR_OUTOFMEMORY
      {112, ENOSPC},      // ERROR_DISK_FULL
      {39, ENOSPC},       // ERROR_HANDLE_DISK_FULL
      {223, EFBIG},       // ERROR_FILE_TOO_LARGE
      {109, EPIPE},       // ERROR_BROKEN_PIPE: standard output's reader gone
      {232, EPIPE},       // ERROR_NO_DATA: the pipe is being closed
      {233, EPIPE},       // ERROR_PIPE_NOT_CONNECTED: Wine's word for the same
      {6, EBADF},         // ERROR_INVALID_HANDLE: no standard output at all
      // No errno of their own: the system's words.
      {21, FILE_SYSTEM_ERROR - 21},    // ERROR_NOT_READY
      {1117, FILE_SYSTEM_ERROR - 1117},  // ERROR_IO_DEVICE
      {1920, FILE_SYSTEM_ERROR - 1920},  // ERROR_CANT_ACCESS_FILE
      {0, FILE_SYSTEM_ERROR},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_problem_for_windows_error(c.code), c.problem) << c.code;
    uint32_t code = 99999;
    EXPECT_EQ(file_problem_system_code(c.problem, code), c.problem <= FILE_SYSTEM_ERROR) << c.code;
    if (c.problem <= FILE_SYSTEM_ERROR) {
      EXPECT_EQ(code, c.code);
    }
  }
}

TEST(FileProblems, OnlySystemErrorProblemsCarryACode) {
  for (int problem : {0, ENOENT, EACCES, EIO, -1, FILE_IN_USE, FILE_SYSTEM_ERROR + 1,
                      FILE_SYSTEM_ERROR - static_cast<int>(FILE_SYSTEM_ERROR_CODES)}) {
    uint32_t code = 7;
    EXPECT_FALSE(file_problem_system_code(problem, code)) << problem;
  }
}

TEST(FileProblems, EachProblemHasItsWords) {
  EXPECT_EQ(words(FILE_IN_USE), "the file is in use by another program (is the game running?)");
  EXPECT_EQ(words(ENOENT), std::strerror(ENOENT));
  EXPECT_EQ(words(EACCES), std::strerror(EACCES));
  // Cut to the room given, never past it.
  char small[8];
  file_describe_problem(FILE_IN_USE, small, sizeof small);
  EXPECT_STREQ(small, "the fil");
}

TEST(FileProblems, AnUnlistedSystemErrorKeepsTheSystemsOwnWords) {
  const std::string not_ready = words(FILE_SYSTEM_ERROR - 21);
  EXPECT_NE(not_ready, std::strerror(EIO));
  EXPECT_FALSE(not_ready.empty());
#if defined(_WIN32)
  // FormatMessageW's text, as UTF-8, without its line end and full stop
  // (Windows says "The device is not ready.").
  wchar_t expected[256] = {};
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 21, 0, expected, 256,
                           nullptr);
  while (n > 0 && (expected[n - 1] == L'\n' || expected[n - 1] == L'\r' || expected[n - 1] == L'.' ||
                   expected[n - 1] == L' '))
    --n;
  ASSERT_GT(n, 0u);
  char utf8[768] = {};
  WideCharToMultiByte(CP_UTF8, 0, expected, static_cast<int>(n), utf8, sizeof utf8 - 1, nullptr, nullptr);
  EXPECT_EQ(not_ready, utf8);
  EXPECT_EQ(not_ready.find_first_of("\r\n"), std::string::npos);
#else
  // POSIX has no system words for a Windows code: the code itself is said.
  EXPECT_EQ(not_ready, "Windows error 21");
#endif
}

#if defined(_WIN32)
// A save held open without sharing, as DOSBox and the game hold theirs.
TEST(FileProblems, ASaveHeldByAnotherProgramIsInUse) {
  wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameW(folder, L"bml", 0, name), 0u);
  HANDLE holder = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  char utf8[MAX_PATH * 3] = {};
  WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
  for (FileAccess access : {FileAccess::Read, FileAccess::Update}) {
    FileHandle file;
    EXPECT_EQ(file_open(utf8, access, file), FileOpen::Failed);
    EXPECT_EQ(file_last_problem(), FILE_IN_USE);
    file_close(file);
  }
  CloseHandle(holder);
  FileHandle file;
  EXPECT_EQ(file_open(utf8, FileAccess::Update, file), FileOpen::Regular);
  file_close(file);
  DeleteFileW(name);
}
#endif

}  // namespace
