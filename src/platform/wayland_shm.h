// The window's picture on native Wayland without OpenGL. SDL's Wayland back
// end has no window framebuffer of its own (its window surface needs a
// renderer behind it), so the window layer draws into shared-memory buffers
// of ours (wl_shm), attached to the window's own wl_surface: two of them,
// each brought up to date with the rectangles the other one got last, so a
// present writes and sends only the rectangles that changed.
//
// Main thread only; the buffers' events go through a queue of their own,
// so SDL's event pump never sees them. Plain header: no Wayland types.
#pragma once
#include <cstdint>
#include <string>

#include "platform/present.h"

// A buffer to draw into, w x h 32-bit pixels of PixelLayout{} (the
// opaque alpha bits are ignored), `pitch` pixels a row. It shows the last
// picture committed, unless `whole`: then its contents are unknown and the
// whole of it must be drawn.
struct ShmTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  int w = 0, h = 0;
  bool whole = false;
};

// Takes the window's wl_display and wl_surface (SDL_GetWindowWMInfo's); false
// with the reason when the display offers no shared memory.
bool ShmOpen(void* wl_display, void* wl_surface, std::string* why);
// A free buffer of w x h, made anew when the size changed; false when the
// compositor keeps both for longer than a moment (the next present then
// draws the whole window).
bool ShmBegin(int w, int h, ShmTarget* out);
// Shows the buffer ShmBegin gave: only the n output rectangles are new
// (n < 0: all of it).
void ShmCommit(const ScreenRect* rects, int n);
void ShmClose();
