/*
 * Turns field names and values written as text into places and bytes in the six records, and bytes
 * back into text. ResolveField looks a name up in the table and yields a FieldRef;
 * EncodeFieldValue uses its width and text flag to check a value and lay out its bytes, and
 * FieldValueText reads the field back from the records. Encoding only fills the caller's buffer,
 * so storing the bytes is a separate step. Failures are reported by a false result with a reason,
 * and nothing here keeps state between calls.
 */
#include "sim/fields.h"

#include <charconv>
#include <cstring>

// The number is joined into the name as text, so DATA3 and record 3 cannot disagree. Because the
// values sit in braces, an offset or size above 255 fails to compile instead of being cut to a
// byte.
#define F(rec, no, field) \
  { "DATA" #no "." #field, no, offsetof(rec, field), sizeof(rec::field) }

// XRAM exists in both data4 and data5, so names are compared whole, with the record prefix.
const SimField kSimFields[] = {
    F(data1, 1, OSA),     F(data1, 1, UCP),        F(data1, 1, X0),       F(data1, 1, T1),
    F(data1, 1, T2),      F(data1, 1, FV),         F(data1, 1, T3),       F(data1, 1, PD),
    F(data1, 1, F1),      F(data1, 1, F2),         F(data1, 1, F3),       F(data1, 1, F4),
    F(data1, 1, X1),      F(data1, 1, X2),         F(data1, 1, T4),       F(data1, 1, X3),
    F(data1, 1, REC),     F(data1, 1, UVR),        F(data1, 1, AXIA),     F(data1, 1, ORZ1),
    F(data1, 1, ORZ2),    F(data1, 1, ORZ3),       F(data1, 1, OOT1),     F(data1, 1, OOT2),
    F(data1, 1, OOT3),    F(data1, 1, LUNP2),      F(data1, 1, OFFS),     F(data1, 1, XSAC),
    F(data2, 2, EEPROM),  F(data3, 3, ZOSX),       F(data3, 3, XOSX),     F(data3, 3, LKON),
    F(data3, 3, PKON),    F(data3, 3, HYDR),       F(data3, 3, LUSTUL),   F(data3, 3, PUSTUL),
    F(data3, 3, LUOROV),  F(data3, 3, PUOROV),     F(data3, 3, UCTAX),    F(data3, 3, XABS),
    F(data3, 3, VABS),    F(data3, 3, OVRD),       F(data3, 3, ERROD),    F(data3, 3, REZIM),
    F(data3, 3, PROGRAM), F(data3, 3, TCH_STAV),   F(data3, 3, AUT_STAV), F(data3, 3, PARAMETR),
    F(data3, 3, ZSTAV),   F(data3, 3, XOSA),       F(data3, 3, ZOSA),     F(data3, 3, TLAC),
    F(data3, 3, BITY),    F(data3, 3, TYP_PGM),    F(data3, 3, UVRATE),   F(data3, 3, TIMEUVL),
    F(data3, 3, TIMEUVP), F(data3, 3, VAR),        F(data3, 3, LCD1),     F(data3, 3, LCD2),
    F(data4, 4, XRAM),    F(data4, 4, HRDL),       F(data4, 4, PHRDL),    F(data4, 4, THRDL),
    F(data4, 4, B_POINT), F(data4, 4, SPEED_HRDL), F(data4, 4, DAP),      F(data5, 5, XRAM),
    F(data5, 5, ABI),     F(data5, 5, KAUD),       F(data5, 5, NXD),      F(data5, 5, NXK),
    F(data5, 5, ABI1),    F(data5, 5, KAUD1),      F(data5, 5, NXD1),     F(data5, 5, ABI2),
    F(data5, 5, KAUD2),   F(data5, 5, NXD2),       F(data5, 5, BACK_O),   F(data5, 5, ABT),
    F(data5, 5, DUMMY),   F(data6, 6, KOLEC),      F(data6, 6, OSAZ),     F(data6, 6, SERIAL),
    F(data6, 6, KOTOUC),  F(data6, 6, ZPUVR),      F(data6, 6, PX_MER),   F(data6, 6, AX_MER),
    F(data6, 6, XPALCE),
};
#undef F

const size_t kSimFieldCount = sizeof kSimFields / sizeof kSimFields[0];

// The sign is removed before the 0x prefix is looked for, so "-0x10" gives -16. The result is
// written only on success.
bool ParseNumber(std::string_view s, int64_t* v) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The length test leaves a bare "0x" to the decimal reader, which stops at the x and so rejects
  // it.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t u = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), u, base);
  // The end pointer check refuses trailing characters, as in "12a". A second sign fails too,
  // because an unsigned number takes none. The bound keeps the negation below within range.
  if (ec != std::errc() || p != s.data() + s.size() || u > (uint64_t{1} << 40)) return false;
  *v = neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  return true;
}

