// The slot files' system calls, one small interface over the POSIX and the
// Windows file services, so that the editor names no system header. Only
// regular files are ever opened. A failed open leaves its reason as a file
// problem (file_last_problem): an errno value where errno has one (ENOENT,
// EACCES, ...), so that one message text serves both systems, or one of the
// values below for what errno cannot say.
#pragma once
#include <cstddef>
#include <cstdint>

// An open file: a descriptor or a Windows handle.
struct FileHandle {
  intptr_t value = -1;
};

enum class FileAccess : uint8_t { Read, Update };
enum class FileOpen : uint8_t {
  Regular,     // open
  Failed,      // cannot be opened (missing, no right...): file_last_problem says why
  NotRegular,  // a folder, FIFO, device...: closed again at once
};

// Another program holds the file open or locked (on Windows, the game or
// DOSBox while it runs).
constexpr int FILE_IN_USE = -2;
// FILE_SYSTEM_ERROR - code: a Windows error code with no errno of its own,
// said in the system's own words. The system's error codes stay far below
// FILE_SYSTEM_ERROR_CODES (only HRESULTs, which no file call gives, reach it).
constexpr int FILE_SYSTEM_ERROR = -0x10000;
constexpr uint32_t FILE_SYSTEM_ERROR_CODES = 0x10000000;

// Opens the existing file `name` (UTF-8) for reading, or for reading and
// writing, never creating or truncating it, and never waiting on a FIFO or
// device.
FileOpen file_open(const char* name, FileAccess access, FileHandle& file);
// Why the last failed file_open failed (errno is set as well, where it has
// a value for it).
int file_last_problem();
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

// ---- Problems in words (problems.cpp, the same on every system) ----------

// The file problem for a Windows error code (GetLastError): errno's value
// where the reason reads the same as on POSIX, FILE_IN_USE for a sharing or
// lock violation, else FILE_SYSTEM_ERROR - code.
int file_problem_for_windows_error(uint32_t code);
// Whether `problem` is a FILE_SYSTEM_ERROR one, and its Windows error code.
bool file_problem_system_code(int problem, uint32_t& code);
// The reason for a file problem in words, into `text` (UTF-8, no final
// full stop): strerror's for an errno value, the system's own message for a
// Windows error (file_system_words), never an empty text.
void file_describe_problem(int problem, char* text, size_t size);
// The system's own message for a Windows error code, as UTF-8 without the
// line end and full stop; false where the system has none (and on POSIX).
// Defined by each system's side.
bool file_system_words(uint32_t code, char* text, size_t size);
