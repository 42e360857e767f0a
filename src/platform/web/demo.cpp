// The demo button's saves: the same synthetic files as bmlevel-demo-saves,
// written into the page's in-memory folder before the program starts.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/demo/demo_saves.h"

// Writes SAVEGAMn.BM1 for each demo save into `folder`; the number of files
// written, or -1 when one could not be.
extern "C" EMSCRIPTEN_KEEPALIVE int web_write_demo_saves(const char* folder) {
  int written = 0;
  for (const DemoSaveFile& save : demo_save_files()) {
    const std::string path = std::string(folder) + "/SAVEGAM" + std::to_string(save.slot) + ".BM1";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return -1;
    const bool whole = std::fwrite(save.bytes.data(), 1, save.bytes.size(), file) == save.bytes.size();
    if (std::fclose(file) != 0 || !whole) return -1;
    ++written;
  }
  return written;
}
