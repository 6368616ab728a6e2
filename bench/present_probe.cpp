// r94presentprobe: what one r94panel in a window costs, seen from outside,
// on the X server of $DISPLAY (bench/present_e2e.sh starts an Xvfb for it).
//
//   r94presentprobe --panel PATH --scale N [--seconds S] [-- PANEL-ARGS...]
//
// It starts the panel on a pseudo-terminal of its own and prints one line:
//   first_ms    exec to the first picture (the panel's grey in the window)
//   maps        how often a window of the panel was mapped until then
//   cpu25/cpu79 the whole process's CPU, % of one core, while 'U' frames of
//               the manual screen come 25 / 79 times a second, each with a
//               new X read-out
//   cpu79same   the same with every frame alike (nothing to show)
//   cpu79pieces 79 changing frames a second, each written in 16-byte
//               pieces about as far apart as a UART's FIFO delivers them
//   b2p_ms      a frame's last byte to the changed pixels in the window
//               (median of 25, after a quiet pause each)
//   line_b2p_ms / line_b2p_p99_ms  the same while frames come 79 times a
//               second (median and 99th percentile of about 400 frames; a
//               frame never seen before the next counts as that long)
//   rss_mb      peak resident memory; threads at the end
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/frames.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

struct Args {
  std::string panel;
  int scale = 1;
  int seconds = 10;
  bool wayland = false;  // the panel is a client of the Wayland compositor of the environment
  std::vector<std::string> extra;
};

bool Parse(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    if (s == "--") {
      for (++i; i < argc; ++i) a->extra.push_back(argv[i]);
    } else if (s == "--panel" && i + 1 < argc) {
      a->panel = argv[++i];
    } else if (s == "--scale" && i + 1 < argc) {
      a->scale = std::atoi(argv[++i]);
    } else if (s == "--wayland") {
      a->wayland = true;
    } else if (s == "--seconds" && i + 1 < argc) {
      a->seconds = std::atoi(argv[++i]);
    } else {
      return false;
    }
  }
  return !a->panel.empty() && a->scale >= 1 && a->seconds >= 1;
}

// The controller's end of the line: frames out, whatever the panel says read
// and thrown away (a full pty would stall the panel's sends).
class Line {
 public:
  bool Open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0)
      return false;
    slave_ = name;
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    held_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    drain_ = std::thread([this] {
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
          uint8_t buf[512];
          while (read(master_, buf, sizeof buf) > 0) heard_ = true;
        }
      }
    });
    return true;
  }
  ~Line() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    if (held_ >= 0) close(held_);
    if (master_ >= 0) close(master_);
  }
  const std::string& slave() const { return slave_; }
  // Whether the panel has sent anything yet.
  bool heard() const { return heard_; }

  // A 'U' frame of the manual screen with X at `x` thousandths, written in
  // `piece`-byte writes `gap` apart (0: whole).
  void SendX(int32_t x, size_t piece = 0,
             std::chrono::microseconds gap = std::chrono::microseconds(0)) {
    SimRecords r{};
    r.d3.REZIM = 0;
    const uint32_t v = static_cast<uint32_t>(x) & 0xFFFFFF;
    r.d3.XOSX[0] = static_cast<uint8_t>(v >> 16);
    r.d3.XOSX[1] = static_cast<uint8_t>(v >> 8);
    r.d3.XOSX[2] = static_cast<uint8_t>(v);
    uint8_t frame[kMaxFrame];
    const size_t n = RecordFrame(r, 'U', frame);
    size_t done = 0;
    while (done < n) {
      const size_t want = piece ? std::min(piece, n - done) : n - done;
      if (piece && done > 0) std::this_thread::sleep_for(gap);
      const ssize_t w = write(master_, frame + done, want);
      if (w > 0) {
        done += static_cast<size_t>(w);
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        pollfd p{master_, POLLOUT, 0};
        poll(&p, 1, 100);
      }
    }
  }

 private:
  int master_ = -1, held_ = -1;
  std::string slave_;
  std::thread drain_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> heard_{false};
};

std::string ProcField(pid_t pid, const std::string& key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// utime + stime of the whole process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  unsigned long long ut = 0, st = 0;
  // Fields from the state (3rd) on; utime is the 14th, stime the 15th.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) ut = std::stoull(field);
    if (i == 15) st = std::stoull(field);
  }
  return static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Frames at `rate` a second for `seconds`, X changing with each; returns the
