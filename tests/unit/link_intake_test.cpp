// The record intake (RecvSts): which frame fills which record, with fixed
// lengths, and what stays when a frame carries nothing for a record.
#include <cstring>

#include "link_fixture.h"

namespace {

Bytes Image(const void* rec, size_t n) {
  const auto* p = static_cast<const uint8_t*>(rec);
  return Bytes(p, p + n);
}

struct Records {
  Bytes r[6];
  static Records Now() {
    return {{Image(&DATA1, 52), Image(&DATA2, 75), Image(&DATA3, 89), Image(&DATA4, 52),
             Image(&DATA5, 52), Image(&DATA6, 8)}};
  }
};

struct IntakeCase {
  uint8_t type;
  int first;    // record number (1..6) filled from the start of the data; 0 = none
  bool status;  // DATA3 filled from behind the first record
};

const IntakeCase kIntake[] = {
    {'U', 1, true}, {'V', 2, true},  {'W', 4, true},
    {'X', 5, true}, {'Y', 6, false}, {'Z', 0, false},
};

TEST_F(LinkTest, EachFrameTypeFillsItsRecords) {
  for (const auto& c : kIntake) {
    SetUp();
    SCOPED_TRACE(testing::Message() << "type " << char(c.type));
    // More data than any type needs: the copies must take LEN bytes, no more.
    const Bytes data = Pattern(200, c.type);
    Feed(Frame(c.type, data));
    RecvSts(LEN);

    Records expect;
    for (int i = 0; i < 6; ++i) expect.r[i] = Bytes(LEN[i], 0);
    if (c.first) {
      const int n = LEN[c.first - 1];
      expect.r[c.first - 1] = Bytes(data.begin(), data.begin() + n);
      if (c.status) expect.r[2] = Bytes(data.begin() + n, data.begin() + n + LEN[2]);
    }
    const Records got = Records::Now();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got.r[i], expect.r[i]) << "DATA" << i + 1;
    EXPECT_EQ(ComErr.load(), 0);
  }
}

TEST_F(LinkTest, BeforeTheFirstFrameNothingIsCopiedAndTheLinkIsLost) {
  DATA3.REZIM = 0xFF;  // as the screens set it before the first pass
  RecvSts(LEN);
  EXPECT_EQ(DATA3.REZIM, 0xFF);
  EXPECT_EQ(Image(&DATA1, 52), Bytes(52, 0));
  EXPECT_EQ(ComErr.load(), 1);
}

TEST_F(LinkTest, YFrameLeavesTheStatusRecordAlone) {
  Feed(Frame('U', Pattern(141, 1)));
  RecvSts(LEN);
  const Bytes status = Image(&DATA3, 89);
  const Bytes program = Image(&DATA1, 52);

  const Bytes config = {9, 8, 7, 6, 1, 5, 4, 3};
  Feed(Frame('Y', config));
  RecvSts(LEN);
  EXPECT_EQ(Image(&DATA6, 8), config);
  EXPECT_EQ(Image(&DATA3, 89), status);
  EXPECT_EQ(Image(&DATA1, 52), program);
}

TEST_F(LinkTest, LastFrameIsCopiedOnEveryPassUntilAnotherReplacesIt) {
  Feed(Frame('U', Pattern(141, 1)));
  RecvSts(LEN);
  const uint8_t programmed = DATA1.T1;

  // A running cycle screen writes its dwell count into the program record;
  // the next pass restores the programmed value from the 'U' frame.
  DATA1.T1 = programmed + 1;
  RecvSts(LEN);
  EXPECT_EQ(DATA1.T1, programmed);

  // After a 'Z' frame nothing is copied any more: the write stays.
  Feed(Frame('Z', {}));
  DATA1.T1 = programmed + 1;
  RecvSts(LEN);
  EXPECT_EQ(DATA1.T1, programmed + 1);
  EXPECT_EQ(ComErr.load(), 0);
}

// A frame whose checksum is one off either way reaches no record: the
// records keep what the last good frame brought.
TEST_F(LinkTest, FrameWithAWrongChecksumLeavesTheRecords) {
  Feed(Frame('U', Pattern(141, 1)));
  RecvSts(LEN);
  const Records before = Records::Now();
  for (int by : {-1, 1}) {
    SCOPED_TRACE(by);
    Bytes bad = Frame('U', Pattern(141, 0x40));
    bad.back() = static_cast<uint8_t>(bad.back() + by);
    Feed(bad);
    RecvSts(LEN);
    const Records got = Records::Now();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got.r[i], before.r[i]) << "DATA" << i + 1;
  }
}

TEST_F(LinkTest, ShortFrameFillsRecordTailsFromOlderBytes) {
  const Bytes old = Pattern(141, 1);
  Feed(Frame('U', old));
  const Bytes fresh = Pattern(10, 0x80);
  Feed(Frame('U', fresh));
  RecvSts(LEN);
  Bytes expect = old;
  std::copy(fresh.begin(), fresh.end(), expect.begin());
  EXPECT_EQ(Image(&DATA1, 52), Bytes(expect.begin(), expect.begin() + 52));
  EXPECT_EQ(Image(&DATA3, 89), Bytes(expect.begin() + 52, expect.end()));
}

}  // namespace
