// The pseudo-terminals the end-to-end tests make: in a devpts instance of the
// test process's own wherever the kernel allows one, the programs' own ptys
// in the same instance, and a number that stays taken while a terminal of
// the test may still try its old name.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "e2e/harness.h"

namespace e2e {
void PrintTo(PtyHome h, std::ostream* os) {
  *os << (h == PtyHome::OwnDevpts         ? "a devpts of its own"
          : h == PtyHome::OwnDevptsUserNs ? "a devpts of its own in a user namespace"
                                          : "the system's /dev/pts");
}
}  // namespace e2e

namespace {

using e2e::Child;
using e2e::PtyHome;
using e2e::Seconds;

// Whether a process of this user may make a user namespace here, asked of a
// child (a process with threads may not).
bool UserNamespacesAllowed() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && e2e::ExitedWith(status, 0);
}

dev_t DeviceOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

TEST(PtyHome, OwnInstanceWhereverTheKernelAllowsOne) {
  if (UserNamespacesAllowed()) {
    EXPECT_NE(e2e::kPtyHome, PtyHome::Shared);
  }
  if (e2e::kPtyHome == PtyHome::Shared) GTEST_SKIP() << "the system's /dev/pts is shared here";

  // r94sim makes its pty itself (posix_openpt): in the same instance.
  e2e::TempDir dir;
  Child sim;
  ASSERT_TRUE(sim.Start(R94SIM_BIN, {"--pty"}, dir.path()));
  const std::string slave = sim.FirstLine(Seconds(e2e::kStartS));
  ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave << sim.err();
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  const dev_t here = DeviceOf("/dev/pts");
  EXPECT_EQ(DeviceOf(slave), here);
  EXPECT_EQ(DeviceOf(pty.slave()), here);
  // The parent (ctest, a shell) still has the system's.
  const dev_t parents = DeviceOf("/proc/" + std::to_string(::getppid()) + "/root/dev/pts");
  if (parents != 0) {
    EXPECT_NE(parents, here);
  }
}

// After the cable is pulled the name is gone, and no new pty gets the number
// while the test runs: a terminal that retries the old name finds nothing.
TEST(PtyHome, NumberStaysTakenUntilTheTestEnds) {
  struct Case {
    const char* name;
    bool kept;  // the number held by a KeepOpen that is gone before the master
  };
  for (const Case& c : {Case{"pulled", false}, Case{"kept, then pulled", true}}) {
    SCOPED_TRACE(c.name);
    e2e::Pty first;
    ASSERT_TRUE(first.ok());
    const std::string name = first.slave();
    if (c.kept) {
      const e2e::KeepOpen keep(name);
      ASSERT_TRUE(keep.ok());
    }
    first.Close();
    EXPECT_NE(::access(name.c_str(), F_OK), 0) << name << " still there";
    e2e::Pty next;
    ASSERT_TRUE(next.ok());
    EXPECT_NE(next.slave(), name);
  }
}

}  // namespace
