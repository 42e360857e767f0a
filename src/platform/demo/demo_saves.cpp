#include "platform/demo/demo_saves.h"

#include <algorithm>
#include <cstring>

namespace {

struct DemoSave {
  int slot;
  const char* name;  // in code page 437, up to 32 characters
  uint8_t level;
  uint8_t difficulty;
};

constexpr DemoSave demo_saves[] = {
    {0, "Snake on the roof", 1, 1},                  // a regular level, Easy
    {2, "Secret stash", 21, 3},                      // a secret level, Hard
    {3, "Caf\x82 au lait \x9B 2", 9, 2},             // bytes above 127, Medium
    {5, "Last stand before Mangle - try 9", 16, 0},  // 32 characters, no such level, no difficulty
};

// The 131 bytes the game writes: header, name, then the game state.
std::vector<uint8_t> save_bytes(const DemoSave& save) {
  std::vector<uint8_t> bytes(131, 0);
  for (size_t i = 41; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 11 + save.slot * 5) % 97);
  std::memcpy(bytes.data(), "BMSV", 4);
  bytes[6] = 1;  // the slot is in use
  const size_t length = std::min<size_t>(std::strlen(save.name), 32);
  std::memcpy(bytes.data() + 8, save.name, length);
  bytes[49] = save.level;
  bytes[50] = 0;
  bytes[79] = 3;                                 // lives
  bytes[81] = save.difficulty == 1 ? 8 : 4;      // maximum health
  bytes[82] = save.difficulty;
  return bytes;
}

}  // namespace

std::vector<DemoSaveFile> demo_save_files() {
  std::vector<DemoSaveFile> files;
  for (const DemoSave& save : demo_saves) files.push_back({save.slot, save_bytes(save)});
  return files;
}
