#include "platform/files/fault.h"

#include <utility>

#include "platform/files/files.h"

namespace {

struct InjectedFailure {
  long nth;
  FileFault fault;
};

// A few failures are enough for any sequence a test walks through: a write,
// then the writes that put it right.
constexpr int MAX_FAILURES = 8;
InjectedFailure failures[MAX_FAILURES] = {};
int failure_count = 0;
long calls = 0;
long folder_looks = 0;
long reads = 0;
long failing_read = 0;  // the first read that fails; 0 for none
int read_error = 0;
long hook_call = 0;  // the call the hook runs before; 0: none
std::function<void()> hook;

}  // namespace

void file_fail_reset() {
  failure_count = 0;
  calls = 0;
  folder_looks = 0;
  reads = 0;
  failing_read = 0;
  read_error = 0;
  hook_call = 0;
  hook = nullptr;
}

void file_fail_reads_from(long nth, int error) {
  if (nth <= 0) return;
  failing_read = nth;
  read_error = error;
}

long file_reads_counted() { return reads; }

bool file_injected_read_failure() {
  ++reads;
  if (failing_read == 0 || reads < failing_read) return false;
  errno = read_error;
  return true;
}

void file_fail_call(long nth, int error, bool short_write) {
  if (nth <= 0 || failure_count == MAX_FAILURES) return;
  failures[failure_count++] = {nth, {true, error, short_write}};
}

long file_calls_counted() { return calls; }
long file_folder_looks_counted() { return folder_looks; }
void file_count_folder_look() { ++folder_looks; }

void file_before_call(long nth, std::function<void()> run) {
  hook_call = nth;
  hook = std::move(run);
}

FileFault file_next_fault() {
  const long call = ++calls;
  if (hook_call == call && hook) {
    // Taken first: the hook's own calls of the write side must not run it again.
    const std::function<void()> run = std::move(hook);
    hook = nullptr;
    hook_call = 0;
    run();
  }
  for (int i = 0; i < failure_count; ++i)
    if (failures[i].nth == call) return failures[i].fault;
  return {};
}

bool file_injected_failure() {
  const FileFault fault = file_next_fault();
  if (fault.fails) errno = fault.error;
  return fault.fails;
}
