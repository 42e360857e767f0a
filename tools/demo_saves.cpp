// Writes a folder of the synthetic Bio Menace saves (demo_saves.h) to try
// bmlevel on.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "demo_saves.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  for (int slot = 0; slot < 6; ++slot)
    std::filesystem::remove(folder / ("SAVEGAM" + std::to_string(slot) + ".BM1"), error);
  for (const DemoSaveFile& save : demo_save_files()) {
    const std::filesystem::path path = folder / ("SAVEGAM" + std::to_string(save.slot) + ".BM1");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(save.bytes.data()), static_cast<std::streamsize>(save.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      return 1;
    }
  }
  std::printf("demo saves written to %s\n", folder.c_str());
  return 0;
}
