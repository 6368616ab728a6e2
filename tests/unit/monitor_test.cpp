// The link monitor: the band's lines for each state of the link, the band
// drawn only below the panel picture, the pages in place of the picture,
// the keys that switch them, and the screen itself never touched.
#include "app/monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/diag.h"
#include "graphics/geometry.h"
#include "link_fixture.h"
#include "platform/log.h"

namespace {

// Sets the link counters by hand, lets DiagPass judge them at a chosen time, and checks what the
// monitor makes of the result: the band's text, whether the band shows, and the pixels
// ComposeMonitor writes. These go to a buffer of their own, so they can be compared with the
// screen they came from. The clock is the number given to DiagPass, so nothing waits.
constexpr int64_t kS = 1000000;
constexpr int64_t kOpen = 50 * kS;

class Monitor : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // gtest allows one stderr capture at a time, so SetUp cannot run twice without a TearDown
    // between; the loop over the band cases therefore resets the link and the diagnosis itself.
    testing::internal::CaptureStderr();  // the diagnosis' lines
    DiagStart("/dev/ttyUSB0");
  }
  void TearDown() override {
    // Flushed while the capture is still on, so that pending log lines do not end up in the test's
    // own output.
    LogFlush();
    testing::internal::GetCapturedStderr();
    LinkTest::TearDown();
  }
  // The counters of a device opened at kOpen, as the link thread keeps them.
  static void Opened() {
    Bump(LinkCount.opens);
    LinkCount.opened_us = kOpen;
  }
};

struct BandCase {
  const char* name;
  void (*link)();  // what the counters say
  // The value 1 also marks the row without a device, so a look 1 s after an opening is written as
  // -1.
  int64_t now_s;   // seconds after the opening
  const char* first_line;
};

const BandCase kBandCases[] = {
    {"no device", [] {}, 1, "/dev/ttyUSB0: device missing"},
    {"opened, nothing yet", [] {}, -1, "/dev/ttyUSB0: device opened, no frame yet"},
    {"frames", [] { LinkCount.last_frame_us = LinkCount.last_byte_us = kOpen + 2 * kS; }, 3,
     "/dev/ttyUSB0: link up"},
    {"silent", [] {}, 7, "/dev/ttyUSB0: no frames for 7 s"},
    {"garbage", [] { LinkCount.last_byte_us = kOpen + 8 * kS; }, 9,
     "/dev/ttyUSB0: bytes but no valid frame for 9 s"},
};

TEST_F(Monitor, TheBandSaysThePortAndTheState) {
  for (const BandCase& c : kBandCases) {
    SCOPED_TRACE(c.name);
    ComInitState();
    DiagStart("/dev/ttyUSB0");
    if (c.now_s != 1) Opened();
    c.link();
    const int64_t now = kOpen + (c.now_s < 0 ? 1 : c.now_s) * kS;
    DiagPass(kOpen);  // each state through its real way
    DiagPass(now);
    // In the garbage row now is 59 s and the last byte came at 58 s; the 9 s in the text run from
    // the opening at 50 s, as no frame has come.
    EXPECT_EQ(BandLines()[0], c.first_line);
  }
}

TEST_F(Monitor, AMissingDeviceIsSaidByItsCause) {
  LinkReport r;
  EXPECT_EQ(StateText(r), "device missing") << "no cause known";
  r.problem = "in use by another program";
  EXPECT_EQ(StateText(r), "in use by another program");
}

// Without --monitor the first line is there until the link first comes up,
// and not again after; with it, both lines all the time.
TEST_F(Monitor, TheStateLineShowsUntilTheLinkFirstComesUp) {
  MonitorConfigure(false, "");
  DiagPass(kOpen);
  EXPECT_EQ(BandShown(), MonitorBand::State) << "no device";
  Opened();
  DiagPass(kOpen + kS);
  EXPECT_EQ(BandShown(), MonitorBand::State) << "opened, no frame";
  Feed({0xAA, 0x5A, 0x00, 0xFC});
  LinkCount.last_frame_us = LinkCount.last_byte_us = kOpen + 2 * kS;
  DiagPass(kOpen + 2 * kS);
  EXPECT_EQ(BandShown(), MonitorBand::Off) << "link up";
  DiagPass(kOpen + 9 * kS);
  ASSERT_EQ(DiagReport().state, LinkState::Silent);
  EXPECT_EQ(BandShown(), MonitorBand::Off) << "silent after it was up";
  MonitorConfigure(true, "");
  EXPECT_EQ(BandShown(), MonitorBand::Full);
  // Put back by hand, since neither SetUp nor TearDown calls MonitorConfigure.
  MonitorConfigure(false, "");
}

TEST_F(Monitor, TheBandCountsTheRejections) {
  Opened();
  // AA 5A 00 FD fails on its checksum, AA 00 on its type and AA AA on the second start byte. That
  // last byte does not begin a new frame, so 13 counts as stray and not as a wrong type.
  Feed({0xAA, 0x5A, 0x00, 0xFD, 0xAA, 0x00, 0xAA, 0xAA, 0x13});
  DiagPass(kOpen + kS);
  EXPECT_EQ(BandLines()[1],
            "0.0 frames/s   rejected 3: checksum 1, time-out 0, type 1, start 1   stray bytes 1");
}

