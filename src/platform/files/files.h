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
// have (a short file, a failed read) stay 0. Returns how many were read,
// or -1 when a read failed (errno says why).
long file_read_at(FileHandle file, uint32_t offset, void* buffer, size_t count);
// The file's length in bytes; false when it cannot be had (errno says why).
bool file_size(FileHandle file, uint64_t& size);

// The write side. Each call below fails with the system's reason in errno.
// Writes `count` bytes at `offset` as one positioned write, continued after
// a short one; a write past the end extends the file (the bytes between
// read as 0). Returns how many bytes were written: fewer than `count` when
// a write failed.
size_t file_write_at(FileHandle file, uint32_t offset, const void* bytes, size_t count);
// Cuts the file to `size` bytes, or extends it with zeros.
bool file_set_size(FileHandle file, uint64_t size);
// Puts what was written on the disk.
bool file_sync(FileHandle file);
// False when the system reported a failure (the handle is gone either way).
bool file_close(FileHandle& file);

// For tests: the calls of the write side (file_write_at, file_set_size,
// file_sync) are counted from file_fail_reset, the first being 1. The nth
// fails with `error` in errno; with `short_write`, a failing write first
// writes the first half of its bytes. Several calls may be set to fail.
void file_fail_reset();  // nothing fails, and the count starts again
void file_fail_call(long nth, int error, bool short_write = false);
long file_calls_counted();  // the calls of the write side since file_fail_reset
