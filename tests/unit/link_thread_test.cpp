// The link thread against the ways a process can end.
#include "platform/link_thread.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "child.h"
#include "platform/quit.h"

namespace {

// A library that ends the process with exit() while the link runs (Xlib's
// own error handlers do) must not turn that into an abort: the thread is
// stopped on the way out and the status is the one given.
TEST(LinkThread, AnExitWhileItRunsEndsWithThatStatus) {
  const int status = child::Run(
      [] {
        BlockQuitSignals();
        if (InitCOM("/nonexistent/r94-device") != 0) return 100;
        std::exit(7);
      },
      false);
  EXPECT_EQ(status, 7) << "-1: the process did not end by itself or was killed by a signal";
}

}  // namespace
