// The wake-up of network publishing's thread (platform/net.h), on each
// system's twin: given from anywhere, never lost, taken by the wait.
#include <gtest/gtest.h>

#include <thread>

#include "platform/net.h"

namespace {

TEST(NetWake, WakeUpsBeforeTheWaitAreOneAndTheWaitTakesThem) {
  const int w = NetWakeOpen();
  ASSERT_GE(w, 0);
  EXPECT_FALSE(NetWait(w, -1, false, 0).woken);
  NetWake(w);
  NetWake(w);
  NetWake(w);
  EXPECT_TRUE(NetWait(w, -1, false, 0).woken);
  EXPECT_FALSE(NetWait(w, -1, false, 0).woken);
  NetWakeClose(w);
}

TEST(NetWake, AnotherThreadEndsAWaitWithNoLimit) {
  const int w = NetWakeOpen();
  ASSERT_GE(w, 0);
  std::thread other([w] { NetWake(w); });
  const NetReady r = NetWait(w, -1, false, -1);
  other.join();
  EXPECT_TRUE(r.woken);
  EXPECT_FALSE(r.readable || r.writable);
  NetWakeClose(w);
}

}  // namespace
