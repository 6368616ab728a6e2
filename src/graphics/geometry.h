// The picture's fixed geometry, shared with the window layer: the visible
// screen, the controller's frame, the panel's display window (where Refresh
// shows the frame on the screen), and where the panel draws its keys and its
// selector switch. Plain header: constants only.
#pragma once

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
constexpr int kFrameW = 320;
constexpr int kFrameH = 240;

// The display window's top-left corner on the screen; it is kFrameW x kFrameH.
constexpr int kDisplayWindowX = 16;
constexpr int kDisplayWindowY = 120;

// The light grey panel band: screen rows kPanelTop..kPanelBottom, the whole
// width. Everything the operator can touch lies in it.
constexpr int kPanelTop = 104;
constexpr int kPanelBottom = 375;

// An area of the screen, in screen pixels.
struct PanelArea {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr bool Contains(int px, int py) const {
    return px >= x && px < x + w && py >= y && py < y + h;
  }
};

constexpr PanelArea kDisplayArea{kDisplayWindowX, kDisplayWindowY, kFrameW, kFrameH};

// Keys F1..F4: 48 x 49 images one above the other, 60 rows apart.
constexpr int kKeyX = 368, kKeyY = 126, kKeyPitchY = 60, kKeyW = 48, kKeyH = 49;
constexpr PanelArea KeyArea(int k) { return {kKeyX, kKeyY + kKeyPitchY * k, kKeyW, kKeyH}; }

// The switch plate, and the band of it that the knob image for the current
// position covers.
constexpr PanelArea kPlateArea{448, 181, 160, 136};
constexpr PanelArea kKnobBand{488, 234, 80, 29};

// Where a tap moves the switch: for positions 0..4 the plate's dot and the
// pictogram beside it; for 5 and 6, which have no dot, the place on the same
// arc where the knob's marker points for them. The areas keep a pixel of
// plate between each other and the knob, so every pixel has one meaning.
constexpr int kSwitchPositions = 7;
constexpr PanelArea kSwitchPositionArea[kSwitchPositions] = {
    {448 + 20, 181 + 24, 27, 27},   // open hand
    {448 + 48, 181 + 6, 17, 29},    // dressing tool
    {448 + 66, 181 + 1, 27, 30},    // loop
    {448 + 94, 181 + 6, 20, 29},    // box marked N
    {448 + 115, 181 + 26, 28, 27},  // diamond
    {448 + 121, 181 + 54, 22, 20},  // 75 degrees right of up
    {448 + 121, 181 + 75, 22, 21},  // 100 degrees right of up
};

// The knob itself, a disc: a pixel belongs to it when its centre lies within
// kKnobRadius of the disc's centre. The centre is given in half pixels.
constexpr int kKnobCentreX2 = 2 * 448 + 159, kKnobCentreY2 = 2 * 181 + 152, kKnobRadius = 40;
constexpr bool KnobContains(int px, int py) {
  const int dx = 2 * px + 1 - kKnobCentreX2, dy = 2 * py + 1 - kKnobCentreY2;
  return dx * dx + dy * dy <= 4 * kKnobRadius * kKnobRadius;
}
