// The PC timer's tick count from real time: its input clock runs at
// 1193182 Hz and 65536 counts make a tick, about 18.2 ticks a second. The
// back ends count microseconds from their start and sleep to the next tick
// with these.
#pragma once
#include <cstdint>

constexpr uint64_t PC_TIMER_HZ = 1193182;
constexpr uint64_t PC_TICK_US_SCALED = 65536000000;  // 65536 counts, in microseconds times the clock's Hz

// The tick count after `elapsed_us` microseconds.
constexpr uint32_t pc_ticks_after(uint64_t elapsed_us) {
  return static_cast<uint32_t>(elapsed_us * PC_TIMER_HZ / PC_TICK_US_SCALED);
}

// The first whole microsecond at which the tick after `tick` has begun.
constexpr uint64_t pc_next_tick_us(uint32_t tick) {
  return ((uint64_t{tick} + 1) * PC_TICK_US_SCALED + PC_TIMER_HZ - 1) / PC_TIMER_HZ;
}

// Whole milliseconds, rounded up, from `elapsed_us` to `target_us`.
constexpr uint64_t pc_ms_until(uint64_t elapsed_us, uint64_t target_us) {
  return (target_us - elapsed_us + 999) / 1000;
}

// Returns once the tick after `tick` has begun. `elapsed()` gives the
// microseconds since the count started; `wait(ms)` waits at most that many
// milliseconds for the back end's events and serves them.
template <typename Elapsed, typename Wait>
void pc_wait_past_tick(uint32_t tick, Elapsed elapsed, Wait wait) {
  const uint64_t next_us = pc_next_tick_us(tick);
  for (uint64_t now = elapsed(); now < next_us; now = elapsed()) wait(pc_ms_until(now, next_us));
}

// A back end's tick count, `elapsed()` microseconds after its clock
// started. When the program is idle on the clock, the screen is shown
// (`present()`) and the back end serves its events (`serve(ms)`, at most
// that many milliseconds) until the next tick has begun, instead of letting
// the program spin.
template <typename Elapsed, typename Present, typename Serve>
uint32_t pc_backend_ticks(bool idle, Elapsed elapsed, Present present, Serve serve) {
  const uint32_t now = pc_ticks_after(elapsed());
  if (!idle) return now;
  present();
  pc_wait_past_tick(now, elapsed, serve);
  return pc_ticks_after(elapsed());
}
