// Record fields by name ("DATA3.REZIM", "DATA2.EEPROM[64]"), for scenarios:
// where each field lies in the simulator's records, and how a value written
// in a scenario becomes its bytes. The table is built from the layouts of
// link/records.h, so it cannot drift from them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/frames.h"

struct SimField {
  const char* name;  // "DATA3.REZIM"
  uint8_t record;    // 1..6
  uint8_t offset;    // byte offset in the record
  uint8_t width;     // bytes
};

// All fields of the six records, in record and offset order.
extern const SimField kSimFields[];
extern const size_t kSimFieldCount;

// A field reference: a whole field, or one byte of it ("[i]").
struct FieldRef {
  uint8_t record = 0;
  uint8_t offset = 0;
  uint8_t width = 0;
  bool text = false;  // the 16-character LCD lines take a quoted text
};

// Resolves "DATA1.X0" or "DATA2.EEPROM[64]" (names are case-sensitive, as in
// the records). False with a reason when there is no such field or byte.
bool ResolveField(std::string_view name, FieldRef* out, std::string* error);

// A whole number as scenarios write them: decimal or 0x hex, with an
// optional sign, its magnitude at most 2^40. False for anything else.
bool ParseNumber(std::string_view s, int64_t* v);

// Encodes a value for the field into width bytes, high byte first.
// Numbers: decimal (optionally signed) or 0x hex; a number with a decimal
// point is in units of the three-decimal fixed point (1.250 = 1250) and is
// only taken by 3-byte fields. Range: one byte -128..255, two bytes 0..65535,
// three bytes -8388608..8388607. Text fields take "quoted text", padded with
// blanks to 16 characters. False with a reason otherwise.
bool EncodeFieldValue(const FieldRef& f, std::string_view value, uint8_t* bytes,
                      std::string* error);

// The field's bytes as a signed number (1 byte unsigned, 2 bytes unsigned,
// 3 bytes signed), for messages; text fields as their text.
std::string FieldValueText(const SimRecords& r, const FieldRef& f);
