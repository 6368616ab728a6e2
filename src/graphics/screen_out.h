// Where the screen is shown. The graphics only fill video memory; the
// application installs the window's calls here before InitGraph, as it
// installs ComSend for the link. Members left null mean no window (tests,
// tools): InitGraph succeeds and the picture stays in memory. Main thread.
#pragma once
#include <cstdint>

struct ScreenOutput {
  // Opens the window with the palette (16 x red, green, blue, 0..63): 0 when
  // it is up, 1 when it cannot be made (error then says why).
  int (*open)(const uint8_t palette[48]) = nullptr;
  void (*close)() = nullptr;
  const char* (*error)() = nullptr;
  // Shows the visible screen (kScreenW x kScreenH indices, row by row).
  void (*present)(const uint8_t* screen) = nullptr;
};

extern ScreenOutput ScreenOut;
