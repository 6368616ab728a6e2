// The settings of the view in a browser (--http*), as given and in their
// checked form.
#pragma once
#include <string>
#include <string_view>

#include "fleet/options.h"

using HttpTarget = ListenTarget;  // loopback: the only binds without a token

// Everything checked and read: what the view serves with.
struct HttpConfig {
  HttpTarget http;
  std::string token;  // empty: no token asked for (loopback only)
};

// PORT or ADDR:PORT with a numeric IPv4 address, [IPv6] or "localhost";
// PORT alone binds 127.0.0.1.
inline bool ParseHttpAddr(std::string_view text, HttpTarget* out, std::string* error) {
  return ParseListenAddr(text, "http", "8094", out, error);
}

// Checks --http and --http-token-file together and reads the token; `on`
// says whether --http is set. False with the reason in `error`.
bool ResolveHttp(const FleetOptions& o, const FleetContext& ctx, HttpConfig* out, bool* on,
                 std::string* error);
