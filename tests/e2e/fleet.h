// End-to-end helpers for network publishing: a real Mosquitto broker on a
// free loopback port, a real subscriber (mosquitto_sub), a plain HTTP/1.1
// client on raw sockets (so that malformed requests can be sent too), and
// the picture formats the tests compare (PNG through libpng, the F5 BMP).
//
//   Broker   mosquitto -c <its config>, stopped and started on the same port
//   Sub      mosquitto_sub -v on <prefix>/#: the messages as topic + payload
//   Http     one request, one answer: status, headers, body
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <png.h>
#include <sys/socket.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace fleet {

using e2e::Child;
using e2e::Deadline;
using e2e::Seconds;

// A loopback port nothing listens on now. The broker takes it a moment
// later; a clash with another program shows as the broker's start failing,
// which Broker::Start answers by trying another port.
inline uint16_t FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  uint16_t port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// ---------------------------------------------------------------------------

class Broker {
 public:
  // `extra`: further lines of the listener's configuration (TLS, passwords).
  explicit Broker(const e2e::TempDir& dir, std::string extra = "")
      : dir_(dir), extra_(std::move(extra)) {}

  // A port for a broker that is not there yet.
  uint16_t Reserve() {
    port_ = FreePort();
    keep_ = true;
    return port_;
  }
  // Starts on a free port (or on the port it had or was given, for a
  // restart) and waits until it takes connections.
  bool Start() {
    for (int tries = 0; tries < 5; ++tries) {
      if (port_ == 0 || tries > 0) {
        if (keep_) return false;  // the old port must be kept
        port_ = FreePort();
      }
      // As root the broker would turn into the user "mosquitto", who cannot
      // read the test's private folder: it stays the test's own user.
      const std::string conf =
          std::string(::geteuid() == 0 ? "user root\n" : "") + "listener " + std::to_string(port_) +
          " 127.0.0.1\npersistence false\nlog_dest stderr\n"
          "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n" +
          (extra_.empty() ? "allow_anonymous true\n" : extra_);
      const std::string name = "mosquitto-" + std::to_string(port_) + ".conf";
      if (!dir_.Write(name, e2e::Bytes(conf.begin(), conf.end()))) return false;
      proc_ = std::make_unique<Child>();
      if (!proc_->Start(R94_MOSQUITTO_BIN, {"-c", dir_.File(name)}, dir_.path())) return false;
      if (proc_->WaitStderr(" running", Seconds(20))) return true;
      failed_ = proc_->err();
      proc_.reset();
    }
    return false;
  }
  // The port closed under its clients: SIGTERM, then the exit.
  bool Stop() {
    if (!proc_) return true;
    proc_->Signal(SIGTERM);
    int status = 0;
    const bool ended = proc_->WaitExit(Seconds(20), &status);
    proc_.reset();
    keep_ = true;
    return ended;
  }
  uint16_t port() const { return port_; }
  std::string url(const char* scheme = "mqtt") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }
  std::string log() const { return proc_ ? proc_->err() : failed_; }
  bool WaitLog(const std::string& needle, const Deadline& d, int count = 1) {
    return proc_ && proc_->WaitStderr(needle, d, count);
  }

 private:
  const e2e::TempDir& dir_;
  std::string extra_;
  uint16_t port_ = 0;
  bool keep_ = false;
  std::string failed_;  // the log of the last start that failed
  std::unique_ptr<Child> proc_;
};

// ---------------------------------------------------------------------------

struct Message {
  std::string topic, payload;
};

