#include "support/handles.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

size_t open_handle_count() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

bool running_under_wine_as_root() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) return false;
  // Wine shows the Linux root folder as drive Z:, so the process's own
  // status names its user.
  std::ifstream status("Z:\\proc\\self\\status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Uid:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10) == 0;
  return false;
}
#endif

#if defined(__EMSCRIPTEN__)
#include <fcntl.h>

// The descriptors that are open, among the first thousand.
size_t open_handle_count() {
  size_t count = 0;
  for (int fd = 0; fd < 1024; ++fd)
    if (fcntl(fd, F_GETFD) != -1) ++count;
  return count;
}
#endif
