/* The floor for bench/run's start and memory figures: the least a program
 * can do to show bmlevel's first screen. It sets the terminal modes bmlevel
 * sets, writes the bytes bmlevel wrote for its first frame (captured by
 * bmlevel-pty-bench --save-frame), waits for Ctrl-C and gives the terminal
 * back. No terminfo, no C++ runtime, nothing else.
 *
 *   floor FRAME-FILE      (bench/run compiles it, dynamic and static)
 */
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

/* Mouse reports, bracketed paste, application cursor keys and keypad off,
 * the cursor shown, the main screen back: what the frame turned on. */
static const char restore[] = "\033[?1006l\033[?1003l\033[?2004l\033[?1l\033>\033[?25h\033[?1049l";

static int write_all(const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(STDOUT_FILENO, bytes, count);
    if (n <= 0) return -1;
    bytes += n;
    count -= (size_t)n;
  }
  return 0;
}

int main(int argc, char** argv) {
  static char frame[1 << 16];
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  const ssize_t size = read(fd, frame, sizeof frame);
  close(fd);
  if (size <= 0) return 1;

  struct termios saved, raw;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
  raw = saved;
  raw.c_iflag &= ~(tcflag_t)(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~(tcflag_t)OPOST;
  raw.c_lflag &= ~(tcflag_t)(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~(tcflag_t)(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);

  int code = write_all(frame, (size_t)size) == 0 ? 0 : 1;
  for (;;) {
    char input[256];
    const ssize_t n = read(STDIN_FILENO, input, sizeof input);
    if (n <= 0 || memchr(input, 3, (size_t)n) != NULL) break;
  }
  if (write_all(restore, sizeof restore - 1) != 0) code = 1;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return code;
}
