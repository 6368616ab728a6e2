// Text at the Windows build's edges, under wine: folders and file names
// given on the command line with letters beyond ASCII land as given, the
// state goes into the profile of a user whose name has them, a window
// program with nowhere to write keeps its lines in the state folder, and
// --help speaks of Windows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "e2e/windows/wine.h"

namespace {

namespace fs = std::filesystem;
using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;

constexpr int kWineStartS = 30;
constexpr int kScenarioS = 90;

std::vector<std::string> Bmps(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".BMP" || e.path().extension() == ".bmp")
      names.push_back(e.path().filename().string());
  return names;
}

std::string Slurp(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void CloseAndWait(Child& c, const std::string& prefix, const TempDir& dir) {
  ASSERT_TRUE(wine::Close(prefix, wine::TerminalName(dir)));
  int status = 0;
  ASSERT_TRUE(c.WaitEnd(Seconds(kWineStartS), &status)) << "no exit after WM_CLOSE\n" << c.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << c.err();
}

// The tour in a working folder, a recording and captures, each named with
// Czech and German letters; then the recording replayed into captures of
// their own.
TEST(WineText, WorkFolderRecordingAndCapturesWithNonAsciiNamesLandAsGiven) {
  TempDir dir;
  const std::string exe = wine::OwnTerminal(dir);
  ASSERT_FALSE(exe.empty());
  const fs::path root = dir.path();
  const fs::path work = root / "Prüfung", rec = root / "záznam ž.rec", shots = root / "snímky";
  std::vector<std::string> env = wine::Env(R94_WINEPREFIX);
  env.push_back("R94_DEMO_TRACE=1");
  Child c;
  ASSERT_TRUE(c.Start("/usr/bin/wine",
                      {dir.File(exe), "--headless", "--tour", "--workdir", wine::WinPath(work),
                       "--record", wine::WinPath(rec), "--shots", wine::WinPath(shots)},
                      dir.path(), env));
  ASSERT_TRUE(c.WaitStderr("mode 0 reached the terminal", Seconds(kScenarioS))) << c.err();
  CloseAndWait(c, R94_WINEPREFIX, dir);

  // The settings file of the orderly end, in the folder as named.
  EXPECT_TRUE(fs::exists(work / "R94CLCD.CFG")) << c.err();
  const std::string recording = Slurp(rec);
  ASSERT_FALSE(recording.empty()) << c.err();
  EXPECT_NE(recording.find(" E\n"), std::string::npos) << "the recording has no end";
  const std::vector<std::string> live = Bmps(shots);
  EXPECT_FALSE(live.empty()) << c.err();

  const fs::path again = root / "přehrání";
  Child replay;
  ASSERT_TRUE(
      replay.Start("/usr/bin/wine",
                   {dir.File(exe), "--replay", wine::WinPath(rec), "--shots", wine::WinPath(again)},
                   dir.path(), wine::Env(R94_WINEPREFIX)));
  int status = 0;
  ASSERT_TRUE(replay.WaitEnd(Seconds(kScenarioS), &status)) << replay.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << replay.err();
  EXPECT_EQ(Bmps(again), live) << replay.err();
}

// A user named "Uživatel": wine makes the profile from the user's name, so
// a prefix of the case's own holds C:\users\Uživatel.
TEST(WineText, StateAndLogGoToTheProfileOfAUserWithANonAsciiName) {
  TempDir dir;
  const std::string user = "USER=Uživatel LOGNAME=Uživatel";
  wine::OwnPrefix prefix(dir, "headless", user);
  ASSERT_TRUE(prefix.ok());
  const std::string exe = wine::OwnTerminal(dir);
  ASSERT_FALSE(exe.empty());
  std::vector<std::string> env = wine::Env(prefix.path());
  env.push_back("USER=Uživatel");
  env.push_back("LOGNAME=Uživatel");
  Child c;
  ASSERT_TRUE(c.Start("/usr/bin/wine", {dir.File(exe), "--headless", "--demo", "--state"},
                      dir.path(), env));
  ASSERT_TRUE(c.WaitStderr(": link up", Seconds(kWineStartS))) << c.err();
  CloseAndWait(c, prefix.path(), dir);
  const fs::path state = fs::path(prefix.path()) / "drive_c/users/Uživatel/AppData/Local/r94panel";
  EXPECT_TRUE(fs::exists(state / "R94CLCD.CFG")) << c.err();

  // Started as from the desktop (start, as Explorer does: no output handles
  // and no console to attach to), the window program's lines go to its log
  // in the state folder.
  const std::string started = "cd '" + dir.path() + "' && " + user + " WINEPREFIX='" +
                              prefix.path() + "' WINEDEBUG=-all wine start /wait /unix '" +
                              dir.File(exe) + "' --version </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(started.c_str()), 0);
  EXPECT_NE(Slurp(state / "r94panel.log").find("r94panel " R94_PROJECT_VERSION), std::string::npos);

  // The user's configuration file is read from the profile too, and named
  // in Windows' spelling.
  const fs::path roaming = fs::path(prefix.path()) / "drive_c/users/Uživatel/AppData/Roaming";
  fs::create_directories(roaming / "r94panel");
  std::ofstream(roaming / "r94panel" / "r94panel.conf") << "no-such-key = 1\n";
  Child conf;
  ASSERT_TRUE(conf.Start("/usr/bin/wine", {dir.File(exe), "--headless"}, dir.path(), env));
  int status = 0;
  ASSERT_TRUE(conf.WaitEnd(Seconds(kWineStartS), &status)) << conf.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 2)) << conf.err();
  EXPECT_NE(conf.err().find("C:\\users\\Uživatel\\AppData\\Roaming\\r94panel\\r94panel.conf:1: "
                            "unknown key 'no-such-key'"),
            std::string::npos)
      << conf.err();
}

