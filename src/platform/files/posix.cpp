#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/files.h"

namespace {

int fd_of(FileHandle file) { return static_cast<int>(file.value); }

int last_problem = 0;

}  // namespace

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
  return FileOpen::Regular;
}

void file_read_at(FileHandle file, uint32_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::memset(bytes, 0, count);
  if (lseek(fd_of(file), static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) return;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd_of(file), bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool file_write_byte_at(FileHandle file, uint32_t offset, uint8_t value) {
  if (lseek(fd_of(file), static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) return false;
  ssize_t n = 0;
  do n = write(fd_of(file), &value, 1);
  while (n < 0 && errno == EINTR);
  return n == 1;
}

bool file_sync(FileHandle file) { return fsync(fd_of(file)) == 0; }

bool file_close(FileHandle& file) {
  if (file.value < 0) return false;
  const bool closed = close(fd_of(file)) == 0;
  file.value = -1;
  return closed;
}

int file_last_problem() { return last_problem; }

// POSIX's reasons are all errno's.
bool file_system_words(uint32_t, char*, size_t) { return false; }
