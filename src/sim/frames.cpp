/*
 * Gives byte access to the six records and packs them into checksummed frames. RecordFrame is the
 * full path: it checks the type, FramePayload gathers the record bytes, and BuildFrame wraps them.
 * Output buffers belong to the caller and their size is not checked.
 */
#include "sim/frames.h"

#include <cstring>

uint8_t* RecordBytes(SimRecords* r, int record) {
  switch (record) {
    case 1: return reinterpret_cast<uint8_t*>(&r->d1);
    case 2: return reinterpret_cast<uint8_t*>(&r->d2);
    case 3: return reinterpret_cast<uint8_t*>(&r->d3);
    case 4: return reinterpret_cast<uint8_t*>(&r->d4);
    case 5: return reinterpret_cast<uint8_t*>(&r->d5);
    case 6: return reinterpret_cast<uint8_t*>(&r->d6);
    default: return nullptr;
  }
}

const uint8_t* RecordBytes(const SimRecords* r, int record) {
  return RecordBytes(const_cast<SimRecords*>(r), record);
}

size_t BuildFrame(uint8_t type, const uint8_t* data, uint8_t n, uint8_t* out) {
  out[0] = kFrameStart;
  out[1] = type;
  out[2] = n;
  uint8_t sum = static_cast<uint8_t>(kFrameStart + type + n);
  for (size_t i = 0; i < n; ++i) {
    out[3 + i] = data[i];
    sum = static_cast<uint8_t>(sum + data[i]);
  }
  // Worked for an empty 'Z' frame: AA + 5A + 00 leaves 04 in the low byte, so the checksum is FC
  // and all four bytes add up to 0x200.
  out[3 + n] = static_cast<uint8_t>(0x100 - sum);
  return size_t{n} + 4;
}

size_t FramePayload(const SimRecords& r, uint8_t type, uint8_t* out) {
  int first;
  switch (type) {
    case 'U': first = 1; break;
    case 'V': first = 2; break;
    case 'W': first = 4; break;
    case 'X': first = 5; break;
    case 'Y': std::memcpy(out, &r.d6, sizeof r.d6); return sizeof r.d6;
    default: return 0;  // 'Z' carries nothing
  }
  const size_t n = LEN[first - 1];
  std::memcpy(out, RecordBytes(&r, first), n);
  // The status record follows directly, so its position in the payload depends on the length of
  // the record before it.
  std::memcpy(out + n, &r.d3, sizeof r.d3);
  return n + sizeof r.d3;
}

size_t RecordFrame(const SimRecords& r, uint8_t type, uint8_t* out) {
  if (type < 'U' || type > 'Z') return 0;
  uint8_t payload[256];
  const size_t n = FramePayload(r, type, payload);
  return BuildFrame(type, payload, static_cast<uint8_t>(n), out);
}

StatusFrames StatusFramesFor(uint8_t rezim) {
  switch (rezim) {
    case 3: return {'V', 'U'};  // machine parameters; the menu shows program values
    case 1: return {'X', 'U'};  // dressing data; the K/K list shows program values
    case 38: return {'X', 0};   // dressing parameters
    case 14:
    case 16: return {'W', 0};  // group grinding
    default: return {'U', 0};
  }
}
