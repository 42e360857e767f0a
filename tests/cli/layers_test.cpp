// The sources' includes point downward: every header a file of src/ names is
// one of src/ (nothing of tools/, which uses the program), each layer names
// only the layers its row below allows (tools/ only the demo saves and the
// PC), and the editor's start-up and shutdown know nothing of the main loop
// that calls them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// The names in the `#include "..."` lines of a file.
std::vector<std::string> quoted_includes(const fs::path& file) {
  std::vector<std::string> names;
  std::ifstream in(file);
  const std::string directive = "#include \"";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(directive, 0) != 0) continue;
    const size_t end = line.find('"', directive.size());
    if (end != std::string::npos) names.push_back(line.substr(directive.size(), end - directive.size()));
  }
  return names;
}

const fs::path SOURCES = fs::path(BMLEVEL_SOURCE_DIR) / "src";

TEST(Layers, EverySourceIncludesOnlyHeadersOfTheProgram) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(SOURCES)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    ++files;
    for (const std::string& name : quoted_includes(entry.path()))
      EXPECT_TRUE(fs::is_regular_file(SOURCES / name)) << entry.path() << " includes " << name;
  }
  EXPECT_GT(files, 50) << "the sources were not found under " << SOURCES;
}

// A file's layer: its folder under src/ (under src/platform/, the folder
// below it), or "main" for src/main.cpp.
std::string layer_of(const std::string& path) {
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return "main";
  const std::string top = path.substr(0, slash);
  if (top != "platform") return top;
  return path.substr(0, path.find('/', slash + 1));
}

struct LayerRule {
  const char* layer;
  std::set<std::string> may_include;  // other layers; its own is always allowed
};

// What each layer may include, as docs/architecture.md states it.
const LayerRule LAYER_RULES[] = {
    {"platform/pc", {}},
    {"platform/demo", {}},
    {"platform/files", {"platform/pc"}},
    {"platform/script", {"platform/pc"}},
    {"platform/terminal", {"platform/pc"}},
    {"platform/console", {"platform/pc", "platform/files"}},
    {"platform/web", {"platform/pc", "platform/files", "platform/demo"}},
    {"screen", {"platform/pc"}},
    {"windows", {"screen", "platform/pc"}},
    {"menus", {"windows", "screen", "platform/pc"}},
    {"editor", {"menus", "windows", "screen", "platform/pc", "platform/files"}},
    {"cli", {"editor", "platform/pc"}},
    {"main",
     {"cli", "editor", "platform/pc", "platform/files", "platform/terminal", "platform/console", "platform/web"}},
};

const LayerRule* rule_for(const std::string& layer) {
  for (const LayerRule& rule : LAYER_RULES)
    if (layer == rule.layer) return &rule;
  return nullptr;
}

TEST(Layers, EachLayerIncludesOnlyTheLayersItsRuleAllows) {
  for (const auto& entry : fs::recursive_directory_iterator(SOURCES)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    const std::string file = entry.path().lexically_relative(SOURCES).generic_string();
    const LayerRule* rule = rule_for(layer_of(file));
    ASSERT_NE(rule, nullptr) << file << " is in a layer without a rule";
    for (const std::string& name : quoted_includes(entry.path())) {
      const std::string target = layer_of(name);
      EXPECT_TRUE(target == rule->layer || rule->may_include.count(target) == 1) << file << " includes " << name;
    }
  }
}

// Layers held to a few headers of the layers they may include. The
// command-line mode runs without the PC's screen: of the editor it knows
// only the save-slot layer, and of the PC only its plain values. The files
// layer stands beside the PC, not on it: of the PC it takes only its values.
struct NarrowRule {
  const char* layer;
  std::set<std::string> headers;  // of other layers, the only ones it includes
};
const NarrowRule NARROW_RULES[] = {
    {"cli", {"editor/slots.h", "platform/pc/types.h", "platform/pc/keys.h", "platform/pc/cp437.h",
             "platform/pc/quote.h"}},
    {"platform/files", {"platform/pc/types.h", "platform/pc/utf16.h"}},
};

TEST(Layers, NarrowLayersIncludeOnlyTheHeadersTheirRuleNames) {
  for (const NarrowRule& rule : NARROW_RULES) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(SOURCES / rule.layer)) {
      ++files;
      for (const std::string& name : quoted_includes(entry.path()))
        if (layer_of(name) != rule.layer) {
          EXPECT_EQ(rule.headers.count(name), 1u) << entry.path() << " includes " << name;
        }
    }
    EXPECT_GT(files, 0) << rule.layer;
  }
}

// tools/ sits beside the web back end, on the demo saves and the PC's
// helpers; the writer of the built-in terminfo entries on the terminal back
// end's reader alone.
TEST(Layers, ToolsIncludeOnlyTheDemoSavesAndThePc) {
  const std::set<std::string> allowed = {"platform/demo", "platform/pc"};
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(BMLEVEL_SOURCE_DIR) / "tools")) {
    ++files;
    const bool terminfo_writer = entry.path().filename() == "terminfo_builtins.cpp";
    for (const std::string& name : quoted_includes(entry.path())) {
      if (terminfo_writer) EXPECT_EQ(name, "platform/terminal/terminfo_file.h") << entry.path();
      else EXPECT_EQ(allowed.count(layer_of(name)), 1u) << entry.path() << " includes " << name;
    }
  }
  EXPECT_GT(files, 0);
}

TEST(Layers, StartUpAndShutdownDoNotCallTheMainLoop) {
  for (const char* file : {"editor/startup.h", "editor/startup.cpp"}) {
    const std::vector<std::string> names = quoted_includes(SOURCES / file);
    EXPECT_FALSE(names.empty()) << file;
    for (const std::string& name : names) EXPECT_NE(name, "editor/editor.h") << file;
  }
}
#endif

}  // namespace
