#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/files.h"

namespace {

// The Windows error codes that have an errno of their own (winerror.h's
// values, written out so that the table builds and is tested everywhere).
constexpr uint32_t WIN_FILE_NOT_FOUND = 2, WIN_PATH_NOT_FOUND = 3, WIN_TOO_MANY_OPEN_FILES = 4,
                   WIN_ACCESS_DENIED = 5, WIN_NOT_ENOUGH_MEMORY = 8, WIN_OUTOFMEMORY = 14, WIN_WRITE_PROTECT = 19,
                   WIN_SHARING_VIOLATION = 32, WIN_LOCK_VIOLATION = 33, WIN_BAD_NETPATH = 53,
                   WIN_INVALID_NAME = 123, WIN_DISK_FULL = 112, WIN_HANDLE_DISK_FULL = 39,
                   WIN_FILE_TOO_LARGE = 223, WIN_BROKEN_PIPE = 109, WIN_NO_DATA = 232,
                   WIN_PIPE_NOT_CONNECTED = 233, WIN_INVALID_HANDLE = 6;

constexpr const char* IN_USE_WORDS = "the file is in use by another program (is the game running?)";

}  // namespace

int file_problem_for_windows_error(uint32_t code) {
  switch (code) {
    case WIN_FILE_NOT_FOUND:
    case WIN_PATH_NOT_FOUND:
    case WIN_INVALID_NAME:
    case WIN_BAD_NETPATH:
      return ENOENT;
    case WIN_ACCESS_DENIED:
    case WIN_WRITE_PROTECT:
      return EACCES;
    case WIN_SHARING_VIOLATION:
    case WIN_LOCK_VIOLATION:
      return FILE_IN_USE;
    case WIN_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case WIN_NOT_ENOUGH_MEMORY:
    case WIN_OUTOFMEMORY:
      return ENOMEM;
    case WIN_DISK_FULL:
    case WIN_HANDLE_DISK_FULL:
      return ENOSPC;
    case WIN_FILE_TOO_LARGE:
      return EFBIG;
    case WIN_INVALID_HANDLE:  // a standard stream the process was started without, under Wine
      return EBADF;
    case WIN_BROKEN_PIPE:         // a pipe's other end has gone
    case WIN_NO_DATA:             // its reader has gone: Windows' word for a write
    case WIN_PIPE_NOT_CONNECTED:  // ... and Wine's
      return EPIPE;
    default:
      break;
  }
  if (code >= FILE_SYSTEM_ERROR_CODES) return EIO;  // no system error code: nothing better to say
  return FILE_SYSTEM_ERROR - static_cast<int>(code);
}

bool file_problem_system_code(int problem, uint32_t& code) {
  // Accepts exactly what the encoder can produce: code 0 sits at FILE_SYSTEM_ERROR itself and
  // higher codes lie below it. On false, `code` is left as it was.
  if (problem > FILE_SYSTEM_ERROR || problem <= FILE_SYSTEM_ERROR - static_cast<int>(FILE_SYSTEM_ERROR_CODES))
    return false;
  code = static_cast<uint32_t>(FILE_SYSTEM_ERROR - problem);
  return true;
}

void file_describe_problem(int problem, char* text, size_t size) {
  // With no room even for the terminator, nothing is written.
  if (size == 0) return;
  if (problem == FILE_IN_USE) {
    std::snprintf(text, size, "%s", IN_USE_WORDS);
    return;
  }
  if (uint32_t code = 0; file_problem_system_code(problem, code)) {
    if (!file_system_words(code, text, size)) std::snprintf(text, size, "Windows error %u", code);
    return;
  }
  std::snprintf(text, size, "%s", std::strerror(problem));
}

std::string file_change_advice(int problem, const std::string& shown_name) {
#if defined(__EMSCRIPTEN__)
  // The page changes its own copy of a file: no right of the user's stops it.
  (void)problem;
  (void)shown_name;
  return "";
#else
  switch (problem) {
    case FILE_IN_USE:
      return "close the game (and DOSBox, if it runs the game) and try again";
    case EROFS:
      return "the saves are on a read-only disk: copy them to a folder that can be written and change them there";
    case EACCES:
    case EPERM:
#if defined(_WIN32)
      return "is the save read-only? clear Read-only in its Properties (attrib -r " + shown_name + ") and try again";
#else
      return "is the save read-only? make it writable (chmod u+rw " + shown_name + ") and try again";
#endif
    default:
      return "";
  }
#endif
}

#if defined(__EMSCRIPTEN__)
bool file_folder_has_a_name() { return false; }
const char* file_no_saves_advice() { return "choose or drop the save files, or open the game's folder"; }
#else
bool file_folder_has_a_name() { return true; }
const char* file_no_saves_advice() { return "run bmlevel in the game's folder, or name it: bmlevel DIR"; }
#endif
