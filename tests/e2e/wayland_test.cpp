// The terminal as a native Wayland client of a real cage compositor with no
// screen (wlroots' headless back end) and no X server: the surface path,
// which needs no GPU, opens its window there, the terminal talks on its
// device, no Xwayland is started, and an orderly end ends the session. Its
// window, read back by grim, shows the same pixels as the X11 window of the
// same terminal in the same state, in both fits.
//
// cage shows a window that covers its whole output straight from the
// client's buffer, which wlroots' screen copy then cannot read on the
// headless back end (all black): the picture test gives cage two outputs,
// so the window spans both and is composed as on a real screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fleet.h"  // DecodePng
#include "e2e/harness.h"
#include "e2e/window.h"
#include "link/records.h"
#include "wire.h"

namespace fs = std::filesystem;

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

std::string Which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return "";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The direct children of `pid`.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  const std::string p = std::to_string(pid);
  std::stringstream list(ReadText("/proc/" + p + "/task/" + p + "/children"));
  std::vector<pid_t> out;
  for (pid_t c; list >> c;) out.push_back(c);
  return out;
}

std::string ExeOf(pid_t pid) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

// NAME's value in the process's environment; "(unset)" without it.
std::string EnvironmentOf(pid_t pid, const std::string& name) {
  std::stringstream env(ReadText("/proc/" + std::to_string(pid) + "/environ"));
  for (std::string e; std::getline(env, e, '\0');)
    if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
  return "(unset)";
}

