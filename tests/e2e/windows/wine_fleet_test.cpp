// Network publishing of the Windows build under wine: r94panel.exe's demo
// publishes to the native Mosquitto on the loopback, and its view is read
// with curl from this side. The same libraries as on Linux, cross-built,
// over WinSock, TLS through the cross-built OpenSSL.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/fleet.h"
#include "e2e/harness.h"
#include "e2e/windows/wine.h"

namespace {

using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;
using nlohmann::json;

constexpr int kWineWaitS = 60;  // a program up under wine, on a loaded machine

const std::vector<std::string> kWineEnv = {"WINEPREFIX=" R94_WINEPREFIX, "WINEDEBUG=-all",
                                           "WINEDLLOVERRIDES=mscoree,mshtml="};

// Each case runs a copy of the terminal named after its folder, so that its
// end from outside closes only its own (wine.h).
bool StartPanel(Child* c, const TempDir& dir, std::vector<std::string> args) {
  const std::string exe = wine::OwnTerminal(dir);
  if (exe.empty()) return false;
  args.insert(args.begin(), {dir.File(exe), "--headless", "--demo"});
  return c->Start("/usr/bin/wine", args, dir.path(), kWineEnv);
}

// WM_CLOSE, as Windows sends it to a window program: the orderly end. Two
// terminals of one case share the copy, and both end at the first close.
void CloseCleanly(Child& c, const TempDir& dir) {
  wine::Close(R94_WINEPREFIX, wine::TerminalName(dir));
  int status = 0;
  ASSERT_TRUE(c.WaitEnd(Seconds(kWineWaitS), &status)) << "no exit after the close\n" << c.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nstderr:\n" << c.err();
}

TEST(WineFleet, MqttStateReachesTheNativeBrokerAndTheEndSaysOffline) {
  TempDir dir;
  fleet::Broker broker(dir);
  ASSERT_TRUE(broker.Start()) << broker.log();
  fleet::Sub sub;
  ASSERT_TRUE(sub.Start(broker, "r94/wine", dir.path()));
  Child term;
  ASSERT_TRUE(StartPanel(
      &term, dir,
      {"--mqtt", broker.url(), "--mqtt-prefix", "r94/wine", "--mqtt-client-id", "r94panel-wine"}));
  ASSERT_TRUE(sub.WaitFor("status", "online", Seconds(kWineWaitS))) << term.err() << broker.log();
  // The demo's controller reached the terminal: its link is up in the state.
  EXPECT_TRUE(sub.WaitJson(
      "state", [](const json& s) { return s["link"] == "up" && s["mode"] != 255; },
      Seconds(kWineWaitS)))
      << sub.raw() << term.err();
  EXPECT_TRUE(term.WaitStderr("mqtt: connected to 127.0.0.1:", Seconds(kWineWaitS))) << term.err();

  CloseCleanly(term, dir);
  EXPECT_TRUE(sub.WaitFor("status", "offline", Seconds(kWineWaitS))) << sub.raw();
  // Said by the terminal and followed by a clean disconnect: the broker
  // dropped the last will rather than sending it.
  EXPECT_TRUE(broker.WaitLog("Client r94panel-wine disconnected.", Seconds(kWineWaitS)))
      << broker.log();
}

// curl's answer: the status line's code and the body.
struct Fetched {
  int status = 0;
  std::string body;
};

Fetched Curl(const std::string& url) {
  Fetched f;
  const std::string cmd = "curl -s --max-time 30 -o - -w '\\n%{http_code}' '" + url + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return f;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) f.body.append(buf, n);
  ::pclose(p);
  const size_t nl = f.body.rfind('\n');
  if (nl == std::string::npos) return f;
  f.status = std::atoi(f.body.c_str() + nl + 1);
  f.body.resize(nl);
  return f;
}

