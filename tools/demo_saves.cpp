// Writes a folder of the synthetic Bio Menace saves (demo_saves.h) to try
// bmlevel on.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/demo/demo_saves.h"
#include "platform/pc/cp437.h"
#include "platform/pc/quote.h"

namespace {

const char usage[] =
    "usage: bmlevel-demo-saves [--] DIRECTORY\n"
    "Writes six synthetic Bio Menace save slots (two of them empty) into DIRECTORY,\n"
    "creating it when needed, and replaces the slot files already there.\n";

}  // namespace

// The whole command line is checked before the disk is touched. The exit status is 0 for success
// or help, 1 when the folder or a save cannot be written, and 2 for a usage error.
int main(int argc, char** argv) {
  // An option it does not know is refused rather than taken for a folder
  // name: "--help" must not become a folder full of saves.
  const char* directory = nullptr;
  // Set by the first "--"; later arguments are folder names even with a leading dash, so "-- -x"
  // writes into the folder "-x".
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_end && (arg == "-h" || arg == "--help")) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (!options_end && arg == "--") {
      // A lone "-" has size 1, so it passes this test and counts as the folder name.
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
  // A folder that already exists is not an error here; missing parents are created too.
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "bmlevel-demo-saves: %s: %s\n", quote_name(directory, locale_is_utf8()).c_str(),
                 error.message().c_str());
    return 1;
  }
  // Clears all six slots first, because the loop below writes only the slots it is given and an
  // old file would otherwise fill an empty one. Removing a file that is not there is no error.
  for (int slot = 0; slot < 6; ++slot)
    std::filesystem::remove(folder / ("SAVEGAM" + std::to_string(slot) + ".BM1"), error);
  for (const DemoSaveFile& save : demo_save_files()) {
    const std::filesystem::path path = folder / ("SAVEGAM" + std::to_string(save.slot) + ".BM1");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(save.bytes.data()), static_cast<std::streamsize>(save.bytes.size()));
    // A failed open also shows here, since the stream keeps its fail state and the write does
    // nothing.
    if (!out) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      return 1;
    }
  }
  std::printf("demo saves written to %s\n", folder.c_str());
  return 0;
}