// process's CPU over that time as % of one core (after a one-second start).
// `step` 0 sends the same frame every time; `piece` writes each in pieces.
double CpuAtRate(Line* line, pid_t pid, int rate, int seconds, int32_t* x, int step = 1111,
                 size_t piece = 0) {
  const auto period = std::chrono::nanoseconds(1000000000LL / rate);
  // 16 bytes at 115200 baud, 11 bits each.
  const auto gap = std::chrono::microseconds(1528);
  auto next = Clock::now();
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      next += period;
      std::this_thread::sleep_until(next);
      *x += step;
      line->SendX(*x, piece, gap);
    }
  };
  run(rate);
  const double c0 = CpuSeconds(pid);
  const auto t0 = Clock::now();
  run(rate * seconds);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  return 100.0 * (CpuSeconds(pid) - c0) / wall;
}

struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

bool Grab(Display* d, Window w, const Area& r, std::vector<uint32_t>* out) {
  XImage* img = XGetImage(d, w, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
  if (!img) return false;
  out->resize(static_cast<size_t>(r.w) * r.h);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      (*out)[static_cast<size_t>(y) * r.w + x] = static_cast<uint32_t>(XGetPixel(img, x, y));
  XDestroyImage(img);
  return true;
}

std::string Name(Display* d, Window w) {
  char* name = nullptr;
  std::string s;
  if (XFetchName(d, w, &name) && name) {
    s = name;
    XFree(name);
  }
  return s;
}

// Ends the panel: SIGTERM, then SIGKILL after 10 s.
void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The Wayland run: from the panel's first bytes on the line (its window is
// up by then) the same frame rates; first_ms is exec to that first message, and the
// figures of the window's pixels are left out (b2p_ms -1).
int Wayland(const Args& a, Line* line, pid_t pid, const char* dir, Clock::time_point t0) {
  while (!line->heard() && MsSince(t0) < 30000 && waitpid(pid, nullptr, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!line->heard()) {
    std::fputs("r94presentprobe: the panel never spoke on the line\n", stderr);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 1;
  }
  const double first_ms = MsSince(t0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  int32_t x = 1000;
  const double cpu25 = CpuAtRate(line, pid, 25, a.seconds, &x);
  const double cpu79 = CpuAtRate(line, pid, 79, a.seconds, &x);
  const std::string hwm = ProcField(pid, "VmHWM"), threads = ProcField(pid, "Threads");
  Stop(pid);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  std::printf(
      "scale=%d first_ms=%.0f maps=0 cpu25=%.1f cpu79=%.1f b2p_ms=-1 rss_mb=%.1f threads=%d\n",
      a.scale, first_ms, cpu25, cpu79, std::atof(hwm.c_str()) / 1024.0, std::atoi(threads.c_str()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!Parse(argc, argv, &a)) {
    std::fputs(
        "usage: r94presentprobe --panel PATH --scale N [--seconds S] [--wayland] [-- ARGS...]\n",
        stderr);
    return 2;
  }
  // On Wayland the window cannot be read back from here: only the process's
  // own figures (CPU, memory) are measured.
  Display* d = a.wayland ? nullptr : XOpenDisplay(nullptr);
  if (!d && !a.wayland) {
    std::fputs("r94presentprobe: no X display\n", stderr);
    return 1;
  }
  const Window root = d ? DefaultRootWindow(d) : 0;
  if (d) {
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
  }
  Line line;
  if (!line.Open()) {
    std::fputs("r94presentprobe: no pseudo-terminal\n", stderr);
    return 1;
  }
  char dir[] = "/tmp/r94probe-XXXXXX";
  if (!mkdtemp(dir)) return 1;

  // The panel runs in a directory of its own.
  char* full = realpath(a.panel.c_str(), nullptr);
  if (!full) {
    std::fprintf(stderr, "r94presentprobe: no %s\n", a.panel.c_str());
    return 1;
  }
  a.panel = full;
  free(full);
  std::vector<std::string> args = {a.panel, "--device", line.slave(), "--scale",
                                   std::to_string(a.scale)};
  args.insert(args.end(), a.extra.begin(), a.extra.end());
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> argv2;
    argv2.reserve(args.size() + 1);
    for (auto& s : args) argv2.push_back(s.data());
    argv2.push_back(nullptr);
    execv(argv2[0], argv2.data());
    _exit(127);
  }

  // Maps of top-level windows as they come; the panel's grey at its first row.
  const int s = a.scale;
  Window win = 0;
  int maps = 0;
  double first_ms = -1;
  const auto give_up = t0 + std::chrono::seconds(30);
  if (!d) return Wayland(a, &line, pid, dir, t0);
  while (first_ms < 0 && Clock::now() < give_up) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && ev.xmap.event == root) {
        ++maps;
        win = ev.xmap.window;
      }
      if (ev.type == DestroyNotify && ev.xdestroywindow.window == win) win = 0;
    }
    if (win) {
      std::vector<uint32_t> px;
      if (Grab(d, win, {0, 104 * s, 1, 1}, &px) && (px[0] & 0xFFFFFF) == 0xC2C2C2) {
        first_ms = MsSince(t0);
        break;
      }
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  if (first_ms < 0 || Name(d, win).find("r94panel") == std::string::npos) {
    std::fprintf(stderr, "r94presentprobe: the panel showed no picture (%d maps, window %lx)\n",
                 maps, win);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 1;
  }
  // A flash shows as a second map soon after the first picture.
  const auto settle = Clock::now() + std::chrono::milliseconds(1000);
  while (Clock::now() < settle) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && ev.xmap.event == root) {
        ++maps;
        win = ev.xmap.window;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  int32_t x = 1000;
  const double cpu25 = CpuAtRate(&line, pid, 25, a.seconds, &x);
  const double cpu79 = CpuAtRate(&line, pid, 79, a.seconds, &x);
  const double cpu79same = CpuAtRate(&line, pid, 79, a.seconds, &x, 0);
  const double cpu79pieces = CpuAtRate(&line, pid, 79, a.seconds, &x, 1111, 16);

  // Where the read-out is: the difference of two pictures of the display.
  const Area display{16 * s, 120 * s, 320 * s, 240 * s};
  std::vector<uint32_t> before, after;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Grab(d, win, display, &before);
  line.SendX(x += 1111);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Grab(d, win, display, &after);
  Area ro{display.w, display.h, 0, 0};
  int x1 = -1, y1 = -1;
  for (int yy = 0; yy < display.h; ++yy)
    for (int xx = 0; xx < display.w; ++xx)
      if (before.size() == after.size() && before[static_cast<size_t>(yy) * display.w + xx] !=
                                               after[static_cast<size_t>(yy) * display.w + xx]) {
        ro.x = std::min(ro.x, xx);
        ro.y = std::min(ro.y, yy);
        x1 = std::max(x1, xx);
        y1 = std::max(y1, yy);
      }
  std::vector<double> b2p;
  if (x1 >= 0) {
    ro = {display.x + ro.x, display.y + ro.y, x1 - ro.x + 1, y1 - ro.y + 1};
    for (int i = 0; i < 25; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      std::vector<uint32_t> was, now;
      Grab(d, win, ro, &was);
      line.SendX(x += 1111);
      const auto sent = Clock::now();
      double seen = -1;
      while (seen < 0 && MsSince(sent) < 1000) {
        if (Grab(d, win, ro, &now) && now != was) seen = MsSince(sent);
      }
      if (seen >= 0) b2p.push_back(seen);
    }
  }
  std::sort(b2p.begin(), b2p.end());
  const double b2p_ms = b2p.empty() ? -1 : b2p[b2p.size() / 2];

  // At line rate: each frame's last byte to the first change of the
  // read-out after it; one not seen before the next frame is due counts as
  // the time to that.
  std::vector<double> line_b2p;
  if (x1 >= 0) {
    const auto period = std::chrono::nanoseconds(1000000000LL / 79);
    auto next = Clock::now() + period;
    std::vector<uint32_t> was, now;
    Grab(d, win, ro, &was);
    for (int i = 0; i < 79 * 5; ++i) {
      std::this_thread::sleep_until(next);
      next += period;
      line.SendX(x += 1111);
      const auto sent = Clock::now();
      double seen = -1;
      while (seen < 0 && Clock::now() < next) {
        if (Grab(d, win, ro, &now) && now != was) seen = MsSince(sent);
      }
      if (seen < 0)
        seen = MsSince(sent);
      else
        was = now;
      line_b2p.push_back(seen);
    }
  }
  std::sort(line_b2p.begin(), line_b2p.end());
  const double line_b2p_ms = line_b2p.empty() ? -1 : line_b2p[line_b2p.size() / 2];
  const double line_b2p_p99 =
      line_b2p.empty() ? -1 : line_b2p[std::min(line_b2p.size() - 1, line_b2p.size() * 99 / 100)];

  const std::string hwm = ProcField(pid, "VmHWM"), threads = ProcField(pid, "Threads");
  const double rss_mb = std::atof(hwm.c_str()) / 1024.0;
  kill(pid, SIGTERM);
  int status = 0;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  XCloseDisplay(d);
  std::printf(
      "scale=%d first_ms=%.0f maps=%d cpu25=%.2f cpu79=%.2f cpu79same=%.2f cpu79pieces=%.2f "
      "b2p_ms=%.2f line_b2p_ms=%.2f line_b2p_p99_ms=%.2f rss_mb=%.1f threads=%d\n",
      a.scale, first_ms, maps, cpu25, cpu79, cpu79same, cpu79pieces, b2p_ms, line_b2p_ms,
      line_b2p_p99, rss_mb, std::atoi(threads.c_str()));
  return 0;
}
