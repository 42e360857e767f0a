// The screens the web page must show, composed as the editor's own tests
// compose them, for the page's tests in the browser: the slot list (bar on
// slot 0) and the open error box [2] over the main window, for the demo
// saves or for the slot files of a folder.
//   web_oracle --demo | web_oracle FOLDER
// Prints one JSON object: the credit line, the line after it for a folder
// without saves (in the page's words), the lines for empty slots and the
// error boxes' messages, scan [1] and open [2] (from the tests' wordings),
// and for each screen its 25 rows of text (each cell's published code page
// 437 glyph) and its 2000 attributes. And the bytes the page's tests start from and expect, from
// the same helpers and game rules as the C++ tests, as a JSON array:
//   web_oracle --save NAME LEVEL DIFFICULTY SEED   (a save, as make_save)
//   web_oracle --patch LEVEL DIFFICULTY FILE       (FILE after the patch)
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/demo/demo_saves.h"
#include "editor/editor_screens.h"
#include "support/code_page_437.h"
#include "support/game_tables.h"
#include "support/program.h"
#include "support/wordings.h"

namespace {

using editor_screens::Screen;

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The screen as a JSON object {"text": "...", "attributes": [...]}.
std::string screen_json(const Screen& s) {
  std::string text, attributes;
  for (int r = 0; r < editor_screens::ROWS; ++r) {
    if (r > 0) text += "\\n";
    for (int c = 0; c < editor_screens::COLUMNS; ++c) {
      const ScreenCell cell = s.cells[static_cast<size_t>(r * editor_screens::COLUMNS + c)];
      const uint8_t byte = cell_char(cell);
      const char32_t glyph = byte == 0 ? U' ' : published_cp437(byte);
      if (glyph == U'"' || glyph == U'\\') text += '\\';
      append_utf8(glyph, text);
      if (!attributes.empty()) attributes += ',';
      attributes += std::to_string(cell_attr(cell));
    }
  }
  return "{\"text\":\"" + text + "\",\"attributes\":[" + attributes + "]}";
}

uint8_t byte_argument(const char* text) { return static_cast<uint8_t>(std::stoi(text)); }

int print_bytes(const std::vector<uint8_t>& bytes) {
  std::string json = "[";
  for (const uint8_t b : bytes) json += (json.size() > 1 ? "," : "") + std::to_string(b);
  std::printf("%s]\n", json.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--save" && argc == 6)
    return print_bytes(make_save(argv[2], byte_argument(argv[3]), byte_argument(argv[4]), byte_argument(argv[5])));
  if (mode == "--patch" && argc == 5)
    return print_bytes(game::patched(read_file(argv[4]), byte_argument(argv[2]), byte_argument(argv[3])));
  if (argc != 2 || mode == "--save" || mode == "--patch") {
    std::fprintf(stderr, "usage: %s --demo | FOLDER | --save NAME LEVEL DIFFICULTY SEED | --patch LEVEL DIFFICULTY FILE\n",
                 argv[0]);
    return 2;
  }
  std::array<std::string, 6> lines;
  lines.fill("EMPTY");
  if (std::string(argv[1]) == "--demo") {
    for (const DemoSaveFile& save : demo_save_files())
      lines[static_cast<size_t>(save.slot)] = game::slot_line(save.slot, save.bytes);
  } else {
    for (int slot = 0; slot < 6; ++slot) {
      const std::filesystem::path path = std::filesystem::path(argv[1]) / slot_file_name(slot);
      if (std::filesystem::is_regular_file(path))
        lines[static_cast<size_t>(slot)] = game::slot_line(slot, read_file(path));
    }
  }
  Screen slots = editor_screens::main_screen();
  editor_screens::add_slot_menu(slots, lines, 0);
  Screen open_error = editor_screens::main_screen();
  editor_screens::add_error_box(open_error, editor_screens::OPEN_ERROR);
  // The lines after the run, as the tests' wordings have them: the credit
  // line, the no-saves line and the line for each slot chosen without a file.
  std::string slot_empty;
  for (int slot = 0; slot < 6; ++slot) slot_empty += (slot > 0 ? ",\"" : "\"") + wording::slot_empty(slot) + "\"";
  std::printf("{\"credit\":\"%s\",\"noSaves\":\"%s\",\"slotEmpty\":[%s],"
              "\"errorBoxes\":{\"scan\":\"%s\",\"open\":\"%s\"},\"slots\":%s,\"openError\":%s}\n",
              wording::credit_line().c_str(), wording::no_saves("").c_str(), slot_empty.c_str(),
              wording::scan_error_box().c_str(), wording::open_error_box().c_str(), screen_json(slots).c_str(),
              screen_json(open_error).c_str());
  return 0;
}
