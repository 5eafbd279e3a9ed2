/*
 * Checks CResourceMutex, a lock by name that only one holder may own at a time. A forked child
 * holds it, so Open here fails and shows the given text through the host once, while other names
 * stay free. Killing the child frees the lock, and Close or the destructor release it as well.
 */
#include "host/ResourceMutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testkit/RecordingHost.h"
#include "testkit/TestRoot.h"

namespace {

class ResourceMutexTest : public testkit::TestRoot {
 protected:
  // Starts a process that holds the guard `name` until it is killed; returns
  // once the lock is taken.
  pid_t HoldInOtherProcess(const std::string& name) {
    // The pipe lets the parent wait until the child has reported whether it got the lock.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      CResourceMutex guard(name);
      char ok = guard.Open(nullptr, "") ? '1' : '0';
      (void)!write(ready[1], &ok, 1);
      // The child sleeps holding the lock and never returns into the test; only the kill ends it.
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, '1');
    return pid;
  }
  testkit::RecordingHost m_host;
};

TEST_F(ResourceMutexTest, HeldByAnotherProcessIsRefusedWithTheTextAndFreedWhenTheHolderDies) {
  pid_t holder = HoldInOtherProcess("DUERR_DBSWIN");
  ASSERT_GT(holder, 0);
  const std::string text = ResourceInUseText("DUERR_DBSWIN");
  EXPECT_EQ(text, "DUERR_DBSWIN-Anbindung wird bereits von einer anderen Mox-Instanz verwendet!");
  {
    CResourceMutex guard("DUERR_DBSWIN");
    EXPECT_FALSE(guard.Open(nullptr, text));
    EXPECT_FALSE(guard.IsOpen());
    CResourceMutex other("Sidexis");  // other names are not affected
    EXPECT_TRUE(other.Open(nullptr, ResourceInUseText("Sidexis")));
  }
  ASSERT_EQ(m_host.Texts(), std::vector<std::string>{text});

  // A crashed holder: the kernel frees the lock.
  kill(holder, SIGKILL);
  // Reaping the child makes sure it is gone before the lock is tried again.
  waitpid(holder, nullptr, 0);
  CResourceMutex guard("DUERR_DBSWIN");
  EXPECT_TRUE(guard.Open(nullptr, text));
  EXPECT_TRUE(guard.Open(nullptr, text));  // already ours
  // The second Open on a held guard shows no box, so the only text is still the one from the
  // refusal above.
  EXPECT_EQ(m_host.Texts().size(), 1u);
}

TEST_F(ResourceMutexTest, ReleasedByTheDestructorOrClose) {
  {
    CResourceMutex first("Archiv");
    ASSERT_TRUE(first.Open(nullptr, "x"));
    // The lock is refused to a second guard even inside the same process.
    CResourceMutex second("Archiv");
    EXPECT_FALSE(second.Open(nullptr, ""));  // no text: no box
    first.Close();
    EXPECT_TRUE(second.Open(nullptr, "x"));
  }
  CResourceMutex again("Archiv");
  EXPECT_TRUE(again.Open(nullptr, "x"));
  EXPECT_TRUE(m_host.Texts().empty());
}

}  // namespace
