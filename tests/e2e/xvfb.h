// A private X server for end-to-end tests, and what the tests need of it:
// find a top-level window by its title, read back its pixels. Xvfb picks a
// free display number itself (-displayfd) and reports it once it accepts
// connections; every wait is bounded by a deadline.
//
//   xvfb::Server x;
//   ASSERT_TRUE(x.Start()) << x.error();
//   ... run the program with DISPLAY=x.display() ...
//   Window w = xvfb::FindWindow(x.display(), "r94panel", std::chrono::seconds(30));
//   xvfb::Image img;
//   xvfb::Capture(x.display(), w, &img);
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xvfb {

using Clock = std::chrono::steady_clock;

// Polls `ready` until it holds or `timeout` passes. The pause between tries
// only spaces out the polls; the outcome is the condition.
inline bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& ready) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (ready()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class Server {
 public:
  Server() = default;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() { Stop(); }

  // Starts `Xvfb -screen 0 WxHx24 -nolisten tcp` on a free display and
  // waits until it takes connections. `extra` are further server options
  // (for example {"-ardelay", "5000", "-arinterval", "1000"}).
  bool Start(int width = 1280, int height = 1024, std::vector<std::string> extra = {},
             std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Fail("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3",         "-screen",
                                     "0",    screen,       "-nolisten", "tcp"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ < 0) return Fail("fork failed");
    if (pid_ == 0) {
      // The copy on 3 must survive exec: dup2 clears close-on-exec, but
      // does nothing when the pipe already is 3.
      if (fds[1] == 3)
        fcntl(3, F_SETFD, 0);
      else
        dup2(fds[1], 3);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number when it is ready.
    std::string number;
    const auto end = Clock::now() + timeout;
    while (number.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      Stop();
      return Fail("Xvfb did not report a display (is it installed?)");
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    // Confirm with a real connection.
    const bool up = WaitUntil(timeout, [&] {
      Display* d = XOpenDisplay(display_.c_str());
      if (d) XCloseDisplay(d);
      return d != nullptr;
    });
    if (!up) {
      Stop();
      return Fail("Xvfb on " + display_ + " takes no connections");
    }
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// An X connection for one test step, closed on scope exit. X errors (a
// window that went away) are recorded instead of ending the test program.
class Connection {
 public:
  explicit Connection(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(&Connection::OnError);
  }
  ~Connection() {
    if (d_) XCloseDisplay(d_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* get() const { return d_; }

 private:
  static int OnError(Display*, XErrorEvent*) { return 0; }
  Display* d_;
};

inline std::string WindowName(Display* d, Window w) {
  std::string name;
  XTextProperty prop;
  if (XGetWMName(d, w, &prop) && prop.value) {
    name.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
    XFree(prop.value);
  }
  return name;
}

inline Window FindIn(Display* d, Window w, const std::string& part) {
  if (WindowName(d, w).find(part) != std::string::npos) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindIn(d, children[i], part);
  if (children) XFree(children);
  return found;
}

// The first viewable window whose title contains `part`; 0 if none shows
// up within `timeout`.
inline Window FindWindow(const std::string& display, const std::string& part,
                         std::chrono::milliseconds timeout) {
  Window found = 0;
  WaitUntil(timeout, [&] {
    Connection c(display);
    if (!c.get()) return false;
    found = FindIn(c.get(), DefaultRootWindow(c.get()), part);
    return found != 0;
  });
  return found;
}

inline std::string Title(const std::string& display, Window w) {
  Connection c(display);
  return c.get() ? WindowName(c.get(), w) : std::string();
}

// A window's pixels as 0xRRGGBB.
struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * w + x]; }
};

inline int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

inline bool Capture(const std::string& display, Window w, Image* out) {
  Connection c(display);
  if (!c.get()) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(c.get(), w, &a) || a.map_state != IsViewable) return false;
  XImage* img = XGetImage(c.get(), w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return false;
  out->w = a.width;
  out->h = a.height;
  out->rgb.resize(static_cast<size_t>(a.width) * a.height);
  const int rs = Shift(img->red_mask), gs = Shift(img->green_mask), bs = Shift(img->blue_mask);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      const uint32_t r = ((p & img->red_mask) >> rs) & 0xFF;
      const uint32_t g = ((p & img->green_mask) >> gs) & 0xFF;
      const uint32_t b = ((p & img->blue_mask) >> bs) & 0xFF;
      out->rgb[static_cast<size_t>(y) * a.width + x] = r << 16 | g << 8 | b;
    }
  XDestroyImage(img);
  return true;
}

// Runs xdotool with `args` (on the DISPLAY of the environment); true when it
// ran and succeeded within `timeout` (windowfocus --sync waits for the focus,
// bounded like every other wait).
inline bool Xdo(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  std::vector<std::string> a = {"xdotool"};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  bool done = false;
  WaitUntil(timeout, [&] { return done = waitpid(pid, &status, WNOHANG) == pid; });
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace xvfb
