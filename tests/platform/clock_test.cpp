#include "platform/pc/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PcClock, CountsAboutEighteenTicksASecond) {
  EXPECT_EQ(pc_ticks_after(0), 0u);
  EXPECT_EQ(pc_ticks_after(1000000), 18u);
  EXPECT_EQ(pc_ticks_after(3600000000ull), 65543u);  // the BIOS's 1800B0h a day, over 24
}

// The next tick's time is the first microsecond of that tick: one before,
// the count has not moved yet.
TEST(PcClock, NextTickIsTheFirstMicrosecondOfThatTick) {
  for (uint32_t tick : {0u, 1u, 17u, 18u, 1000u, 65535u, 1573039u}) {
    const uint64_t next = pc_next_tick_us(tick);
    EXPECT_EQ(pc_ticks_after(next), tick + 1) << tick;
    EXPECT_EQ(pc_ticks_after(next - 1), tick) << tick;
  }
}

TEST(PcClock, WaitsInWholeMillisecondsRoundedUp) {
  EXPECT_EQ(pc_ms_until(0, 1), 1u);
  EXPECT_EQ(pc_ms_until(0, 1000), 1u);
  EXPECT_EQ(pc_ms_until(0, 1001), 2u);
  EXPECT_EQ(pc_ms_until(500, 1500), 1u);
}

// The wait is asked for what is left each time, and ends once the clock
// has reached the next tick.
TEST(PcClock, WaitPastTickAsksForWhatIsLeft) {
  uint64_t clock = 10000;
  std::vector<uint64_t> asked;
  pc_wait_past_tick(
      0, [&] { return clock; },
      [&](uint64_t ms) {
        asked.push_back(ms);
        clock += 20000;
      });
  EXPECT_EQ(asked, (std::vector<uint64_t>{45, 25, 5}));
  EXPECT_GE(clock, pc_next_tick_us(0));
}

TEST(PcClock, WaitPastTickWaitsForNothingWhenThatTickHasBegun) {
  int waits = 0;
  pc_wait_past_tick(0, [] { return pc_next_tick_us(0); }, [&](uint64_t) { ++waits; });
  EXPECT_EQ(waits, 0);
}

// A back end's count: at once when the program is not idle on the clock;
// when it is, the screen shown once and events served until the next tick.
TEST(PcClock, BackendTicksAnswerAtOnceUnlessIdle) {
  uint64_t clock = pc_next_tick_us(40) + 10;  // inside tick 41
  int presents = 0;
  std::vector<uint64_t> served;
  auto elapsed = [&] { return clock; };
  auto present = [&] { ++presents; };
  auto serve = [&](uint64_t ms) {
    served.push_back(ms);
    clock += ms * 1000;
  };
  EXPECT_EQ(pc_backend_ticks(false, elapsed, present, serve), 41u);
  EXPECT_EQ(presents, 0);
  EXPECT_TRUE(served.empty());

  EXPECT_EQ(pc_backend_ticks(true, elapsed, present, serve), 42u);
  EXPECT_EQ(presents, 1);
  ASSERT_FALSE(served.empty());
  EXPECT_EQ(served.front(), pc_ms_until(pc_next_tick_us(40) + 10, pc_next_tick_us(41)));
  EXPECT_GE(clock, pc_next_tick_us(41));
}

}  // namespace
