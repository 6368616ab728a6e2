// The edit tables of the parameter views: which row DATA3.PARAMETR selects,
// the field behind it, its limits and step, and what the keys and the wheel
// do to it.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "sim/model.h"

// The kind decides how many bytes ReadValue and WriteValue touch: two for U16, three for S24, one
// for the others. Group skips both functions, because its values are codes from a list and not a
// range. Flag has no case of its own and works as a plain byte limited to 0..1.
enum class EditKind : uint8_t { U8, S8, U16, S24, Group, Flag };

// One row is one selectable line of a view, and the order of rows in a table is the order the
// wheel walks them. The offset is a single byte, so a field has to start within the first 256
// bytes of its record.
struct EditRow {
  uint8_t index;   // DATA3.PARAMETR
  uint8_t tch;     // DATA3.TCH_STAV with it (position program), else 0
  uint8_t record;  // 1, 4 or 5
  uint8_t offset;
  EditKind kind;
  // Both limits are inclusive and count in the field's stored units, as does the step for one
  // detent. Group rows ignore all three.
  int32_t lo, hi, step;
  bool canReset;
  // Read only when canReset is true, and written without a limit check, so it has to lie within
  // lo..hi.
  int32_t reset;
  uint8_t mult;  // hand-wheel multiplier the screen shows (0 none)
};

