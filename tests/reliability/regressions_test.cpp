// Faults that the fuzz targets and the fault matrix found, each kept from
// coming back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/pc.h"
#include "platform/script/script.h"
#include "screen/primitives.h"
#include "screen/video.h"
#include "support/program.h"
#include "windows/output.h"
#include "windows/window.h"

namespace {

std::vector<ScreenCell> screen() {
  const ScreenCell* memory = vid_memory();
  return std::vector<ScreenCell>(memory, memory + size_t{video_state.rows} * video_state.columns);
}

class Regressions : public ::testing::Test {
 protected:
  void SetUp() override { reset_program(script); }
  ScriptBackend script;
};

// A bordered window two rows high has no interior; its cursor sits on the
// bottom border, which clearing to the end of the line or screen wiped.
TEST_F(Regressions, ClearingAWindowWithoutInteriorLeavesItsBorder) {
  using Clear = int16_t (*)();
  for (Clear clear : {Clear{win_clear_eol}, Clear{win_clear_eos}}) {
    reset_program(script);
    ASSERT_NE(win_open(22, 27, 23, 40, BOX_DOUBLE, 0x1E, 0x17), 0);
    const std::vector<ScreenCell> drawn = screen();
    EXPECT_EQ(clear(), WS_OK);
    EXPECT_EQ(screen(), drawn);
  }
}

}  // namespace
