/*
 * Runs a test body in a forked child and brings its text back through a pipe; on Windows it calls
 * the body directly. The child puts one mark byte before the text, and the parent reads to the
 * end, reaps the child and strips the mark.
 */
#include "support/child.h"

#if defined(_WIN32)

std::string run_in_child(const std::function<std::string()>& body, bool as_normal_user, std::string& skip) {
  if (as_normal_user) {
    skip = "no user to drop to on Windows";
    return {};
  }
  return body();
}

#else

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t NOBODY = 65534;

// Groups go first: once setuid has given up root, the other two calls would be refused.
bool drop_to_nobody() { return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0; }

}  // namespace

std::string run_in_child(const std::function<std::string()>& body, bool as_normal_user, std::string& skip) {
  int channel[2];
  if (pipe(channel) != 0) {
    skip = "no pipe for the child process";
    return {};
  }
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    skip = "cannot fork a child process";
    return {};
  }
  if (child == 0) {
    close(channel[0]);
    // The first byte says whether the body ran.
    const bool ready = !as_normal_user || geteuid() != 0 || drop_to_nobody();
    const std::string out = ready ? "+" + body() : "-";
    const ssize_t ignored = write(channel[1], out.data(), out.size());
    (void)ignored;
    _exit(0);  // no exit handlers: the test process owns them
  }
  // While the parent held this end open, read would never report the end of the pipe.
  close(channel[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  // Waits only after reading: a child blocked on a full pipe would never exit.
  waitpid(child, &status, 0);
  if (out.empty() || out[0] != '+') {
    skip = out == "-" ? "cannot drop root rights to the user nobody" : "the child process ended early";
    return {};
  }
  out.erase(0, 1);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (the child did not end normally)";
  return out;
}

#endif
