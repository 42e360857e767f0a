#include "editor/exit_lines.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/pc/pc.h"

namespace {

// Kept outside the PC's heap on purpose: a reason must survive the very
// allocation failure it may be about, and it outlives the screen.
std::vector<std::string> exit_lines;

}  // namespace

void exit_lines_add(const char* text) {
  std::string line = "bmlevel: ";
  line += text;
  if (std::find(exit_lines.begin(), exit_lines.end(), line) == exit_lines.end()) exit_lines.push_back(std::move(line));
}

void exit_lines_print() {
  for (const std::string& line : exit_lines) pc_print_error_line(line.c_str());
  exit_lines.clear();
}

void exit_lines_reset() { exit_lines.clear(); }
