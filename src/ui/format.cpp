#include "ui/format.h"

#include "link/records.h"
#include "ui/group_names.h"

// [SECTION] Value texts

char PrmV[kPrmRows][kPrmTextLen];

#define R94_PRMP8(k)                                                                    \
  PrmV[(k)], PrmV[(k) + 1], PrmV[(k) + 2], PrmV[(k) + 3], PrmV[(k) + 4], PrmV[(k) + 5], \
      PrmV[(k) + 6], PrmV[(k) + 7]
char* const PrmP[kPrmRows] = {R94_PRMP8(0),  R94_PRMP8(8),  R94_PRMP8(16), R94_PRMP8(24),
                              R94_PRMP8(32), R94_PRMP8(40), R94_PRMP8(48), R94_PRMP8(56)};
#undef R94_PRMP8

// [SECTION] Converters

namespace {

char Ch(char c, uint8_t coffs) {
  return static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(c) + coffs));
}

// The digits of v, produced least significant first and then reversed in
// place, so there are no leading zeros; 0 gives one digit. Returns the end.
char* Digits(char* s, uint32_t v, uint8_t coffs) {
  char* e = s;
  do {
    *e++ = Ch(static_cast<char>('0' + v % 10), coffs);
    v /= 10;
  } while (v);
  for (char *a = s, *b = e - 1; a < b; ++a, --b) {
    const char x = *a;
    *a = *b;
    *b = x;
  }
  *e = 0;
  return e;
}

// Sign and magnitude of a signed value; the magnitude is taken unsigned so
// the most negative value needs no special case.
char* Signed(char* s, int32_t v, uint8_t coffs) {
  if (v < 0) *s++ = Ch('-', coffs);
  return Digits(s, v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v), coffs);
}

}  // namespace

void b2s(char* s, const uint8_t* b, uint8_t coffs) { Digits(s, *b, coffs); }

void c2s(char* s, const uint8_t* c, uint8_t coffs) { Signed(s, static_cast<int8_t>(*c), coffs); }

void d2s(char* s, const uint8_t* d, uint8_t coffs) { Digits(s, ldd(d), coffs); }

void t2s(char* s, const uint8_t* t, uint8_t coffs) { Signed(s, ldt(t), coffs); }

void f2s(char* s, const uint8_t* f, uint8_t coffs, uint8_t dp) { l2s(s, ldt(f), coffs, dp); }

void l2s(char* s, int32_t l, uint8_t coffs, uint8_t dp) {
  uint32_t m = static_cast<uint32_t>(l);
  if (l < 0) {
    *s++ = Ch('-', coffs);
    m = 0u - m;
  }
  uint8_t digit[7];
  for (uint8_t& d : digit) {
    d = static_cast<uint8_t>(m % 10);
    m /= 10;
  }
  bool started = false;
  for (int pos = 6; pos >= 0; --pos) {
    if (!(digit[pos] || started || pos == dp || pos == 0)) continue;
    *s++ = Ch(static_cast<char>('0' + digit[pos]), coffs);
    started = true;
    if (pos == dp && dp != 0) *s++ = Ch('.', coffs);
  }
  *s = 0;
}

uint8_t strccpy(char* dst, const char* src, char c) {
  uint8_t n = 0;
  while (*src && *src != c) {
    *dst++ = *src++;
    ++n;
  }
  *dst = 0;
  return n;
}

void strcpy_(char* dst, const char* src) {
  while ((*dst++ = *src++)) {
  }
}

void strcat_(char* dst, const char* src) {
  while (*dst) ++dst;
  strcpy_(dst, src);
}

// [SECTION] Parameter values

namespace {

// A group step's program code by its name in the choice list. Codes the map
// gives no name (11, 12, 15, 16 and above) show "?" and the code, so the
// operator sees that the step holds something this terminal cannot name.
void GroupStep(char* out, const uint8_t* v) {
  const uint8_t row = PrmRow(PrmTblB10B, kPrmTblB10BCount, *v);
  if (row < kPrmListB10BCount && PrmListB10B[row]) {
    strcpy_(out, PrmListB10B[row]);
    return;
  }
  out[0] = '?';
  b2s(out + 1, v, 0);
}

}  // namespace

const char* ProgramType(uint8_t v) {
  switch (v) {
    case 4: return "P";
    case 9: return "A";
    case 18: return "Z TCHIN";
    case 19: return "P TCHIN";
    case 36: return "P PZ";
    case 50: return "Z TCHIN PZ";
    case 65: return "W";
    default: return nullptr;
  }
}

void prm2s(const prm* tbl, uint8_t n) {
  for (uint8_t i = 0; i < n; ++i) {
    const prm& r = tbl[i];
    if (r.n >= kPrmRows) continue;
    char* out = PrmP[r.n];
    switch (r.b) {
      case 1: b2s(out, r.p, 0); break;
      case 2: d2s(out, r.p, 0); break;
      case 3:
      case 11:
      case 12: f2s(out, r.p, 0, 3); break;
      case 4: c2s(out, r.p, 0); break;
      case 5: GroupStep(out, r.p); break;
      case 6: strcpy_(out, TxtB10[*r.p ? 1 : 0]); break;
      case 7:
        out[0] = static_cast<char>(*r.p ? 0xF1 : 0xF0);
        out[1] = 0;
        break;
      case 8: strcpy_(out, *r.p ? "in" : "mm"); break;
      case 9: strcpy_(out, *r.p ? "HDAPT" : "HTPAD"); break;
      case 10:
        if (const char* type = ProgramType(*r.p)) strcpy_(out, type);
        break;
      default: break;  // 0 and 13 on: no value text
    }
  }
}

uint8_t PrmRow(const prm* tbl, uint8_t count, uint8_t index) {
  return index < count ? tbl[index].n : kNoRow;
}
