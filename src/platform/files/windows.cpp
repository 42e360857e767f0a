#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/files/fault.h"
#include "platform/files/files.h"

namespace {

HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file.value); }

// The errno value for a Windows error, so that the reason reads as on POSIX.
int errno_for(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    default:
      return EIO;
  }
}

bool seek(FileHandle file, uint32_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return SetFilePointerEx(handle_of(file), to, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

// The system finds a name in any case, so one entry at most answers; the
// attributes of a link are its own, so a dangling link is found too.
std::vector<std::string> file_find_any_case(const char* name) {
  if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) return {name};
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  return {name};  // something is there that cannot be looked at: the open says why
}

// A folder is told by its attributes (opening one fails without saying so);
// anything else that opens but is not a file on a disk (a device, a pipe)
// is closed again at once. The game may hold a save open: others may read
// and write it meanwhile, as on POSIX.
FileOpen file_open(const char* name, FileAccess access, FileHandle& file) {
  file.value = -1;
  const DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = errno_for(GetLastError());
    return FileOpen::Failed;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileOpen::NotRegular;
  const DWORD rights = access == FileAccess::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  HANDLE h = CreateFileA(name, rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = errno_for(GetLastError());
    return FileOpen::Failed;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return FileOpen::NotRegular;
  }
  file.value = reinterpret_cast<intptr_t>(h);
  return FileOpen::Regular;
}

long file_read_at(FileHandle file, uint32_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::memset(bytes, 0, count);
  if (!seek(file, offset)) {
    errno = errno_for(GetLastError());
    return -1;
  }
  size_t done = 0;
  while (done < count) {
    DWORD n = 0;
    if (!ReadFile(handle_of(file), bytes + done, static_cast<DWORD>(count - done), &n, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      errno = errno_for(GetLastError());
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
    errno = errno_for(GetLastError());
    return false;
  }
  size = static_cast<uint64_t>(length.QuadPart);
  return true;
}

// The offset goes with each write (an OVERLAPPED record on a handle opened
// for plain synchronous use), as pwrite takes it on POSIX.
size_t file_write_at(FileHandle file, uint32_t offset, const void* buffer, size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  const FileFault fault = file_next_fault();
  size_t allowed = count;
  if (fault.fails) allowed = fault.short_write ? count / 2 : 0;
  size_t done = 0;
  while (done < allowed) {
    OVERLAPPED at{};
    const uint64_t position = uint64_t{offset} + done;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD n = 0;
    if (!WriteFile(handle_of(file), bytes + done, static_cast<DWORD>(allowed - done), &n, &at)) {
      errno = errno_for(GetLastError());
      return done;
    }
    if (n == 0) {
      errno = EIO;  // no progress and no reason: never loop on it
      return done;
    }
    done += n;
  }
  if (fault.fails) errno = fault.error;
  return done;
}

bool file_set_size(FileHandle file, uint64_t size) {
  if (const FileFault fault = file_next_fault(); fault.fails) {
    errno = fault.error;
    return false;
  }
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(handle_of(file), to, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_of(file))) {
    errno = errno_for(GetLastError());
    return false;
  }
  return true;
}

bool file_sync(FileHandle file) {
  if (const FileFault fault = file_next_fault(); fault.fails) {
    errno = fault.error;
    return false;
  }
  if (!FlushFileBuffers(handle_of(file))) {
    errno = errno_for(GetLastError());
    return false;
  }
  return true;
}

bool file_close(FileHandle& file) {
  if (file.value == -1) return false;
  const bool closed = CloseHandle(handle_of(file)) != 0;
  file.value = -1;
  return closed;
}
