/*
 * Checks how the screen layer learns about the display and how it treats attributes and the
 * cursor. vid_detect turns the simulated BIOS and multitasker values in pc_state into video_state,
 * and vid_memory, vid_on_screen and vid_map_attr then work from that. So a test either sets
 * pc_state and calls vid_detect, or writes video_state directly to try one function alone. The
 * cursor tests go through pc_state in both directions.
 */
#include "screen/video.h"

#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "platform/script/script.h"
#include "screen/primitives.h"
#include "support/program.h"

namespace {

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program(script); }
  ScriptBackend script;
};

// The first three fields are what the machine reports, the others what detection must make of it.
struct DetectCase {
  uint8_t mode;
  uint8_t bios_rows_minus_one;
  bool multitasker;
  uint16_t segment;
  uint8_t rows;
  uint8_t mono;
  uint16_t buffer_asked_for;  // the segment passed to the multitasker's buffer call; 0: no call
};

// GoogleTest finds this by its name and argument type and uses it to print a failing case; it has
// to stay in the namespace of DetectCase for that.
void PrintTo(const DetectCase& c, std::ostream* os) {
  *os << "mode" << int{c.mode} << "_rows_byte" << int{c.bios_rows_minus_one} << (c.multitasker ? "_multitasker" : "");
}

class VideoDetectTest : public VideoTest, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(VideoDetectTest, FillsVideoStateFromModeBiosAndMultitasker) {
  const DetectCase& c = GetParam();
  pc_state.video_mode = c.mode;
  pc_state.bios_rows_minus_one = c.bios_rows_minus_one;
  pc_state.bios_columns = 80;
  pc_state.multitasker = c.multitasker;
  // Set in all cases, even without a multitasker, so a detection that took this segment without
  // asking whether one is present would fail the B800h and B000h cases.
  pc_state.multitasker_segment = 0x3C00;
  vid_detect();
  EXPECT_EQ(video_state.segment, c.segment);
  EXPECT_EQ(video_state.rows, c.rows);
  EXPECT_EQ(video_state.columns, 80);
  EXPECT_EQ(video_state.monochrome, c.mono);
  EXPECT_EQ(video_state.mono_attributes, c.mono);
  EXPECT_EQ(video_state.mouse_row_units, 8);
  EXPECT_EQ(video_state.mouse_column_units, 8);
  // The buffer call is made once, only when a multitasker answers, with the
  // segment the mode gives.
  EXPECT_EQ(pc_state.multitasker_buffer_calls, c.buffer_asked_for != 0 ? 1 : 0);
  EXPECT_EQ(pc_state.multitasker_buffer_asked_for, c.buffer_asked_for);
}

// The BIOS byte is the row count less one. In these cases 25, 43, 50 and 60 rows are accepted and
// other counts fall back to 25: 42 gives 43, but 27 would mean 28 rows and gives 25, and so does
// 0.
INSTANTIATE_TEST_SUITE_P(
    ModesAndRowBytes, VideoDetectTest,
    ::testing::Values(
        // Colour text mode: B800h, both flags clear.
        DetectCase{3, 0, false, 0xB800, 25, 0, 0}, DetectCase{3, 24, false, 0xB800, 25, 0, 0},
        DetectCase{3, 42, false, 0xB800, 43, 0, 0}, DetectCase{3, 49, false, 0xB800, 50, 0, 0},
        DetectCase{3, 59, false, 0xB800, 60, 0, 0}, DetectCase{3, 27, false, 0xB800, 25, 0, 0},
        // 255 + 1 wraps to 0 in eight bits, an unsupported count.
        DetectCase{3, 255, false, 0xB800, 25, 0, 0},
        // Monochrome text mode: B000h, both flags set.
        DetectCase{7, 0, false, 0xB000, 25, 1, 0}, DetectCase{7, 24, false, 0xB000, 25, 1, 0},
        DetectCase{7, 42, false, 0xB000, 43, 1, 0}, DetectCase{7, 49, false, 0xB000, 50, 1, 0},
        DetectCase{7, 59, false, 0xB000, 60, 1, 0}, DetectCase{7, 27, false, 0xB000, 25, 1, 0},
        // A multitasker hands out its own buffer, whatever the mode; it is
        // asked for the buffer of the segment the mode gives.
        DetectCase{3, 0, true, 0x3C00, 25, 0, 0xB800}, DetectCase{3, 24, true, 0x3C00, 25, 0, 0xB800},
        DetectCase{3, 42, true, 0x3C00, 43, 0, 0xB800}, DetectCase{3, 49, true, 0x3C00, 50, 0, 0xB800},
        DetectCase{3, 59, true, 0x3C00, 60, 0, 0xB800}, DetectCase{3, 27, true, 0x3C00, 25, 0, 0xB800},
        DetectCase{7, 24, true, 0x3C00, 25, 1, 0xB000}, DetectCase{7, 49, true, 0x3C00, 50, 1, 0xB000}));