// A configuration file named with letters beyond ASCII is read: its second
// line is the one refused.
TEST(WineText, AConfigurationFileWithANonAsciiNameIsRead) {
  TempDir dir;
  const fs::path conf = fs::path(dir.path()) / "Prüfer.conf";
  ASSERT_TRUE(dir.WriteText("Prüfer.conf", "scale = 2\nno-such-key = 1\n"));
  Child c;
  ASSERT_TRUE(c.Start("/usr/bin/wine",
                      {R94PANEL_EXE, "--headless", "--config", wine::WinPath(conf)}, dir.path(),
                      wine::Env(R94_WINEPREFIX)));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWineStartS), &status)) << c.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 2));
  EXPECT_NE(c.err().find(wine::WinPath(conf) + ":2: unknown key 'no-such-key'"), std::string::npos)
      << c.err();
}

// The help lists what this build's option table offers: network publishing
// only if the build has it (a build without it refuses its options; one
// with it refuses the broker's bad address, so either ends at once).
TEST(WineText, HelpSpeaksOfWindowsAndOffersWhatTheBuildHas) {
  TempDir dir;
  int status = 0;
  Child mqtt;
  ASSERT_TRUE(mqtt.Start("/usr/bin/wine", {R94PANEL_EXE, "--headless", "--mqtt=no-scheme://x"},
                         dir.path(), wine::Env(R94_WINEPREFIX)));
  ASSERT_TRUE(mqtt.WaitExit(Seconds(kWineStartS), &status)) << mqtt.err();
  const bool publishes =
      mqtt.err().find("option '--mqtt' is not in this build") == std::string::npos;

  Child c;
  ASSERT_TRUE(
      c.Start("/usr/bin/wine", {R94PANEL_EXE, "--help"}, dir.path(), wine::Env(R94_WINEPREFIX)));
  ASSERT_TRUE(c.WaitExit(Seconds(kWineStartS), &status)) << c.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0));
  const std::string& help = c.out();
  for (const char* want : {"COM1", "COM2", "--list-ports", "%LOCALAPPDATA%\\r94panel",
                           "%ProgramData%\\r94panel\\r94panel.conf"})
    EXPECT_NE(help.find(want), std::string::npos) << want << " missing:\n" << help;
  for (const char* linux_only : {"XDG", "~/", "/dev/", "by-id"})
    EXPECT_EQ(help.find(linux_only), std::string::npos) << linux_only << " in:\n" << help;
  for (const char* publishing : {"--mqtt", "--http", "fleet.md"})
    EXPECT_EQ(help.find(publishing) != std::string::npos, publishes)
        << publishing << (publishes ? " missing" : " offered") << ":\n"
        << help;
}

}  // namespace