TEST(WineFleet, HttpViewAnswersCurlFromTheLinuxSide) {
  TempDir dir;
  Child term;
  ASSERT_TRUE(StartPanel(&term, dir, {"--http", "0"}));
  ASSERT_TRUE(term.WaitStderr("http: the view is on http://127.0.0.1:", Seconds(kWineWaitS)))
      << term.err();
  const std::string& err = term.err();
  const size_t at = err.find("http://127.0.0.1:") + 17;
  const std::string base = "http://127.0.0.1:" + std::to_string(std::atoi(err.c_str() + at));

  // Until the first pass and frame the view answers 503 or a state still
  // waiting for the link: asked again until the demo's link is up.
  Fetched state;
  e2e::WaitFor(Seconds(kWineWaitS), [&] {
    state = Curl(base + "/state.json");
    return state.status == 200 && json::parse(state.body, nullptr, false).value("link", "") == "up";
  });
  ASSERT_EQ(state.status, 200) << state.body << term.err();
  const json s = json::parse(state.body, nullptr, false);
  ASSERT_FALSE(s.is_discarded()) << state.body;
  EXPECT_EQ(s["link"], "up") << state.body;

  const Fetched png = Curl(base + "/screen.png");
  ASSERT_EQ(png.status, 200);
  fleet::Rgb picture;
  ASSERT_TRUE(fleet::DecodePng(png.body, &picture));
  EXPECT_EQ(picture.w, 328);
  EXPECT_EQ(picture.h, 248);
  EXPECT_EQ(Curl(base + "/nothing").status, 404);
  CloseCleanly(term, dir);
}

// mqtts with the shop's CA and a client certificate the broker insists on,
// through the cross-built OpenSSL; a CA the broker's certificate does not
// come from is refused, said once, and tried again.
TEST(WineFleet, MqttsWithTheShopsCaAndAClientCertificate) {
  TempDir dir;
  ASSERT_TRUE(fleet::MakeCertificates(dir, "shop-ca"));
  {
    TempDir other;
    ASSERT_TRUE(fleet::MakeCertificates(other, "other-ca"));
    e2e::Bytes pem;
    ASSERT_TRUE(other.Read("other-ca.pem", &pem));
    ASSERT_TRUE(dir.Write("other-ca.pem", pem));
  }
  fleet::Broker broker(dir, "allow_anonymous true\ncafile " + dir.File("shop-ca.pem") +
                                "\ncertfile " + dir.File("server.pem") + "\nkeyfile " +
                                dir.File("server.key") + "\nrequire_certificate true\n");
  ASSERT_TRUE(broker.Start()) << broker.log();
  fleet::Sub sub;
  ASSERT_TRUE(sub.Start(broker, "r94/wine-tls", dir.path(),
                        {"--cafile", dir.File("shop-ca.pem"), "--cert", dir.File("client.pem"),
                         "--key", dir.File("client.key")}));
  // Names in the test's folder, the program's current one.
  Child good, foreign;
  ASSERT_TRUE(StartPanel(
      &good, dir,
      {"--mqtt", broker.url("mqtts"), "--mqtt-prefix", "r94/wine-tls", "--mqtt-ca", "shop-ca.pem",
       "--mqtt-cert", "client.pem", "--mqtt-key", "client.key", "--mqtt-client-id", "wine-good"}));
  ASSERT_TRUE(StartPanel(&foreign, dir,
                         {"--mqtt", broker.url("mqtts"), "--mqtt-prefix", "r94/wine-foreign",
                          "--mqtt-ca", "other-ca.pem", "--mqtt-cert", "client.pem", "--mqtt-key",
                          "client.key", "--mqtt-client-id", "wine-foreign"}));
  EXPECT_TRUE(sub.WaitFor("status", "online", Seconds(kWineWaitS))) << good.err() << broker.log();
  EXPECT_TRUE(sub.WaitJson(
      "state", [](const json& s) { return s["link"] == "up"; }, Seconds(kWineWaitS)))
      << sub.raw();
  EXPECT_TRUE(foreign.WaitStderr("; trying again", Seconds(kWineWaitS))) << foreign.err();
  CloseCleanly(foreign, dir);
  EXPECT_EQ(Child::Count(foreign.err(), "trying again"), 1) << foreign.err();
  CloseCleanly(good, dir);
  EXPECT_TRUE(sub.WaitFor("status", "offline", Seconds(kWineWaitS))) << sub.raw();
}

// OpenSSL reads no CA store of Windows: mqtts without --mqtt-ca ends the
// start with the status of a configuration that cannot be served, and why.
TEST(WineFleet, MqttsWithoutACaIsRefusedAtTheStartWithTheReason) {
  TempDir dir;
  Child term;
  ASSERT_TRUE(StartPanel(&term, dir, {"--mqtt", "mqtts://127.0.0.1:8883"}));
  int status = 0;
  ASSERT_TRUE(term.WaitEnd(Seconds(kWineWaitS), &status)) << term.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 2)) << "status " << status << "\n" << term.err();
  EXPECT_NE(term.err().find("mqtts:// on Windows needs --mqtt-ca FILE"), std::string::npos)
      << term.err();
}

}  // namespace
