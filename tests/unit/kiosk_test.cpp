// The kiosk supervisor's answers to the ends of the terminal.
#include "app/kiosk.h"

#include <gtest/gtest.h>

namespace {

TEST(Kiosk, OnlyAnEndThatIsNeitherMeantNorRefusedIsStartedAgain) {
  const struct {
    uint32_t status;
    bool restarts;
    const char* text;
  } cases[] = {
      {0, false, "0"},                   // orderly end
      {1, false, "1"},                   // a bad argument (or ended from Task Manager)
      {2, false, "2"},                   // a configuration the terminal refuses
      {3, true, "3"},                    // abort()
      {0xC0000005, true, "0xC0000005"},  // an access violation
      {0xC000013A, true, "0xC000013A"},  // the console closed under it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KioskRestarts(c.status), c.restarts) << c.status;
    EXPECT_EQ(KioskStatusText(c.status), c.text);
  }
}

TEST(Kiosk, PauseDoublesWhileTheTerminalEndsSoonAndStartsOverAfterALongRun) {
  KioskBackoff b;
  const int64_t soon = 500;
  EXPECT_EQ(b.Next(soon), 1000);
  EXPECT_EQ(b.Next(soon), 2000);
  EXPECT_EQ(b.Next(soon), 4000);
  for (int i = 0; i < 10; ++i) b.Next(soon);
  EXPECT_EQ(b.Next(soon), KioskBackoff::kLastMs);    // capped
  EXPECT_EQ(b.Next(KioskBackoff::kSteadyMs), 1000);  // a minute's run: from the start
  EXPECT_EQ(b.Next(soon), 2000);
}

}  // namespace