// A screen of every colour, with the band black as the panel leaves it.
std::vector<uint8_t> Screen() {
  std::vector<uint8_t> s(kScreenW * kScreenH, 0);
  std::mt19937 rng(7);
  for (int i = 0; i < kScreenW * kBandTop; ++i) s[i] = static_cast<uint8_t>(rng() % 16);
  return s;
}

TEST_F(Monitor, TheBandIsDrawnBelowThePanelAndTheScreenIsLeftAlone) {
  Opened();
  DiagPass(kOpen + kS);
  const std::vector<uint8_t> screen = Screen(), before = screen;
  // Screen produces 0 to 15, so a pixel that ComposeMonitor leaves unwritten stands out as 0xEE.
  std::vector<uint8_t> out(screen.size(), 0xEE);
  ComposeMonitor(screen.data(), MonitorBand::Full, MonitorPage::None, out.data());
  EXPECT_EQ(screen, before) << "the screen itself changed";
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + kScreenW * kBandTop, screen.begin()))
      << "the panel picture changed";
  int ink = 0;
  for (int y = kBandTop; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      const uint8_t p = out[y * kScreenW + x];
      if (p == 0) continue;
      ++ink;
      const bool in_a_line =
          (y >= kBandLine1Y && y < kBandLine1Y + 12) || (y >= kBandLine2Y && y < kBandLine2Y + 12);
      EXPECT_TRUE(in_a_line && x >= kBandX) << "ink at " << x << "," << y;
      EXPECT_TRUE(p == kMonitorInk || p == kMonitorBad) << int{p};
    }
  // The loop skips black pixels, so an empty band would pass without this lower bound.
  EXPECT_GT(ink, 300);

  // Without the band the window gets the screen as it is.
  ComposeMonitor(screen.data(), MonitorBand::Off, MonitorPage::None, out.data());
  // The buffer still held the full band, so equality also proves that its ink was overwritten.
  EXPECT_EQ(out, screen);
}

TEST_F(Monitor, TheStateLineAloneIsTheFirstLineOfTheBand) {
  DiagPass(kOpen);
  const std::vector<uint8_t> screen = Screen();
  std::vector<uint8_t> full(screen.size()), state(screen.size());
  ComposeMonitor(screen.data(), MonitorBand::Full, MonitorPage::None, full.data());
  ComposeMonitor(screen.data(), MonitorBand::State, MonitorPage::None, state.data());
  // Index of the first pixel of the second line's top row: before it both pictures must agree,
  // from it on the state picture must be black.
  const size_t line2 = static_cast<size_t>(kBandLine2Y) * kScreenW;
  EXPECT_TRUE(std::equal(state.begin(), state.begin() + line2, full.begin()))
      << "the first line as in the full band";
  EXPECT_TRUE(std::all_of(state.begin() + line2, state.end(), [](uint8_t p) { return p == 0; }))
      << "ink below the first line";
}

TEST_F(Monitor, APageTakesThePicturesPlace) {
  const Bytes u = Pattern(141, 5);
  Feed(Frame('U', u));
  RecvSts(LEN);
  Opened();
  DiagPass(kOpen + kS);
  const std::vector<std::string> lines = LinkPageLines();
  const auto at = std::find(lines.begin(), lines.end(), "U: 141 bytes");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(at[1].substr(0, 16), "    05 0C 13 1A ") << "the first data bytes in hex";
  // Four lines hold 128 bytes and a fifth the remaining 13, so with the heading at 0 the next
  // type's heading is at 6.
  EXPECT_EQ(at[6], "V: none yet") << "141 bytes on five lines of 32";

  const std::vector<uint8_t> screen = Screen();
  std::vector<uint8_t> out(screen.size(), 0xEE);
  ComposeMonitor(screen.data(), MonitorBand::Off, MonitorPage::Link, out.data());
  int ink = 0;
  for (uint8_t p : out) {
    EXPECT_TRUE(p == 0 || p == kMonitorInk) << int{p};
    ink += p != 0;
  }
  EXPECT_GT(ink, 2000) << "the page's text";
}

TEST_F(Monitor, F12AndF11SwitchThePages) {
  struct Step {
    Key key;
    MonitorPage then;
  };
  // Each step starts from the page the previous one left. A page's key opens it, or closes it if
  // it is already shown; the other page's key swaps them, and F5 and F1 change nothing. The last
  // step leaves no page open.
  const Step steps[] = {
      {Key::F12, MonitorPage::Link},    {Key::F12, MonitorPage::None},
      {Key::F11, MonitorPage::Journal}, {Key::F12, MonitorPage::Link},
      {Key::F5, MonitorPage::Link},     {Key::F1, MonitorPage::Link},
      {Key::F11, MonitorPage::Journal}, {Key::F11, MonitorPage::None},
  };
  MonitorConfigure(false, "");
  for (const Step& s : steps) {
    MonitorKey(s.key);
    EXPECT_EQ(MonitorShown(), s.then) << "after key " << int(s.key);
  }
}

}  // namespace
