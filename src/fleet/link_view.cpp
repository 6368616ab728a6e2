/*
 * Turns one OpsCounters copy and a device name into a single-line JSON string. LinkDocument first
 * builds the per-type and per-cause objects in loops, then places them among the plain counters.
 * Frame supplies the hex of each stored frame, and Seconds turns microsecond differences into
 * seconds.
 */
#include "fleet/link_view.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

double Seconds(int64_t us) { return static_cast<double>(us) / 1e6; }

// The frame's data bytes in hex; null before the first of its type.
json Frame(const uint8_t* f) {
  // Layout: f[0] is non-zero once a frame is stored, f[1] counts the data bytes, and the data
  // starts at f[2]. Two bytes 0x1B 0x04 give length 2 and "1b04".
  if (f[0] == 0) return nullptr;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  const int n = f[1];
  hex.reserve(2 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    hex += kHex[f[2 + i] >> 4];
    hex += kHex[f[2 + i] & 0x0F];
  }
  return {{"length", n}, {"data", hex}};
}

}  // namespace

std::string LinkDocument(const OpsCounters& ops, const std::string& device) {
  const OpsLink& l = ops.link;
  const LinkStats& s = l.stats;
  json frames = {{"total", s.Frames()}};
  json last = json::object();
  for (int t = 0; t < kFrameTypes; ++t) {
    // Index 0 gives "U", 1 gives "V", and so on; both objects share these keys.
    const std::string type(1, static_cast<char>('U' + t));
    frames[type] = s.accepted[t];
    last[type] = Frame(ops.last_frames[t]);
  }
  json rejected = {{"total", s.Rejected()}};
  // Slot i is named by kRejectOrder[i], so the counters and that table must keep the same order.
  for (int i = 0; i < kRejectCauses; ++i) rejected[RejectName(kRejectOrder[i])] = s.rejected[i];
  return json{
      {"device", device},
      {"state", LinkStateLabel(l.state)},
      {"state_text", LinkStateName(l.state)},
      {"state_for_s", Seconds(l.now_us - l.state_since_us)},
      {"frames_per_s", l.frames_per_s},
      {"frames", frames},
      {"replaced", s.replaced},
      {"rejected", rejected},
      {"stray_bytes", s.stray},
      {"bytes_in", s.bytes_in},
      {"bytes_out", s.bytes_out},
      {"messages_dropped", s.sends_dropped},
      {"opens", s.opens},
      {"reconnects", s.Reconnects()},
      {"last_frame_s_ago",
       s.last_frame_us < 0 ? json(nullptr) : json(Seconds(l.now_us - s.last_frame_us))},
      {"last_frames", last},
  }  // A device name that is no UTF-8 gets U+FFFD for its odd bytes.
      .dump(-1, ' ', false, json::error_handler_t::replace);
}
