// What the patch tests share: a save in slot 0, and one run of the editor
// that patches it and leaves from the next slot list.
#pragma once
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/startup.h"
#include "platform/script/script.h"
#include "support/program.h"

namespace patch_run {

using Bytes = std::vector<uint8_t>;

// Slot 0 gets Secret Level 1 (20) on Hard (3): 20 at 49, 4 at 81, 3 at 82
// and 9 at 79.
constexpr uint8_t LEVEL = 20, DIFFICULTY = 3;
inline const char SLOT_LINE_OLD[] = "SAVEGAM0.BM1 - Snake Logan               - Down Town      - Easy  ";
inline const char SLOT_LINE_NEW[] = "SAVEGAM0.BM1 - Snake Logan               - Secret Level 1 - Hard  ";

inline Bytes a_save(size_t size) {
  Bytes save = make_save("Snake Logan", 0, 1, 1);
  save.resize(size);
  return save;
}

inline std::string test_name(const char* text) {
  std::string name;
  for (const char* p = text; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

struct RunReport {
  std::string failure;  // empty when the run ended as every run must
  std::string listed;   // slot 0's line in the slot list after the patch
  std::vector<std::string> error_lines;
};

// Chooses slot 0, Secret Level 1, Hard, YES, then leaves from the next slot list.
inline RunReport run_patch(ScriptBackend& script) {
  script.keys("0DHY");
  script.key(KEY_ESCAPE);
  const RunResult r = script.run(editor_main);
  RunReport report;
  if (r.end != RunEnd::Exited || r.exit_code != 0) report.failure = "did not exit with 0: " + r.message;
  if (script.printed_lines != std::vector<std::string>{editor_credit_line}) report.failure += " not just the credit line";
  if (script.frames.size() >= 2) report.listed = script.frames[script.frames.size() - 2].text(7, 6, 66);
  report.error_lines = script.error_lines;
  return report;
}

}  // namespace patch_run
