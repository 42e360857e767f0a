// The synthetic Bio Menace saves to try bmlevel on: six slots, two of them
// empty, names of several lengths, and levels and difficulties of every
// kind the slot list can show. Written by bmlevel-demo-saves into a folder,
// and by the web page into its own.
#pragma once
#include <cstdint>
#include <vector>

struct DemoSaveFile {
  int slot;                    // the file is SAVEGAMn.BM1 for slot n
  std::vector<uint8_t> bytes;  // the 131 bytes the game writes
};

// The saves, in slot order; the slots missing from it stay empty.
std::vector<DemoSaveFile> demo_save_files();
