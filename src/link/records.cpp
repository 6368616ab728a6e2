/*
 * Holds the six machine records and the loaders for the big-endian numbers in them, and pins the
 * record layouts at compile time. The records keep raw wire bytes, so a number has to go through
 * ldd or ldt each time it is read. A change to a record's layout has to be carried into the length
 * table and the checks below.
 */
#include "link/records.h"

#include <cstring>

data1 DATA1;
data2 DATA2;
data3 DATA3;
data4 DATA4;
data5 DATA5;
data6 DATA6;

// These repeat the record sizes by hand; the checks below compare sizeof with their own numbers,
// not with LEN.
const uint8_t LEN[6] = {52, 75, 89, 52, 52, 8};

uint16_t ldd(const void* d) {
  const auto* b = static_cast<const uint8_t*>(d);
  // Reads byte by byte, so the field needs no alignment and the host's byte order does not matter:
  // 01 2C gives 256 + 44 = 300.
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

int32_t ldt(const void* t) {
  const auto* b = static_cast<const uint8_t*>(t);
  int32_t v = b[0] << 16 | b[1] << 8 | b[2];
  // Bit 23 is the sign, so 2^24 comes off: FF FF FE is 16777214 and becomes -2.
  if (v & 0x800000) v -= 0x1000000;
  return v;
}

// Plain memset is enough because the records consist of bytes only.
void ClearRecords() {
  std::memset(&DATA1, 0, sizeof DATA1);
  std::memset(&DATA2, 0, sizeof DATA2);
  std::memset(&DATA3, 0, sizeof DATA3);
  std::memset(&DATA4, 0, sizeof DATA4);
  std::memset(&DATA5, 0, sizeof DATA5);
  std::memset(&DATA6, 0, sizeof DATA6);
}

// Layout checks: each field at its wire offset, each record at its length.
// clang-format off
#define AT(rec, field, off) static_assert(offsetof(rec, field) == (off), #rec "." #field)
// With byte members only there is no padding, so a record's size is the sum of its fields. data2
// is a single array and needs no offset checks.
static_assert(sizeof(data1) == 52 && sizeof(data2) == 75 && sizeof(data3) == 89);
static_assert(sizeof(data4) == 52 && sizeof(data5) == 52 && sizeof(data6) == 8);
AT(data1, OSA, 0); AT(data1, UCP, 3); AT(data1, X0, 6); AT(data1, T1, 9);
AT(data1, T2, 10); AT(data1, FV, 11); AT(data1, T3, 14); AT(data1, PD, 15);
AT(data1, F1, 16); AT(data1, F2, 18); AT(data1, F3, 20); AT(data1, F4, 22);
AT(data1, X1, 24); AT(data1, X2, 27); AT(data1, T4, 30); AT(data1, X3, 31);
AT(data1, REC, 34); AT(data1, UVR, 35); AT(data1, AXIA, 36); AT(data1, ORZ1, 37);
AT(data1, ORZ2, 38); AT(data1, ORZ3, 39); AT(data1, OOT1, 40); AT(data1, OOT2, 41);
AT(data1, OOT3, 42); AT(data1, LUNP2, 43); AT(data1, OFFS, 46); AT(data1, XSAC, 49);
AT(data3, ZOSX, 0); AT(data3, XOSX, 3); AT(data3, LKON, 6); AT(data3, PKON, 9);
AT(data3, HYDR, 12); AT(data3, LUSTUL, 13); AT(data3, PUSTUL, 16);
AT(data3, LUOROV, 19); AT(data3, PUOROV, 22); AT(data3, UCTAX, 25);
AT(data3, XABS, 28); AT(data3, VABS, 31); AT(data3, OVRD, 34); AT(data3, ERROD, 35);
AT(data3, REZIM, 36); AT(data3, PROGRAM, 37); AT(data3, TCH_STAV, 38);
AT(data3, AUT_STAV, 39); AT(data3, PARAMETR, 40); AT(data3, ZSTAV, 41);
AT(data3, XOSA, 42); AT(data3, ZOSA, 45); AT(data3, TLAC, 48); AT(data3, BITY, 49);
AT(data3, TYP_PGM, 50); AT(data3, UVRATE, 51); AT(data3, TIMEUVL, 52);
AT(data3, TIMEUVP, 53); AT(data3, VAR, 54); AT(data3, LCD1, 57); AT(data3, LCD2, 73);
AT(data4, XRAM, 0); AT(data4, HRDL, 33); AT(data4, PHRDL, 34); AT(data4, THRDL, 35);
AT(data4, B_POINT, 45); AT(data4, SPEED_HRDL, 48); AT(data4, DAP, 49);
AT(data5, XRAM, 0); AT(data5, ABI, 33); AT(data5, KAUD, 34); AT(data5, NXD, 35);
AT(data5, NXK, 36); AT(data5, ABI1, 37); AT(data5, KAUD1, 38); AT(data5, NXD1, 39);
AT(data5, ABI2, 40); AT(data5, KAUD2, 41); AT(data5, NXD2, 42); AT(data5, BACK_O, 43);
AT(data5, ABT, 44); AT(data5, DUMMY, 45);
AT(data6, KOLEC, 0); AT(data6, OSAZ, 1); AT(data6, SERIAL, 2); AT(data6, KOTOUC, 3);
AT(data6, ZPUVR, 4); AT(data6, PX_MER, 5); AT(data6, AX_MER, 6); AT(data6, XPALCE, 7);
// clang-format on
#undef AT
