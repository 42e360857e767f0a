#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/fault.h"
#include "platform/files/files.h"
#include "platform/files/written.h"
#include "platform/pc/types.h"

namespace {

int fd_of(FileHandle file) { return static_cast<int>(file.value); }

int last_problem = 0;

bool is_regular_file(const std::string& name) {
  struct stat info {};
  return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether something (even a dangling link) stands under the exact name, or
// the system cannot say: the open then tells why.
bool exact_name_taken(const char* name) {
  struct stat info {};
  return lstat(name, &info) == 0 || errno != ENOENT;
}

// Puts the entry to use first (see file_find_any_case): a regular file
// before anything else, then by the bytes of the name. `name` itself is
// added when the listing missed it but something stands under it.
void rank_entries(std::vector<std::string>& found, const char* name) {
  // A folder that may be entered but not listed still has its exact names;
  // so has one whose listing failed part-way.
  if (std::find(found.begin(), found.end(), name) == found.end() && exact_name_taken(name)) found.emplace_back(name);

  std::vector<std::pair<bool, std::string>> ranked;  // (not a regular file, name): the one to use sorts first
  for (std::string& entry : found) {
    const bool regular = is_regular_file(entry);
    ranked.emplace_back(!regular, std::move(entry));
  }
  std::sort(ranked.begin(), ranked.end());
  found.clear();
  for (auto& entry : ranked) found.push_back(std::move(entry.second));
}

}  // namespace

std::vector<std::vector<std::string>> file_find_each_any_case(const std::vector<std::string>& names) {
  file_count_folder_look();
  std::vector<std::vector<std::string>> found(names.size());
  if (DIR* folder = opendir(".")) {
    while (const dirent* entry = readdir(folder))
      for (size_t i = 0; i < names.size(); ++i)
        if (ascii_same_any_case(entry->d_name, names[i])) found[i].emplace_back(entry->d_name);
    closedir(folder);
  }
  for (size_t i = 0; i < names.size(); ++i) rank_entries(found[i], names[i].c_str());
  return found;
}

std::vector<std::string> file_find_any_case(const char* name) {
  return std::move(file_find_each_any_case({name}).front());
}

// getcwd says ERANGE while the buffer is too short for the name: grow it.
bool file_current_folder(std::string& folder) {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  folder.assign(buffer.c_str());
  return true;
}

// The open is made without blocking, so that a FIFO or device never waits;
// blocking is turned back on only for a regular file.
FileOpen file_open(const char* name, FileAccess access, FileHandle& file) {
  file.value = -1;
  const int mode = access == FileAccess::Read ? O_RDONLY : O_RDWR;
  const int fd = open(name, mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    last_problem = errno;
    return FileOpen::Failed;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return FileOpen::NotRegular;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.value = fd;
  if (access == FileAccess::Update) file_note_opened(file, name);
  return FileOpen::Regular;
}

long file_read_at(FileHandle file, uint32_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::memset(bytes, 0, count);
  if (file_injected_read_failure()) return -1;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd_of(file), bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

bool file_size(FileHandle file, uint64_t& size) {
  struct stat info {};
  if (fstat(fd_of(file), &info) != 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

size_t file_write_at(FileHandle file, uint32_t offset, const void* buffer, size_t count) {
  file_note_written(file);
  return file_write_all(static_cast<const unsigned char*>(buffer), count, offset,
                        [&](const unsigned char* bytes, size_t n, uint64_t at) -> long {
                          ssize_t written = 0;
                          do written = pwrite(fd_of(file), bytes, n, static_cast<off_t>(at));
                          while (written < 0 && errno == EINTR);
                          return static_cast<long>(written);
                        });
}

bool file_set_size(FileHandle file, uint64_t size) {
  file_note_written(file);
  if (file_injected_failure()) return false;
  int result = 0;
  do result = ftruncate(fd_of(file), static_cast<off_t>(size));
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool file_sync(FileHandle file) {
  file_note_written(file);
  if (file_injected_failure()) return false;
  return fsync(fd_of(file)) == 0;
}

namespace {

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

bool file_identity(FileHandle file, FileIdentity& identity) {
  struct stat info {};
  if (fstat(fd_of(file), &info) != 0) return false;
  identity = identity_of(info);
  return true;
}

bool file_identity_at(const char* name, FileIdentity& identity) {
  struct stat info {};
  if (stat(name, &info) != 0) return false;
  identity = identity_of(info);
  return true;
}

bool file_close(FileHandle& file) {
  if (file.value < 0) return false;
  file_note_closed(file);
  const bool closed = close(fd_of(file)) == 0;
  file.value = -1;
  return closed;
}

int file_last_problem() { return last_problem; }

#if !defined(__EMSCRIPTEN__)
namespace {

// How long apart file_lock tries again: its tries are counted, no clock is
// read.
constexpr long LOCK_PAUSE_NS = 10'000'000;

// What one try to take a lock gave.
enum class Try : uint8_t { Taken, Busy, Unsupported };

Try try_result(bool taken, int error) {
  if (taken) return Try::Taken;
  return error == EAGAIN || error == EACCES || error == EWOULDBLOCK ? Try::Busy : Try::Unsupported;
}

#if defined(F_OFD_SETLK)
// An open file description lock on the one byte, or its release.
bool ofd_lock(int fd, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(FILE_LOCK_OFFSET);
  range.l_len = 1;
  int result = 0;
  do result = fcntl(fd, F_OFD_SETLK, &range);
  while (result != 0 && errno == EINTR);
  return result == 0;
}
#endif

// One try: an open file description lock, else (a kernel or file system
// without them says EINVAL) the whole file's flock, which is held by the
// open file description too.
Try try_lock(int fd, bool shared) {
#if defined(F_OFD_SETLK)
  if (ofd_lock(fd, shared ? F_RDLCK : F_WRLCK)) return Try::Taken;
  if (errno != EINVAL) return try_result(false, errno);
#endif
  int result = 0;
  do result = flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  while (result != 0 && errno == EINTR);
  return try_result(result == 0, errno);
}

}  // namespace
#endif

// The web page's file system lives in one page, which runs one program:
// nothing to take turns with.
FileLock file_lock(FileHandle file, FileLockMode mode, int tries) {
#if defined(__EMSCRIPTEN__)
  (void)file;
  (void)mode;
  (void)tries;
  return FileLock::Unsupported;
#else
  for (int tried = 1;; ++tried) {
    switch (try_lock(fd_of(file), mode == FileLockMode::Shared)) {
      case Try::Taken: return FileLock::Held;
      case Try::Unsupported: return FileLock::Unsupported;
      case Try::Busy: break;
    }
    if (tried >= tries) return FileLock::Busy;
    const timespec pause{0, LOCK_PAUSE_NS};
    nanosleep(&pause, nullptr);
  }
#endif
}

// Either kind is given back; giving back one that is not held does nothing.
void file_unlock(FileHandle file) {
#if !defined(__EMSCRIPTEN__)
  const int saved = errno;
#if defined(F_OFD_SETLK)
  ofd_lock(fd_of(file), F_UNLCK);
#endif
  flock(fd_of(file), LOCK_UN);
  errno = saved;
#else
  (void)file;
#endif
}

// POSIX's reasons are all errno's.
bool file_system_words(uint32_t, char*, size_t) { return false; }
