// The back end for the Windows console: the PC's screen shown in a console
// screen buffer of the program's own, keys and mouse read as console input
// records, Ctrl-C, Ctrl-Break and closing the window turned into the
// program's own way out, and the console given back on every way out.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/translate.h"
#include "platform/pc/device.h"

class ConsoleBackend : public DeviceBackend {
 public:
  ConsoleBackend() = default;
  ~ConsoleBackend() override;

  // Takes over the console of standard input and output. On failure returns
  // false with a one-line reason, and the console is untouched.
  bool start(std::string& error) override;
  // Makes this the PC's back end and puts the PC in power-on state: a colour
  // screen and a mouse driver.
  void install() override;

  // The PC's calls (the input pump and the clock are DeviceBackend's)
  void bell() override;
  void print_line(const char* line) override;
  void print_error_line(const char* line) override;
  [[noreturn]] void exit(int code) override;

  // Gives the console back (the first screen buffer active again, the input
  // modes as they were); does nothing when it is not held.
  void release();

 private:
  // DeviceBackend's steps; a wait without limit still looks at the window
  // every WINDOW_WATCH_MS (backend.cpp).
  bool holds_device() const override { return held_.load(); }
  bool drain(int timeout_ms) override;
  void present() override;
  void watch() override { read_window(); }
  uint64_t elapsed_us() const override { return now_us() - start_us_; }
  bool take_control_events();
  ConsoleLayout window_layout() const;  // where the screen goes in the window as it is now
  void read_window();                   // notes a changed window: input held, a full repaint
  void draw_notice();
  uint64_t now_us() const;

  void* in_ = nullptr;        // console input
  void* original_ = nullptr;  // the screen buffer that was active at start
  void* screen_ = nullptr;    // ours
  uint32_t saved_input_mode_ = 0;
  std::atomic<bool> held_{false};  // the console is ours to give back (see console_restore)
  ConsoleInputState input_;        // its `repaint`: the buffer's contents are unknown, repaint all
  std::vector<ConsoleInputRecord> batch_;
  std::vector<ScreenCell> shown_;  // the screen as last written
  std::vector<ScreenCell> image_;
  std::vector<ConsoleCell> cells_;
  int shown_cursor_ = -1;          // -1 unknown, 0 hidden, 1 shown
  uint64_t start_us_ = 0;
};

static_assert(PcCompleteBackend<ConsoleBackend>);

// Text for the user on standard output or standard error (UTF-8): to a
// console as Unicode (WriteConsoleW), so that every character shows whatever
// the console's code page; to a file or a pipe as the UTF-8 bytes, lines
// ended by CRLF. False, with errno set to the reason (ENOSPC, EPIPE, ...),
// when it could not be written.
bool console_write_text(std::FILE* stream, std::string_view utf8);
// At the end: when this process is the only one attached to its console (a
// double click from Explorer) and wrote lines to read there, says "Press any
// key to close this window." and waits for a key (or Ctrl-C, or the window
// closed); otherwise returns at once.
void console_pause_if_alone();
