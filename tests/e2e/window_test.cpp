// The built r94panel in a real window under Xvfb: the panel picture at a
// whole-number scale with sharp pixels, the title, the shutdown on SIGTERM;
// and without any display the "Malo pameti" start-up failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/xvfb.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/r94-window-XXXXXX";
    path = mkdtemp(tmpl) ? tmpl : "";
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

// A pseudo-terminal pair; the program gets the slave's name as its device.
struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
};

// The environment with some names removed and some set.
std::vector<std::string> Environment(const std::vector<std::string>& drop,
                                     const std::vector<std::string>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string name = v.substr(0, v.find('='));
    bool skip = false;
    for (const auto& d : drop) skip = skip || name == d;
    for (const auto& s : set) skip = skip || name == s.substr(0, s.find('='));
    if (!skip) env.push_back(v);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// The environment of a program in a window on `display`. The window
// libraries keep some memory to the end of the process; the leak check of
// the program's own code runs in the unit tests.
std::vector<std::string> WindowEnvironment(const std::string& display) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return Environment(
      {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
      {"DISPLAY=" + display,
       std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"});
}

// The program under test, run in `dir` with its output in files there.
// Killed at the end of the test if it is still running.
class Program {
 public:
  Program(const std::string& dir, std::vector<std::string> args, std::vector<std::string> env)
      : dir_(dir) {
    args.insert(args.begin(), R94PANEL_BIN);
    pid_ = fork();
    if (pid_ != 0) return;
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits for the exit; false if the program still runs at the deadline.
  bool Wait(std::chrono::milliseconds timeout) {
    return xvfb::WaitUntil(timeout, [&] {
      if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
      return exited_;
    });
  }
  int ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  void Signal(int sig) { kill(pid_, sig); }
  std::string Out() const { return ReadFile(dir_ + "/stdout"); }
  std::string Err() const { return ReadFile(dir_ + "/stderr"); }
  bool started() const { return pid_ > 0; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

// The panel's colours as the window shows them (6-bit values x 255/63).
constexpr uint32_t kBlack = 0x000000, kDarkGrey = 0x828282, kDarkBlue = 0x0000A2,
                   kLightGrey = 0xC2C2C2;

TEST(Window, ShowsThePanelAtAWholeScaleWithSharpPixels) {
  xvfb::Server x;
  ASSERT_TRUE(x.Start()) << x.error();
  TempDir dir;
  Pty pty;
  ASSERT_FALSE(dir.path.empty());
  ASSERT_FALSE(pty.slave.empty());

  Program p(dir.path, {"--device", pty.slave, "--scale", "2"}, WindowEnvironment(x.display()));
  ASSERT_TRUE(p.started());

  const Window w = xvfb::FindWindow(x.display(), "r94panel", 30s);
  ASSERT_NE(w, 0u) << p.Err();
  EXPECT_EQ(xvfb::Title(x.display(), w), "r94panel - " + pty.slave);

  constexpr int s = 2;
  xvfb::Image img;
  const bool shown = xvfb::WaitUntil(30s, [&] {
    return xvfb::Capture(x.display(), w, &img) && img.w == 640 * s && img.h == 480 * s &&
           img.At(0, 104 * s) == kLightGrey;
  });
  ASSERT_TRUE(shown) << "window " << img.w << "x" << img.h;

  struct Point {
    int x, y;
    uint32_t rgb;
  } points[] = {
      {0, 104, kLightGrey},  {639, 375, kLightGrey}, {0, 103, kBlack},       {639, 376, kBlack},
      {0, 0, kBlack},        {7, 112, kLightGrey},   {8, 112, kDarkBlue},    {11, 115, kDarkBlue},
      {343, 367, kDarkBlue}, {344, 367, kLightGrey}, {12, 116, kBlack},      {15, 119, kBlack},
      {339, 363, kBlack},    {347, 150, kLightGrey}, {348, 140, kDarkGrey},  {350, 150, kDarkGrey},
      {363, 339, kDarkGrey}, {364, 339, kLightGrey}, {350, 160, kLightGrey}, {350, 200, kDarkGrey},
      {350, 279, kDarkGrey}, {620, 140, kLightGrey},
  };
  // Each screen pixel is an s x s block of one colour: nothing blurred at
  // the edges between colours.
  for (const auto& pt : points)
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx)
        EXPECT_EQ(img.At(pt.x * s + dx, pt.y * s + dy), pt.rgb)
            << std::hex << "screen " << std::dec << pt.x << "," << pt.y;

  // SIGTERM ends it as Esc does: the full shutdown, the position saved.
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Wait(30s));
  EXPECT_EQ(p.ExitCode(), 0) << p.Err();
  EXPECT_TRUE(Exists(dir.path + "/R94CLCD.CFG"));
}

// The X server ending under the program: no abort, the link closed in
// order, the position kept, and status 1 with the reason.
TEST(Window, WhenTheDisplayGoesAwayItEndsInOrder) {
  xvfb::Server x;
  ASSERT_TRUE(x.Start()) << x.error();
  TempDir dir;
  Pty pty;
  ASSERT_FALSE(dir.path.empty());
  ASSERT_FALSE(pty.slave.empty());
  {
    std::ofstream cfg(dir.path + "/R94CLCD.CFG", std::ios::binary);
    cfg.put(2);
  }
  Program p(dir.path, {"--device", pty.slave}, WindowEnvironment(x.display()));
  ASSERT_TRUE(p.started());
  ASSERT_NE(xvfb::FindWindow(x.display(), "r94panel", 30s), 0u) << p.Err();

  x.Stop();
  ASSERT_TRUE(p.Wait(30s)) << p.Err();
  EXPECT_EQ(p.ExitCode(), 1) << p.Err();
  EXPECT_NE(p.Err().find("the display went away"), std::string::npos) << p.Err();
  EXPECT_EQ(p.Err().find("Sanitizer"), std::string::npos) << p.Err();
  EXPECT_EQ(ReadFile(dir.path + "/R94CLCD.CFG"), std::string(1, '\x02'));
}

TEST(Window, WithoutADisplayItSaysMaloPametiAndTouchesNothing) {
  TempDir dir;
  Pty pty;
  ASSERT_FALSE(dir.path.empty());
  ASSERT_FALSE(pty.slave.empty());
  termios before{};
  {
    const int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(tcgetattr(fd, &before), 0);
    close(fd);
  }

  Program p(dir.path, {"--device", pty.slave},
            Environment({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {}));
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.Wait(30s));
  EXPECT_EQ(p.ExitCode(), 1);
  EXPECT_EQ(p.Out(), "Malo pameti\n");
  // The second line says why.
  const std::string err = p.Err();
  const std::string lead = "r94panel: cannot open the window: ";
  const size_t at = err.find(lead);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_NE(err[at + lead.size()], '\n') << err;
  EXPECT_FALSE(Exists(dir.path + "/R94CLCD.CFG"));

  // The serial device was not set up: its line settings are as they were.
  termios after{};
  const int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(tcgetattr(fd, &after), 0);
  close(fd);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

}  // namespace