namespace {

#define D1(f) 1, static_cast<uint8_t>(offsetof(data1, f))
// Records hold the high byte first, so this is the low byte. An S8 row on it leaves the high byte
// as it was.
#define D1B(f) 1, static_cast<uint8_t>(offsetof(data1, f) + 1)  // second byte of a 2-byte field

// The index values have gaps (5, 9, 13 to 15). A PARAMETR in a gap matches no row, and the next
// turn of the wheel then selects the first one.
const EditRow kB1[] = {
    {1, 0, D1(FV), EditKind::S24, 0, kLen, 10, false, 0, 100},
    {2, 0, D1(X0), EditKind::S24, 0, kLen, 10, false, 0, 10},
    {3, 0, D1(X1), EditKind::S24, 0, kLen, 10, false, 0, 10},
    {4, 0, D1(X2), EditKind::S24, 0, kLen, 10, false, 0, 10},
    {6, 0, D1(F1), EditKind::U16, 0, 9999, 1, true, 0, 10},
    {7, 0, D1(F2), EditKind::U16, 0, 9999, 1, true, 0, 10},
    {8, 0, D1(F3), EditKind::U16, 0, 9999, 1, true, 0, 10},
    {10, 0, D1(T1), EditKind::U8, 0, 99, 1, true, 0, 0},
    {11, 0, D1(T2), EditKind::U8, 0, 99, 1, true, 0, 0},
    {12, 0, D1(T3), EditKind::U8, 0, 99, 1, true, 0, 0},
    {16, 0, D1(ORZ1), EditKind::U8, 0, 150, 1, true, 100, 0},
    {17, 0, D1(ORZ2), EditKind::U8, 0, 150, 1, true, 100, 0},
    {18, 0, D1(ORZ3), EditKind::U8, 0, 150, 1, true, 100, 0},
    {19, 0, D1(OOT1), EditKind::U8, 0, 150, 1, true, 100, 0},
    {20, 0, D1(OOT2), EditKind::U8, 0, 150, 1, true, 100, 0},
    {21, 0, D1(OOT3), EditKind::U8, 0, 150, 1, true, 100, 0},
    {22, 0, D1(LUNP2), EditKind::S24, -kLen, kLen, 10, true, 0, 10},
};

const EditRow kB2[] = {
    {1, 0, D1(FV), EditKind::S24, 0, kLen, 10, false, 0, 100},
    {2, 0, D1(X0), EditKind::S24, 0, kLen, 10, false, 0, 10},
    {3, 0, D1(X1), EditKind::S24, 0, kLen, 10, false, 0, 10},
    {4, 0, D1(X2), EditKind::S24, 0, kLen, 10, false, 0, 10},
    {6, 0, D1(F1), EditKind::U16, 0, 999, 1, true, 0, 10},
    {7, 0, D1(F2), EditKind::U16, 0, 999, 1, true, 0, 10},
    {8, 0, D1(F3), EditKind::U16, 0, 999, 1, true, 0, 10},
    {9, 0, D1(F4), EditKind::U16, 0, 9999, 1, false, 0, 10},
    {10, 0, D1(T1), EditKind::U8, 0, 99, 1, true, 0, 0},
    {11, 0, D1(T2), EditKind::U8, 0, 99, 1, true, 0, 0},
    {12, 0, D1(T3), EditKind::U8, 0, 99, 1, true, 0, 0},
    {14, 0, D1(UVR), EditKind::U8, 0, 2, 1, false, 0, 0},
    {16, 0, D1(ORZ1), EditKind::U8, 0, 150, 1, true, 100, 0},
    {17, 0, D1(ORZ2), EditKind::U8, 0, 150, 1, true, 100, 0},
    {18, 0, D1(ORZ3), EditKind::U8, 0, 150, 1, true, 100, 0},
};

const EditRow kB6[] = {
    {3, 0, D1(F1), EditKind::U16, 0, 9999, 1, true, 0, 10},
    {4, 0, D1(T1), EditKind::U8, 0, 99, 1, true, 0, 0},
};

// F1 and F2 are edited here as single signed bytes, while kB1 and kB2 treat the same fields as
// 16-bit numbers.
const EditRow kB7[] = {
    {3, 0, D1B(F1), EditKind::S8, -99, 99, 1, true, 0, 10},
    {4, 0, D1B(F2), EditKind::S8, -99, 99, 1, true, 0, 10},
    {5, 0, D1(T1), EditKind::U8, 0, 99, 1, true, 0, 0},
};

// ChangeKkIncrement takes the first entry by its place in the array, so the F3 row must stay at
// the front.
const EditRow kKK[] = {
    {0, 0, D1B(F3), EditKind::S8, -99, 99, 1, false, 0, 10},
    {1, 0, D1(T1), EditKind::U8, 0, 99, 1, false, 0, 0},
    {2, 0, D1(X1), EditKind::S24, 0, kLen, 100, true, 0, 10},
    {3, 0, D1(X3), EditKind::S24, 0, kLen, 100, false, 0, 10},
};

#define D4(f, i) 4, static_cast<uint8_t>(offsetof(data4, f) + (i))
// The ten THRDL rows each address one byte of the array. None of them has a reset of its own,
// since GroupViewKey uses F2 to clear them all together.
const EditRow kB10[] = {
    {0, 0, D4(THRDL, 0), EditKind::Group, 0, 0, 1, false, 0, 0},
    {1, 0, D4(THRDL, 1), EditKind::Group, 0, 0, 1, false, 0, 0},
    {2, 0, D4(THRDL, 2), EditKind::Group, 0, 0, 1, false, 0, 0},
    {3, 0, D4(THRDL, 3), EditKind::Group, 0, 0, 1, false, 0, 0},
    {4, 0, D4(THRDL, 4), EditKind::Group, 0, 0, 1, false, 0, 0},
    {5, 0, D4(THRDL, 5), EditKind::Group, 0, 0, 1, false, 0, 0},
    {6, 0, D4(THRDL, 6), EditKind::Group, 0, 0, 1, false, 0, 0},
    {7, 0, D4(THRDL, 7), EditKind::Group, 0, 0, 1, false, 0, 0},
    {8, 0, D4(THRDL, 8), EditKind::Group, 0, 0, 1, false, 0, 0},
    {9, 0, D4(THRDL, 9), EditKind::Group, 0, 0, 1, false, 0, 0},
    {10, 0, D4(B_POINT, 0), EditKind::S24, 0, kLen, 10, false, 0, 100},
    {11, 0, D4(SPEED_HRDL, 0), EditKind::Flag, 0, 1, 1, false, 0, 0},
};

#define D5(f) 5, static_cast<uint8_t>(offsetof(data5, f))
const EditRow kB11[] = {
    {0, 0, D5(ABI), EditKind::U8, 0, 99, 1, true, 0, 0},
    {1, 0, D5(KAUD), EditKind::U8, 0, 99, 1, true, 0, 0},
    {2, 0, D5(NXD), EditKind::U8, 0, 20, 1, true, 0, 0},
};

// Positions X0..X3 of the position program live in these program fields.
const EditRow kB5[] = {
    {1, 0, D1(FV), EditKind::S24, 0, kLen, 10, true, 0, 100},
    {3, 0, D1(X0), EditKind::S24, 0, kLen, 10, true, 0, 10},
    {3, 1, D1(X1), EditKind::S24, 0, kLen, 10, true, 0, 10},
    {3, 2, D1(X2), EditKind::S24, 0, kLen, 10, true, 0, 10},
    {3, 3, D1(X3), EditKind::S24, 0, kLen, 10, true, 0, 10},
};
#undef D1
#undef D1B
#undef D4
#undef D5

// Group step codes in the order the wheel offers them: programs 0..9, "TP",
// "AB", "----".
const uint8_t kGroupCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14};

