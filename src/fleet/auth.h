// The view's token: what a token may be, and the check every request goes
// through. The comparison takes the same time however much of a guess is
// right, so the token cannot be found a character at a time.
#pragma once
#include <string_view>

// 16 to 256 characters of A-Z a-z 0-9 - . _ ~ (safe in a header and in a
// query string without escaping).
bool ValidToken(std::string_view token);

// True when `given` equals `expected`; its time depends only on the length
// of `expected`.
bool TokenMatches(std::string_view given, std::string_view expected);

// A request's credentials: the Authorization header ("Bearer TOKEN", the
// scheme in any case) or the token query argument; either may be null.
// With no expected token every request passes.
bool RequestAuthorized(const char* authorization, const char* query_token,
                       std::string_view expected);
