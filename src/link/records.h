// Machine records: the six byte-exact images of the controller's state, stored
// as they arrive on the wire (big-endian numbers, decoded where they are read),
// plus the number loaders ldd/ldt and the record length table LEN.
#pragma once
#include <cstddef>
#include <cstdint>

// Offsets are checked at compile time in records.cpp: the same layouts are the
// frame payloads, so a shifted field would misread every value behind it.

// data1 (52 bytes): the current grinding-cycle program.
struct data1 {
  uint8_t OSA[3];
  uint8_t UCP[3];
  uint8_t X0[3];
  uint8_t T1;
  uint8_t T2;
  uint8_t FV[3];
  uint8_t T3;
  uint8_t PD;
  uint8_t F1[2];
  uint8_t F2[2];
  uint8_t F3[2];
  uint8_t F4[2];
  uint8_t X1[3];
  uint8_t X2[3];
  uint8_t T4;
  uint8_t X3[3];
  uint8_t REC;
  uint8_t UVR;
  uint8_t AXIA;
  uint8_t ORZ1;
  uint8_t ORZ2;
  uint8_t ORZ3;
  uint8_t OOT1;
  uint8_t OOT2;
  uint8_t OOT3;
  uint8_t LUNP2[3];
  uint8_t OFFS[3];
  uint8_t XSAC[3];
};

// data2 (75 bytes): image of the controller's machine-parameter memory.
struct data2 {
  uint8_t EEPROM[75];
};

// data3 (89 bytes): machine status, refreshed by every 'U'..'X' frame.
struct data3 {
  uint8_t ZOSX[3];
  uint8_t XOSX[3];
  uint8_t LKON[3];
  uint8_t PKON[3];
  uint8_t HYDR;
  uint8_t LUSTUL[3];
  uint8_t PUSTUL[3];
  uint8_t LUOROV[3];
  uint8_t PUOROV[3];
  uint8_t UCTAX[3];
  uint8_t XABS[3];
  uint8_t VABS[3];
  uint8_t OVRD;
  uint8_t ERROD;
  uint8_t REZIM;
  uint8_t PROGRAM;
  uint8_t TCH_STAV;
  uint8_t AUT_STAV;
  uint8_t PARAMETR;
  uint8_t ZSTAV;
  uint8_t XOSA[3];
  uint8_t ZOSA[3];
  uint8_t TLAC;
  uint8_t BITY;
  uint8_t TYP_PGM;
  uint8_t UVRATE;
  uint8_t TIMEUVL;
  uint8_t TIMEUVP;
  uint8_t VAR[3];
  uint8_t LCD1[16];
  uint8_t LCD2[16];
};

// Bits of the data3 status bytes, named once for the screens and the
// simulator alike.

// HYDR: the axis state.
constexpr uint8_t kHydrHoldX = 0x01;  // the X read-out keeps its last value
constexpr uint8_t kHydrMarks = 0x03;  // the state mark of the read-out labels

// TLAC: the state of the keys and the hand wheel (bit 1 is not read).
constexpr uint8_t kTlacSet = 0x01;            // a value is being set: active highlight
constexpr uint8_t kTlacOverrideWheel = 0x04;  // like kTlacOffs: a wheel at the Override field
constexpr uint8_t kTlacZ = 0x08;              // axis selection: set Z, clear X
constexpr uint8_t kTlacMulX = 0x10;           // the X, list or group wheel shows its multiplier
constexpr uint8_t kTlacMulZ = 0x20;           // the Z wheel shows its multiplier
constexpr uint8_t kTlacVabs = 0x40;           // the difference read-out is to VABS, not XABS
constexpr uint8_t kTlacOffs = 0x80;           // before a cycle: F1 sets the offset

// BITY.
constexpr uint8_t kBityAttention = 0x01;   // the message line's attention text
constexpr uint8_t kBitySuccessive = 0x02;  // successive plunge grinding is configured

// TYP_PGM: the type of the program picked in set-up.
constexpr uint8_t kTypLongitudinal = 0x01;
constexpr uint8_t kTypSuccessive = 0x20;  // with kBitySuccessive

// UVRATE: the reversal points on the bar graph. The left one is LUSTUL with
// the dwell TIMEUVL, the right one PUSTUL with TIMEUVP; a point's dwell bit
// shows a steady red marker and its dwell field, its blink bit alone a
// blinking marker.
constexpr uint8_t kUvrShort = 0x08;  // both markers short
constexpr uint8_t kUvrRightDwell = 0x10;
constexpr uint8_t kUvrRightBlink = 0x20;
constexpr uint8_t kUvrLeftBlink = 0x40;
constexpr uint8_t kUvrLeftDwell = 0x80;

// data4 (52 bytes): group-grinding data.
struct data4 {
  uint8_t XRAM[33];
  uint8_t HRDL;
  uint8_t PHRDL;
  uint8_t THRDL[10];
  uint8_t B_POINT[3];
  uint8_t SPEED_HRDL;
  uint8_t DAP[3];
};

// data5 (52 bytes): dressing data.
struct data5 {
  uint8_t XRAM[33];
  uint8_t ABI;
  uint8_t KAUD;
  uint8_t NXD;
  uint8_t NXK;
  uint8_t ABI1;
  uint8_t KAUD1;
  uint8_t NXD1;
  uint8_t ABI2;
  uint8_t KAUD2;
  uint8_t NXD2;
  uint8_t BACK_O;
  uint8_t ABT;
  uint8_t DUMMY[7];
};

// data6 (8 bytes): machine configuration; only ZPUVR is read.
struct data6 {
  uint8_t KOLEC;
  uint8_t OSAZ;
  uint8_t SERIAL;
  uint8_t KOTOUC;
  uint8_t ZPUVR;
  uint8_t PX_MER;
  uint8_t AX_MER;
  uint8_t XPALCE;
};

extern data1 DATA1;
extern data2 DATA2;
extern data3 DATA3;
extern data4 DATA4;
extern data5 DATA5;
extern data6 DATA6;

// Record lengths, indexed by record number minus one.
extern const uint8_t LEN[6];

// 2-byte unsigned number, high byte first.
uint16_t ldd(const void* d);
// 3-byte signed 24-bit two's complement number, high byte first.
int32_t ldt(const void* t);

// All six records back to zero bytes, as at program start.
void ClearRecords();