// The row count comes from the array type, so adding a row to a table needs no other change. Only
// a pointer to the rows is kept, so the array must outlive the result.
template <size_t N>
constexpr EditRows Table(const EditRow (&rows)[N], bool byPosition = false) {
  return EditRows{rows, static_cast<int>(N), byPosition};
}

// The rows of the mode now shown (null outside a parameter view with rows).
const EditRows* RowsNow(SimController* c) { return ModeOf(S(c).REZIM).rows; }

// The row the controller has selected, or -1.
int SelectedRow(SimController* c, const EditRows& rows) {
  const data3& d = S(c);
  for (int i = 0; i < rows.n; ++i) {
    const EditRow& r = rows.row[i];
    // In the position table four rows share index 3, and TCH_STAV tells them apart: PARAMETR 3
    // with TCH_STAV 2 selects X2. Its FV row matches on PARAMETR alone, whatever TCH_STAV holds.
    if (r.index == d.PARAMETR && (!rows.byPosition || r.index != 3 || r.tch == d.TCH_STAV))
      return i;
  }
  return -1;
}

void SelectRow(SimController* c, const EditRows& rows, const EditRow& r) {
  S(c).PARAMETR = r.index;
  // Views without positions leave TCH_STAV alone. In the position table, selecting FV sets it to
  // 0.
  if (rows.byPosition) S(c).TCH_STAV = r.tch;
}

int32_t ReadValue(SimController* c, const EditRow& r) {
  const uint8_t* p = RecordBytes(&c->r, r.record) + r.offset;
  switch (r.kind) {
    // The cast restores the sign: a stored 0xFB reads as -5, not 251.
    case EditKind::S8: return static_cast<int8_t>(p[0]);
    case EditKind::U16: return ldd(p);
    case EditKind::S24: return ldt(p);
    default: return p[0];
  }
}

// Stores the value without checking it, so callers pass one that is already bounded or the row's
// own reset value.
void WriteValue(SimController* c, const EditRow& r, int32_t v) {
  uint8_t* p = RecordBytes(&c->r, r.record) + r.offset;
  switch (r.kind) {
    case EditKind::U16: Put2(p, v); break;
    case EditKind::S24: Put3(p, v); break;
    default: p[0] = static_cast<uint8_t>(v); break;
  }
}

void ChangeRow(SimController* c, const EditRow& r, int detents, int mult) {
  if (r.kind == EditKind::Group) {
    uint8_t* p = RecordBytes(&c->r, r.record) + r.offset;
    *p = StepCode(c, kGroupCodes, sizeof kGroupCodes, *p, detents);
    return;
  }
  // The sum is formed in 64 bits so that a fast turn cannot overflow before the limits are
  // applied. With X0 at 1250, three detents at multiplier 10 add 3 * 10 * 10 and give 1550.
  const int64_t v = int64_t{ReadValue(c, r)} + int64_t{detents} * r.step * mult;
  WriteValue(c, r, Bounded(c, v, r.lo, r.hi));
}

}  // namespace

