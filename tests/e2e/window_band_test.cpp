// The black band below the panel in a real window: until the link first
// comes up it says why (with --monitor or without), with the fill fit it
// shows in the rows under the picture, and a scale the screen cannot hold
// gives a window that the screen does hold.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <string>

#include "e2e/band.h"
#include "e2e/window.h"
#include "wire.h"

namespace {

using e2e::Bytes;
using e2e::Drawn;
using e2e::kWaitS;
using e2e::Placement;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

constexpr int kInk = 14, kBad = 13;

void StopCleanly(e2e::Child& c) {
  ASSERT_TRUE(c.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status)) << "no exit after the signal";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nstderr:\n" << c.err();
}

// Pixels of the black band (screen rows 376..479) that are not black, the
// screen centred at scale 1.
int BandInk(const std::string& display, Window win) {
  xvfb::Image img;
  if (!xvfb::Capture(display, win, &img) || img.w < 640 || img.h < 480) return -1;
  const int ox = (img.w - 640) / 2, oy = (img.h - 480) / 2;
  int ink = 0;
  for (int y = 376; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ink += img.At(ox + x, oy + y) != 0;
  return ink;
}

// A port another program holds: the band says so without --monitor; once
// frames come it goes, and stays away when the controller falls silent.
TEST(CauseInTheBand, UntilTheLinkComesUpWithoutTheMonitor) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(::flock(pty.held_slave(), LOCK_EX | LOCK_NB), 0);
  e2e::PanelWindow w;
  ASSERT_TRUE(w.StartServer(e2e::kSlowRepeat));
  ASSERT_TRUE(w.StartPanel({"--device", pty.slave(), "--scale", "1"}, dir.path()));
  ASSERT_TRUE(w.panel.WaitStderr("in use by another program", Seconds(kWaitS)));

  int width = 0;
  const auto cause =
      Drawn(12, 384, {{pty.slave() + ": ", kInk}, {"in use by another program", kBad}}, &width);
  std::string why;
  EXPECT_TRUE(
      e2e::WaitFor(Seconds(kWaitS),
                   [&] { return e2e::Shows(w.display(), w.window, cause, 12, 384, width, &why); }))
      << "the cause: " << why;

  ASSERT_EQ(::flock(pty.held_slave(), LOCK_UN), 0);
  const Bytes frame = wire::Frame('Z', {});
  EXPECT_TRUE(e2e::WaitFor(Seconds(kWaitS),
                           [&] {
                             pty.Write(frame);
                             pty.Pending();
                             return BandInk(w.display(), w.window) == 0;
                           }))
      << "the band still has ink once frames came\n"
      << w.panel.CollectedErr();
  ASSERT_TRUE(w.panel.WaitStderr(": no frames for 5 s\n", Seconds(kWaitS))) << w.panel.err();
  EXPECT_EQ(BandInk(w.display(), w.window), 0) << "back after the link was up once";
  StopCleanly(w.panel);
}

// With the monitor the band's state is the cause too, not "device missing".
TEST(CauseInTheBand, TheMonitorSaysTheCause) {
  TempDir dir;
  const std::string path = dir.File("ttyR94");
  e2e::PanelWindow w;
  ASSERT_TRUE(w.StartServer(e2e::kSlowRepeat));
  ASSERT_TRUE(w.StartPanel({"--device", path, "--scale", "1", "--monitor"}, dir.path()));
  int width = 0;
  const auto cause = Drawn(12, 384, {{path + ": ", kInk}, {"not found", kBad}}, &width);
  std::string why;
  EXPECT_TRUE(e2e::WaitFor(Seconds(kWaitS), [&] {
    return e2e::Shows(w.display(), w.window, cause, 12, 384, width, &why);
  })) << why;
  StopCleanly(w.panel);
}

// The fill fit on a 1280 x 1024 screen: the picture 1280 x 544 at row 240,
// 240 rows under it; the band there at scale 2, screen row 376 at row 784.
// Either renderer.
class FillFit : public ::testing::TestWithParam<const char*> {};

TEST_P(FillFit, ShowsTheBandInTheRowsUnderThePicture) {
  TempDir dir;
  const std::string path = dir.File("ttyR94");
  e2e::PanelWindow w;
  ASSERT_TRUE(w.StartServer(e2e::kSlowRepeat));
  ASSERT_TRUE(w.StartPanel(
      {"--device", path, "--fit", "fill", "--fullscreen", "--monitor", "--renderer", GetParam()},
      dir.path()));
  int width = 0;
  const auto cause = Drawn(12, 384, {{path + ": ", kInk}, {"not found", kBad}}, &width);
  const Placement at{0, 784 - 376 * 2, 2};
  std::string why = "no full-screen window";
  EXPECT_TRUE(e2e::WaitFor(Seconds(kWaitS), [&] {
    xvfb::Image img;
    return xvfb::Capture(w.display(), w.window, &img) && img.w == 1280 && img.h == 1024 &&
           e2e::ShowsIn(img, cause, 12, 384, width, at, &why);
  })) << why;
  StopCleanly(w.panel);
}

INSTANTIATE_TEST_SUITE_P(Renderers, FillFit, ::testing::Values("surface", "accelerated"),
                         [](const auto& info) { return std::string(info.param); });

// --- A scale the screen cannot hold ----------------------------------------------

struct ScaleCase {
  const char* name;
  std::vector<std::string> args;
  int w, h;  // the window at the scale that fits
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleTooLarge : public ::testing::TestWithParam<ScaleCase> {};

// No window manager on 1280 x 1024: --scale 3 would make a window larger
// than the screen, partly off it; the largest scale that fits, said once.
TEST_P(ScaleTooLarge, GivesTheLargestThatFitsOnTheScreenAndSaysSo) {
  TempDir dir;
  e2e::PanelWindow w;
  ASSERT_TRUE(w.StartServer(e2e::kSlowRepeat));
  std::vector<std::string> args = {"--device", dir.File("ttyR94"), "--scale", "3"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  ASSERT_TRUE(w.StartPanel(args, dir.path()));
  ASSERT_TRUE(w.panel.WaitStderr("does not fit", Seconds(kWaitS))) << w.panel.err();
  EXPECT_NE(
      w.panel.err().find("r94panel: --scale 3 does not fit the screen (1280 x 1024): scale 2"),
      std::string::npos)
      << w.panel.err();
  xvfb::Connection c(w.display());
  ASSERT_TRUE(c.get());
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(c.get(), w.window, &a));
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(c.get(), w.window, DefaultRootWindow(c.get()), 0, 0, &x, &y, &child);
  EXPECT_EQ(a.width, GetParam().w);
  EXPECT_EQ(a.height, GetParam().h);
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + a.width, 1280);
  EXPECT_LE(y + a.height, 1024);
  StopCleanly(w.panel);
  EXPECT_EQ(e2e::Child::Count(w.panel.err(), "does not fit"), 1);
}

INSTANTIATE_TEST_SUITE_P(Fits, ScaleTooLarge,
                         ::testing::Values(ScaleCase{"Whole", {}, 1280, 960},
                                           ScaleCase{"Fill", {"--fit", "fill"}, 1280, 544}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
