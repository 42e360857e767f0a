// Writes a folder of synthetic Bio Menace saves to try bmlevel on: six
// slots, two of them empty, names of several lengths, and levels and
// difficulties of every kind the slot list can show.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/pc/quote.h"
#include "platform/pc/cp437.h"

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

const char usage[] =
    "usage: bmlevel-demo-saves [--] DIRECTORY\n"
    "Writes six synthetic Bio Menace save slots (two of them empty) into DIRECTORY,\n"
    "creating it when needed, and replaces the slot files already there.\n";

int main(int argc, char** argv) {
  // An option it does not know is refused rather than taken for a folder
  // name: "--help" must not become a folder full of saves.
  const char* directory = nullptr;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_end && (arg == "-h" || arg == "--help")) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "bmlevel-demo-saves: unknown option %s\n%s", quote_value(arg, locale_is_utf8()).c_str(),
                   usage);
      return 2;
    } else if (directory != nullptr) {
      std::fprintf(stderr, "bmlevel-demo-saves: one DIRECTORY only\n%s", usage);
      return 2;
    } else {
      directory = argv[i];
    }
  }
  if (directory == nullptr) {
    std::fputs(usage, stderr);
    return 2;
  }
  const std::filesystem::path folder = directory;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "bmlevel-demo-saves: %s: %s\n", directory, error.message().c_str());
    return 1;
  }
  for (int slot = 0; slot < 6; ++slot)
    std::filesystem::remove(folder / ("SAVEGAM" + std::to_string(slot) + ".BM1"), error);
  for (const DemoSave& save : demo_saves) {
    const std::filesystem::path path = folder / ("SAVEGAM" + std::to_string(save.slot) + ".BM1");
    const std::vector<uint8_t> bytes = save_bytes(save);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      return 1;
    }
  }
  std::printf("demo saves written to %s\n", folder.c_str());
  return 0;
}
