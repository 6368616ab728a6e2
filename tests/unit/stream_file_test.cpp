// Files written as they grow, and what they meet: names that are no regular
// file (a FIFO, a device, a folder) refused without waiting for anything,
// and a reader that stops reading, which costs lines but never a caller's
// wait nor an end that waits for ever. Real files, FIFOs and pipes.
#include "platform/stream_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "platform/background_file.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

class StreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/r94stream-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

TEST_F(StreamFiles, OnlyARegularFileOrNothingAtTheName) {
  std::ofstream(Path("plain")) << "x";
  fs::create_symlink(Path("plain"), Path("link"));
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  fs::create_directory(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool taken;
  };
  const Case cases[] = {
      {Path("absent"), true},   {Path("plain"), true},   {Path("link"), true},
      {Path("dangling"), true}, {Path("folder"), false}, {Path("fifo"), false},
      {"/dev/null", false},     {"/dev/zero", false},    {"/dev/urandom", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_EQ(RegularFileOrAbsent(c.path.c_str(), &why), c.taken);
    if (!c.taken) {
      EXPECT_EQ(why, "not a regular file");
    }
  }
}

// Neither a FIFO without a reader nor one with a reader holds the open.
TEST_F(StreamFiles, AFifoIsRefusedWithoutWaitingForItsReader) {
  const std::string fifo = Path("r94alarms.log");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "with a reader" : "without a reader");
    const int r = reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    std::string why;
    auto open =
        std::async(std::launch::async, [&] { return StreamOpen(fifo.c_str(), true, &why); });
    const bool at_once = open.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // A writer's open that waits ends once a reader comes.
    if (!at_once) ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const int fd = open.get();
    EXPECT_TRUE(at_once) << "the open waited for a reader";
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(why, "not a regular file");
    if (fd >= 0) ::close(fd);
    if (r >= 0) ::close(r);
  }
}

// A pipe whose reader has stopped, filled up: the next write waits.
struct StoppedPipe {
  StoppedPipe() {
    if (::pipe2(fd, O_CLOEXEC) != 0) return;
    ::fcntl(fd[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '.');
    while (::write(fd[1], filler.data(), filler.size()) > 0) filled += filler.size();
    ::fcntl(fd[1], F_SETFL, 0);
  }
  ~StoppedPipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  // The reader back: everything there is, until `until` has come or 20 s.
  std::string ReadUntil(const std::string& until) {
    std::string got;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.find(until) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
      pollfd p{fd[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::read(fd[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  int fd[2] = {-1, -1};
  size_t filled = 0;
};

std::string Dropped(uint64_t n) { return "dropped " + std::to_string(n) + "\n"; }

BackgroundFile::Setup LogSetup() {
  BackgroundFile::Setup s;
  s.max_pending = 1000;
  s.when_full = BackgroundFile::WhenFull::Drop;
  s.eager = true;
  s.dropped = Dropped;
  return s;
}

TEST(BackgroundFileDrop, AStoppedReaderCostsLinesThenOneLineSaysHowMany) {
  StoppedPipe pipe;
  ASSERT_GT(pipe.filled, 0u);
  BackgroundFile log;
  log.Attach(pipe.fd[1], LogSetup());
  // Every append returns: taken while there is room, dropped after.
  std::string taken;
  int dropped = 0;
  for (int i = 0; i < 1000; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %04d\n", i);
    if (log.Append(line, 10))
      taken += line;
    else
      ++dropped;
  }
  EXPECT_GE(taken.size(), 1000u) << "a full buffer at least";
  EXPECT_GT(dropped, 0);
  EXPECT_FALSE(log.Drain(100)) << "nothing can be written yet";
  const std::string note = Dropped(static_cast<uint64_t>(dropped));
  std::string got = pipe.ReadUntil(taken + note);
  ASSERT_TRUE(log.Drain(20000));
  EXPECT_TRUE(log.Append("after\n", 6));
  got += pipe.ReadUntil("after\n");
  EXPECT_EQ(got.substr(pipe.filled), taken + note + "after\n");
  EXPECT_TRUE(log.Close(20000));
}

TEST(BackgroundFileDrop, TheEndWaitsForAStoppedReaderOnlySoLong) {
  StoppedPipe pipe;
  BackgroundFile log;
  log.Attach(pipe.fd[1], LogSetup());
  ASSERT_TRUE(log.Append("last\n", 5));
  EXPECT_FALSE(log.Close(200)) << "given up on";
  EXPECT_FALSE(log.On());
  // The writer left behind still delivers once the reader is back.
  EXPECT_NE(pipe.ReadUntil("last\n").find("last\n"), std::string::npos);
}

}  // namespace
