// What a picture costs from the records to the window, side by side in one
// run: every mode code's Screen() pass next to a plain memset of a 320 x 240
// frame (the heaviest and the median named), the index-to-pixel conversion
// with the plain and the vector kernel at scales 1 to 3, and one present of
// a changed X read-out (and of a whole new screen) at scales 1, 2 and 3 on
// the path the terminal chooses, in a real window: on a private Xvfb when
// there is one, else on SDL's offscreen driver. A summary follows the
// benchmark's own table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/panel.h"
#include "graphics/vram.h"
#include "link/records.h"
#include "platform/display.h"
#include "screens/screen.h"

namespace {

using Picture = std::vector<uint8_t>;

// ---- Screens ---------------------------------------------------------------

void BM_Memset(benchmark::State& state) {
  std::vector<uint8_t> frame(kFrameW * kFrameH);
  char c = 0;
  for (auto _ : state) {
    std::memset(frame.data(), c++ & 15, frame.size());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}

// Records that give the screens something to draw: positions, a travel for
// the bar graphs, a dwell count, the LCD lines.
void Records(uint8_t rezim) {
  ClearRecords();
  InitScr();
  auto put3 = [](uint8_t* f, int32_t v) {
    f[0] = static_cast<uint8_t>(v >> 16);
    f[1] = static_cast<uint8_t>(v >> 8);
    f[2] = static_cast<uint8_t>(v);
  };
  put3(DATA3.XOSX, 123456);
  put3(DATA3.XOSA, -2500);
  put3(DATA3.ZOSA, 40000);
  put3(DATA3.LKON, 200000);
  put3(DATA3.ZOSX, 50000);
  put3(DATA3.LUSTUL, 150000);
  put3(DATA3.PUSTUL, 20000);
  DATA3.VAR[2] = 0x30;
  std::memcpy(DATA3.LCD1, "R94 BENCH LINE 1", 16);
  std::memcpy(DATA3.LCD2, "R94 BENCH LINE 2", 16);
  DATA3.REZIM = rezim;
}

void BM_Screen(benchmark::State& state) {
  Records(static_cast<uint8_t>(state.range(0)));
  for (auto _ : state) {
    Screen();
    benchmark::ClobberMemory();
  }
}

// A pass that finds nothing the screen reads changed: all it costs before
// the picture is left standing.
void BM_SkippedPass(benchmark::State& state) {
  Records(static_cast<uint8_t>(state.range(0)));
  Screen();
  for (auto _ : state) benchmark::DoNotOptimize(ScreenUnchanged());
}

// One code per screen function: the codes with a screen of their own, and
// the first of those without (the screen most codes share).
std::vector<int> ModeCodes(int* no_screen) {
  std::vector<int> codes;
  std::map<ScreenFn, int> uses;
  for (int c = 0; c < 256; ++c) {
    const ScreenFn f = ScreenOf(static_cast<uint8_t>(c));
    if (uses[f]++ == 0) codes.push_back(c);
  }
  const auto most = std::max_element(
      uses.begin(), uses.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
  for (int c : codes)
    if (ScreenOf(static_cast<uint8_t>(c)) == most->first) *no_screen = c;
  return codes;
}

// ---- Conversion ------------------------------------------------------------

template <bool kPlain>
void BM_Convert(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  Records(0);
  Screen();
  uint32_t px[16];
  PaletteToRgb(PALETTE, px);
  std::vector<uint32_t> out(static_cast<size_t>(kDisplayW) * kDisplayH * scale * scale);
  const ScreenRect all{0, 0, kDisplayW, kDisplayH};
  for (auto _ : state) {
    (kPlain ? ConvertRectPlain : ConvertRect)(ScreenPixels(), all, px, scale, out.data(),
                                              kDisplayW * scale);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(kPlain ? "plain" : ConvertKernel());
}

// ---- Presents --------------------------------------------------------------

pid_t server = -1;
std::string video = "SDL's offscreen driver";

// Xvfb on a free display; it writes the display's number once it takes
// connections. "" when there is none.
std::string StartXvfb() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";
  server = fork();
  if (server == 0) {
    dup2(fds[1], 3);  // dup2 clears close-on-exec
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "2048x1600x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char buf[16];
  ssize_t n;
  while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 &&
         (n = read(fds[0], buf, sizeof buf)) > 0)
    number.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (number.find('\n') == std::string::npos) return "";
  std::string display(1, ':');
  for (const char c : number) {
    if (c == '\n') break;
    display.push_back(c);
  }
  return display;
}

void StopXvfb() {
  if (server <= 0) return;
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  server = -1;
}

// A private X server for the window unless the caller gave one; SDL's
// offscreen driver (no window system at all) when none can be had.
void ChooseVideo() {
  if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) {
    video = std::string("the X server ") + std::getenv("DISPLAY");
    return;
  }
  const std::string display = StartXvfb();
  if (!display.empty()) {
    setenv("DISPLAY", display.c_str(), 1);
    video = "a private Xvfb";
    return;
  }
  StopXvfb();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

Picture Manual(int32_t x) {
  Records(0);
  DATA3.XOSX[0] = static_cast<uint8_t>(x >> 16);
  DATA3.XOSX[1] = static_cast<uint8_t>(x >> 8);
  DATA3.XOSX[2] = static_cast<uint8_t>(x);
  Screen();
  return Picture(ScreenPixels(), ScreenPixels() + kDisplayW * kDisplayH);
}

std::string path_name;

// Each iteration one present of a picture that differs from the last: in
// the X read-out only, or (whole) everywhere.
void BM_Present(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const bool whole = state.range(1) != 0;
  // The pictures first, while the display is still headless.
  DisplayConfigure(true, 0, false, "");
  const Picture a = Manual(1000), b = whole ? Picture(a.size(), 3) : Manual(-2345);
  DisplayConfigure(false, scale, false, "bench");
  DisplayConfigurePresent(Renderer::Auto, false);
  if (DisplayOpen(PALETTE) != 0) {
    state.SkipWithError(DisplayError());
    return;
  }
  path_name = DisplayPathName();
  DisplayPresent(a.data());
  bool flip = false;
  for (auto _ : state) {
    DisplayPresent((flip = !flip) ? b.data() : a.data());
  }
  DisplayClose();
  DisplayConfigure(true, 0, false, "");
  state.SetLabel(path_name);
}

// The fill fit's conversion on the CPU, for an output of w x h: the whole
// band, or only what the X read-out's change covers (each iteration one
// picture that differs from the last).
void BM_Fill(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool whole = state.range(2) != 0;
  DisplayConfigure(true, 0, false, "");
  const Picture a = Manual(1000), b = Manual(-2345);
  Picture shown = a;
  ScreenRect rects[kMaxChanges];
  const int n = FindChanges(b.data(), shown.data(), rects);
  uint32_t px[16];
  PaletteToRgb(PALETTE, px);
  FillScaler fill;
  fill.Setup(FitPicture(FitMode::Fill, w, h));
  const ScreenRect d = fill.fit().dst;
  std::vector<uint32_t> out(static_cast<size_t>(d.w) * d.h);
  bool flip = false;
  for (auto _ : state) {
    const uint8_t* picture = (flip = !flip) ? b.data() : a.data();
    if (whole) {
      fill.Convert(picture, px, d, out.data(), d.w);
    } else {
      for (int i = 0; i < n; ++i) {
        const ScreenRect o = fill.OutputOf(rects[i]);
        fill.Convert(picture, px, o,
                     out.data() + static_cast<size_t>(o.y - d.y) * d.w + (o.x - d.x), d.w);
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// ---- Summary ---------------------------------------------------------------

// Keeps each benchmark's CPU time per iteration, in seconds.
class Collect : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        cpu[r.benchmark_name()] =
            r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
  }
  std::map<std::string, double> cpu;
};

void Summary(const Collect& c, const std::vector<int>& codes, int no_screen) {
  const auto at = [&](const std::string& name) {
    const auto it = c.cpu.find(name);
    return it == c.cpu.end() ? -1.0 : it->second;
  };
  const double memset = at("BM_Memset");
  if (memset <= 0) return;
  std::printf("\nScreen() passes against a 320 x 240 memset (%.2f us):\n", memset * 1e6);
  struct Row {
    int code;
    double ratio;
  };
  std::vector<Row> rows;
  for (int code : codes) {
    const double t = at("BM_Screen/mode:" + std::to_string(code));
    if (t > 0) rows.push_back({code, t / memset});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.ratio > y.ratio; });
  for (const Row& r : rows)
    std::printf("  mode %3d%s  %6.1f x\n", r.code,
                r.code == no_screen ? " (and every code without a screen)" : "", r.ratio);
  if (!rows.empty())
    std::printf("  heaviest: mode %d, %.1f x; median: mode %d, %.1f x\n", rows.front().code,
                rows.front().ratio, rows[rows.size() / 2].code, rows[rows.size() / 2].ratio);

  std::printf("\nThe whole screen to pixels (us): scale   plain   %s\n", ConvertKernel());
  for (int s = 1; s <= 3; ++s)
    std::printf("                                  %d %9.1f %7.1f\n", s,
                at("BM_Convert<true>/scale:" + std::to_string(s)) * 1e6,
                at("BM_Convert<false>/scale:" + std::to_string(s)) * 1e6);

  std::printf("\nThe fill fit on the CPU (us): output     read-out  whole band\n");
  for (const char* size : {"1024/h:768", "1366/h:768", "1920/h:1080"})
    std::printf("                              %-11s %8.1f %11.1f\n", size,
                at(std::string("BM_Fill/w:") + size + "/whole:0") * 1e6,
                at(std::string("BM_Fill/w:") + size + "/whole:1") * 1e6);

  std::printf("\nOne present, %s on %s (us of CPU): scale  read-out  whole screen\n",
              path_name.c_str(), video.c_str());
  for (int s = 1; s <= 3; ++s)
    std::printf("                                                %d %9.1f %13.1f\n", s,
                at("BM_Present/scale:" + std::to_string(s) + "/whole:0") * 1e6,
                at("BM_Present/scale:" + std::to_string(s) + "/whole:1") * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ChooseVideo();
  int no_screen = -1;
  const std::vector<int> codes = ModeCodes(&no_screen);
  benchmark::RegisterBenchmark("BM_Memset", BM_Memset);
  for (int code : codes)
    benchmark::RegisterBenchmark("BM_Screen", BM_Screen)->ArgName("mode")->Arg(code);
  benchmark::RegisterBenchmark("BM_SkippedPass", BM_SkippedPass)->ArgName("mode")->Arg(0);
  benchmark::RegisterBenchmark("BM_Convert<true>", BM_Convert<true>)
      ->ArgName("scale")
      ->DenseRange(1, 3);
  benchmark::RegisterBenchmark("BM_Convert<false>", BM_Convert<false>)
      ->ArgName("scale")
      ->DenseRange(1, 3);
  benchmark::RegisterBenchmark("BM_Fill", BM_Fill)
      ->ArgNames({"w", "h", "whole"})
      ->Args({1024, 768, 0})
      ->Args({1024, 768, 1})
      ->Args({1366, 768, 0})
      ->Args({1366, 768, 1})
      ->Args({1920, 1080, 0})
      ->Args({1920, 1080, 1});
  benchmark::RegisterBenchmark("BM_Present", BM_Present)
      ->ArgNames({"scale", "whole"})
      ->ArgsProduct({{1, 2, 3}, {0, 1}});
  Collect report;
  benchmark::RunSpecifiedBenchmarks(&report);
  Summary(report, codes, no_screen);
  benchmark::Shutdown();
  StopXvfb();
  return 0;
}
