// The --http* rows and their checks, and the view's entry in the table of
// publishers (the serving itself is http.cpp).
#include "fleet/http_options.h"

#include "fleet/auth.h"
#include "fleet/http.h"
#include "fleet/publisher.h"
#include "platform/printable.h"

namespace {

constexpr OptionSpec kRows[] = {
    {"http", 0, "[ADDR:]PORT", "read-only view in a browser (default 127.0.0.1)"},
    {"http-token-file", 0, "FILE", "the view's token (needed off 127.0.0.1 and ::1)"},
};

HttpConfig resolved;

bool Configure(const FleetOptions& o, const FleetContext& ctx, bool* on, std::string* error) {
  return ResolveHttp(o, ctx, &resolved, on, error);
}

bool Start(Board* board) { return HttpStart(resolved, board); }

// The view reads the board when a browser asks.
void Pass() {}

}  // namespace

extern const Publisher kHttpPublisher = {"http", kRows, Configure, Start, Pass, HttpStop, true};

bool ResolveHttp(const FleetOptions& o, const FleetContext& ctx, HttpConfig* out, bool* on,
                 std::string* error) {
  const SettingOrigins& where = ctx.where;
  HttpConfig c;
  *on = false;
  const std::string& addr = o.Get("http");
  const std::string& token_file = o.Get("http-token-file");
  if (!token_file.empty() && addr.empty()) {
    *error = About(where, "http-token-file", "--http-token-file needs --http ADDR:PORT");
    return false;
  }
  if (addr.empty()) return true;
  if (!ParseHttpAddr(addr, &c.http, error)) {
    *error = About(where, "http", Printable(*error));
    return false;
  }
  if (!token_file.empty()) {
    if (!ReadSecret(where, "http-token-file", token_file, &c.token, error, ctx.warnings))
      return false;
    if (!ValidToken(c.token)) {
      *error = About(where, "http-token-file",
                     "--http-token-file: the token is 16 to 256 of A-Z a-z 0-9 - . _ ~");
      return false;
    }
  }
  if (!c.http.loopback && c.token.empty()) {
    *error = About(where, "http",
                   "--http on " + c.http.addr + " (not 127.0.0.1 or ::1) needs --http-token-file");
    return false;
  }
  *out = c;
  *on = true;
  return true;
}
