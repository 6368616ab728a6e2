/*
 * Checks a token's form, and decides whether a request's header or query token matches the
 * expected one.
 */
#include "fleet/auth.h"

#include <cstddef>
#include <cstdint>

bool ValidToken(std::string_view t) {
  if (t.size() < 16 || t.size() > 256) return false;
  for (char c : t) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
    if (!ok) return false;
  }
  return true;
}

bool TokenMatches(std::string_view given, std::string_view expected) {
  // Every byte of the expected token is compared with something, whatever
  // the given length; a length mismatch is folded into the same result.
  size_t diff = given.size() ^ expected.size();
  const size_t n = given.size();
  for (size_t i = 0; i < expected.size(); ++i) {
    // A short guess is repeated to cover the whole expected token, and an empty one counts as
    // zeros, which avoids a modulo by 0. Repetition cannot produce a match, because the differing
    // lengths already made diff nonzero.
    const auto g = static_cast<uint8_t>(n ? given[i % n] : 0);
    diff |= static_cast<uint8_t>(g ^ static_cast<uint8_t>(expected[i]));
  }
  return diff == 0 && !expected.empty();
}

namespace {

// The trailing space belongs to the prefix, so "Bearerabc" is refused.
bool SchemeIsBearer(std::string_view h) {
  constexpr std::string_view kBearer = "bearer ";
  if (h.size() < kBearer.size()) return false;
  for (size_t i = 0; i < kBearer.size(); ++i) {
    char c = h[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kBearer[i]) return false;
  }
  return true;
}

}  // namespace

// The query token is tried whenever the header did not succeed, be it absent, of another scheme or
// wrong.
bool RequestAuthorized(const char* authorization, const char* query_token,
                       std::string_view expected) {
  if (expected.empty()) return true;
  bool ok = false;
  if (authorization) {
    std::string_view h(authorization);
    if (SchemeIsBearer(h)) {
      // 7 is the length of "bearer " with its space; further spaces around the token are dropped
      // too.
      h.remove_prefix(7);
      while (!h.empty() && h.front() == ' ') h.remove_prefix(1);
      while (!h.empty() && h.back() == ' ') h.remove_suffix(1);
      ok = TokenMatches(h, expected);
    }
  }
  if (!ok && query_token) ok = TokenMatches(query_token, expected);
  return ok;
}
