// What network publishing knows of the terminal: a copy of the few values
// the state document is made of, taken on the main loop after a pass, and
// the message line they make. Plain data, compared and copied as bytes.
#pragma once
#include <cstdint>
#include <type_traits>

#include "link/records.h"
#include "messages/msg.h"

struct MachineView {
  data3 status{};        // DATA3 as the pass drew it
  uint8_t eeprom[75]{};  // DATA2.EEPROM: length unit (P17) and program types (P48..P57)
  int32_t x_held = 0;    // the X read-out's last value, shown while HYDR bit 0 is set
  uint8_t com_err = 0;   // link lost
  uint8_t frames = 0;    // 1 once a frame has been accepted
  uint8_t prep = 0;      // switch position 0..6
  uint8_t keys = 0;      // bit k: F(k+1) held
};
static_assert(std::has_unique_object_representations_v<MachineView>,
              "compared with memcmp: no padding");

// The message line of the snapshot, by the line's own rule (messages/msg.h).
MsgLine LineOf(const MachineView& v);

// The screen a mode code selects, by the dispatcher's name, and what it shows.
struct ScreenInfo {
  const char* name;
  const char* text;
};
ScreenInfo ScreenInfoOf(uint8_t rezim);
