// The picture's fixed geometry, shared with the window layer: the visible
// screen, the controller's frame, and the panel's display window, where
// Refresh shows the frame on the screen. Plain header: constants only.
#pragma once

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
constexpr int kFrameW = 320;
constexpr int kFrameH = 240;

// The display window's top-left corner on the screen; it is kFrameW x kFrameH.
constexpr int kDisplayWindowX = 16;
constexpr int kDisplayWindowY = 120;
