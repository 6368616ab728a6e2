// The window that stands in for the adapter's visible screen: it shows the
// 640 x 480 screen of colour indices through the palette, fitted to the
// window (platform/fit.h: a whole-number scale, or the panel band filling
// it), centred and letterboxed in the window the program really has, and
// hands the window's input (keys, mouse, fingers) over as plain events.
// Full screen works with or without a window manager. Headless there is no
// window and every call is a no-op, so the core runs the same with or
// without one.
//
// Main thread only, except DisplayWake. Plain header: no SDL types. The
// device-free parts (geometry, change detector, conversion) are in
// platform/present.h, platform/fit.h and platform/pointer.h.
#pragma once
#include <cstdint>

#include "graphics/hit.h"
#include "platform/fit.h"
#include "platform/key.h"
#include "platform/present.h"

// Before DisplayOpen. Until it is called the display is headless, so code
// that draws without the terminal (tests, tools) never opens a window.
// scale 0 picks the largest whole number that fits the desktop; `device`
// names the serial device in the title.
void DisplayConfigure(bool headless, int scale, bool fullscreen, const char* device);

// How the picture reaches the window.
//   Auto         the window's own surface: the changed pixels are converted
//                and scaled on the CPU and only they are sent; no GPU, no
//                GL library. If the window system has no such surface, the
//                accelerated renderer.
//   Surface      the window's surface or nothing (the window cannot open);
//                on native Wayland shared-memory buffers of the program's own
//   Accelerated  SDL's default renderer (OpenGL where there is one), which
//                scales a texture of the screen
enum class Renderer : uint8_t { Auto, Surface, Accelerated };
// Before DisplayOpen. `paced`: never more than one picture in flight (one
// that comes meanwhile is shown when that one has arrived, or one refresh
// after it at the latest); off only for measuring a present.
void DisplayConfigurePresent(Renderer renderer, bool paced);
// Before DisplayOpen: how the picture fills the window (platform/fit.h);
// Whole unless called.
void DisplayConfigureFit(FitMode fit);
// The path in use while a window is open: "surface" or "accelerated
// (DRIVER)"; "" without a window.
const char* DisplayPathName();

// Opens the window with the palette (16 x red, green, blue, 0..63).
// 0 when it is up (or headless), 1 when it cannot be made; DisplayError says
// why.
int DisplayOpen(const uint8_t palette[48]);
void DisplayClose();
const char* DisplayError();

// Called when the window system itself goes away (the X server ended): the
// program can no longer draw, so `ended` does what it can of an orderly end
// (release the keys, close the link, keep the settings) and the process then
// ends with status 1. Main thread; set before DisplayOpen.
void DisplayOnLost(void (*ended)());

// True once the window was destroyed under the program (by another X client,
// say) while the X server stays: a line on stderr says so, the input ends
// with a Quit, so the main loop releases the keys and ends in order, and the
// program then ends with status 1.
bool DisplayLost();

// Shows the screen (kDisplayW x kDisplayH indices, row by row). Only what
// changed since the last present is converted and sent; an unchanged
// picture sends nothing. It goes out at once unless a picture is still in
// flight; then `screen` is kept (not copied: the caller's buffer is to hold
// its newest picture) and shown by the next present or by DisplayWaitEvents,
// which then ends its wait in time: the last picture is always shown. Also
// keeps the window alive (moves, resizes, exposes, Alt+Enter for full
// screen).
void DisplayPresent(const uint8_t* screen);

// Shows `text` in the window's title for a few seconds (the sign that a
// capture was taken: the title is outside the picture, which must not
// change). Nothing without a window.
void DisplayNotice(const char* text);

// Input from the window, free of SDL. The key queue and the held keys are
// built on these.
//   Quit       the window was closed
//   FocusLost  the window no longer gets the keyboard: focus gone, hidden or
//              minimised (keys let go meanwhile never report their release)
//   KeyDown    a key pressed, again with `repeat` for each auto-repeat
//   KeyUp      a key let go
//   Text       one ASCII character typed (a character key's code comes only
//              this way, never from its KeyDown)
//   Wheel      the mouse wheel turned, with what lies under the pointer
//   PointerDown  the mouse's left button or a finger pressed on the picture
//   PointerMove  a pressed pointer moved (also off the picture or the window)
//   PointerUp    it was lifted or released, wherever that happened; also a
//                touch the system cancelled
//   PointerCancel  the picture moved under every pointer (the window was
//                resized or went to or from full screen): each lets go of
//                what it held, as if lifted
// Alt+Enter is the window's own full-screen toggle: that press is not
// reported (the Enter's release is, and means nothing).
enum class InputKind : uint8_t {
  Quit,
  FocusLost,
  KeyDown,
  KeyUp,
  Text,
  Wheel,
  PointerDown,
  PointerMove,
  PointerUp,
  PointerCancel,
};
// The pointers that can press at the same time: source 0 is the mouse,
// 1..kMaxFingers the fingers on a touch screen.
constexpr int kMaxFingers = 10;
constexpr int kPointerSources = 1 + kMaxFingers;
// Modifiers held with a key (for Text: with the key that typed it).
enum InputMod : uint8_t {
  kInputShift = 1,
  kInputCtrl = 2,
  kInputAlt = 4,    // left Alt
  kInputAltGr = 8,  // right Alt, which picks a layout's third characters
};
struct InputEvent {
  InputKind kind = InputKind::Quit;
  Key key = Key::Other;  // KeyDown, KeyUp
  bool repeat = false;   // KeyDown from auto-repeat
  uint8_t ch = 0;        // Text: an ASCII character
  uint8_t mods = 0;      // InputMod bits
  int8_t detents = 0;    // Wheel: + away from the operator
  uint8_t source = 0;    // Pointer*: 0 the mouse, 1.. a finger
  PanelTarget target{};  // Wheel, PointerDown, PointerMove: what is under it
  // Pointer*: the screen pixel under it, also beyond the picture's edges
  // (clamped to the 16-bit range).
  int16_t x = 0, y = 0;
};

// Takes up to `max` pending events, oldest first; returns how many.
int DisplayTakeInput(InputEvent* out, int max);

// True while a real window is open (not headless): its event wait then
// serves as the main loop's wait (platform/wake.h). Headless, the main loop
// keeps the built-in wait there.
bool DisplayHasWindow();

// Main thread, with a window: waits until a window event arrives,
// DisplayWake is called or `timeout_ms` passes (negative: no limit), and
// handles the window's own events; a picture kept back by DisplayPresent
// shortens the wait and is shown at its time. On X11 it polls the X
// connection and the main loop's own wake-up descriptor (platform/wake.h);
// elsewhere it waits in SDL. A wake-up that came before the
// wait is kept, and input not yet taken counts as an event: the wait returns
// at once. Without a window it returns at once.
void DisplayWaitEvents(int timeout_ms);
// Any thread: makes a pending or the next DisplayWaitEvents return.
void DisplayWake();