// Only kRowsPositions sets byPosition, because kB5 is the one table that repeats an index.
constexpr EditRows kRowsPlunge = Table(kB1), kRowsLongitudinal = Table(kB2), kRowsP = Table(kB6),
                   kRowsA = Table(kB7), kRowsKk = Table(kKK), kRowsGroup = Table(kB10),
                   kRowsDressing = Table(kB11), kRowsPositions = Table(kB5, true);

// Gives the PARAMETR value of the first row, not its place in the table. The 0 returned for a null
// or empty table is also a real index in some tables.
uint8_t FirstRow(const EditRows* rows) { return rows && rows->n > 0 ? rows->row[0].index : 0; }

// A value equal to a limit passes silently; one beyond it is replaced by the limit and flashes the
// error.
int32_t Bounded(SimController* c, int64_t v, int32_t lo, int32_t hi) {
  if (v < lo || v > hi) {
    Flash(c, kErrLimit);
    return static_cast<int32_t>(v < lo ? lo : hi);
  }
  return static_cast<int32_t>(v);
}

// Steps by place in the list, not by code value, and stops at the ends without wrapping. From code
// 10 one detent gives 13, the next 14, and a further one flashes the error and stays at 14. A code
// that is not in the list counts as the first entry. The list must not be empty.
uint8_t StepCode(SimController* c, const uint8_t* codes, int n, uint8_t now, int detents) {
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (codes[i] == now) at = i;
  const int to = at + detents;
  if (to < 0 || to >= n) Flash(c, kErrLimit);
  return codes[std::clamp(to, 0, n - 1)];
}

void ParameterViewKey(SimController* c, uint8_t key) {
  const EditRows* rows = RowsNow(c);
  // A mode without rows gives -1 as well, so the sel >= 0 tests below also guard the null pointer.
  // F4 needs no selected row.
  const int sel = rows ? SelectedRow(c, *rows) : -1;
  if (key == kKeyF2) {
    if (sel >= 0 && rows->row[sel].canReset) WriteValue(c, rows->row[sel], rows->row[sel].reset);
  } else if (key == kKeyF3 && sel >= 0) {
    ToggleSet(c);
  } else if (key == kKeyF4) {
    FlipAxis(c);
  }
}

void GroupViewKey(SimController* c, uint8_t key) {
  if (key != kKeyF2) return ParameterViewKey(c, key);
  // 14 is the last entry of kGroupCodes, shown as "----". A byte fill is enough because every step
  // is one byte.
  std::memset(c->r.d4.THRDL, 14, sizeof c->r.d4.THRDL);  // "RES ALL"
}

void DressingDataKey(SimController* c, uint8_t key) {
  if (key != kKeyF1) return ParameterViewKey(c, key);
  EnterMode(c, kModeDressing);
}

// With the set bit on, the wheel changes the selected value; otherwise it moves the selection. The
// current mode must have a table with at least one row.
void EditWheel(SimController* c, int detents, bool engaged) {
  data3& d = S(c);
  const EditRows& rows = *RowsNow(c);
  const int sel = SelectedRow(c, rows);
  if ((d.TLAC & kTlacSet) && sel >= 0) {
    const EditRow& row = rows.row[sel];
    if (engaged && row.mult) d.TLAC |= kTlacMulX;
    // A row without a multiplier stores 0, which would cancel the change, so 1 is used instead.
    ChangeRow(c, row, detents, engaged && row.mult ? row.mult : 1);
  } else {
    // With no row selected, any turn goes to the first row, whatever its size or direction.
    // Otherwise the selection stops at the ends, without the error flash that values get.
    const int to = std::clamp(sel < 0 ? 0 : sel + detents, 0, rows.n - 1);
    SelectRow(c, rows, rows.row[to]);
    // This branch also runs when the set bit is on but no row matches. Clearing the bit keeps the
    // next turn from changing a value the operator has not chosen to set.
    d.TLAC &= static_cast<uint8_t>(~kTlacSet);
  }
}

// Works on the F3 increment whatever PARAMETR selects, always at one step per detent.
void ChangeKkIncrement(SimController* c, int detents) {
  const EditRow inc = kKK[0];
  ChangeRow(c, inc, detents, 1);
}