class Sub {
 public:
  // Subscribes to `prefix`/# and waits for the broker's SUBACK. `extra`:
  // further options (TLS files). Line-buffered, so that its debug lines
  // (-d: the SUBACK) come when they happen, not with the first message.
  bool Start(const Broker& b, const std::string& prefix, const std::string& cwd,
             std::vector<std::string> extra = {}) {
    prefix_ = prefix;
    std::vector<std::string> args = {"-oL", R94_MOSQUITTO_SUB_BIN, "-d", "-v",
                                     "-h",  "127.0.0.1",           "-p", std::to_string(b.port()),
                                     "-t",  prefix + "/#"};
    args.insert(args.end(), extra.begin(), extra.end());
    return proc_.Start("/usr/bin/stdbuf", args, cwd) &&
           proc_.WaitStdout("Subscribed (mid:", Seconds(20));
  }

  // The messages received so far, in order (mosquitto_sub -v: "topic payload").
  std::vector<Message> Messages() const {
    std::vector<Message> out;
    const std::string& all = proc_.out();
    size_t at = 0;
    while (at < all.size()) {
      size_t end = all.find('\n', at);
      if (end == std::string::npos) break;  // a line still arriving
      const std::string line = all.substr(at, end - at);
      at = end + 1;
      if (line.rfind(prefix_ + "/", 0) != 0) continue;  // -d's own lines
      const size_t sp = line.find(' ');
      out.push_back({line.substr(prefix_.size() + 1, sp - prefix_.size() - 1),
                     sp == std::string::npos ? "" : line.substr(sp + 1)});
    }
    return out;
  }
  std::vector<nlohmann::json> Json(const std::string& topic) const {
    std::vector<nlohmann::json> out;
    for (const Message& m : Messages())
      if (m.topic == topic) out.push_back(nlohmann::json::parse(m.payload, nullptr, false));
    return out;
  }
  // Waits until `count` messages on `topic` are `payload` (any payload when empty).
  bool WaitFor(const std::string& topic, const std::string& payload, const Deadline& d,
               int count = 1) {
    for (;;) {
      int n = 0;
      for (const Message& m : Messages())
        n += m.topic == topic && (payload.empty() || m.payload == payload);
      if (n >= count) return true;
      if (d.Passed()) return false;
      proc_.WaitStdout("\n", Deadline(std::chrono::milliseconds(std::min(200, d.RemainingMs()))),
                       Child::Count(proc_.out(), "\n") + 1);
    }
  }
  // Waits until a JSON message on `topic` satisfies `ok`.
  template <class F>
  bool WaitJson(const std::string& topic, F ok, const Deadline& d) {
    for (;;) {
      for (const nlohmann::json& j : Json(topic))
        if (!j.is_discarded() && ok(j)) return true;
      if (d.Passed()) return false;
      proc_.WaitStdout("\n", Deadline(std::chrono::milliseconds(std::min(200, d.RemainingMs()))),
                       Child::Count(proc_.out(), "\n") + 1);
    }
  }
  const std::string& raw() const { return proc_.out(); }

 private:
  std::string prefix_;
  Child proc_;
};

// ---------------------------------------------------------------------------

struct Response {
  int status = 0;                              // 0: no answer
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string raw;
  std::string Header(const std::string& lower_name) const {
    const auto it = headers.find(lower_name);
    return it == headers.end() ? "" : it->second;
  }
};

// A connected socket to addr:port, or -1.
inline int Connect(const std::string& addr, uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, addr.c_str(), &a.sin_addr);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

inline bool SendAll(int s, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the server closes, or the deadline.
inline std::string ReadAll(int s, const Deadline& d) {
  std::string all;
  char buf[16384];
  for (;;) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, d.RemainingMs()) <= 0) break;
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  return all;
}

inline Response Parse(const std::string& raw, bool head = false) {
  Response r;
  r.raw = raw;
  const size_t end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.", 0) != 0 || end == std::string::npos) return r;
  r.status = std::atoi(raw.c_str() + 9);
  size_t at = raw.find("\r\n") + 2;
  while (at < end) {
    const size_t eol = raw.find("\r\n", at);
    const std::string line = raw.substr(at, eol - at);
    const size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    r.headers[name] = value;
    at = eol + 2;
  }
  if (!head) r.body = raw.substr(end + 4);
  return r;
}

