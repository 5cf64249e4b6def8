#pragma once
// Runs a command in a child process and waits for it, as the JVM testbed programs do: the
// testbed stays in the parent, whose ioctl handlers answer the child's device requests.

#include <functional>

// Runs argv[0] with its arguments (argv ends with a null pointer). In the child, prepare
// runs first; when it fails the child exits with 127. prepare runs in the child of a
// threaded process, where a lock that another thread held at the fork stays taken for good:
// it may make plain system calls only, none that umockdev's preload library wraps (chdir,
// open and the other path calls take its lock) and none that allocates. Returns the child's exit status,
// 128 + the number of the signal that ended it, or 2 when the child cannot be started or
// waited for; messages start with strProgram.
int RunChildCommand(const char* strProgram, char** argv, const std::function<bool()>& prepare = {});
