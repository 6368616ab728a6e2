// The Debian package `make deb` built: lintian finds nothing wrong with it,
// it holds the programs, their manual pages, the desktop entry and the
// kiosk unit, it depends on libraries only, and unpacked into a folder its
// programs run, its desktop entry and unit pass their validators and its
// pages render. Then the kiosk session from the package, under a real cage
// compositor with no screen (wlroots' headless back end): the terminal a
// native Wayland client with no X server started; asked for X11, through
// Xwayland in full screen on the device of the configuration file, screen
// blanking off, started again after a crash, and the session's end after
// an orderly end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

using e2e::kStartS;

// The program's full name on PATH, or "" when it is not installed.
std::string Which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string p = dir + "/" + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

struct Ran {
  bool done = false;
  int status = -1;  // the exit status, when it exited
  std::string out, err;
};

Ran RunTool(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}) {
  Ran r;
  Child c;
  if (!c.Start(program, args, "/", env)) return r;
  int status = 0;
  r.done = c.WaitExit(Seconds(120), &status);
  if (r.done && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = c.out();
  r.err = c.err();
  return r;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::error_code ec;
    fs::file_time_type newest;
    for (const auto& e : fs::directory_iterator(R94_DEB_DIR, ec)) {
      const std::string name = e.path().filename();
      if (name.rfind("r94panel_", 0) == 0 && e.path().extension() == ".deb" &&
          (deb_.empty() || e.last_write_time() > newest)) {
        deb_ = e.path();
        newest = e.last_write_time();
      }
    }
    if (deb_.empty()) return;
    root_ = std::make_unique<TempDir>();
    // Open to every user: the kiosk test runs the session as an ordinary one.
    ::chmod(root_->path().c_str(), 0755);
    unpacked_ = RunTool(Which("dpkg-deb"), {"-x", deb_, root_->path()}).status == 0;
  }
  static void TearDownTestSuite() { root_.reset(); }

  void SetUp() override {
    if (deb_.empty()) GTEST_SKIP() << "no package in " << R94_DEB_DIR << ": run make deb";
    ASSERT_TRUE(unpacked_) << "dpkg-deb -x " << deb_;
  }

  static std::string In(const std::string& path) { return root_->path() + path; }

  static std::string deb_;
  static std::unique_ptr<TempDir> root_;
  static bool unpacked_;
};

std::string Package::deb_;
std::unique_ptr<TempDir> Package::root_;
bool Package::unpacked_ = false;

TEST_F(Package, LintianFindsNoErrorOrWarning) {
  const std::string lintian = Which("lintian");
  ASSERT_FALSE(lintian.empty()) << "lintian is not installed";
  const Ran r = RunTool(lintian, {"--fail-on", "error,warning", deb_});
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* tag : {"\nE: ", "\nW: "})
    EXPECT_EQ(("\n" + r.out).find(tag), std::string::npos) << r.out;
}

TEST_F(Package, HoldsTheProgramsPagesEntryAndUnit) {
  const Ran r = RunTool(Which("dpkg-deb"), {"--contents", deb_});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* path : {
           "./usr/bin/r94panel",
           "./usr/bin/r94sim",
           "./usr/share/man/man1/r94panel.1.gz",
           "./usr/share/man/man1/r94sim.1.gz",
           "./usr/share/applications/r94panel.desktop",
           "./usr/share/icons/hicolor/scalable/apps/r94panel.svg",
           "./lib/systemd/system/r94panel-kiosk@.service",
           "./usr/libexec/r94panel/r94panel-kiosk",
           "./etc/r94panel.conf",
           "./usr/share/doc/r94panel/examples/r94panel.conf",
           "./usr/share/doc/r94panel/copyright",
           // The documents the README, the manual pages and --help name.
           "./usr/share/doc/r94panel/README.md",
           "./usr/share/doc/r94panel/docs/demo.md",
           "./usr/share/doc/r94panel/docs/fleet.md",
           "./usr/share/doc/r94panel/docs/kiosk.md",
           "./usr/share/doc/r94panel/docs/recording.md",
           "./usr/share/doc/r94panel/docs/screens/mode-00.png",
           // What an MTConnect agent is given for the grinder.
           "./usr/share/r94panel/mtconnect/Devices.xml",
           "./usr/share/r94panel/mtconnect/agent.cfg",
       }) {
    EXPECT_NE(r.out.find(std::string(" ") + path + "\n"), std::string::npos) << path;
  }
}

