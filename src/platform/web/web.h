// The back end for a web page: the program compiled to WebAssembly, the
// PC's screen shown as text in the page's #screen element, keys and the
// mouse taken from it. Every wait of the program yields to the browser
// (Asyncify): waiting for input is waiting on a promise that the page's
// key and mouse handlers resolve, so no CPU is used meanwhile.
//
// The page (page.js) hands the module its half of the contract as
// Module.web: the event queue, the screen rows, the lines after the end and
// the wait. The slot files live in the module's in-memory file system.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/pc.h"

class WebBackend : public PcBackend {
 public:
  WebBackend() = default;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  // PcBackend
  // Checks that a page is there to show the screen; on failure returns
  // false with a one-line reason.
  bool start(std::string& error) override;
  // Makes this the PC's back end, in power-on state: colour, 80 x 25, and a
  // mouse driver.
  void install() override;
  void pump_input(bool block) override;
  uint32_t ticks(bool idle) override;
  void bell() override;
  void print_line(const char* line) override;
  void print_error_line(const char* line) override;
  [[noreturn]] void exit(int code) override;

 private:
  void present();
  void hide_finger_pointer();  // in image_
  bool drain();  // true when an event reached the PC
  uint64_t elapsed_us() const;

  double start_ms_ = 0;
  bool drawn_ = false;  // the page holds the rows of `shown_`
  std::vector<ScreenCell> shown_;
  std::vector<ScreenCell> image_;  // the screen being presented
  int shown_cursor_row_ = -1, shown_cursor_col_ = -1;
  bool finger_ = false;  // the last pointer event came from a touch
};
static_assert(PcCompleteBackend<WebBackend>);
