#include "fleet/shdr.h"

#include <cstdio>

#include "fleet/state.h"
#include "link/records.h"

namespace {

constexpr const char* kUnavailable = "UNAVAILABLE";
constexpr uint8_t kWarnFirst = 100;

struct Mode {
  uint8_t rezim;
  const char* mode;
};

// By the screen each code selects (view.cpp has their names): a cycle's
// running view, and dressing the wheel, run automatically; a program's or
// the dressing's parameter view edits what runs; set-up and the screens
// that set a value (axis positions, wheel diameter) take values typed in;
// the manual, diagnostic, laser and power-on screens are manual.
constexpr Mode kModes[] = {
    {0, "MANUAL"},
    {1, "AUTOMATIC"},
    {2, "AUTOMATIC"},
    {3, "MANUAL_DATA_INPUT"},
    {4, "EDIT"},
    {5, "MANUAL_DATA_INPUT"},
    {6, "AUTOMATIC"},
    {8, "MANUAL_DATA_INPUT"},
    {9, "AUTOMATIC"},
    {10, "EDIT"},
    {11, "MANUAL_DATA_INPUT"},
    {12, "MANUAL"},
    {13, "AUTOMATIC"},
    {14, "EDIT"},
    {15, "EDIT"},
    {16, "AUTOMATIC"},
    {21, "AUTOMATIC"},
    {22, "MANUAL"},
    {26, "EDIT"},
    {27, "AUTOMATIC"},
    {28, "EDIT"},
    {29, "MANUAL"},
    {30, "MANUAL"},
    {31, "EDIT"},
    {32, "AUTOMATIC"},
    {33, "EDIT"},
    {34, "AUTOMATIC"},
    {35, "EDIT"},
    {38, "EDIT"},
};

// Text inside a field: the separator and line ends cannot be in it.
std::string Field(std::string s) {
  for (char& c : s)
    if (c == '|' || c == '\n' || c == '\r') c = ' ';
  return s;
}

// Thousandths of the machine's unit, in millimetres: MTConnect positions
// are millimetres, so a machine in inches (P17) is converted.
std::string Millimetres(int32_t thousandths, bool inches) {
  char buf[32];
  if (inches)
    std::snprintf(buf, sizeof buf, "%.4f", thousandths * 0.0254);
  else
    std::snprintf(buf, sizeof buf, "%.3f", thousandths / 1000.0);
  return buf;
}

std::string Condition(uint8_t code) {
  if (code == 0) return "NORMAL||||";
  const char* level = code >= kWarnFirst ? "WARNING" : "FAULT";
  return std::string(level) + "|" + std::to_string(code) + "|||" + Field(CodeText(code));
}

bool Active(const std::string& condition) {
  return condition.starts_with("FAULT") || condition.starts_with("WARNING");
}

}  // namespace

const char* ControllerModeOf(uint8_t rezim) {
  for (const Mode& m : kModes)
    if (m.rezim == rezim) return m.mode;
  return nullptr;
}

std::vector<ShdrItem> ShdrItems(const MachineView& v) {
  std::vector<ShdrItem> items = {{"avail", kUnavailable}, {"mode", kUnavailable},
                                 {"exec", kUnavailable},  {"program", kUnavailable},
                                 {"Fovr", kUnavailable},  {"Xact", kUnavailable},
                                 {"Zact", kUnavailable},  {"system", "UNAVAILABLE||||", true}};
  if (!v.frames || v.com_err) return items;
  const data3& d = v.status;
  const char* mode = ControllerModeOf(d.REZIM);
  const bool inches = v.eeprom[24] != 0;
  const bool error = d.ERROD >= 1 && d.ERROD < kWarnFirst;
  // The X read-out keeps its last value while the axis is held.
  const int32_t x = (d.HYDR & kHydrHoldX) ? v.x_held : ldt(d.XOSA);
  const bool program =
      mode && (std::string_view(mode) == "AUTOMATIC" || std::string_view(mode) == "EDIT");
  items[0].value = "AVAILABLE";
  if (mode) {
    items[1].value = mode;
    items[2].value = d.AUT_STAV != 0 ? "ACTIVE" : error ? "STOPPED" : "READY";
    if (program && d.PROGRAM <= 9) items[3].value = std::to_string(d.PROGRAM);
  }
  items[4].value = std::to_string(d.OVRD);
  items[5].value = Millimetres(x, inches);
  items[6].value = Millimetres(ldt(d.ZOSA), inches);
  items[7].value = Condition(d.ERROD);
  return items;
}

std::string ShdrLines(const std::vector<ShdrItem>& now, const std::vector<ShdrItem>* was,
                      const std::string& time) {
  std::string plain, conditions;
  for (size_t i = 0; i < now.size(); ++i) {
    const ShdrItem& item = now[i];
    const std::string* before = was && i < was->size() ? &(*was)[i].value : nullptr;
    if (before && *before == item.value) continue;
    if (!item.condition) {
      plain += "|" + std::string(item.id) + "|" + item.value;
      continue;
    }
    if (before && Active(*before) && Active(item.value))
      conditions += time + "|" + item.id + "|NORMAL||||\n";
    conditions += time + "|" + item.id + "|" + item.value + "\n";
  }
  return (plain.empty() ? "" : time + plain + "\n") + conditions;
}