// The package's version is the project's, and everything it depends on is
// a shared library the programs link.
TEST_F(Package, VersionOfTheProjectAndOnlyLibrariesAsDependencies) {
  const Ran version = RunTool(Which("dpkg-deb"), {"--field", deb_, "Version"});
  EXPECT_EQ(version.out, std::string(R94_PROJECT_VERSION) + "\n");
  const Ran depends = RunTool(Which("dpkg-deb"), {"--field", deb_, "Depends"});
  ASSERT_EQ(depends.status, 0);
  std::stringstream items(depends.out);
  std::string item;
  std::vector<std::string> names;
  while (std::getline(items, item, ',')) {
    item.erase(0, item.find_first_not_of(" \n"));
    names.push_back(item.substr(0, item.find_first_of(" (\n")));
  }
  EXPECT_FALSE(names.empty());
  for (const std::string& n : names) EXPECT_EQ(n.rfind("lib", 0), 0u) << n << " is no library";
  EXPECT_NE(std::find(names.begin(), names.end(), "libsdl2-2.0-0"), names.end()) << depends.out;
}

TEST_F(Package, UnpackedProgramsRun) {
  const Ran v = RunTool(In("/usr/bin/r94panel"), {"--version"});
  EXPECT_EQ(v.status, 0) << v.err;
  EXPECT_EQ(v.out, std::string("r94panel ") + R94_PROJECT_VERSION + "\n");
  const Ran h = RunTool(In("/usr/bin/r94sim"), {"--help"});
  EXPECT_EQ(h.status, 0) << h.err;
  EXPECT_EQ(h.out.rfind("usage: r94sim ", 0), 0u) << h.out;
}

TEST_F(Package, DesktopEntryAndKioskUnitPassTheirValidators) {
  const std::string dfv = Which("desktop-file-validate");
  ASSERT_FALSE(dfv.empty()) << "desktop-file-validate is not installed";
  const Ran d = RunTool(dfv, {In("/usr/share/applications/r94panel.desktop")});
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_EQ(d.out + d.err, "");

  const std::string analyze = Which("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "no systemd-analyze here";
  // The unit's Documentation= names the manual page: the package's own.
  const Ran u = RunTool(analyze, {"verify", In("/lib/systemd/system/r94panel-kiosk@.service")},
                        {"MANPATH=" + In("/usr/share/man")});
  EXPECT_EQ(u.status, 0) << u.out << u.err;
  EXPECT_EQ(u.err, "");
}

TEST_F(Package, ManualPagesRender) {
  const std::string man = Which("man");
  ASSERT_FALSE(man.empty()) << "man is not installed";
  for (const char* page : {"r94panel", "r94sim"}) {
    SCOPED_TRACE(page);
    const Ran r =
        RunTool(man, {"--warnings", "-l", In(std::string("/usr/share/man/man1/") + page + ".1.gz")},
                {"MANWIDTH=80"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "warnings";
    for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS", "EXAMPLES"})
      EXPECT_NE(r.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
}

// ---------------------------------------------------------------------------
// The kiosk session.

// The processes whose program is `exe` (by its resolved name).
std::vector<pid_t> ProcessesOf(const std::string& exe) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec2;
    if (fs::read_symlink(e.path() / "exe", ec2) == exe) found.push_back(std::stoi(name));
  }
  return found;
}

// The processes whose command line mentions `part`.
std::vector<pid_t> ProcessesMentioning(const std::string& part) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ReadText(e.path() / "cmdline").find(part) != std::string::npos)
      found.push_back(std::stoi(name));
  }
  return found;
}

std::string EnvironmentOf(pid_t pid, const std::string& name) {
  std::stringstream env(ReadText("/proc/" + std::to_string(pid) + "/environ"));
  std::string e;
  while (std::getline(env, e, '\0'))
    if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
  return "";
}

class Kiosk : public Package {
 protected:
  void TearDown() override {
    // Whatever of the session is left: the session script first, so that it
    // starts nothing new, then the terminal.
    if (!root_) return;
    for (pid_t p : ProcessesMentioning(In("/usr/libexec/r94panel/r94panel-kiosk")))
      if (p != cage_.pid()) ::kill(p, SIGKILL);
    for (pid_t p : ProcessesOf(Panel())) ::kill(p, SIGKILL);
  }
  static std::string Panel() { return In("/usr/bin/r94panel"); }

  // The first message of a new start: the key releases follow the state.
  void ExpectStartOn(Pty& pty, const char* why) {
    e2e::Deadline d = Seconds(kStartS);
    Bytes m;
    do {
      ASSERT_TRUE(pty.ReadMessage(&m, d)) << why << "\n" << cage_.err();
    } while (m != Bytes{'L', 0x00});
  }

