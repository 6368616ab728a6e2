// The art compiler stops the build at the file and line of a broken source.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

#ifdef R94ARTC_BIN

// The status is what pclose returns, a wait status and not the plain exit code, so the tests only
// compare it with 0.
struct Outcome {
  int status;
  std::string output;
};

class ArtcErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/r94artc_XXXXXX";
    // mkdtemp writes the generated name over the X's, so the template must be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // compiler starts.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  // Runs the compiler from the temporary folder over the named sources.
  Outcome Compile(const std::string& sources) {
    // Changing folder first makes messages start with the bare file name, as the tests expect, and
    // means a relative path to the compiler would no longer resolve. The sources stay unquoted so
    // that one string can name several files.
    const std::string cmd =
        "cd '" + dir_ + "' && '" R94ARTC_BIN "' -o out.cpp " + sources + " 2>&1";
    // Status -1 stands if the command cannot be started; the text expected in the output is then
    // missing, so the test still fails.
    Outcome r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    // Comes after reading to the end, so the compiler cannot be left blocked on a full pipe.
    r.status = pclose(p);
    return r;
  }
  bool OutputExists() { return std::ifstream(dir_ + "/out.cpp").good(); }

  std::string dir_;
};

constexpr const char* kFontHead = "font 0 SYSTEM\nlegend . 0\nlegend # 1\n";  // lines 1..3
constexpr const char* kImageHead = "legend . 14\nlegend # 0\nlegend - 1\nlegend + 15\n";

struct BadSource {
  const char* what;
  std::string text;
  const char* expected;  // FILE:LINE and the start of the message
};

TEST_F(ArtcErrors, BrokenSourcesNameTheirFileAndLine) {
  const BadSource cases[] = {
      {"short row", std::string(kFontHead) + "glyph 41 3 2\n...\n..\n",
       "bad.txt:6: error: row has 2 characters, expected 3"},
      {"long row", std::string(kFontHead) + "glyph 41 3 2\n....\n...\n",
       "bad.txt:5: error: row has 4 characters, expected 3"},
      {"unknown character", std::string(kFontHead) + "glyph 41 3 2\n...\n.x.\n",
       "bad.txt:6: error: character 'x' in column 2 is not in the legend"},
      {"rows missing before the next glyph",
       std::string(kFontHead) + "glyph 41 3 3\n...\n...\nglyph 42 3 1\n...\n",
       "bad.txt:4: error: bitmap has 2 rows, expected 3"},
      {"rows missing at the end", std::string(kFontHead) + "glyph 41 3 3\n...\n",
       "bad.txt:4: error: bitmap has 1 rows, expected 3 (end of file)"},
      {"a row too many", std::string(kFontHead) + "glyph 41 3 1\n...\n...\n",
       "bad.txt:4: error: bitmap has more rows than its height 1"},
      {"code given twice", std::string(kFontHead) + "glyph 41 1 1\n.\n\nglyph 41 1 1\n#\n",
       "bad.txt:7: error: code 41 given twice"},
      {"width over 16", std::string(kFontHead) + "glyph 41 17 1\n",
       "bad.txt:4: error: width 17 > 16"},
      {"height over 24", std::string(kFontHead) + "glyph 41 1 25\n",
       "bad.txt:4: error: height 25 > 24"},
      {"legend character twice", "font 0 SYSTEM\nlegend . 0\nlegend . 1\n",
       "bad.txt:3: error: character '.' given twice"},
      {"ink value in a font above 1", "font 0 SYSTEM\nlegend . 0\nlegend o 14\nglyph 41 1 1\no\n",
       "bad.txt:5: error: character 'o' stands for 14, not allowed here"},
      {"image colour outside the four",
       std::string(kImageHead) + "legend r 9\nimage FnSwA 80 29\n" + std::string(80, 'r') + "\n",
       "bad.txt:7: error: character 'r' stands for 9"},
      {"image of the wrong size", std::string(kImageHead) + "image F1Key 48 48\n",
       "bad.txt:5: error: F1Key is 48 x 49"},
      {"unknown image", std::string(kImageHead) + "image F5Key 48 49\n",
       "bad.txt:5: error: unknown image F5Key"},
      {"logo of the wrong size", "legend . 0\nlegend # 1\nlogo LOGO 232 85 2 59 2\n",
       "bad.txt:3: error: LOGO is 240 x 85"},
  };
  for (const auto& c : cases) {
    Write("bad.txt", c.text);
    // Planted before each run, so that the last check shows the failed compile removed it and not
    // merely that it wrote nothing.
    Write("out.cpp", "stale");
    const Outcome r = Compile("bad.txt");
    EXPECT_NE(r.status, 0) << c.what;
    // A substring search, so the expected text may stop before the end of the message.
    EXPECT_NE(r.output.find(c.expected), std::string::npos)
        << c.what << ": got '" << r.output << "'";
    EXPECT_FALSE(OutputExists()) << c.what << ": a stale output would pass for current";
  }
}

TEST_F(ArtcErrors, FontDefinedInTwoFilesNamesTheFirst) {
  Write("a.txt", kFontHead);
  Write("b.txt", kFontHead);
  // Order matters: a.txt is read first, so the clash is reported in b.txt.
  const Outcome r = Compile("a.txt b.txt");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("b.txt:1: error: font 0 already defined in a.txt"), std::string::npos)
      << r.output;
}

TEST_F(ArtcErrors, MissingPiecesFailTheBuild) {
  Write("a.txt", kFontHead);
  // The source has no error of its own; the run must fail because the other fonts are absent.
  const Outcome r = Compile("a.txt");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("font 1 is missing"), std::string::npos) << r.output;
}

#else
// Keeps the suite visible as skipped when the compiler's path is not defined.
TEST(ArtcErrors, NeedsTheCompiler) { GTEST_SKIP() << "built without tools/artc"; }
#endif

}  // namespace
