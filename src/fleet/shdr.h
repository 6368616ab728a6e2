// What the MTConnect adapter says, as SHDR lines ("time|item|value|..."):
// the value of every data item of docs/mtconnect/Devices.xml for a view,
// and the lines that carry a change (or the whole of it, to an agent that
// has just connected). Pure text, no socket: docs/fleet.md has the table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fleet/view.h"

// One data item: its id and its value as the line carries it. A
// condition's value is its five fields, "LEVEL|code|severity|qualifier|text".
struct ShdrItem {
  const char* id;
  std::string value;
  bool condition = false;
};

// The controller mode a mode code stands for (AUTOMATIC, EDIT,
// MANUAL_DATA_INPUT, MANUAL), or nullptr for a code without a screen of its
// own and for "no status yet" (255): UNAVAILABLE.
const char* ControllerModeOf(uint8_t rezim);

// Every item for `v`, always the same ones in the same order; all of them
// UNAVAILABLE until the first frame and while the link is lost.
std::vector<ShdrItem> ShdrItems(const MachineView& v);

// The lines stamped `time` that bring an agent from `was` to `now`: every
// item when `was` is null, else those that changed. The events and samples
// share one line; each condition has one of its own, and a condition that
// goes from one alarm to another is cleared first (an agent keeps every
// code it was told until it is cleared). Empty when nothing changed.
std::string ShdrLines(const std::vector<ShdrItem>& now, const std::vector<ShdrItem>* was,
                      const std::string& time);