namespace {

constexpr uint8_t kTextWidth = 16;

// Text is recognised by record and width alone, so any other 16-byte field added to data3 would be
// treated as text too.
bool IsTextField(const SimField& f) { return f.record == 3 && f.width == kTextWidth; }

// "1.250" -> 1250; at most three decimals.
bool ParseFixed3(std::string_view s, int64_t* v) {
  // The caller has already found a point in the text. Only the first one splits it, so "1.2.3"
  // leaves "2.3" as the fraction and is refused, as is "1." with no decimals at all.
  const size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot), frac = s.substr(dot + 1);
  if (frac.empty() || frac.size() > 3 || frac.find_first_not_of("0123456789") != frac.npos)
    return false;
  // The sign is taken from the text because the whole part of "-0.5" is 0 and cannot carry it.
  const bool neg = !whole.empty() && whole[0] == '-';
  int64_t w = 0;
  if (whole == "-" || whole == "+" || whole.empty()) {
    w = 0;
  } else if (!ParseNumber(whole, &w) || whole.find('x') != whole.npos) {
    return false;
  }
  int64_t f = 0;
  // Missing decimals count as zeros on the right: "5" becomes 500 and "25" becomes 250.
  for (size_t i = 0; i < 3; ++i) f = f * 10 + (i < frac.size() ? frac[i] - '0' : 0);
  // The fraction has to be added to the magnitude. For "-1.250" this gives 1250 and then -1250;
  // adding 250 to -1000 would give -750.
  if (w < 0) w = -w;
  *v = w * 1000 + f;
  if (neg) *v = -*v;
  return true;
}

}  // namespace

bool ResolveField(std::string_view name, FieldRef* out, std::string* error) {
  std::string_view base = name;
  int index = -1;
  const size_t br = name.find('[');
  if (br != name.npos) {
    if (name.back() != ']') {
      *error = "bad index in '" + std::string(name) + "'";
      return false;
    }
    base = name.substr(0, br);
    // Cuts out what lies between the brackets. ParseNumber reads it, so "[0x40]" names the same
    // byte as "[64]".
    std::string_view digits = name.substr(br + 1, name.size() - br - 2);
    int64_t v;
    if (!ParseNumber(digits, &v) || v < 0 || v > 255) {
      *error = "bad index in '" + std::string(name) + "'";
      return false;
    }
    index = static_cast<int>(v);
  }
  for (size_t i = 0; i < kSimFieldCount; ++i) {
    const SimField& f = kSimFields[i];
    if (base != f.name) continue;
    // Without brackets the index is -1 and passes this test; with them the highest valid index is
    // the width less one.
    if (index >= f.width) {
      *error = std::string(f.name) + " has " + std::to_string(f.width) + " bytes";
      return false;
    }
    if (index < 0 && f.width > 3 && !IsTextField(f)) {
      *error = std::string(f.name) + " is an array: name one byte, e.g. " + f.name + "[0]";
      return false;
    }
    out->record = f.record;
    out->offset = static_cast<uint8_t>(f.offset + (index < 0 ? 0 : index));
    // An index turns the reference into a plain one-byte number, even inside a text line or a
    // 3-byte field, and the one-byte range then applies.
    out->width = index < 0 ? f.width : 1;
    out->text = index < 0 && IsTextField(f);
    return true;
  }
  *error = "no field '" + std::string(base) + "'";
  return false;
}

bool EncodeFieldValue(const FieldRef& f, std::string_view value, uint8_t* bytes,
                      std::string* error) {
  if (f.text) {
    // The length test refuses a lone quote, which would otherwise serve as both the opening and
    // the closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
      *error = "a text field takes a \"quoted text\"";
      return false;
    }
    value = value.substr(1, value.size() - 2);
    if (value.size() > f.width) {
      *error = "text longer than " + std::to_string(f.width) + " characters";
      return false;
    }
    // The blanks go in first, so a shorter text keeps them at its end. No terminating zero is
    // written.
    std::memset(bytes, ' ', f.width);
    std::memcpy(bytes, value.data(), value.size());
    return true;
  }
  int64_t v;
  if (value.find('.') != value.npos) {
    if (f.width != 3) {
      *error = "a number with decimals needs a 3-byte field";
      return false;
    }
    if (!ParseFixed3(value, &v)) {
      *error = "bad number '" + std::string(value) + "' (at most three decimals)";
      return false;
    }
  } else if (!ParseNumber(value, &v)) {
    *error = "bad number '" + std::string(value) + "'";
    return false;
  }
  int64_t lo = 0, hi = 0;
  switch (f.width) {
    // One byte accepts both signed and unsigned notation: -5 and 251 both become 0xFB.
    case 1: lo = -128, hi = 255; break;
    case 2: lo = 0, hi = 65535; break;
    case 3: lo = -8388608, hi = 8388607; break;
    default: *error = "field cannot take a number"; return false;
  }
  if (v < lo || v > hi) {
    *error = "value " + std::string(value) + " out of range " + std::to_string(lo) + ".." +
             std::to_string(hi);
    return false;
  }
  const uint32_t u = static_cast<uint32_t>(v);
  // The conversion to unsigned keeps the two's complement bits, so the shifts also work for
  // negative values. In three bytes 1250 becomes 00 04 E2 and -1 becomes FF FF FF.
  for (int i = 0; i < f.width; ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * (f.width - 1 - i)));
  return true;
}

// A single byte is shown unsigned, so a value written as -5 reads back as 251.
std::string FieldValueText(const SimRecords& r, const FieldRef& f) {
  const uint8_t* b = RecordBytes(&r, f.record) + f.offset;
  if (f.text) return '"' + std::string(reinterpret_cast<const char*>(b), f.width) + '"';
  switch (f.width) {
    case 1: return std::to_string(b[0]);
    case 2: return std::to_string(ldd(b));
    default: return std::to_string(ldt(b));
  }
}
