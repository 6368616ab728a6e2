/*
 * Builds the monitor's text from the diagnosis report, the last frames taken and the journal,
 * draws it on a copy of the screen or on a blank page, and gives the result to the display.
 * MonitorConfigure and MonitorKey set what is to be shown; NowComposed gathers that with its text
 * into a Composition, and PresentComposed remembers it together with the screen pointer.
 * MonitorFollow compares a new Composition with the remembered one and presents again only when
 * they differ.
 */
#include "app/monitor.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/diag.h"
#include "app/journal.h"
#include "graphics/geometry.h"
#include "graphics/text.h"
#include "link/com.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace {

bool bandOn = false;
MonitorPage shown = MonitorPage::None;
std::string recordingTo;
// The screen last presented (video memory, which stays where it is), for a
// composition that changes while the screen does not.
const uint8_t* last_screen = nullptr;

constexpr int kLineH = 13;
constexpr int kPageTop = 8;
constexpr size_t kHexPerLine = 32;

std::string Rejections(const LinkStats& s) {
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "rejected %" PRIu64 ": checksum %" PRIu64 ", time-out %" PRIu64 ", type %" PRIu64
                ", start %" PRIu64 "   stray bytes %" PRIu64,
                s.Rejected(), s.rejected[0], s.rejected[1], s.rejected[2], s.rejected[3], s.stray);
  return buf;
}

uint8_t StateColour(LinkState s) { return s == LinkState::Up ? kMonitorGood : kMonitorBad; }

void Lines(const Canvas& c, const std::vector<std::string>& lines) {
  int y = kPageTop;
  for (const std::string& l : lines) {
    // A line that would cross the bottom edge is dropped whole, and so are those after it.
    if (y + kLineH > c.h) break;
    CanvasText(c, kBandX, y, l.c_str(), SMALL, kMonitorInk);
    y += kLineH;
  }
}

}  // namespace

void MonitorConfigure(bool band, const std::string& recording) {
  bandOn = band;
  recordingTo = recording;
  shown = MonitorPage::None;
  // Until the next MonitorPresent there is no screen to show again, so MonitorFollow returns at
  // once.
  last_screen = nullptr;
}

void MonitorKey(Key k) {
  const MonitorPage page = k == Key::F12   ? MonitorPage::Link
                           : k == Key::F11 ? MonitorPage::Journal
                                           : MonitorPage::None;
  if (page == MonitorPage::None) return;
  // The key of the page on show closes it; the other page's key goes straight over, so F11 on the
  // link page opens the journal.
  shown = shown == page ? MonitorPage::None : page;
}

MonitorPage MonitorShown() { return shown; }

MonitorBand BandShown() {
  if (bandOn) return MonitorBand::Full;
  // ever_up decides here, not the present state: the state line alone does not come back for a
  // link lost later while ever_up stays set.
  return DiagReport().ever_up ? MonitorBand::Off : MonitorBand::State;
}

std::vector<std::string> BandLines() {
  const LinkReport& r = DiagReport();
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f frames/s   ", r.frames_per_s);
  return {DiagDevice() + ": " + StateText(r), rate + Rejections(r.stats)};
}

std::vector<std::string> LinkPageLines() {
  const LinkReport& r = DiagReport();
  std::vector<std::string> out = {
      "LINK MONITOR    F12: back to the panel    F11: the alarm journal", ""};
  for (const std::string& l : SummaryLines(r)) out.push_back(l);
  out.push_back(recordingTo.empty() ? "not recording" : "recording to " + recordingTo);
  out.push_back("");
  out.push_back("The last frame of each type the terminal took, its data bytes:");
  for (int t = 0; t < kFrameTypes; ++t) {
    const uint8_t* f = LastTaken[t];
    char head[48];
    // A slot holds a frame only when its first byte is its own type letter, 'U' + t. The second
    // byte is then the number of data bytes, and the data starts at index 2.
    if (f[0] != 'U' + t) {
      std::snprintf(head, sizeof head, "%c: none yet", 'U' + t);
      out.push_back(head);
      continue;
    }
    std::snprintf(head, sizeof head, "%c: %u bytes", 'U' + t, f[1]);
    out.push_back(head);
    // For f[1] = 70 the rows start at 0, 32 and 64, the last with 6 bytes; a frame without data
    // gets no row.
    for (size_t at = 0; at < f[1]; at += kHexPerLine) {
      std::string hex = "   ";
      for (size_t i = at; i < at + kHexPerLine && i < f[1]; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02X", f[2 + i]);
        hex += b;
      }
      out.push_back(hex);
    }
  }
  return out;
}

