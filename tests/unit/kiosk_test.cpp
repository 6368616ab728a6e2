// The kiosk supervisor's answers to the ends of the terminal.
#include "app/kiosk.h"

#include <gtest/gtest.h>

namespace {

// Told by the terminal itself: by its status. Not told (a crash, a kill):
// always, whatever status it left.
TEST(Kiosk, OnlyAnEndThatIsNeitherMeantNorRefusedIsStartedAgain) {
  const struct {
    uint32_t status;
    bool told, restarts;
    const char* text;
  } cases[] = {
      {0, true, false, "0"},                    // orderly end
      {1, true, false, "1"},                    // a bad argument
      {2, true, false, "2"},                    // a configuration the terminal refuses
      {3, true, true, "3"},                     // a status it never gives
      {0, false, true, "0"},                    // taskkill /F under wine
      {1, false, true, "1"},                    // taskkill /F, Task Manager
      {0xC0000005, false, true, "0xC0000005"},  // an access violation
      {0xC000013A, false, true, "0xC000013A"},  // the console closed under it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KioskRestarts(c.status, c.told), c.restarts) << c.status << " " << c.told;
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
