// A private X server for end-to-end tests, and what the tests need of it:
// find a top-level window by its title, or r94panel's window once it is the
// one that stays, read back its pixels, watch what clients ask the (absent)
// window manager, run xdotool on it. Xvfb picks a free display number itself
// (-displayfd) and reports it once it accepts connections; every wait is
// bounded by a deadline.
//
//   xvfb::Server x;
//   ASSERT_TRUE(x.Start()) << x.error();
//   ... run the program with DISPLAY=x.display() ...
//   Window w = xvfb::FindPanelWindow(x.display(), std::chrono::seconds(30));
//   xvfb::Image img;
//   xvfb::Capture(x.display(), w, &img);
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/wait.h"

extern char** environ;

namespace xvfb {

using Clock = std::chrono::steady_clock;

class Server {
 public:
  Server() = default;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() { Stop(); }

  // Starts `Xvfb -screen 0 WxHx24 -nolisten tcp -noreset` on a free display
  // and waits until it takes connections. Without -noreset the server resets
  // whenever its last client goes (the ready check, a window finder between
  // two tries), and a program that connects during the reset fails. `extra`
  // are further server options (for example {"-ardelay", "5000"}).
  bool Start(int width = 1280, int height = 1024, std::vector<std::string> extra = {},
             std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Fail("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3",   "-screen", "0",
                                     screen, "-nolisten",  "tcp", "-noreset"};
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
    const bool up = e2e::WaitFor(timeout, [&] {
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
// up within `timeout`. It may be a window that is about to be replaced: for
// r94panel's window, FindPanelWindow.
inline Window FindWindow(const std::string& display, const std::string& part,
                         std::chrono::milliseconds timeout) {
  Window found = 0;
  e2e::WaitFor(timeout, [&] {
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

// Pixel (x, y) of an XImage as 0xRRGGBB.
inline uint32_t RgbOf(XImage* img, int x, int y) {
  const unsigned long p = XGetPixel(img, x, y);
  const uint32_t r = ((p & img->red_mask) >> Shift(img->red_mask)) & 0xFF;
  const uint32_t g = ((p & img->green_mask) >> Shift(img->green_mask)) & 0xFF;
  const uint32_t b = ((p & img->blue_mask) >> Shift(img->blue_mask)) & 0xFF;
  return r << 16 | g << 8 | b;
}

inline bool Capture(Display* d, Window w, Image* out) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return false;
  out->w = a.width;
  out->h = a.height;
  out->rgb.resize(static_cast<size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      out->rgb[static_cast<size_t>(y) * a.width + x] = RgbOf(img, x, y);
  XDestroyImage(img);
  return true;
}

inline bool Capture(const std::string& display, Window w, Image* out) {
  Connection c(display);
  return c.get() && Capture(c.get(), w, out);
}

// --- r94panel's window -----------------------------------------------------

// The panel's 640 x 480 screen in a window of w x h: the largest whole scale
// that fits, centred.
struct Fit {
  int scale = 0, ox = 0, oy = 0;
};
inline Fit FitIn(int w, int h) {
  Fit f;
  f.scale = std::min(w / 640, h / 480);
  f.ox = (w - 640 * f.scale) / 2;
  f.oy = (h - 480 * f.scale) / 2;
  return f;
}

// Light grey, the panel's face (48 of 63 in each colour).
constexpr uint32_t kPanelFace = 0xC2C2C2;

// Whether window `w` shows the panel: its face at screen (0, 104) and
// (639, 375), two corners of the panel below and right of the black band.
inline bool ShowsPanel(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  const Fit f = FitIn(a.width, a.height);
  if (f.scale <= 0) return false;
  const int points[][2] = {{0, 104}, {639, 375}};
  for (const auto& p : points) {
    XImage* img =
        XGetImage(d, w, f.ox + p[0] * f.scale, f.oy + p[1] * f.scale, 1, 1, AllPlanes, ZPixmap);
    if (!img) return false;
    const uint32_t rgb = RgbOf(img, 0, 0);
    XDestroyImage(img);
    if (rgb != kPanelFace) return false;
  }
  return true;
}

// Dark blue, the frame round the display.
constexpr uint32_t kDisplayFrame = 0x0000A2;

// Whether window `w` shows the frame round the display on its middle row,
// which crosses the display at every fit and scale.
inline bool ShowsDisplayFrame(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width <= 0) return false;
  XImage* img = XGetImage(d, w, 0, a.height / 2, a.width, 1, AllPlanes, ZPixmap);
  if (!img) return false;
  bool frame = false;
  for (int x = 0; x < a.width && !frame; ++x) frame = RgbOf(img, x, 0) == kDisplayFrame;
  XDestroyImage(img);
  return frame;
}

// r94panel's window once it is the one that stays; 0 if there is none
// within `timeout`. The window may be made again when the renderer comes up,
// so a window found by its title alone can be the first one just before it
// goes. Only the renderer of the window that stays draws the panel: the
// window must be viewable, carry the title and show the display's frame.
// `each_try` runs before every look (a stand-in window manager's Pump).
inline Window FindPanelWindow(const std::string& display, std::chrono::milliseconds timeout,
                              const std::function<void()>& each_try = nullptr,
                              const std::string& title = "r94panel") {
  Window found = 0;
  // One connection for the whole wait.
  Connection c(display);
  if (!c.get()) return 0;
  const bool shown = e2e::WaitFor(timeout, [&] {
    if (each_try) each_try();
    found = FindIn(c.get(), DefaultRootWindow(c.get()), title);
    return found != 0 && ShowsDisplayFrame(c.get(), found);
  });
  return shown ? found : 0;
}

// --- A window manager's full-screen handling ------------------------------------

// Stands in for a window manager where full screen is concerned. It says
// that it runs as window managers do (_NET_SUPPORTING_WM_CHECK on the root
// window, naming a window of its own that names itself), so that a client
// asks it for full screen: a _NET_WM_STATE message to the root window, which
// reaches every client that watches the root's children. It records each
// full-screen request and does what a window manager does: the whole screen
// for the window on "add", its earlier place and size back on "remove".
// Requests are taken in Pump, which every wait here calls.
class FullscreenManager {
 public:
  explicit FullscreenManager(const std::string& display) : c_(display) {
    Display* d = c_.get();
    if (!d) return;
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    state_ = XInternAtom(d, "_NET_WM_STATE", False);
    fullscreen_ = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    check_atom_ = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    check_ = XCreateSimpleWindow(d, root, -1, -1, 1, 1, 0, 0, 0);
    for (Window w : {root, check_})
      XChangeProperty(d, w, check_atom_, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&check_), 1);
    XSync(d, False);
  }
  ~FullscreenManager() {
    if (!c_.get()) return;
    XDeleteProperty(c_.get(), DefaultRootWindow(c_.get()), check_atom_);
    XDestroyWindow(c_.get(), check_);
    XSync(c_.get(), False);
  }
  FullscreenManager(const FullscreenManager&) = delete;
  FullscreenManager& operator=(const FullscreenManager&) = delete;
  bool ok() const { return c_.get() != nullptr; }

  // Takes and answers the requests that came.
  void Pump() {
    if (!c_.get()) return;
    while (XPending(c_.get()) > 0) {
      XEvent e;
      XNextEvent(c_.get(), &e);
      const XClientMessageEvent& m = e.xclient;
      if (e.type != ClientMessage || m.message_type != state_ || m.format != 32) continue;
      if (static_cast<Atom>(m.data.l[1]) != fullscreen_ &&
          static_cast<Atom>(m.data.l[2]) != fullscreen_)
        continue;
      if (m.data.l[0] != 0 && m.data.l[0] != 1) continue;  // a toggle: none here asks for one
      const bool add = m.data.l[0] == 1;
      requests_.push_back({m.window, add});
      Answer(m.window, add);
    }
  }

  // Window `w`'s full-screen requests so far, in order: true to add the
  // state, false to remove it.
  std::vector<bool> Requests(Window w) {
    Pump();
    std::vector<bool> r;
    for (const auto& q : requests_)
      if (q.window == w) r.push_back(q.add);
    return r;
  }

  // Waits until window `w` has made `count` full-screen requests.
  bool WaitRequests(Window w, size_t count, std::chrono::milliseconds timeout) {
    return e2e::WaitFor(timeout, [&] { return Requests(w).size() >= count; });
  }

 private:
  struct Request {
    Window window;
    bool add;
  };
  struct Place {
    Window window;
    int x, y;
    unsigned w, h;
  };

  void Answer(Window w, bool add) {
    Display* d = c_.get();
    if (add) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, w, &a)) return;
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
      places_.push_back({w, x, y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height)});
      XMoveResizeWindow(d, w, 0, 0, DisplayWidth(d, DefaultScreen(d)),
                        DisplayHeight(d, DefaultScreen(d)));
    } else {
      for (auto p = places_.rbegin(); p != places_.rend(); ++p)
        if (p->window == w) {
          XMoveResizeWindow(d, w, p->x, p->y, p->w, p->h);
          places_.erase(std::next(p).base());
          break;
        }
    }
    XFlush(d);
  }

  Connection c_;
  Atom state_ = 0, fullscreen_ = 0, check_atom_ = 0;
  Window check_ = 0;
  std::vector<Request> requests_;
  std::vector<Place> places_;
};

// Runs xdotool with `args` on `display` (empty: the DISPLAY of the
// environment); true when it ran and succeeded within `timeout` (windowfocus
// --sync waits for the focus, bounded like every other wait).
inline bool Xdo(const std::string& display, const std::vector<std::string>& args,
                std::chrono::milliseconds timeout) {
  std::vector<std::string> a = {"xdotool"};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (display.empty() || std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
  int status = 0;
  bool done = false;
  e2e::WaitFor(timeout, [&] { return done = waitpid(pid, &status, WNOHANG) == pid; });
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool Xdo(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  return Xdo("", args, timeout);
}

}  // namespace xvfb