  // cage with the package's kiosk session, `extra` after it as in the
  // unit's ExecStart, in a new `home_` with a user configuration `conf`. cage
  // refuses to run as root: as root the session runs as nobody, and what it
  // uses becomes nobody's.
  void StartSession(const std::string& conf, const std::vector<std::string>& extra = {},
                    const std::vector<std::string>& env = {}) {
    const std::string cage = Which("cage");
    if (cage.empty()) GTEST_SKIP() << "cage is not installed";
    home_ = std::make_unique<TempDir>();
    ASSERT_FALSE(Which("Xwayland").empty()) << "xwayland is not installed";
    ASSERT_FALSE(Which("xset").empty()) << "x11-xserver-utils is not installed";
    ASSERT_EQ(::chmod(home_->path().c_str(), 0755), 0);
    for (const char* d : {"run", "config", "config/r94panel", "state"})
      ASSERT_EQ(::mkdir(home_->File(d).c_str(), 0700), 0) << d;
    ASSERT_TRUE(home_->WriteText("config/r94panel/r94panel.conf", conf));
    for (const char* f :
         {"run", "config", "config/r94panel", "config/r94panel/r94panel.conf", "state"})
      ASSERT_EQ(::chown(home_->File(f).c_str(), User(), static_cast<gid_t>(-1)), 0) << f;
    if (::geteuid() == 0) {
      as_user_ = {Which("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"};
      ASSERT_FALSE(as_user_[0].empty()) << "setpriv is not installed";
    }
    std::vector<std::string> args = as_user_;
    args.insert(args.end(), {cage, "-d", "--", In("/usr/libexec/r94panel/r94panel-kiosk")});
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string program = args.front();
    args.erase(args.begin());
    std::vector<std::string> all = {"XDG_RUNTIME_DIR=" + home_->File("run"),
                                    "WLR_BACKENDS=headless",
                                    "WLR_RENDERER=pixman",
                                    "WLR_LIBINPUT_NO_DEVICES=1",
                                    "XDG_CONFIG_HOME=" + home_->File("config"),
                                    "XDG_STATE_HOME=" + home_->File("state"),
                                    "HOME=" + home_->path(),
                                    "SDL_VIDEODRIVER",
                                    "R94PANEL_RENDERER"};
    all.insert(all.end(), env.begin(), env.end());
    ASSERT_TRUE(cage_.Start(program, args, home_->path(), all));
  }

  static uid_t User() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }

  Child cage_;
  std::unique_ptr<TempDir> home_;
  std::vector<std::string> as_user_;  // the command prefix that runs as the session's user
};