// Unlike the rows, the columns have no list of accepted values or fallback. Even 0 is kept, which
// leaves a screen without any cell, so drawing code has to cope with that width.
TEST_F(VideoTest, ColumnsAreTakenAsTheBiosReportsThem) {
  for (uint8_t columns : {uint8_t{0}, uint8_t{40}, uint8_t{132}, uint8_t{255}}) {
    pc_state.bios_columns = columns;
    vid_detect();
    EXPECT_EQ(video_state.columns, columns);
  }
}

TEST_F(VideoTest, GetModeReportsTheBiosMode) {
  pc_state.video_mode = 7;
  // Neither value needs a vid_detect first: the mode is asked for at the time of the call.
  EXPECT_EQ(vid_get_mode(), 7);
  pc_state.video_mode = 3;
  EXPECT_EQ(vid_get_mode(), 3);
}

TEST_F(VideoTest, MemoryIsTheSegmentFoundAtDetection) {
  pc_state.video_mode = 7;
  vid_detect();
  EXPECT_EQ(vid_memory(), pc_video_memory(PC_SEGMENT_MONO));
  // The mode is still 7 here, so the second detection shows the multitasker's segment taking the
  // place of the monochrome one.
  pc_state.multitasker = true;
  pc_state.multitasker_segment = 0x5000;
  vid_detect();
  EXPECT_EQ(vid_memory(), pc_video_memory(0x5000));
}

// Rows and columns count from 0, so (24, 79) is the last cell of 25 by 80, while row 25 and column
// 80 are already outside. With 0 columns not even (0, 0) is inside.
TEST_F(VideoTest, OnScreenIsTheRectangleOfRowsAndColumns) {
  video_state.rows = 25;
  video_state.columns = 80;
  EXPECT_TRUE(vid_on_screen(0, 0));
  EXPECT_TRUE(vid_on_screen(24, 79));
  EXPECT_FALSE(vid_on_screen(-1, 0));
  EXPECT_FALSE(vid_on_screen(0, -1));
  EXPECT_FALSE(vid_on_screen(25, 0));
  EXPECT_FALSE(vid_on_screen(0, 80));
  video_state.columns = 0;
  EXPECT_FALSE(vid_on_screen(0, 0));
}

// Serves both the monochrome mapping and the reversal examples.
struct MapCase {
  Attribute in, out;
};

TEST_F(VideoTest, MonochromeMappingExamples) {
  video_state.mono_attributes = 1;
  // In these examples a background of 2, 3, 6 or 7 gives 70h, whatever the foreground: 2Ah becomes
  // 70h. With a background of 0, 1, 4 or 5 the foreground decides: 0Ch, 0Eh and 0Fh give 0Fh,
  // while 00h and 08h give 07h. Bit 80h is passed on, so 88h becomes 87h.
  const MapCase cases[] = {{0x1F, 0x0F}, {0x4E, 0x0F}, {0x71, 0x70}, {0x30, 0x70}, {0x08, 0x07},
                           {0x00, 0x07}, {0x88, 0x87}, {0xF4, 0xF0}, {0x8F, 0x8F}, {0x2A, 0x70},
                           {0x6F, 0x70}, {0x18, 0x07}, {0x5C, 0x0F}};
  for (const MapCase& c : cases) EXPECT_EQ(vid_map_attr(c.in), c.out) << std::hex << int{c.in};
}

