// The back end for a real terminal: the PC's screen shown on the terminal's
// alternate screen, keys and mouse reports read from it, signals turned into
// the program's own way out, and the terminal given back on every way out.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <termios.h>

#include "platform/pc/device.h"
#include "platform/terminal/decoder.h"
#include "platform/terminal/render.h"

class TerminalBackend : public DeviceBackend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;

  // Takes over the terminal on standard input and output. On failure
  // returns false with a one-line reason, and the terminal is untouched.
  bool start(std::string& error) override;
  // Makes this the PC's back end and puts the PC in power-on state as this
  // terminal can show it (video mode 7 without colours, a mouse driver when
  // the terminal reports the mouse).
  void install() override;

  // The PC's calls (the input pump and the clock are DeviceBackend's)
  void bell() override;
  void print_line(const char* line) override;
  void print_error_line(const char* line) override;
  [[noreturn]] void exit(int code) override;

  // Gives the terminal back (mouse off, cursor shown, normal screen, the
  // saved settings); does nothing when it is not held.
  void release();

 private:
  // The steps of start: the terminal's description and settings (TERM names
  // the type), then the capabilities the renderer and the way out use.
  bool load_terminal(const char*& term, std::string& error);
  void read_capabilities();
  void acquire(bool enter_screen);
  // DeviceBackend's steps
  bool holds_device() const override { return active_; }
  bool drain(int timeout_ms) override;
  void present() override;
  uint64_t elapsed_us() const override { return now_us() - start_us_; }
  void flush();
  void underline_hot_keys(int rows, int columns);
  bool deliver(const std::vector<TerminalInput>& inputs);
  bool handle_signal(int sig);
  void suspend(int sig, bool whole_job);
  void wait_for_foreground();
  void read_size();
  bool screen_fits_terminal() const;
  // What gives the terminal back. The alternate screen is always blanked
  // before it is left; clear_screen decides for a terminal without one,
  // whose only screen then is cleared or keeps the last frame.
  std::string restore_sequence(bool clear_screen) const;
  int64_t now_ms() const;
  uint64_t now_us() const;

  int in_fd_ = 0, out_fd_ = 1;
  termios saved_{};
  termios raw_{};
  bool active_ = false;       // the terminal is in our modes
  bool output_dead_ = false;
  bool skip_next_continue_ = false;
  uint32_t acquisitions_ = 0;  // times the terminal was taken: a stop meanwhile changes it
  bool mouse_ = false;
  // Set while the size notice stands in for the screen, and until the
  // screen has been drawn again: keys and mouse reports are dropped, so
  // that nothing reaches a screen the user cannot see.
  bool input_blocked_ = false;
  RenderOptions options_;
  TerminalCodes codes_;
  std::string smcup_, rmcup_, smkx_, rmkx_, bel_, enacs_;
  std::unique_ptr<Renderer> renderer_;
  InputDecoder decoder_;
  std::string out_;
  ScreenImage image_;
  std::vector<PcCellPosition> hot_keys_;  // kept to spare an allocation each frame
  std::vector<TerminalInput> inputs_;
  uint64_t start_us_ = 0;
  int term_rows_ = 25, term_cols_ = 80;
};
static_assert(PcCompleteBackend<TerminalBackend>);