// The session's own choice: the terminal a native Wayland client on the
// surface path, X11 only as SDL's fallback, and no X server started.
TEST_F(Kiosk, NativeWaylandClientWithoutAnXServer) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(::chown(pty.slave().c_str(), User(), static_cast<gid_t>(-1)), 0);
  ASSERT_NO_FATAL_FAILURE(StartSession("device = " + pty.slave() + "\n"));
  if (IsSkipped()) return;
  ExpectStartOn(pty, "no start-up messages on the configured device");
  const std::vector<pid_t> panels = ProcessesOf(Panel());
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(EnvironmentOf(panels[0], "SDL_VIDEODRIVER"), "wayland,x11");
  EXPECT_EQ(EnvironmentOf(panels[0], "R94PANEL_RENDERER"), "surface");
  EXPECT_FALSE(EnvironmentOf(panels[0], "WAYLAND_DISPLAY").empty());
  // Xwayland would be cage's own child, started for the first X client.
  const std::string c = std::to_string(cage_.pid());
  std::stringstream children(ReadText("/proc/" + c + "/task/" + c + "/children"));
  for (pid_t child; children >> child;) {
    std::error_code ec;
    const std::string exe = fs::read_symlink("/proc/" + std::to_string(child) + "/exe", ec);
    EXPECT_EQ(exe.find("Xwayland"), std::string::npos) << "an X server was started";
  }
  ASSERT_EQ(::kill(panels[0], SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(cage_.WaitExit(Seconds(kStartS), &status)) << "the session goes on";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << status << "\n" << cage_.err();
}

// X11 asked for (SDL_VIDEODRIVER, as where the Wayland driver cannot start):
// through Xwayland, with the X server's blanking off.
TEST_F(Kiosk, FullScreenThroughXwaylandWhenAskedRestartedAfterACrash) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(::chown(pty.slave().c_str(), User(), static_cast<gid_t>(-1)), 0);
  ASSERT_NO_FATAL_FAILURE(StartSession("# the kiosk's device\ndevice = " + pty.slave() + "\n", {},
                                       {"SDL_VIDEODRIVER=x11"}));
  if (IsSkipped()) return;

  // The terminal talks on the configuration's device.
  ExpectStartOn(pty, "no start-up messages on the configured device");
  std::vector<pid_t> panels = ProcessesOf(Panel());
  ASSERT_EQ(panels.size(), 1u);
  const pid_t first = panels[0];
  const std::string display = EnvironmentOf(first, "DISPLAY");
  ASSERT_FALSE(display.empty()) << "the terminal has no X display (Xwayland)";
  // Xwayland takes clients of the session's user only: the X tools run as
  // that user too.
  const std::vector<std::string> x_env = {"DISPLAY=" + display,
                                          "XAUTHORITY=" + EnvironmentOf(first, "XAUTHORITY")};
  auto x_tool = [&](const char* tool, const std::vector<std::string>& tool_args) {
    std::vector<std::string> a = as_user_;
    a.push_back(Which(tool));
    a.insert(a.end(), tool_args.begin(), tool_args.end());
    const std::string p = a.front();
    a.erase(a.begin());
    return RunTool(p, a, x_env);
  };

  // Its window covers the whole screen.
  std::string geometry, screen;
  EXPECT_TRUE(e2e::WaitFor(
      std::chrono::seconds(kStartS),
      [&] {
        const Ran tree = x_tool("xwininfo", {"-root", "-tree"});
        const size_t at = tree.out.find("\"r94panel - ");
        if (at == std::string::npos) return false;
        std::stringstream line(tree.out.substr(at, tree.out.find('\n', at) - at));
        std::string word;
        while (line >> word)
          if (word.find('x') != std::string::npos && word.find('+') != std::string::npos) {
            geometry = word;
            break;
          }
        const Ran whole = x_tool("xwininfo", {"-root"});
        std::stringstream info(whole.out);
        std::string w, h;
        while (info >> word) {
          if (word == "Width:") info >> w;
          if (word == "Height:") info >> h;
        }
        screen = w + "x" + h + "+0+0";
        return geometry == screen;
      }))
      << "window " << geometry << " on a screen of " << screen;

  // The X server's screen saver does not blank.
  const Ran q = x_tool("xset", {"q"});
  EXPECT_NE(q.out.find("timeout:  0"), std::string::npos) << q.out << q.err;
  EXPECT_NE(q.out.find("prefer blanking:  no"), std::string::npos) << q.out;

  // A crash: the session starts the terminal again, on the same device.
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  // A real port's exclusive claim ends with its last close; the test's own
  // descriptor of the pty keeps it, so the test ends it as that close would.
  e2e::WaitFor(std::chrono::seconds(kStartS), [&] { return ::kill(first, 0) != 0; });
  ::ioctl(pty.held_slave(), TIOCNXCL);
  ExpectStartOn(pty, "not started again after the crash");
  panels = ProcessesOf(Panel());
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_NE(panels[0], first);

  // An orderly end ends the session, and the switch position went to the
  // state folder.
  ASSERT_EQ(::kill(panels[0], SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(cage_.WaitExit(Seconds(kStartS), &status)) << "the session goes on";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << status << "\n" << cage_.err();
  EXPECT_TRUE(home_->Exists("state/r94panel/R94CLCD.CFG"));
}

// An end the terminal chose and explained (a refused port argument, status
// 1; a refused option, status 2) ends the session at once: a new start
// would only be refused again.
TEST_F(Kiosk, RefusedArgumentOrOptionEndsTheSession) {
  const struct {
    const char* arg;
    const char* says;  // on the terminal's stdout or stderr
  } cases[] = {
      {"3", "Bad parameter ..."},
      {"--no-such-option", "--no-such-option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    ASSERT_NO_FATAL_FAILURE(StartSession("", {c.arg}));
    if (IsSkipped()) return;
    int status = 0;
    ASSERT_TRUE(cage_.WaitExit(Seconds(kStartS), &status)) << "the session goes on\n"
                                                           << cage_.err();
    EXPECT_NE((cage_.out() + cage_.err()).find(c.says), std::string::npos)
        << cage_.out() << cage_.err();
    EXPECT_EQ(cage_.err().find("starting it again"), std::string::npos) << cage_.err();
  }
}

}  // namespace