TEST_F(VideoTest, MonochromeMappingIsIdempotentAndGivesOnlyMonochromeColours) {
  video_state.mono_attributes = 1;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int a = 0; a < 256; ++a) {
    const Attribute once = vid_map_attr(static_cast<Attribute>(a));
    // Mapping a mapped attribute changes nothing, so one that passes through two mapping steps
    // still comes out right.
    EXPECT_EQ(vid_map_attr(once), once) << a;
    const Attribute colour = once & 0x7F;
    EXPECT_TRUE(colour == 0x07 || colour == 0x0F || colour == 0x70) << a;
    EXPECT_EQ(once & 0x80, a & 0x80) << "blink bit kept for " << a;
  }
}

TEST_F(VideoTest, MappingIsOffWithoutMonoAttributes) {
  // Relies on the reset leaving mono_attributes clear. All 256 values must come back as they went
  // in.
  for (int a = 0; a < 256; ++a) EXPECT_EQ(vid_map_attr(static_cast<Attribute>(a)), a);
}

TEST_F(VideoTest, ReverseAttributeExamples) {
  // The three foreground colour bits change places with the three background bits, while 80h and
  // 08h stay where they are. For 4Eh, foreground 6 and background 4 swap and 08h stays, which
  // gives 6Ch.
  const MapCase cases[] = {{0x07, 0x70}, {0x1F, 0x79}, {0x71, 0x17}, {0x4E, 0x6C}, {0x88, 0x88}, {0xF0, 0x87}};
  for (const MapCase& c : cases) EXPECT_EQ(scr_reverse_attr(c.in), c.out) << std::hex << int{c.in};
}

TEST_F(VideoTest, ReverseAttributeTwiceGivesItBack) {
  for (int a = 0; a < 256; ++a) {
    const auto attr = static_cast<Attribute>(a);
    // Swapping twice restores the start value, so a highlight can be removed by reversing the cell
    // again without saving its old attribute.
    EXPECT_EQ(scr_reverse_attr(scr_reverse_attr(attr)), attr);
    EXPECT_EQ(scr_reverse_attr(attr) & 0x88, attr & 0x88) << "blink and intensity stay for " << a;
  }
}

TEST_F(VideoTest, CursorPositionGoesThroughPageZero) {
  vid_set_cursor(12, 40);
  EXPECT_EQ(pc_state.cursor_row, 12);
  EXPECT_EQ(pc_state.cursor_col, 40);
  // -1 is no position the test expects, so an output left unwritten would show.
  int16_t row = -1, column = -1;
  vid_get_cursor(row, column);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 40);
}

TEST_F(VideoTest, CursorSettersUseTheLowBytes) {
  // Larger values are cut without an error: 0103h gives row 3 and 0250h gives column 50h. Callers
  // have to keep positions in range themselves.
  vid_set_cursor(0x0103, 0x0250);
  EXPECT_EQ(pc_state.cursor_row, 3);
  EXPECT_EQ(pc_state.cursor_col, 0x50);
  vid_set_cursor_shape(0x0120, 0x0207);
  EXPECT_EQ(pc_state.cursor_start, 0x20);
  EXPECT_EQ(pc_state.cursor_end, 7);
}

TEST_F(VideoTest, CursorShapeHidesAndComesBack) {
  int16_t start = 0, end = 0;
  // 6 and 7 are the shape the reset leaves. The last step below puts it back to show the cursor
  // again.
  vid_get_cursor_shape(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
  // A start of 20h hides the cursor, and reading the shape returns that same value. Code that
  // hides the cursor must therefore read the old shape beforehand if it wants to restore it.
  vid_set_cursor_shape(0x20, 0);
  EXPECT_TRUE(ScriptBackend::capture().cursor_hidden());
  vid_get_cursor_shape(start, end);
  EXPECT_EQ(start, 0x20);
  EXPECT_EQ(end, 0);
  vid_set_cursor_shape(6, 7);
  EXPECT_FALSE(ScriptBackend::capture().cursor_hidden());
}

}  // namespace
