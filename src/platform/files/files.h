// The slot files' system calls, one small interface over the POSIX and the
// Windows file services, so that the editor names no system header. Only
// regular files are ever opened. A failed call leaves its reason in errno
// as a file problem: errno's own value where it has one (ENOENT, EACCES,
// ...), so that one message text serves both systems, or on Windows one of
// the negative values below for what errno cannot say; file_describe_problem
// says any of them in words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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


// The entries of the current folder that `name` stands for, found as DOS
// finds a file: whatever the case of its ASCII letters. The entry to use
// comes first: a regular file (or a link to one) before anything else,
// then the name that sorts first byte by byte, which is the upper-case one
// when it is there; the others follow in that order. Empty when nothing
// stands under the name. Where the folder cannot be listed, only the exact
// name is looked at. Windows matches names in any case by itself: there
// the answer is `name` or nothing.
std::vector<std::string> file_find_any_case(const char* name);
// The same for each of `names`, from one listing of the folder, in the
// order of `names`.
std::vector<std::vector<std::string>> file_find_each_any_case(const std::vector<std::string>& names);
// The current folder's full name, in UTF-8 on every system; false (errno
// says why) when the system cannot give it, as for a folder since removed.
bool file_current_folder(std::string& folder);

// Opens the existing file `name` (UTF-8) for reading, or for reading and
// writing, never creating or truncating it, and never waiting on a FIFO or
// device.
FileOpen file_open(const char* name, FileAccess access, FileHandle& file);
// Why the last failed file_open failed (as errno said it then).
int file_last_problem();
// Reads `count` bytes at `offset` into `buffer`. Bytes the file does not
// have (a short file, a failed read) stay 0. Returns how many were read,
// or -1 when a read failed (errno says why).
long file_read_at(FileHandle file, uint32_t offset, void* buffer, size_t count);
// The file's length in bytes; false when it cannot be had (errno says why).
bool file_size(FileHandle file, uint64_t& size);

// Which file an open handle or a name is: on POSIX the device and the
// inode, on Windows the volume serial number and the file index. Two
// handles on one file give the same identity; a file put in place under
// the name since (renamed over it, or deleted and made anew) gives another.
struct FileIdentity {
  uint64_t volume;
  uint64_t index;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the open file; false when it cannot be had (errno says why).
bool file_identity(FileHandle file, FileIdentity& identity);
// The identity of the file at `name` now, looked up afresh through any link:
// POSIX's stat, on Windows a handle opened for no access at all, which no
// other program's sharing mode refuses. False when nothing is there or it
// cannot be had (errno says why).
bool file_identity_at(const char* name, FileIdentity& identity);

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

// ---- Turns between bmlevel processes -----------------------------------

// The lock every bmlevel takes on a save while it checks and patches it,
// so that two of them patching one save take turns, and, shared, while it
// reads a save to list it, so that a list never shows half of a patch. It covers one byte far
// past the end of any save (FILE_LOCK_OFFSET), the same on every system:
// Windows' locks keep others from reading and writing the range they cover,
// and no program reads or writes there. POSIX: an open file description
// lock (held by this handle alone, kept when another handle on the file is
// closed), else flock where those are not had; Windows: LockFileEx.
constexpr uint32_t FILE_LOCK_OFFSET = 0x7FFFFFF0;
enum class FileLock : uint8_t {
  Held,         // taken: give it back with file_unlock
  Busy,         // another handle held it all through the tries
  Unsupported,  // the system or the file's file system has no such locks
};
// Exclusive: no other handle holds it at all (for a patch; the handle must
// be open for update). Shared: only shared holders besides (for a read).
enum class FileLockMode : uint8_t { Exclusive, Shared };
// Takes the lock, trying again every 10 ms while another handle holds it,
// `tries` times at most (the default: about 2 s).
constexpr int FILE_LOCK_TRIES = 200;
FileLock file_lock(FileHandle file, FileLockMode mode = FileLockMode::Exclusive, int tries = FILE_LOCK_TRIES);
// Gives back a lock file_lock took (closing the handle does too).
void file_unlock(FileHandle file);

// The names (as given to file_open) of the files opened for update that a
// call of the write side was made on since the last call, each once, in the
// order first written. The web page carries each change on to where it had
// the file from, and so looks at these files alone.
std::vector<std::string> file_take_written();

// ---- This system's words about the saves' folder (problems.cpp) ----------

// Whether the current folder is one the user knows by a name, so that a
// line may name it: a folder of the computer's, not the web page's folder
// in memory, which holds the files the page was given.
bool file_folder_has_a_name();
// What the user can do when the folder holds no save, in this system's
// words: run the program in the game's folder or name it on the command
// line; in the web page, choose or drop the save files, or open the game's
// folder.
const char* file_no_saves_advice();
// What the user can do about a save that could not be opened or changed for
// `problem` (a file problem), in this system's words, naming the file as
// `shown_name`: make it writable (read-only), close the game (in use);
// empty when this system has nothing to offer for it.
std::string file_change_advice(int problem, const std::string& shown_name);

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

// For tests: the calls of the write side (file_write_at, file_set_size,
// file_sync) are counted from file_fail_reset, the first being 1. The nth
// fails with `error` in errno; with `short_write`, a failing write first
// writes the first half of its bytes. Several calls may be set to fail.
void file_fail_reset();  // nothing fails, no hook waits, and the counts start again
void file_fail_call(long nth, int error, bool short_write = false);
long file_calls_counted();  // the calls of the write side since file_fail_reset
// Reads (file_read_at) are counted apart, from file_fail_reset, the first
// being 1: from the nth on, each fails with `error` in errno, as a disk that
// gives up does.
void file_fail_reads_from(long nth, int error);
long file_reads_counted();  // the reads since file_fail_reset
// Runs `hook` once, right before the nth call of the write side counted
// from file_fail_reset: another program writing just when the first write
// is about to be made. The hook may use the file interface itself; its
// own calls of the write side are counted too.
void file_before_call(long nth, std::function<void()> hook);
// The look-ups of names in the folder (each call of file_find_any_case or
// file_find_each_any_case: one listing on POSIX) since file_fail_reset.
long file_folder_looks_counted();
