// A build tool of the web page: writes the code points of the glyphs the
// screen can show (the shared code page 437 table), one a line as U+XXXX,
// for the font subsetter that makes the page's font.
//   bmlevel-web-glyphs FILE
#include <cstdio>

#include "platform/pc/cp437.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  for (int byte = 0; byte < 256; ++byte)
    std::fprintf(out, "U+%04X\n", static_cast<unsigned>(cp437_to_unicode(static_cast<uint8_t>(byte))));
  return std::fclose(out) == 0 ? 0 : 1;
}
