// The slot files' system calls, one small interface over the POSIX and the
// Windows file services, so that the editor names no system header. Only
// regular files are ever opened; a failure leaves the system's reason in
// errno on both systems (ENOENT, EACCES, ...), so one message text serves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An open file: a descriptor or a Windows handle.
struct FileHandle {
  intptr_t value = -1;
};

enum class FileAccess : uint8_t { Read, Update };
enum class FileOpen : uint8_t {
  Regular,     // open
  Failed,      // cannot be opened (missing, no right...): errno says why
  NotRegular,  // a folder, FIFO, device...: closed again at once
};

// The entries of the current folder that `name` stands for, found as DOS
// finds a file: whatever the case of its ASCII letters. The entry to use
// comes first: a regular file (or a link to one) before anything else,
// then the name that sorts first byte by byte, which is the upper-case one
// when it is there; the others follow in that order. Empty when nothing
// stands under the name. Where the folder cannot be listed, only the exact
// name is looked at. Windows matches names in any case by itself: there
// the answer is `name` or nothing.
std::vector<std::string> file_find_any_case(const char* name);

// Opens the existing file `name` for reading, or for reading and writing,
// never creating or truncating it, and never waiting on a FIFO or device.
FileOpen file_open(const char* name, FileAccess access, FileHandle& file);
// Reads `count` bytes at `offset` into `buffer`. Bytes the file does not
// have (a short file, a failed read) stay 0.
void file_read_at(FileHandle file, uint32_t offset, void* buffer, size_t count);
// Writes one byte at `offset`; a write past the end extends the file (the
// bytes between read as 0). False when the byte was not written.
bool file_write_byte_at(FileHandle file, uint32_t offset, uint8_t value);
// Puts what was written on the disk; false when that failed.
bool file_sync(FileHandle file);
// False when the system reported a failure (the handle is gone either way).
bool file_close(FileHandle& file);
