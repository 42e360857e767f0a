// The failure a test injected into the write side of the file interface
// (file_fail_call), shared by the POSIX and the Windows side.
#pragma once
#include <cstddef>

struct FileFault {
  bool fails = false;
  int error = 0;
  bool short_write = false;
};

// Counts one call of the write side and says whether it must fail, and how.
FileFault file_next_fault();