std::vector<std::string> JournalPageLines() {
  std::vector<std::string> out = {
      "ALARM JOURNAL    F11: back to the panel    F12: the link monitor", ""};
  const std::vector<JournalEntry>& recent = JournalRecent();
  if (recent.empty()) out.push_back("nothing since the start");
  // The newest last, as many as the page holds.
  constexpr size_t kRoom = (kScreenH - kPageTop) / kLineH - 2;
  // The 2 taken off kRoom are the title and the blank line under it. With 480 screen rows kRoom is
  // (480 - 8) / 13 - 2 = 34, so of 40 entries the first shown is index 6.
  const size_t first = recent.size() > kRoom ? recent.size() - kRoom : 0;
  for (size_t i = first; i < recent.size(); ++i) {
    const JournalEntry& e = recent[i];
    char mode[16];
    std::snprintf(mode, sizeof mode, " [mode %02X]", e.mode);
    out.push_back(LocalTimeText(e.wall_ms).substr(0, 23) + "  " + JournalText(e) + mode);
  }
  return out;
}

// `out` needs kScreenW * kScreenH bytes and must not overlap `screen`, since the picture is copied
// with memcpy. A page takes the whole picture: neither `screen` nor `band` is looked at then.
void ComposeMonitor(const uint8_t* screen, MonitorBand band, MonitorPage page, uint8_t* out) {
  const Canvas c{out, kScreenW, kScreenH};
  if (page != MonitorPage::None) {
    std::memset(out, 0, static_cast<size_t>(kScreenW) * kScreenH);
    Lines(c, page == MonitorPage::Link ? LinkPageLines() : JournalPageLines());
    return;
  }
  std::memcpy(out, screen, static_cast<size_t>(kScreenW) * kScreenH);
  if (band == MonitorBand::Off) return;
  // The band is black in the screen; only its text is drawn.
  const std::vector<std::string> lines = BandLines();
  // This must stay the same text that BandLines puts before the state, because its length is where
  // the first line is split: for a device "COM3" the state begins at byte 6. The port is drawn in
  // plain ink and the rest, from the x CanvasText returned, in the state's colour.
  const std::string port = DiagDevice() + ": ";
  const int x = CanvasText(c, kBandX, kBandLine1Y, port.c_str(), SMALL, kMonitorInk);
  CanvasText(c, x, kBandLine1Y, lines[0].c_str() + port.size(), SMALL,
             StateColour(DiagReport().state));
  if (band == MonitorBand::Full)
    CanvasText(c, kBandX, kBandLine2Y, lines[1].c_str(), SMALL, kMonitorInk);
}

namespace {

// What the composition shows besides the screen: the band and the page with
// their lines, and the colour of the link's state.
struct Composition {
  MonitorBand band = MonitorBand::Off;
  MonitorPage page = MonitorPage::None;
  // NowComposed sets this only when the band is drawn; behind a page it stays Up, so the colour of
  // a band nobody sees causes no new present.
  LinkState state = LinkState::Up;
  std::vector<std::string> lines;
  // Compares the members one by one, so a member added here also takes part in MonitorFollow's
  // check.
  bool operator==(const Composition&) const = default;
};

Composition NowComposed() {
  Composition c;
  c.band = BandShown();
  c.page = shown;
  if (c.page != MonitorPage::None) {
    // Only the text on show is built; with no page and no band the lines stay empty and the
    // comparison costs next to nothing.
    c.lines = c.page == MonitorPage::Link ? LinkPageLines() : JournalPageLines();
  } else if (c.band != MonitorBand::Off) {
    c.lines = BandLines();
    c.state = DiagReport().state;
  }
  return c;
}

// What was composed with the screen last presented.
Composition composed_with;

void PresentComposed(const uint8_t* screen, Composition c) {
  last_screen = screen;
  const MonitorBand band = c.band;
  const MonitorPage page = c.page;
  // The lines are kept for the next comparison only; ComposeMonitor builds its own from the same
  // report and journal.
  composed_with = std::move(c);
  // With nothing to add, the screen itself is presented without a copy.
  if (band == MonitorBand::Off && page == MonitorPage::None) return DisplayPresent(screen);
  static uint8_t composed[kScreenW * kScreenH];
  ComposeMonitor(screen, band, page, composed);
  DisplayPresent(composed);
}

}  // namespace

void MonitorPresent(const uint8_t* screen) {
  // Headless nothing is shown: no composition either.
  if (!DisplayHasWindow()) return DisplayPresent(screen);
  PresentComposed(screen, NowComposed());
}

void MonitorFollow() {
  if (!DisplayHasWindow() || !last_screen) return;
  Composition now = NowComposed();
  if (now == composed_with) return;
  PresentComposed(last_screen, std::move(now));
}
