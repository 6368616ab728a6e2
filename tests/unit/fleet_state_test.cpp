// The state and event documents of network publishing: each field from the
// record bytes it comes from, the screen names against the dispatcher, the
// event kinds, and the picture's PNG against its indices.
#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "fleet/png.h"
#include "fleet/state.h"
#include "fleet/view.h"
#include "graphics/panel.h"
#include "screens/modes.h"

namespace {

using nlohmann::json;

// Big-endian 24-bit two's complement, as the axis fields hold it: -1 becomes FF FF FF and reads
// back as -0.001, while 0x7FFFFF is the largest positive value, 8388.607.
void Put3(uint8_t* f, int32_t v) {
  f[0] = static_cast<uint8_t>(v >> 16);
  f[1] = static_cast<uint8_t>(v >> 8);
  f[2] = static_cast<uint8_t>(v);
}

// A view as the terminal shows it after a status record: manual mode, link
// up, nothing on the message line.
MachineView Base() {
  // The cases that set nothing, such as an empty key list or the unit mm, rely on the initial
  // values MachineView gives the fields not assigned here.
  MachineView v;
  v.status.REZIM = 0;
  v.status.OVRD = 100;
  v.frames = 1;
  return v;
}

// Each case sets a few record bytes on a fresh Base() and names the one place in the document to
// look at. The other fields are not compared.
struct FieldCase {
  const char* name;
  std::function<void(MachineView&)> set;
  const char* pointer;  // JSON pointer into the state
  // A nullptr here means a JSON null that must be present under its key, not a missing key.
  // Fractions are compared exactly, so the document must hold the same double as the literal.
  json expected;
};

// Several rows come in pairs that show both sides of a rule, such as a code that is an error and
// therefore no warning. In the key case, 0x0A has bits 1 and 3 set, which gives F2 and F4: bit n
// stands for key n + 1.
const FieldCase kFields[] = {
    {"mode and its screen", [](MachineView& v) { v.status.REZIM = 26; }, "/mode", 26},
    {"screen by the dispatcher's name", [](MachineView& v) { v.status.REZIM = 26; }, "/screen",
     "ScrB1"},
    {"screen text", [](MachineView& v) { v.status.REZIM = 27; }, "/screen_text",
     "plunge program, running view"},
    {"a gap in the mode table is the unknown mode", [](MachineView& v) { v.status.REZIM = 7; },
     "/screen", "ScrX"},
    {"mode 34 is the position program's running view", [](MachineView& v) { v.status.REZIM = 34; },
     "/screen", "ScrD5"},
    {"no status yet", [](MachineView& v) { v.status.REZIM = 255; }, "/screen", "ScrJ7"},
    {"program number", [](MachineView& v) { v.status.PROGRAM = 6; }, "/program", 6},
    {"program type from the machine parameters",
     [](MachineView& v) {
       // The type byte is picked by the program number: program 2 reads eeprom[66] and program 9
       // below reads eeprom[73], both 64 + PROGRAM. From program 10 on the type is null.
       v.status.PROGRAM = 2;
       v.eeprom[66] = 18;
     },
     "/program_type", json({{"code", 18}, {"name", "Z TCHIN"}})},
    {"program type without a name",
     [](MachineView& v) {
       v.status.PROGRAM = 9;
       v.eeprom[73] = 7;
     },
     "/program_type", json({{"code", 7}, {"name", nullptr}})},
    {"no type past program 9", [](MachineView& v) { v.status.PROGRAM = 10; }, "/program_type",
     nullptr},
    {"cycle phase", [](MachineView& v) { v.status.AUT_STAV = 8; }, "/cycle_phase", 8},
    {"override", [](MachineView& v) { v.status.OVRD = 85; }, "/override", 85},
    {"X from XOSA", [](MachineView& v) { Put3(v.status.XOSA, -1); }, "/axes/X", -0.001},
    {"X held while HYDR bit 0 is set",
     [](MachineView& v) {
       // The two positions differ so that the result tells which was used: 1.25 comes from x_held,
       // while XOSA would give 5.0.
       Put3(v.status.XOSA, 5000);
       v.status.HYDR = 1;
       v.x_held = 1250;
     },
     "/axes/X", 1.25},
    {"Z at the top of the range", [](MachineView& v) { Put3(v.status.ZOSA, 0x7FFFFF); }, "/axes/Z",
     8388.607},
    {"A is XOSX less XABS",
     [](MachineView& v) {
       // 250000 - 12345 = 237655 thousandths, or 237.655. VABS is filled too, so that subtracting
       // the wrong reference would show.
       Put3(v.status.XOSX, 250000);
       Put3(v.status.XABS, 12345);
       Put3(v.status.VABS, 99999);
     },
     "/axes/A", 237.655},
    {"A is XOSX less VABS with TLAC bit 6",
     [](MachineView& v) {
       // 0x40 is bit 6, which swaps the reference to VABS: 250000 - 100000 = 150000, or 150.0.
       // With XABS it would stay 237.655.
       Put3(v.status.XOSX, 250000);
       Put3(v.status.XABS, 12345);
       Put3(v.status.VABS, 100000);
       v.status.TLAC = 0x40;
     },
     "/axes/A", 150.0},
    {"millimetres by P17", [](MachineView&) {}, "/unit", "mm"},
    {"inches by P17", [](MachineView& v) { v.eeprom[24] = 1; }, "/unit", "in"},
    {"an error", [](MachineView& v) { v.status.ERROD = 50; }, "/error",
     json({{"code", 50}, {"text", "ERROR 50: Value passes over expected limits."}})},
    {"an error is no warning", [](MachineView& v) { v.status.ERROD = 50; }, "/warning", nullptr},
    {"a warning", [](MachineView& v) { v.status.ERROD = 115; }, "/warning",
     json({{"code", 115}, {"text", "Changed grinding wheel?"}})},
    {"a warning is no error", [](MachineView& v) { v.status.ERROD = 115; }, "/error", nullptr},
    {"an error without a text shows its code", [](MachineView& v) { v.status.ERROD = 57; },
     "/error/text", "ERROR 57"},
    {"a warning without a text shows its code", [](MachineView& v) { v.status.ERROD = 130; },
     "/warning/text", "WARNING 130"},
    {"an error with an empty text", [](MachineView& v) { v.status.ERROD = 10; }, "/error/text", ""},
    {"two-line text as one line", [](MachineView& v) { v.status.ERROD = 100; }, "/warning/text",
     "Power is off Push START and GO"},
    {"attention flag", [](MachineView& v) { v.status.BITY = 1; }, "/attention", true},
    {"attention outranks an error on the line",
     [](MachineView& v) {
       // Only the message line is ruled by rank. The same two bytes are used again in the next
       // case, where the error must still be found under its own key.
       v.status.BITY = 1;
       v.status.ERROD = 30;
     },
     "/line",
     json({{"kind", "attention"},
           {"text", "ATTENTION, some data or axis position can be changed"}})},
    {"the error stays reported under the attention flag",
     [](MachineView& v) {
       v.status.BITY = 1;
       v.status.ERROD = 30;
     },
     "/error/code", 30},
    {"link lost outranks everything on the line",
     [](MachineView& v) {
       v.com_err = 1;
       v.status.ERROD = 5;
     },
     "/line", json({{"kind", "link"}, {"text", "Display is not refreshed."}})},
    {"link lost", [](MachineView& v) { v.com_err = 1; }, "/link", "lost"},
    {"no frame yet", [](MachineView& v) { v.frames = 0; }, "/link", "waiting"},
    {"link up", [](MachineView&) {}, "/link", "up"},
    {"nothing on the line", [](MachineView&) {}, "/line", json({{"kind", "none"}})},
    {"switch position", [](MachineView& v) { v.prep = 5; }, "/switch", 5},
    {"held keys by name", [](MachineView& v) { v.keys = 0x0A; }, "/keys", json({"F2", "F4"})},
    {"no key held", [](MachineView&) {}, "/keys", json::array()},
    {"LCD lines in the LCD's characters",
     [](MachineView& v) {
       // The backslash, 0x7E and 0x7F are the codes where the LCD's characters differ from ASCII:
       // they come out as the yen sign, the right arrow and the left arrow.
       const char l1[] = "X\\1.5 \x7E\x7F";
       // The terminating zero is left out of the copy, since the record line is a plain run of
       // characters and not a C string.
       std::copy(l1, l1 + sizeof l1 - 1, v.status.LCD1);
       v.status.LCD2[0] = 0x01;  // no glyph: a blank, trailing ones dropped
       v.status.LCD2[1] = 'Z';
     },
     "/lcd", json({"X\u00A51.5 \u2192\u2190", " Z"})},
};

TEST(FleetState, EachFieldFromItsRecordBytes) {
  for (const FieldCase& c : kFields) {
    SCOPED_TRACE(c.name);
    MachineView v = Base();
    c.set(v);
    // No events are passed, so the list is given as null with a count of 0.
    const json state = StateJson(v, nullptr, 0);
    const json::json_pointer at(c.pointer);
    // Checked before the lookup because reading a missing key of a const json is not allowed. As
    // an ASSERT it also ends the whole test, so the cases after a missing field are not run.
    ASSERT_TRUE(state.contains(at)) << state.dump();
    EXPECT_EQ(state[at], c.expected) << state.dump();
  }
}

TEST(FleetState, PublishedDocumentCarriesTheTimeAndTheRecentEvents) {
  // The members are the line now, the line before, the mode and the time in milliseconds. The
  // first event goes from nothing to error 50, the second from error 50 to nothing at 3500 ms,
  // hence 00:00:03.500 on the first day of 1970.
  LineEvent events[2] = {
      {{MsgLineKind::Error, 50}, {}, 0, 1000},
      {{}, {MsgLineKind::Error, 50}, 0, 3500},
  };
  // The published form is text, so it is parsed again before its fields are read.
  const json doc = json::parse(StateDocument(Base(), events, 2, 1715073182250));
  EXPECT_EQ(doc["time"], "2024-05-07T09:13:02.250Z");
  ASSERT_EQ(doc["events"].size(), 2u);
  EXPECT_EQ(doc["events"][0]["event"], "raised");
  EXPECT_EQ(doc["events"][1]["event"], "cleared");
  EXPECT_EQ(doc["events"][1]["time"], "1970-01-01T00:00:03.500Z");
  // Without the time, equal views give equal documents: nothing to publish.
  EXPECT_EQ(StateJson(Base(), events, 2), StateJson(Base(), events, 2));
  EXPECT_FALSE(StateJson(Base(), events, 2).contains("time"));
}

// The order here is was, then now, the reverse of LineEvent. Both have the same type, so the
// compiler would not notice a mix-up.
struct EventCase {
  MsgLine was, now;
  const char* event;
};

// The calendar is worked out by arithmetic on every system: the days around
// the leap rules and the year ends.
TEST(FleetState, IsoTimeGivesTheUtcCalendarDay) {
  // The first two times of 2000 lie one millisecond apart across midnight. The -1 case needs
  // division that rounds down: it belongs to the day before 1970 with 86399999 ms gone, where
  // rounding toward zero would land on 1 January.
  const struct {
    int64_t unix_ms;
    const char* iso;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782399999, "2000-02-28T23:59:59.999Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},  // 2000 divides by 400: a leap year
      {1709164800250, "2024-02-29T00:00:00.250Z"},
      {1735689599000, "2024-12-31T23:59:59.000Z"},
      {1715073182250, "2024-05-07T09:13:02.250Z"},
      {4107542400000, "2100-03-01T00:00:00.000Z"},  // 2100 does not: no 29 February
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoTime(c.unix_ms), c.iso) << c.unix_ms;
}

TEST(FleetState, EventSaysWhatChangedOnTheLine) {
  const MsgLine none{}, error{MsgLineKind::Error, 50}, warning{MsgLineKind::Warning, 115},
      attention{MsgLineKind::Attention, 0}, link{MsgLineKind::LinkLost, 0};
  // A new message replacing another counts as raised, not cleared. A change to or from a lost link
  // is named after the link whatever else is on the line, so link to error is "link back".
  const EventCase cases[] = {
      {none, error, "raised"},     {error, none, "cleared"},     {error, warning, "raised"},
      {none, attention, "raised"}, {attention, none, "cleared"}, {warning, link, "link lost"},
      {link, none, "link back"},   {link, error, "link back"},
  };
  for (const EventCase& c : cases) {
    // Now comes first in LineEvent, so the two are swapped against the order of the table.
    const json e = EventJson({c.now, c.was, 26, 0});
    SCOPED_TRACE(e.dump());
    EXPECT_EQ(e["event"], c.event);
    // This checks only that each line lands under the right key; what LineJson itself writes is
    // covered by the "/line" cases above.
    EXPECT_EQ(e["line"], LineJson(c.now));
    EXPECT_EQ(e["previous"], LineJson(c.was));
    EXPECT_EQ(e["mode"], 26);
  }
}

// The names and texts the documents give are those of the table the
// dispatcher draws from, for every byte the wire can carry.
TEST(FleetState, ScreenNamesAreThoseOfTheDispatchersTableForEveryModeCode) {
  // Codes without a screen are included, so both lookups must also agree on their fallback entry.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const ScreenInfo info = ScreenInfoOf(static_cast<uint8_t>(code));
    const ModeScreen& m = ModeScreenOf(static_cast<uint8_t>(code));
    EXPECT_STREQ(info.name, m.name);
    EXPECT_STREQ(info.text, m.text);
  }
}

