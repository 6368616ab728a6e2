// Outside text in a console line: what could drive the console or hide in
// it is shown as \xHH, everything else as it is.
#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Printable, EscapesWhatTheConsoleWouldActOnOrHide) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"C:\\Prüfung\\hala 2", "C:\\Prüfung\\hala 2"},  // letters and backslashes stay
      {"zařízení", "zařízení"},
      {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
      {"a\tb\r\nc", "a\\x09b\\x0d\\x0ac"},
      {"nul\0here"s, "nul\\x00here"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},  // CSI as a C1 control in UTF-8
      {"\x9b"
       "31m",
       "\\x9b31m"},  // and as a bare byte, which is no UTF-8
      {"\xEF\xBB\xBF"
       "device",
       "\\xef\\xbb\\xbfdevice"},  // the byte-order mark
      {"abc\xe2\x80\xae"
       "fdp.exe",
       "abc\\xe2\\x80\\xaefdp.exe"},  // right-to-left override
      {"zero\xe2\x80\x8bwidth", "zero\\xe2\\x80\\x8bwidth"},
      {"\xc0\xaf", "\\xc0\\xaf"},                // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},       // a surrogate
      {"cut \xc5", "cut \\xc5"},                 // a sequence cut off at the end
      {"\xf0\x9f\x94\xa7", "\xf0\x9f\x94\xa7"},  // four bytes, a symbol
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(Printable(c.in), c.out);
    EXPECT_EQ(Printable(Printable(c.in)), c.out) << "a second pass changed it";
  }
}

}  // namespace
