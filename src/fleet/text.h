// The terminal's texts as UTF-8 for the network: the message texts are
// Kamenický bytes (the display's code page), the old LCD's lines the LCD's
// own character set.
#pragma once
#include <string>
#include <string_view>

// Message texts go through kam::ToUtf8 (messages/kamenicky.h).

// A message or help text as one line: the text after the carriage return is
// joined to the first line with one blank, the blanks around the break
// dropped.
std::string MessageLine(const char* text);

// One line of the old LCD (up to 16 bytes, zero-padded): codes 20..7F as the
// LCD shows them (5C a yen sign, 7E and 7F arrows), every other code a blank
// as on the LCD; trailing blanks dropped.
std::string LcdLine(const unsigned char* bytes, size_t n);
