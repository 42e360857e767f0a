// Writes src/platform/terminal/terminfo_builtin.cpp (`make terminfo-builtins`):
// the entries built into the program for terminals that no database on the
// machine describes, read from this machine's system database by the
// program's own reader, the capabilities the program uses only.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminfo_file.h"

namespace {

const char* const TERMINALS[] = {"xterm",  "xterm-256color", "screen", "screen-256color", "tmux",
                                 "tmux-256color", "linux", "vt100",  "vt220"};

// A C++ string literal holding `text` exactly: octal escapes for every byte
// that is not printable ASCII (three digits, so no digit after one is read
// as part of it), and for the characters a literal gives a meaning.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  return out + "\"";
}

}  // namespace

int main() {
  std::vector<std::string> folders;
  std::string_view list = TERMINFO_SYSTEM_FOLDERS;
  for (size_t colon; (colon = list.find(':')) != std::string_view::npos; list.remove_prefix(colon + 1))
    folders.emplace_back(list.substr(0, colon));
  folders.emplace_back(list);

  std::printf(
      "// The entries built in for terminals that no terminfo database on the\n"
      "// machine describes: the capabilities the program uses, as the system's\n"
      "// database holds them. Written by `make terminfo-builtins`\n"
      "// (tools/terminfo_builtins.cpp); tests/terminal/terminfo_test.cpp checks\n"
      "// them against the database.\n"
      "#include \"platform/terminal/terminfo_file.h\"\n\n"
      "const TerminfoBuiltin TERMINFO_BUILTINS[] = {\n");
  for (const char* name : TERMINALS) {
    std::string bytes;
    TerminfoEntry entry;
    if (!terminfo_find_in(folders, name, bytes, entry)) {
      std::fprintf(stderr, "bmlevel-terminfo-builtins: no entry for %s in %s\n", name, TERMINFO_SYSTEM_FOLDERS);
      return 1;
    }
    const TerminfoCaps caps = entry.caps();
    std::printf("    {\"%s\",\n     {", name);
    const char* separator = "";
    for (const auto& f : TERMINFO_FLAG_FIELDS) {
      std::printf("%s.%s = %s", separator, f.name, caps.*f.field ? "true" : "false");
      separator = ",\n      ";
    }
    for (const auto& f : TERMINFO_NUMBER_FIELDS) std::printf("%s.%s = %d", separator, f.name, caps.*f.field);
    for (const auto& f : TERMINFO_STRING_FIELDS)
      std::printf("%s.%s = %s", separator, f.name, literal(caps.*f.field).c_str());
    std::printf("}},\n");
  }
  std::printf(
      "};\n"
      "const size_t TERMINFO_BUILTIN_COUNT = sizeof TERMINFO_BUILTINS / sizeof TERMINFO_BUILTINS[0];\n");
  return 0;
}
