// What the back ends for a real device share (a terminal, the Windows
// console, a web page): the input pump and the clock, built on a few steps
// of the device's own.
#pragma once
#include <cstdint>

#include "platform/pc/pc.h"

class DeviceBackend : public PcBackend {
 public:
  DeviceBackend() = default;
  DeviceBackend(const DeviceBackend&) = delete;
  DeviceBackend& operator=(const DeviceBackend&) = delete;

  // Delivers the input waiting. With `block`, shows the screen and waits
  // until some input reached the PC; a device given back or gone can give
  // none, so the program's way out (Ctrl-C) is fed instead.
  void pump_input(bool block) final;
  // The device's clock. While the program is idle on it, the screen is shown
  // and the device's events served until the next tick.
  uint32_t ticks(bool idle) final;

 protected:
  // The device is taken and not given back.
  virtual bool holds_device() const = 0;
  // Waits at most `timeout_ms` for the device's events (0: not at all;
  // negative: until one comes, or until the device must be looked at
  // again) and feeds the PC what they carry. True when an input event
  // reached the PC.
  virtual bool drain(int timeout_ms) = 0;
  virtual void present() = 0;
  // What changes without an event, looked at after each wait.
  virtual void watch() {}
  // Microseconds since the device was taken.
  virtual uint64_t elapsed_us() const = 0;

  bool input_ended_ = false;   // the device is gone: no more input will come
  bool need_present_ = false;  // the screen must be shown again at the next wait

 private:
  void serve(int timeout_ms);
};