// Decoded again by libpng: every index where it was, and the F5 file's
// palette (6-bit values times 4).
TEST(FleetState, PictureDecodesToItsIndicesAndTheCapturePalette) {
  constexpr int w = 328, h = 248;
  std::vector<uint8_t> idx(w * h);
  // Seven has no common factor with 16, so any 16 neighbouring pixels in a row use all 16 colours,
  // and each row is shifted by 3 against the one above. Misplaced pixels or swapped rows therefore
  // show up as wrong colours.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) idx[y * w + x] = static_cast<uint8_t>((x * 7 + y * 3) % 16);
  // 0xFA must be drawn as colour 10; the comparison below applies the same mask.
  idx[0] = 0xFA;  // only the low four bits count
  const std::string png = EncodePng(idx.data(), w, h, PALETTE);
  ASSERT_FALSE(png.empty());

  png_image image{};
  // libpng refuses the image unless the version is set and the rest of the structure is zero
  // before the first call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  EXPECT_EQ(image.width, static_cast<unsigned>(w));
  EXPECT_EQ(image.height, static_cast<unsigned>(h));
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
  // Must be set before the two buffers are sized, because the size macros work from the format:
  // one byte a pixel and three bytes a palette entry here.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  std::vector<uint8_t> map(PNG_IMAGE_COLORMAP_SIZE(image));
  // A row stride of 0 means rows packed without padding, which lets the loop below use one running
  // index for both pictures.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, out.data(), 0, map.data()));
  for (int i = 0; i < w * h; ++i) {
    const int c = idx[i] & 0x0F;
    // The decoded index is followed through the decoded palette, so the colour is what gets
    // compared, not the index number.
    const uint8_t* rgb = &map[3 * out[i]];
    // The shift turns the highest 6-bit value, 63, into 252. ASSERT stops at the first wrong pixel
    // instead of reporting up to 81344 of them.
    ASSERT_EQ(rgb[0], PALETTE[3 * c] << 2) << "pixel " << i;
    ASSERT_EQ(rgb[1], PALETTE[3 * c + 1] << 2) << "pixel " << i;
    ASSERT_EQ(rgb[2], PALETTE[3 * c + 2] << 2) << "pixel " << i;
  }
}

}  // namespace
