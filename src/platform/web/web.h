// The back end for a web page: the program compiled to WebAssembly, the
// PC's screen shown as text in the page's #screen element, keys and the
// mouse taken from it. Every wait of the program yields to the browser
// (Asyncify): waiting for input is waiting on a promise that the page's
// key and mouse handlers resolve, so no CPU is used meanwhile.
//
// The page (page.js) hands the module its half of the contract as
// Module.web: the event queue, the screen rows, the announcements for screen
// readers, the lines after the end and the wait. The slot files live in the
// module's in-memory file system; the page hears which of them the program
// wrote (file_take_written) before each wait and at the end, and carries
// those changes on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/device.h"
#include "platform/web/translate.h"

class WebBackend : public DeviceBackend {
 public:
  WebBackend() = default;

  // PcBackend (the input pump and the clock are DeviceBackend's)
  // Checks that a page is there to show the screen; on failure returns
  // false with a one-line reason.
  bool start(std::string& error) override;
  // Makes this the PC's back end, in power-on state: colour, 80 x 25, and a
  // mouse driver.
  void install() override;
  void bell() override;
  void print_line(const char* line) override;
  void print_error_line(const char* line) override;
  [[noreturn]] void exit(int code) override;

 private:
  // DeviceBackend's steps: the page is there from start to the end of the
  // run, and a wait yields to the browser.
  bool holds_device() const override { return true; }
  bool drain(int timeout_ms) override;
  void present() override;
  uint64_t elapsed_us() const override;
  void announce();
  void hide_finger_pointer();  // in image_
  void feed_keys(const std::vector<KeyCode>& keys);
  const PcMenu* menu_on_screen() const;
  int current_item() const;
  bool tap_moves_bar(const WebCell& cell);

  double start_ms_ = 0;
  bool drawn_ = false;  // the page holds the rows of `shown_`
  std::vector<ScreenCell> shown_;
  std::vector<ScreenCell> image_;  // the screen being presented
  // The menu's marks on the shown screen and on the one being presented.
  std::vector<WebMark> shown_marks_, marks_;
  int shown_cursor_row_ = -1, shown_cursor_col_ = -1;
  WebMenuMirror mirror_;    // what was said and shown of the menus
  bool bell_rung_ = false;  // since the last frame: an error box may have opened
  bool touch_held_ = false; // a finger is on the screen, its press not yet fed
  bool finger_ = false;     // the last pointer event came from a touch, or none came yet on a touch device
};
static_assert(PcCompleteBackend<WebBackend>);
