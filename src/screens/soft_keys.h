// The soft-key texts that several screens share, one name each.
#pragma once

constexpr char kKeyGoTo[] = "GO\x03TO";  // 0x03: a narrow blank in font 0
constexpr char kKeySet[] = "SET";
constexpr char kKeyReset[] = "RES";
constexpr char kKey100[] = "100%";
constexpr char kKeyXZ[] = "X/Z";
