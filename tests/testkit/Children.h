// Forked children of a test, waited for with a deadline: a child that hangs
// is killed and fails the test instead of stopping the suite.
#pragma once
#include <sys/types.h>

#include <chrono>

namespace testkit {

// The deadline every wait of a test has (the ctest time-out is longer).
constexpr std::chrono::seconds kTestDeadline{60};

// The child's exit code; -1 (with a test failure) when it was killed by a
// signal or did not end before the deadline (it is killed then).
int WaitForChild(pid_t pid, std::chrono::steady_clock::time_point deadline);

}  // namespace testkit
