// The controller's side of the frames: the six records the simulator keeps
// (its own copies, never the terminal's DATA1..DATA6), the frame builder with
// its checksum, the payload each frame type carries, and which frame types
// the status record travels in for each mode code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "link/records.h"

struct SimRecords {
  data1 d1;
  data2 d2;
  data3 d3;
  data4 d4;
  data5 d5;
  data6 d6;
};

// Records by number 1..6; null for any other number.
uint8_t* RecordBytes(SimRecords* r, int record);
const uint8_t* RecordBytes(const SimRecords* r, int record);

constexpr uint8_t kFrameStart = 0xAA;
constexpr size_t kMaxFrame = 4 + 255;

// Start byte, type, length n, n data bytes and the checksum that makes the
// byte sum of the whole frame 0 modulo 256. Writes n + 4 bytes to out.
size_t BuildFrame(uint8_t type, const uint8_t* data, uint8_t n, uint8_t* out);

// The payload of a frame type: 'U' data1+data3, 'V' data2+data3, 'W'
// data4+data3, 'X' data5+data3, 'Y' data6, 'Z' nothing. Returns its length;
// 0 for 'Z' and for any byte that is no frame type.
size_t FramePayload(const SimRecords& r, uint8_t type, uint8_t* out);

// The whole frame of that type from the records; returns its length (0 for a
// byte that is no frame type).
size_t RecordFrame(const SimRecords& r, uint8_t type, uint8_t* out);

// The frame types that carry the status record in a mode. The screens of a
// mode read the record of `first`; where they also read the program record
// (set-up, dressing) `second` is 'U' and the two alternate, otherwise 0.
struct StatusFrames {
  uint8_t first;
  uint8_t second;
};
StatusFrames StatusFramesFor(uint8_t rezim);
