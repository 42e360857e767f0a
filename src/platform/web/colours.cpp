// A build tool of the web page: writes the site's style sheet, the page's
// own (IN) followed by the rules for the screen's colours, each text colour
// made readable on its background (web_colour_css).
//   bmlevel-web-colours IN OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/web/translate.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page << (page.empty() || page.back() == '\n' ? "" : "\n") << "\n" << web_colour_css();
  out.close();
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
