// The terminal as a native Wayland client of a real cage compositor with no
// screen (wlroots' headless back end) and no X server: the surface path,
// which needs no GPU, opens its window there, the terminal talks on its
// device, no Xwayland is started, and an orderly end ends the session.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

constexpr int kWaitS = 60;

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

TEST(NativeWayland, SurfacePathRunsWithoutAnXServer) {
  const std::string cage = Which("cage");
  if (cage.empty()) GTEST_SKIP() << "cage is not installed";
  // cage refuses to run as root: as root the session runs as nobody.
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
  std::vector<std::string> command;
  if (::geteuid() == 0)
    command = {Which("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"};
  TempDir home;
  ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(home.File("run").c_str(), 0700), 0);
  for (const std::string& f : {home.path(), home.File("run")})
    ASSERT_EQ(::chown(f.c_str(), user, static_cast<gid_t>(-1)), 0) << f;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(::chown(pty.slave().c_str(), user, static_cast<gid_t>(-1)), 0);

  command.insert(command.end(), {cage, "--", R94PANEL_BIN, "--renderer", "surface", "--fullscreen",
                                 "--device", pty.slave()});
  const std::string program = command.front();
  command.erase(command.begin());
  Child session;
  ASSERT_TRUE(
      session.Start(program, command, home.path(),
                    {"XDG_RUNTIME_DIR=" + home.File("run"), "WLR_BACKENDS=headless",
                     "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "SDL_VIDEODRIVER=wayland",
                     "DISPLAY", "HOME=" + home.path(), "ASAN_OPTIONS=detect_leaks=0"}));

  // The window is up and the terminal on its device: its start-up messages.
  e2e::Deadline d = Seconds(kWaitS);
  Bytes m;
  do {
    ASSERT_TRUE(pty.ReadMessage(&m, d)) << "no start-up messages\n" << session.err();
  } while (m != Bytes{'L', 0x00});

  // cage's (setpriv's, which became cage) only client is the terminal, on
  // the Wayland display. cage offers an X display too (DISPLAY), whose
  // Xwayland it starts only when an X client comes: none runs.
  const pid_t compositor = session.pid();
  pid_t panel = 0;
  for (pid_t c : ChildrenOf(compositor)) {
    const std::string exe = ExeOf(c);
    EXPECT_EQ(exe.find("Xwayland"), std::string::npos) << "an X server was started";
    if (exe == fs::canonical(R94PANEL_BIN).string()) panel = c;
  }
  ASSERT_NE(panel, 0) << "no terminal under the compositor";
  EXPECT_NE(EnvironmentOf(panel, "WAYLAND_DISPLAY"), "(unset)");

  // An orderly end: the terminal ends with status 0, and with it the session.
  ASSERT_EQ(::kill(panel, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(session.WaitExit(Seconds(kWaitS), &status)) << "the session goes on";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << status << "\n" << session.err();
  EXPECT_EQ(session.err().find("cannot"), std::string::npos) << session.err();
}

}  // namespace