// Sends `request` as it is (one request, "Connection: close" up to the
// caller) and reads the answer to the end.
inline Response Raw(const std::string& addr, uint16_t port, const std::string& request,
                    bool head = false) {
  const int s = Connect(addr, port);
  if (s < 0) return {};
  SendAll(s, request);
  const std::string raw = ReadAll(s, Seconds(20));
  ::close(s);
  return Parse(raw, head);
}

inline Response Get(const std::string& addr, uint16_t port, const std::string& path,
                    const std::string& headers = "", const char* method = "GET") {
  return Raw(addr, port,
             std::string(method) + " " + path + " HTTP/1.1\r\nHost: " + addr + ":" +
                 std::to_string(port) + "\r\nConnection: close\r\n" + headers + "\r\n",
             std::string(method) == "HEAD");
}

// ---------------------------------------------------------------------------

// RGB pixels of a PNG, row by row.
struct Rgb {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // 3 bytes a pixel
  const uint8_t* At(int x, int y) const { return &px[3 * (static_cast<size_t>(y) * w + x)]; }
};

inline bool DecodePng(const std::string& data, Rgb* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
  image.format = PNG_FORMAT_RGB;
  out->w = static_cast<int>(image.width);
  out->h = static_cast<int>(image.height);
  out->px.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->px.data(), 0, nullptr) != 0;
}

// The F5 file's pixels as RGB through its own palette, top row first.
inline bool DecodeBmp(const e2e::Bytes& bmp, Rgb* out) {
  constexpr int w = 328, h = 248;
  if (bmp.size() != 40790) return false;
  out->w = w;
  out->h = h;
  out->px.resize(3 * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t b = bmp[118 + static_cast<size_t>(h - 1 - y) * 164 + x / 2];
      const int c = x % 2 ? b & 0x0F : b >> 4;
      const uint8_t* bgr = &bmp[54 + 4 * c];
      uint8_t* p = &out->px[3 * (static_cast<size_t>(y) * w + x)];
      p[0] = bgr[2];
      p[1] = bgr[1];
      p[2] = bgr[0];
    }
  return true;
}

// ---------------------------------------------------------------------------

// openssl, one command; false when it failed.
inline bool Openssl(const e2e::TempDir& dir, const std::vector<std::string>& args) {
  Child c;
  if (!c.Start("/usr/bin/openssl", args, dir.path())) return false;
  int status = 0;
  return c.WaitExit(Seconds(30), &status) && e2e::ExitedWith(status, 0);
}

// A CA, and a server and a client certificate it signed; the server's for
// the address 127.0.0.1. Elliptic-curve keys: quick to make.
inline bool MakeCertificates(const e2e::TempDir& dir, const std::string& ca) {
  const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                        "-nodes"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string ext = "subjectAltName=IP:127.0.0.1\n";
  return dir.Write("server.ext", e2e::Bytes(ext.begin(), ext.end())) &&
         Openssl(dir, with({"req", "-x509", "-days", "2", "-subj", "/CN=" + ca, "-keyout",
                            ca + ".key", "-out", ca + ".pem"},
                           key)) &&
         Openssl(dir, with({"req", "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out",
                            "server.csr"},
                           key)) &&
         Openssl(dir, {"x509", "-req", "-days", "2", "-in", "server.csr", "-CA", ca + ".pem",
                       "-CAkey", ca + ".key", "-CAcreateserial", "-extfile", "server.ext", "-out",
                       "server.pem"}) &&
         Openssl(dir, with({"req", "-subj", "/CN=grinder", "-keyout", "client.key", "-out",
                            "client.csr"},
                           key)) &&
         Openssl(dir, {"x509", "-req", "-days", "2", "-in", "client.csr", "-CA", ca + ".pem",
                       "-CAkey", ca + ".key", "-CAcreateserial", "-out", "client.pem"});
}

}  // namespace fleet
