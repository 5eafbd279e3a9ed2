/*
 * Waits for a forked child by polling waitpid with WNOHANG every 10 ms until it exits or the
 * deadline passes. It turns hangs and abnormal ends into gtest failures returning -1.
 */
#include "testkit/Children.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

namespace testkit {

int WaitForChild(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // On timeout the child is killed and then reaped, so no zombie remains.
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ADD_FAILURE() << "child " << pid << " did not end within the deadline";
    return -1;
  }
  // done differs from pid when waitpid fails (-1).
  if (done != pid || !WIFEXITED(status)) {
    ADD_FAILURE() << "child " << pid << " did not exit normally";
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace testkit
