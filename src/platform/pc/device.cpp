/*
 * Waits on the device in rounds of drain, watch and a redraw if one is due, both for blocking
 * input and for idle clock ticks.
 */
#include "platform/pc/device.h"

#include "platform/pc/clock.h"

void DeviceBackend::serve(int timeout_ms) {
  drain(timeout_ms);
  watch();
  if (need_present_) present();
}

void DeviceBackend::pump_input(bool block) {
  if (drain(0) || !block) return;
  if (!holds_device()) {
    pc_feed_key(KEY_CTRL_C);
    return;
  }
  // Drawn whatever need_present_ says, because drain(-1) below may block for an unlimited time.
  present();
  for (;;) {
    if (input_ended_) {
      pc_feed_key(KEY_CTRL_C);  // never wait on a device that is gone
      return;
    }
    if (drain(-1)) return;
    watch();
    if (need_present_) present();
  }
}

uint32_t DeviceBackend::ticks(bool idle) {
  return pc_backend_ticks(
      idle, [this] { return elapsed_us(); }, [this] { present(); },
      [this](uint64_t ms) { serve(static_cast<int>(ms)); });
}
