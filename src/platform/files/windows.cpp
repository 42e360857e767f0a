#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/fault.h"
#include "platform/files/files.h"
#include "platform/files/written.h"
#include "platform/pc/utf16.h"

namespace {

HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file.value); }

int last_problem = 0;

// Notes why a call failed, from the system's last error, as a file problem
// in errno (and for file_last_problem).
void note_failure() {
  last_problem = file_problem_for_windows_error(GetLastError());
  errno = last_problem;
}

bool seek(FileHandle file, uint32_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return SetFilePointerEx(handle_of(file), to, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

// The system finds a name in any case, so one entry at most answers; the
// attributes of a link are its own, so a dangling link is found too.
std::vector<std::vector<std::string>> file_find_each_any_case(const std::vector<std::string>& names) {
  file_count_folder_look();
  std::vector<std::vector<std::string>> found(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::u16string wide = utf16_from_utf8(names[i]);
    if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())) != INVALID_FILE_ATTRIBUTES) {
      found[i] = {names[i]};
      continue;
    }
    const DWORD error = GetLastError();
    // Something is there that cannot be looked at: the open says why.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) found[i] = {names[i]};
  }
  return found;
}

std::vector<std::string> file_find_any_case(const char* name) {
  return std::move(file_find_each_any_case({name}).front());
}

// Asked once for the length and once for the name; the folder may change
// between the two, so the second answer is checked too.
bool file_current_folder(std::string& folder) {
  std::u16string wide;
  for (;;) {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);  // with the final NUL
    if (needed == 0) break;
    wide.assign(needed, u'\0');
    const DWORD length = GetCurrentDirectoryW(needed, reinterpret_cast<wchar_t*>(wide.data()));
    if (length == 0) break;
    if (length < needed) {
      wide.resize(length);
      folder = utf8_from_utf16(wide);
      return true;
    }
  }
  note_failure();
  return false;
}

// A folder is told by its attributes (opening one fails without saying so);
// anything else that opens but is not a file on a disk (a device, a pipe)
// is closed again at once. The game may hold a save open: others may read
// and write it meanwhile, as on POSIX; a program that holds it without
// sharing (DOSBox, the game) makes the open fail as FILE_IN_USE. Names go to
// the system as UTF-16, so that any name can be opened.
FileOpen file_open(const char* name, FileAccess access, FileHandle& file) {
  file.value = -1;
  const std::u16string wide = utf16_from_utf8(name);
  const auto* wide_name = reinterpret_cast<const wchar_t*>(wide.c_str());
  const DWORD attributes = GetFileAttributesW(wide_name);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    note_failure();
    return FileOpen::Failed;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileOpen::NotRegular;
  const DWORD rights = access == FileAccess::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  HANDLE h = CreateFileW(wide_name, rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    note_failure();
    return FileOpen::Failed;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return FileOpen::NotRegular;
  }
  file.value = reinterpret_cast<intptr_t>(h);
  if (access == FileAccess::Update) file_note_opened(file, name);
  return FileOpen::Regular;
}

long file_read_at(FileHandle file, uint32_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::memset(bytes, 0, count);
  if (file_injected_read_failure()) return -1;
  if (!seek(file, offset)) {
    note_failure();
    return -1;
  }
  size_t done = 0;
  while (done < count) {
    DWORD n = 0;
    if (!ReadFile(handle_of(file), bytes + done, static_cast<DWORD>(count - done), &n, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      note_failure();
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return static_cast<long>(done);
}

bool file_size(FileHandle file, uint64_t& size) {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle_of(file), &length)) {
    note_failure();
    return false;
  }
  size = static_cast<uint64_t>(length.QuadPart);
  return true;
}

// The offset goes with each write (an OVERLAPPED record on a handle opened
// for plain synchronous use), as pwrite takes it on POSIX.
size_t file_write_at(FileHandle file, uint32_t offset, const void* buffer, size_t count) {
  file_note_written(file);
  return file_write_all(static_cast<const unsigned char*>(buffer), count, offset,
                        [&](const unsigned char* bytes, size_t n, uint64_t at) -> long {
                          OVERLAPPED position{};
                          position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
                          position.OffsetHigh = static_cast<DWORD>(at >> 32);
                          DWORD written = 0;
                          if (!WriteFile(handle_of(file), bytes, static_cast<DWORD>(n), &written, &position)) {
                            note_failure();
                            return -1;
                          }
                          return static_cast<long>(written);
                        });
}

bool file_set_size(FileHandle file, uint64_t size) {
  file_note_written(file);
  if (file_injected_failure()) return false;
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(handle_of(file), to, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_of(file))) {
    note_failure();
    return false;
  }
  return true;
}

bool file_sync(FileHandle file) {
  file_note_written(file);
  if (file_injected_failure()) return false;
  if (!FlushFileBuffers(handle_of(file))) {
    note_failure();
    return false;
  }
  return true;
}

namespace {

// The volume and file index of an open handle.
bool identity_of(HANDLE h, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    note_failure();
    return false;
  }
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

bool file_identity(FileHandle file, FileIdentity& identity) { return identity_of(handle_of(file), identity); }

bool file_identity_at(const char* name, FileIdentity& identity) {
  const std::u16string wide = utf16_from_utf8(name);
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    note_failure();
    return false;
  }
  const bool known = identity_of(h, identity);
  CloseHandle(h);
  return known;
}

bool file_close(FileHandle& file) {
  if (file.value == -1) return false;
  file_note_closed(file);
  const bool closed = CloseHandle(handle_of(file)) != 0;
  file.value = -1;
  return closed;
}

int file_last_problem() { return last_problem; }

namespace {

// How long apart file_lock tries again: its tries are counted, no clock is
// read.
constexpr DWORD LOCK_PAUSE_MS = 10;

// The one byte at FILE_LOCK_OFFSET, as LockFileEx and UnlockFileEx take it.
OVERLAPPED lock_range() {
  OVERLAPPED range{};
  range.Offset = FILE_LOCK_OFFSET;
  return range;
}

}  // namespace

// Another handle's lock on the range fails at once (ERROR_LOCK_VIOLATION):
// tried again until the tries run out. A file system without byte-range
// locks says so in other words.
FileLock file_lock(FileHandle file, FileLockMode mode, int tries) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == FileLockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  for (int tried = 1;; ++tried) {
    OVERLAPPED range = lock_range();
    if (LockFileEx(handle_of(file), flags, 0, 1, 0, &range))
      return FileLock::Held;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return FileLock::Unsupported;
    if (tried >= tries) return FileLock::Busy;
    Sleep(LOCK_PAUSE_MS);
  }
}

void file_unlock(FileHandle file) {
  OVERLAPPED range = lock_range();
  UnlockFileEx(handle_of(file), 0, 1, 0, &range);
}

bool file_system_words(uint32_t code, char* text, size_t size) {
  if (size == 0) return false;
  wchar_t words[512] = {};
  // The user's language first, else whatever language the system has.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, words,
                                 sizeof words / sizeof words[0], nullptr);
  std::string utf8 = utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(words), n));
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ' || utf8.back() == '.'))
    utf8.pop_back();
  if (utf8.empty()) return false;
  // Cut at a whole character when the text does not fit.
  size_t keep = std::min(utf8.size(), size - 1);
  while (keep > 0 && keep < utf8.size() && (static_cast<unsigned char>(utf8[keep]) & 0xC0) == 0x80) --keep;
  std::memcpy(text, utf8.data(), keep);
  text[keep] = '\0';
  return true;
}
