// The failure a test injected into the write side of the file interface
// (file_fail_call), and the write loop that applies it, shared by the POSIX
// and the Windows side.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>

struct FileFault {
  bool fails = false;
  int error = 0;
  bool short_write = false;
};

// Counts one call of the write side and says whether it must fail, and how.
FileFault file_next_fault();

// For a call of the write side that writes no bytes (a size, a sync):
// counts it, and gives true with the injected reason in errno when it must
// fail.
bool file_injected_failure();

// Counts one read and gives true with the injected reason in errno when it
// must fail (file_fail_reads_from).
bool file_injected_read_failure();

// Writes `count` bytes at `offset` through `write_some` (one system write
// of `n` bytes at an offset: the bytes it wrote, or -1 with the reason in
// errno), continued after a short write. An injected failure lets none of
// the bytes through, or the first half for a short write, then fails with
// its reason. Returns how many bytes were written.
template <typename WriteSome>
size_t file_write_all(const unsigned char* bytes, size_t count, uint64_t offset, WriteSome write_some) {
  const FileFault fault = file_next_fault();
  size_t allowed = count;
  if (fault.fails) allowed = fault.short_write ? count / 2 : 0;
  size_t done = 0;
  while (done < allowed) {
    const long n = write_some(bytes + done, allowed - done, offset + done);
    if (n < 0) return done;
    if (n == 0) {
      errno = EIO;  // no progress and no reason: never loop on it
      return done;
    }
    done += static_cast<size_t>(n);
  }
  if (fault.fails) errno = fault.error;
  return done;
}

// Counts a look-up of names in the folder (file_folder_looks_counted).
void file_count_folder_look();
