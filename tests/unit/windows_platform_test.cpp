// The Windows platform's own parts, under wine: where making a folder's
// parents starts on each kind of path, the words for a capture another
// program holds open, the line settings a port must keep, and UTF-8 cut
// between two reads of the console relay. Nothing here on other systems.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files_win32.h"
#include "platform/serial_win32.h"
#include "platform/text_win32.h"

namespace fs = std::filesystem;

namespace {

TEST(WindowsPaths, FoldersAreMadeBelowTheRootOfEachKindOfPath) {
  const struct {
    const wchar_t* path;
    std::vector<std::wstring> made;
  } cases[] = {
      {L"C:\\data\\r94", {L"C:\\data", L"C:\\data\\r94"}},
      {L"C:\\data\\", {L"C:\\data"}},
      {L"C:/data/r94", {L"C:/data", L"C:/data/r94"}},
      {L"C:\\", {}},
      // The long-path form: \\? is no folder to make.
      {L"\\\\?\\C:\\data\\r94", {L"\\\\?\\C:\\data", L"\\\\?\\C:\\data\\r94"}},
      // A share: the server and the share are there, or nothing is.
      {L"\\\\server\\share\\dir\\sub", {L"\\\\server\\share\\dir", L"\\\\server\\share\\dir\\sub"}},
      {L"\\\\server\\share", {}},
      {L"\\\\server\\share\\", {}},
      {L"\\\\?\\UNC\\server\\share\\dir", {L"\\\\?\\UNC\\server\\share\\dir"}},
      // A volume by its name.
      {L"\\\\?\\Volume{1b3b}\\dir", {L"\\\\?\\Volume{1b3b}\\dir"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldersOnTheWay(c.path), c.made) << Utf8FromWide(c.path);
}

class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("r94win-") + t->name());
    fs::remove_all(dir_);
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::wstring Wide(const char* name) const { return (dir_ / name).wstring(); }
  std::string Path(const char* name) const { return Utf8FromWide(Wide(name)); }

  fs::path dir_;
};

TEST_F(WindowsFiles, AWorkFolderInTheLongPathFormIsMadeWithItsParents) {
  const std::string folder = "\\\\?\\" + Path("a") + "\\b";
  std::string absolute, why;
  ASSERT_TRUE(UseFolder(folder, &absolute, &why)) << why;
  EXPECT_EQ(absolute, folder);
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b"));
}

TEST_F(WindowsFiles, ACaptureAnotherProgramHoldsOpenIsNotSavedAndSaysWhy) {
  const std::string bmp = Path("SCR_01.BMP");
  const unsigned char old_picture[] = {'B', 'M', 1};
  ASSERT_TRUE(WriteFileAtomic(bmp.c_str(), old_picture, sizeof old_picture));
  EXPECT_EQ(LastWriteError(), "");
  // A viewer that opened it sharing nothing.
  const HANDLE viewer = CreateFileW(Wide("SCR_01.BMP").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  const unsigned char picture[] = {'B', 'M', 2};
  EXPECT_FALSE(WriteFileAtomic(bmp.c_str(), picture, sizeof picture));
  EXPECT_EQ(LastWriteError(), "in use by another program");
  CloseHandle(viewer);
  EXPECT_FALSE(fs::exists(dir_ / "SCR_01.BMP.tmp"));
}

TEST(WindowsSerial, ThePortMustKeepTheLineAsSet) {
  DCB want{};
  want.DCBlength = sizeof want;
  want.BaudRate = CBR_115200;
  want.ByteSize = 8;
  want.Parity = EVENPARITY;
  want.StopBits = ONESTOPBIT;
  struct Case {
    const char* name;
    void (*change)(DCB&);
    const char* differs;
  };
  const Case cases[] = {
      {"kept", [](DCB&) {}, ""},
      // A driver that takes even parity and keeps none.
      {"no parity", [](DCB& d) { d.Parity = NOPARITY; }, "parity"},
      {"slower, odd",
       [](DCB& d) {
         d.BaudRate = CBR_9600;
         d.Parity = ODDPARITY;
       },
       "speed, parity"},
      {"7 data bits", [](DCB& d) { d.ByteSize = 7; }, "data bits"},
      {"2 stop bits", [](DCB& d) { d.StopBits = TWOSTOPBITS; }, "stop bits"},
      {"CTS flow", [](DCB& d) { d.fOutxCtsFlow = TRUE; }, "handshake lines"},
      {"XON/XOFF", [](DCB& d) { d.fInX = TRUE; }, "XON/XOFF"},
      // The levels of DTR and RTS are set apart; wine reads these back from
      // modem lines a pseudo-terminal has not.
      {"DTR control", [](DCB& d) { d.fDtrControl = DTR_CONTROL_ENABLE; }, ""},
  };
  for (const Case& c : cases) {
    DCB got = want;
    c.change(got);
    EXPECT_EQ(LineMismatch(want, got), c.differs) << c.name;
  }
}

TEST(WindowsText, ASequenceCutAtTheEndWaitsForItsOtherBytes) {
  const struct {
    const char* bytes;
    size_t whole;
  } cases[] = {
      {"abc", 3},
      {"Pr\xC3", 2},                // the first byte of ü
      {"Pr\xC3\xBC", 4},            // ü whole
      {"\xE2\x82", 0},              // two of the three bytes of €
      {"x\xE2\x82\xAC", 4},         // € whole
      {"\xF0\x9F\x98", 0},          // three of four
      {"\xF0\x9F\x98\x80", 4},      // four of four
      {"\x80\x80\x80\x80\x80", 5},  // no lead byte in reach: passed on
  };
  for (const auto& c : cases) EXPECT_EQ(WholeUtf8Prefix(c.bytes), c.whole) << c.bytes;
  EXPECT_EQ(WideFromUtf8("Prüfung"), L"Pr\u00FCfung");
  EXPECT_EQ(Utf8FromWide(L"U\u017Eivatel"), "Uživatel");
}

}  // namespace
#endif
