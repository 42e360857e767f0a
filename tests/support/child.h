// Running part of a test in a child process.
#pragma once
#include <functional>
#include <string>

// Runs `body` in a forked child process and returns the text it reported, so
// that the child may change its rights, limits and signals without touching
// the test process. With `as_normal_user` set and the tests running as root
// (who may write any file), the child first drops to the user nobody. When
// the child cannot be started or cannot drop its rights, `skip` says why and
// the result is empty; a child that does not end normally adds a note.
// Windows cannot fork: there the body runs in the test process (ctest gives
// each case a process of its own), and a body that asks for a normal user
// is skipped, as there is no user to drop to.
std::string run_in_child(const std::function<std::string()>& body, bool as_normal_user, std::string& skip);
