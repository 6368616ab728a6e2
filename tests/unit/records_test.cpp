/*
 * Checks that ldt and ldd decode record numbers high byte first, and that the LEN table agrees
 * with the sizes of the record structs.
 */
#include "link/records.h"

#include <gtest/gtest.h>

namespace {

struct Loaded {
  uint8_t b[3];
  int32_t value;
};

TEST(Records, ThreeByteNumbersSignExtendBit23) {
  // 80 00 00 is 0x800000 - 0x1000000 = -8388608; a decoder that left bit 23 unsigned would return
  // +8388608.
  const Loaded cases[] = {
      {{0x80, 0x00, 0x00}, -8388608}, {{0xFF, 0xFF, 0xFF}, -1},       {{0x00, 0x00, 0x01}, 1},
      {{0x7F, 0xFF, 0xFF}, 8388607},  {{0x01, 0x02, 0x03}, 0x010203},
  };
  for (const auto& c : cases) EXPECT_EQ(ldt(c.b), c.value) << std::hex << int(c.b[0]);
}

TEST(Records, TwoByteNumbersAreUnsignedHighByteFirst) {
  const uint8_t ffff[2] = {0xFF, 0xFF}, hi[2] = {0x12, 0x34};
  EXPECT_EQ(ldd(ffff), 65535);
  EXPECT_EQ(ldd(hi), 0x1234);
}

TEST(Records, LengthTableMatchesTheRecords) {
  EXPECT_EQ(LEN[0], sizeof(data1));
  EXPECT_EQ(LEN[1], sizeof(data2));
  EXPECT_EQ(LEN[2], sizeof(data3));
  EXPECT_EQ(LEN[3], sizeof(data4));
  EXPECT_EQ(LEN[4], sizeof(data5));
  EXPECT_EQ(LEN[5], sizeof(data6));
}

}  // namespace