// A headless cage with `outputs` screens of 1280 x 720 side by side, whose
// only client is the terminal with `args` on the session's pty. cage
// refuses to run as root: as root the session (and grim) run as nobody.
class Session {
 public:
  void Start(const std::vector<std::string>& args, int outputs = 1) {
    const std::string cage = Which("cage");
    if (cage.empty()) GTEST_SKIP() << "cage is not installed";
    if (::geteuid() == 0)
      as_user_ = {Which("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"};
    ASSERT_EQ(::chmod(home_.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(home_.File("run").c_str(), 0700), 0);
    for (const std::string& f : {home_.path(), home_.File("run")})
      ASSERT_EQ(::chown(f.c_str(), User(), static_cast<gid_t>(-1)), 0) << f;
    ASSERT_TRUE(pty_.ok());
    ASSERT_EQ(::chown(pty_.slave().c_str(), User(), static_cast<gid_t>(-1)), 0);
    // A copy in the session's own folder: the build's may lie in a folder
    // only root may enter (a checkout under /root, a mktemp folder).
    panel_ = home_.File("r94panel");
    std::error_code ec;
    std::filesystem::copy_file(R94PANEL_BIN, panel_, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(::chmod(panel_.c_str(), 0755), 0);
    std::vector<std::string> command = as_user_;
    command.insert(command.end(), {cage, "--", panel_, "--device", pty_.slave()});
    command.insert(command.end(), args.begin(), args.end());
    const std::string program = command.front();
    command.erase(command.begin());
    ASSERT_TRUE(
        cage_.Start(program, command, home_.path(),
                    {"XDG_RUNTIME_DIR=" + home_.File("run"), "WLR_BACKENDS=headless",
                     "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs), "WLR_RENDERER=pixman",
                     "WLR_LIBINPUT_NO_DEVICES=1", "SDL_VIDEODRIVER=wayland", "DISPLAY",
                     "HOME=" + home_.path(), "ASAN_OPTIONS=detect_leaks=0"}));
  }

  // The whole screen through grim (wlroots' screen copy).
  bool Screenshot(fleet::Rgb* out) {
    std::vector<std::string> command = as_user_;
    command.insert(command.end(), {Which("grim"), "-"});
    const std::string program = command.front();
    command.erase(command.begin());
    Child grim;
    if (!grim.Start(program, command, home_.path(),
                    {"XDG_RUNTIME_DIR=" + home_.File("run"), "WAYLAND_DISPLAY=wayland-0"}))
      return false;
    int status = 0;
    if (!grim.WaitExit(Seconds(e2e::kStartS), &status) || !e2e::ExitedWith(status, 0)) return false;
    return fleet::DecodePng(grim.out(), out);
  }

  static uid_t User() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }
  Pty& pty() { return pty_; }
  Child& cage() { return cage_; }
  // The terminal the session runs.
  const std::string& panel() const { return panel_; }

 private:
  TempDir home_;
  std::string panel_;
  Pty pty_;
  Child cage_;
  std::vector<std::string> as_user_;
};

// Waits past the start-up messages' first.
::testing::AssertionResult StartedOn(Pty& pty) {
  e2e::Deadline d = Seconds(e2e::kStartS);
  Bytes m;
  do {
    if (!pty.ReadMessage(&m, d)) return ::testing::AssertionFailure() << "no start-up messages";
  } while (m != Bytes{'L', 0x00});
  return ::testing::AssertionSuccess();
}

TEST(NativeWayland, SurfacePathRunsWithoutAnXServer) {
  Session session;
  ASSERT_NO_FATAL_FAILURE(session.Start({"--renderer", "surface", "--fullscreen"}));
  if (::testing::Test::IsSkipped()) return;
  // The window is up and the terminal on its device.
  ASSERT_TRUE(StartedOn(session.pty())) << session.cage().err();

  // cage's (setpriv's, which became cage) only client is the terminal, on
  // the Wayland display. cage offers an X display too (DISPLAY), whose
  // Xwayland it starts only when an X client comes: none runs.
  pid_t panel = 0;
  for (pid_t c : ChildrenOf(session.cage().pid())) {
    const std::string exe = ExeOf(c);
    EXPECT_EQ(exe.find("Xwayland"), std::string::npos) << "an X server was started";
    if (exe == fs::canonical(session.panel()).string()) panel = c;
  }
  ASSERT_NE(panel, 0) << "no terminal under the compositor";
  EXPECT_NE(EnvironmentOf(panel, "WAYLAND_DISPLAY"), "(unset)");

  // An orderly end: the terminal ends with status 0, and with it the session.
  ASSERT_EQ(::kill(panel, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(session.cage().WaitExit(Seconds(e2e::kStartS), &status)) << "the session goes on";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << status << "\n" << session.cage().err();
  EXPECT_EQ(session.cage().err().find("cannot"), std::string::npos) << session.cage().err();
}

// A 'U' frame of the manual screen with X at `x` thousandths.
Bytes ManualFrame(uint32_t x) {
  constexpr size_t at3 = sizeof(data1);
  Bytes data(at3 + sizeof(data3), 0);
  data[at3 + offsetof(data3, REZIM)] = 0;
  for (int k = 0; k < 3; ++k)
    data[at3 + offsetof(data3, XOSX) + k] = static_cast<uint8_t>(x >> (16 - 8 * k));
  return wire::Frame('U', data);
}

// The window of two outputs side by side (2560 x 720) shows, where the fit
// puts the picture, what the X11 surface path shows in a window of that
// size, both terminals fed the same frames all along.
class NativeWaylandPicture : public ::testing::TestWithParam<const char*> {};

TEST_P(NativeWaylandPicture, SameAsTheX11Window) {
  const std::string fit = GetParam();
  Session session;
  ASSERT_NO_FATAL_FAILURE(session.Start({"--renderer", "surface", "--fit", fit}, 2));
  if (::testing::Test::IsSkipped()) return;
  if (Which("grim").empty()) GTEST_SKIP() << "grim is not installed";
  ASSERT_TRUE(StartedOn(session.pty())) << session.cage().err();

  e2e::PanelWindow x11;
  ASSERT_TRUE(x11.StartServer({}, 2560, 720));
  TempDir dir;
  Pty line;
  ASSERT_TRUE(line.ok());
  ASSERT_TRUE(x11.StartPanel(
      {"--device", line.slave(), "--renderer", "surface", "--fit", fit, "--fullscreen"}, dir.path(),
      {"R94PANEL_RENDERER"}));
  ASSERT_TRUE(StartedOn(line));

  // Read-outs one after the other (their changed rectangles go into the two
  // buffers by turns), then the last one until both windows show it.
  uint32_t x = 1000;
  for (int i = 0; i < 20; ++i) {
    const Bytes frame = ManualFrame(x += 1111);
    ASSERT_TRUE(session.pty().Write(frame) && line.Write(frame));
  }
  std::string last;
  const bool same = e2e::WaitFor(std::chrono::seconds(e2e::kStartS), [&] {
    const Bytes frame = ManualFrame(12345);
    if (!session.pty().Write(frame) || !line.Write(frame)) return false;
    fleet::Rgb shown;
    xvfb::Image want;
    if (!session.Screenshot(&shown) || !xvfb::Capture(x11.display(), x11.window, &want))
      return false;
    if (shown.w != 2560 || shown.h != 720 || want.w != shown.w || want.h != shown.h) {
      last = "sizes " + std::to_string(shown.w) + "x" + std::to_string(shown.h) + " and " +
             std::to_string(want.w) + "x" + std::to_string(want.h);
      return false;
    }
    for (int y = 0; y < shown.h; ++y)
      for (int x = 0; x < shown.w; ++x) {
        const uint8_t* p = shown.At(x, y);
        const uint32_t got = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        if (got != want.At(x, y)) {
          char at[96];
          std::snprintf(at, sizeof at, "(%d,%d) is %06X on Wayland, %06X on X11", x, y, got,
                        want.At(x, y));
          last = at;
          return false;
        }
      }
    return true;
  });
  EXPECT_TRUE(same) << last;
}

INSTANTIATE_TEST_SUITE_P(Fits, NativeWaylandPicture, ::testing::Values("whole", "fill"));

}  // namespace
