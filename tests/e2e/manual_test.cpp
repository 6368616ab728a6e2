// The manual pages list the options --help lists, in the same order, with
// the same letters and values: the pages are written by hand, the help
// comes from the option tables, and this keeps them together.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;

// "-d, --device PATH" for every option line of --help: the lines whose
// first column starts with a dash, up to the gap before the help text.
std::vector<std::string> HelpOptions(const std::string& help) {
  std::vector<std::string> found;
  std::stringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || start < 2 || line[start] != '-') continue;
    const size_t gap = line.find("  ", start);
    found.push_back(line.substr(start, gap == std::string::npos ? gap : gap - start));
  }
  return found;
}

// The words of a request line, with roff's quoting.
std::vector<std::string> RoffArgs(const std::string& rest) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == ' ') ++i;
    if (i >= rest.size()) break;
    std::string a;
    if (rest[i] == '"') {
      for (++i; i < rest.size() && rest[i] != '"'; ++i) a += rest[i];
      ++i;
    } else {
      for (; i < rest.size() && rest[i] != ' '; ++i) a += rest[i];
    }
    args.push_back(a);
  }
  return args;
}

// Roff's escapes as the reader sees them: "\-" is a dash, font changes
// vanish.
std::string Plain(std::string s) {
  for (const char* font : {"\\fI", "\\fR", "\\fB", "\\fP"})
    for (size_t at; (at = s.find(font)) != std::string::npos;) s.erase(at, 3);
  for (size_t at; (at = s.find("\\-")) != std::string::npos;) s.erase(at, 1);
  return s;
}

// The tag of every .TP in the page's OPTIONS section, as it reads.
std::vector<std::string> PageOptions(const std::string& page) {
  std::ifstream in(page);
  std::vector<std::string> found;
  std::string line;
  bool options = false, tag = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) {
      options = line == ".SH OPTIONS";
      continue;
    }
    if (!options) continue;
    if (line == ".TP") {
      tag = true;
      continue;
    }
    if (!tag) continue;
    tag = false;
    const size_t space = line.find(' ');
    const std::string macro = line.substr(0, space);
    const std::vector<std::string> args =
        RoffArgs(space == std::string::npos ? "" : line.substr(space + 1));
    // .B and .I join their words with blanks; .BR, .IR and the like
    // alternate fonts and join them with nothing.
    std::string text;
    for (const std::string& a : args) text += (macro.size() == 2 && !text.empty() ? " " : "") + a;
    found.push_back(Plain(text));
  }
  return found;
}

std::string HelpOf(const std::string& program) {
  TempDir dir;
  Child c;
  if (!c.Start(program, {"--help"}, dir.path())) return "";
  int status = 0;
  if (!c.WaitExit(Seconds(20), &status)) return "";
  return c.out();
}

TEST(ManualPages, ListTheOptionsOfTheHelp) {
  const struct {
    const char* program;
    const char* page;
  } programs[] = {{R94PANEL_BIN, R94_MAN_DIR "/r94panel.1"}, {R94SIM_BIN, R94_MAN_DIR "/r94sim.1"}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.page);
    const std::vector<std::string> help = HelpOptions(HelpOf(p.program));
    const std::vector<std::string> page = PageOptions(p.page);
    ASSERT_GE(help.size(), 8u) << "no options in --help";
    EXPECT_EQ(page, help);
  }
}

}  // namespace
