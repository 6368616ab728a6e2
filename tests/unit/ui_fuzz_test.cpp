// Random records, tables and selections through prm2s, List and Msg. Run
// under the sanitizers, a read or write past any table fails the test; the
// checks here are the invariants every frame relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "link/com.h"
#include "link/records.h"
#include "messages/msg.h"
#include "ui/format.h"
#include "ui/list.h"
#include "ui/scratch.h"

namespace {

// Fixed, so a failing iteration comes up again when the same build is rerun. Each test offsets it
// to get its own sequence.
constexpr uint32_t kSeed = 0x94C0FFEE;

uint8_t Byte(std::mt19937& rng) { return static_cast<uint8_t>(rng()); }

// Mostly values near the interesting edges, sometimes anything.
uint8_t Edgy(std::mt19937& rng, uint8_t around) {
  const uint8_t pick = Byte(rng) % 8;
  if (pick < 5) return static_cast<uint8_t>(around + Byte(rng) % 5 - 2);
  return Byte(rng);
}

TEST(Fuzz, Prm2sOverRandomRecordsKeepsEveryValueTextTerminated) {
  std::mt19937 rng(kSeed);
  // Three bytes each, enough for the widest number format whichever record points here.
  uint8_t fields[64][3];
  for (int iter = 0; iter < 20000; ++iter) {
    for (auto& f : fields)
      for (auto& b : f) b = Byte(rng);
    prm tbl[64];
    for (auto& r : tbl) {
      // Usually below 70, which covers the valid rows and a few just past them.
      r.n = Byte(rng) % 4 == 0 ? Byte(rng) : static_cast<uint8_t>(Byte(rng) % 70);
      r.b = Byte(rng) % 4 == 0 ? Byte(rng) : static_cast<uint8_t>(Byte(rng) % 14);
      r.m = Byte(rng);
      r.p = fields[Byte(rng) % 64];
    }
    // Between 0 and 64 records, never more than the table holds.
    prm2s(tbl, static_cast<uint8_t>(Byte(rng) % 65));
    for (int k = 0; k < kPrmRows; ++k)
      ASSERT_LT(strnlen(PrmV[k], kPrmTextLen), static_cast<size_t>(kPrmTextLen))
          << "row " << k << " seed " << kSeed << " iteration " << iter;
  }
}

TEST(Fuzz, ListOverRandomSelectionsStaysInsideItsTables) {
  std::mt19937 rng(kSeed + 1);
  const char* const words[] = {"FV=", "X0=", "", "Pgm5", "ZOFF=", "\xF1"};
  for (int iter = 0; iter < 3000; ++iter) {
    const uint8_t n = Byte(rng) % 4 == 0 ? Byte(rng) : static_cast<uint8_t>(Byte(rng) % 65);
    const uint8_t h = Byte(rng) % 8 == 0 ? Byte(rng) : static_cast<uint8_t>(Byte(rng) % 14);
    // Tables of exactly n rows, so the sanitizer sees any row past them.
    std::vector<const char*> labels(n), values(n);
    for (uint8_t k = 0; k < n; ++k) {
      labels[k] = Byte(rng) % 3 ? words[Byte(rng) % 6] : nullptr;
      values[k] = Byte(rng) % 3 ? words[Byte(rng) % 6] : nullptr;
    }
    // A selection from a descriptor table indexed by a number from the wire.
    std::vector<prm> tbl(Byte(rng) % 20 + 1);
    for (auto& r : tbl) r = {Edgy(rng, n), 0, 0, nullptr};
    const uint8_t sel = Byte(rng) % 2 ? PrmRow(tbl.data(), static_cast<uint8_t>(tbl.size()),
                                               Edgy(rng, static_cast<uint8_t>(tbl.size())))
                                      : Edgy(rng, n);
    // Half of the starting positions lie near n - h, the last first row of a list that scrolls.
    // The difference wraps when the box is taller than the list.
    uint8_t pos = Byte(rng) % 2 ? Edgy(rng, static_cast<uint8_t>(n - h)) : Byte(rng);
    const uint8_t before = pos;
    const unsigned x = Byte(rng) % 2 ? Byte(rng) : static_cast<unsigned>(rng() % 400);
    const unsigned w = static_cast<unsigned>(rng() % 330);
    const bool kept = Byte(rng) % 8;
    List(x, Byte(rng), w, h, Byte(rng) % 5 ? labels.data() : nullptr,
         Byte(rng) % 5 ? values.data() : nullptr, n, sel, kept ? &pos : nullptr, Byte(rng));
    // The rows the box can show; a height of 0 counts as one row. With 12 rows and a height of 9
    // this is 9, so the first row may be 3 at most.
    const int vis = h == 0 ? (n ? 1 : 0) : (n < h ? n : h);
    // List must leave the variable alone when everything fits, and cannot reach it when it was
    // given a null pointer.
    if (n <= vis || !kept) {
      ASSERT_EQ(pos, before) << "iteration " << iter;
      continue;
    }
    ASSERT_LE(pos, n - vis) << "iteration " << iter;
    // A valid selection has to lie inside the visible rows; one past the end only has to leave the
    // position in range.
    if (sel < n) {
      ASSERT_LE(pos, sel) << "iteration " << iter;
      ASSERT_LT(sel, pos + vis) << "iteration " << iter;
    }
  }
}

TEST(Fuzz, MsgOverRandomStatusShowsAtMostOneTerminatedLine) {
  std::mt19937 rng(kSeed + 2);
  const uint8_t modes[] = {0, 15, 16, 17, 21, 22, 25, 26, 35, 57, 131, 200, 224, 255};
  for (int iter = 0; iter < 20000; ++iter) {
    ClearRecords();
    for (size_t i = 0; i < sizeof DATA3; ++i) reinterpret_cast<uint8_t*>(&DATA3)[i] = Byte(rng);
    // Clears the lowest bit in three runs out of four, so both of its states occur but the clear
    // one dominates.
    DATA3.BITY &= static_cast<uint8_t>(Byte(rng) % 4 ? 0xFE : 0xFF);
    if (Byte(rng) % 2) DATA3.ERROD = 0;
    ComErr = Byte(rng) % 16 == 0;
    const uint8_t mode = Byte(rng) % 4 ? modes[Byte(rng) % 14] : Byte(rng);
    Msg(mode, Byte(rng) % 2 ? Edgy(rng, 0) : Byte(rng));
    // This has to come before the search for a carriage return, which relies on the terminator.
    ASSERT_LT(strnlen(s, sizeof s), sizeof s) << "iteration " << iter;
    ASSERT_EQ(std::strchr(s, '\r'), nullptr) << "iteration " << iter;
  }
  // These are globals, so they are reset for the tests that run later in the same process.
  ComErr = 0;
  ClearRecords();
}

}  // namespace
