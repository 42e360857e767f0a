/*
 * Ties each handle opened for update to its name, and gathers the names touched by write-side
 * calls until they are taken.
 */
#include "platform/files/written.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct OpenForUpdate {
  intptr_t handle;
  std::string name;
};

std::vector<OpenForUpdate> open_for_update;
std::vector<std::string> written;  // since the last file_take_written, each name once

}  // namespace

void file_note_opened(FileHandle file, const char* name) { open_for_update.push_back({file.value, name}); }

void file_note_written(FileHandle file) {
  // A handle opened only for reading has no entry here, so nothing is noted.
  for (const OpenForUpdate& open : open_for_update)
    if (open.handle == file.value && std::find(written.begin(), written.end(), open.name) == written.end())
      written.push_back(open.name);
}

void file_note_closed(FileHandle file) {
  // Names already in `written` stay, so closing a file does not lose its note.
  std::erase_if(open_for_update, [&](const OpenForUpdate& open) { return open.handle == file.value; });
}

std::vector<std::string> file_take_written() {
  std::vector<std::string> names;
  // The swap leaves `written` empty, so the next take starts afresh.
  names.swap(written);
  return names;
}
