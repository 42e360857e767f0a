// The sources' includes point downward: every header a file of src/ names is
// one of src/ (nothing of tools/, which uses the program), and the editor's
// start-up and shutdown know nothing of the main loop that calls them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

TEST(Layers, StartUpAndShutdownDoNotCallTheMainLoop) {
  for (const char* file : {"editor/startup.h", "editor/startup.cpp"}) {
    const std::vector<std::string> names = quoted_includes(SOURCES / file);
    EXPECT_FALSE(names.empty()) << file;
    for (const std::string& name : names) EXPECT_NE(name, "editor/editor.h") << file;
  }
}
#endif

}  // namespace
