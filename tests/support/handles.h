// What a Windows process holds open, where POSIX tests count /proc/self/fd;
// the same for the web build under Node, whose file system has no /proc.
#pragma once
#include <cstddef>

#if defined(_WIN32)
size_t open_handle_count();
// Wine started by root: the Linux rights of root then override a file's
// read-only attribute.
bool running_under_wine_as_root();
#endif

#if defined(__EMSCRIPTEN__)
size_t open_handle_count();
#endif
