// Running the program's layers inside a test: every global back to its load
// value, a back end installed, and helpers for frames and files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/script/script.h"

// Puts every layer's globals back to their load values and the PC in
// power-on state with `backend` installed. Call before each run.
void reset_program(PcBackend& backend);

// A fresh temporary folder that is the current directory while it lives.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// A 131-byte save as the game writes it, every byte filled with a distinct
// plausible value, with the given name (up to 32 characters), level and
// difficulty. `seed` varies the filler bytes between slots.
std::vector<uint8_t> make_save(const std::string& name, uint8_t level, uint8_t difficulty, uint8_t seed = 0);

// The bytes of a file; none for a path that is missing or not a regular file.
std::vector<uint8_t> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::string slot_file_name(int slot);  // "SAVEGAM3.BM1"

// `text` as one word of a shell command that the shell reads back as `text`:
// between single quotes, each single quote in it as '\'' (a folder such as
// "/tmp/My Games/it's bmlevel" stays one word).
std::string shell_word(const std::string& text);
