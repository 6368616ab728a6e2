// The window through SDL2, with two ways of getting the picture into it:
//   surface      the window's own pixel buffer (on X11 a shared-memory image):
//                the changed rectangles are converted and scaled by the CPU
//                straight into it, and only they are sent. No GPU, no GL
//                library, no renderer threads.
//   accelerated  SDL's renderer (OpenGL where there is one) with a streaming
//                texture of the screen, scaled by the renderer.
// On native Wayland, where SDL has no window surface without a renderer,
// --renderer surface draws into shared-memory buffers of its own
// (platform/wayland_shm.h) in the same way; without it the accelerated
// renderer is taken there, as before (the kiosk session asks for surface).
// The window is made once, for the path it will use, and shown only when
// that path is ready, so it never appears twice at start.
//
// The fit (platform/fit.h) is worked out from the size of the window as the
// window system really made it, so the picture is whole and centred even
// where SDL believes the window has another size. Without a window manager
// SDL's full screen only changes SDL's belief, so there the window is made
// borderless and as large as the screen by the program itself.
#include <SDL.h>
#include <SDL_syswm.h>
// The window system's own calls: the end of the session on Windows; the
// broken connection, protocol errors and the window's own full screen on X11.
#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cerrno>

#include "platform/wayland_shm.h"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/log.h"
#include "platform/pointer.h"
#include "platform/program.h"
#include "platform/wake.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Config {
  bool headless = true;
  int scale = 0;
  bool fullscreen = false;
  std::string device;
  Renderer renderer = Renderer::Auto;
  bool paced = true;
  FitMode fit = FitMode::Whole;
};

Config config;
std::string error;

// Shm: the surface path on Wayland, through buffers of our own.
enum class Path : uint8_t { NoWindow, Surface, Shm, Accelerated };
Path path = Path::NoWindow;
std::string path_name;

SDL_Window* window = nullptr;
// Surface path: the window's buffer as last drawn into (SDL makes a new one
// after a resize); whether its pixels are 32-bit with 8-bit colours (else
// they go through SDL_ConvertPixels).
SDL_Surface* surface = nullptr;
bool surface_direct = false;
// Accelerated path; `upscaled` is the fill fit's whole-number upscale.
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
SDL_Texture* upscaled = nullptr;
int upscaled_w = 0, upscaled_h = 0;

// Where the picture is now, in the output's pixels, and the output's size:
// what is drawn and what a pointer hits. `fill` holds the fill fit's taps.
PictureFit fit;
int out_w = 0, out_h = 0;
FillScaler fill;
// Window points to output pixels (a renderer on a high-density display has
// more pixels than points).
float points_to_pixels_x = 1, points_to_pixels_y = 1;

uint8_t palette_6bit[48];
uint32_t px[16];                       // the colours as the path's pixels
uint8_t shown[kDisplayW * kDisplayH];  // the screen as last sent to the window
bool shown_valid = false;

// One picture in flight at most; a picture kept back meanwhile is the
// caller's screen, which holds the newest picture until its next present.
PresentPacer pacer;
const uint8_t* kept_picture = nullptr;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

// The mouse and the fingers; the pointer hidden in full screen.
FingerSlots fingers;
PointerHider hider;
bool cursor_shown = true;

// Full screen made by the program itself (no window manager), and the
// window it came from.
bool own_fullscreen = false;
SDL_Rect windowed{0, 0, 0, 0};

std::atomic<bool> sdl_up{false};
uint32_t wake_event = 0;
std::atomic<bool> wake_pending{false};

// Input not yet taken by the key handling. Bounded, so a caller that never
// takes it cannot make it grow without end.
constexpr size_t kMaxPending = 1024;
std::deque<InputEvent> pending;
// The modifiers of the last key press, which typed the text that follows it.
uint8_t text_mods = 0;

// The window's own title, and until when a notice replaces it.
constexpr uint64_t kNoticeMs = 2500;
std::string title;
uint64_t notice_until = 0;

void Queue(const InputEvent& e) {
  if (pending.size() >= kMaxPending) pending.pop_front();
  pending.push_back(e);
}

bool window_lost = false;

// The window's X id, 0 when it is not an X window, for the X error handler,
// which must not call into SDL. Taken anew on every pump: SDL makes the
// window anew when the renderer needs other properties of it.
unsigned long x_window = 0;

void TakeXWindowId() {
#ifndef _WIN32
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  x_window = window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11
                 ? info.info.x11.window
                 : 0;
#endif
}

// The window cannot come back: the input ends with a Quit, so the main loop
// releases the keys and ends in order.
[[maybe_unused]] void WindowLost(const char* why) {
  if (window_lost) return;
  window_lost = true;
  LogPrintf("r94panel: the window is gone (%s)\n", why);
  Queue({InputKind::Quit});
}

// Another X client (xdotool windowclose, say) can destroy the window; only
// the raw X events tell.
void SeeRawEvent([[maybe_unused]] const SDL_SysWMmsg* m) {
#ifndef _WIN32
  if (m && m->subsystem == SDL_SYSWM_X11 && m->msg.x11.event.type == DestroyNotify &&
      x_window != 0 && m->msg.x11.event.xdestroywindow.window == x_window)
    WindowLost("destroyed by another X client");
#endif
}

uint8_t ModsOf(uint16_t mod) {
  uint8_t m = 0;
  if (mod & KMOD_SHIFT) m |= kInputShift;
  if (mod & KMOD_CTRL) m |= kInputCtrl;
  if (mod & KMOD_LALT) m |= kInputAlt;
  if (mod & (KMOD_RALT | KMOD_MODE)) m |= kInputAltGr;
  return m;
}

Key KeyOf(const SDL_Keysym& k) {
  switch (k.sym) {
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_F5: return Key::F5;
    case SDLK_F6: return Key::F6;
    case SDLK_F7: return Key::F7;
    case SDLK_F8: return Key::F8;
    case SDLK_F9: return Key::F9;
    case SDLK_F10: return Key::F10;
    case SDLK_F11: return Key::F11;
    case SDLK_F12: return Key::F12;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    default: break;
  }
  // The keypad moves the cursor unless Num Lock (or Shift, which inverts
  // it) makes it type digits; the digits then come as text.
  const bool num = (k.mod & KMOD_NUM) != 0, shift = (k.mod & KMOD_SHIFT) != 0;
  if (num != shift) return Key::Other;
  switch (k.sym) {
    case SDLK_KP_4: return Key::Left;
    case SDLK_KP_6: return Key::Right;
    case SDLK_KP_8: return Key::Up;
    case SDLK_KP_2: return Key::Down;
    case SDLK_KP_7: return Key::Home;
    case SDLK_KP_1: return Key::End;
    case SDLK_KP_9: return Key::PageUp;
    case SDLK_KP_3: return Key::PageDown;
    case SDLK_KP_0: return Key::Insert;
    case SDLK_KP_PERIOD: return Key::Delete;
    default: return Key::Other;
  }
}

//-----------------------------------------------------------------------------
// Drawing: the changed rectangles of `shown` into the window
//-----------------------------------------------------------------------------

// The colours as pixels of a 32-bit format with 8-bit colours; false for
// any other format.
bool PixelsFor(const SDL_PixelFormat* f) {
  if (f->BytesPerPixel != 4 || f->Rloss || f->Gloss || f->Bloss) return false;
  PixelLayout layout;
  layout.red_shift = f->Rshift;
  layout.green_shift = f->Gshift;
  layout.blue_shift = f->Bshift;
  layout.fixed = f->Amask;
  PaletteToPixels(palette_6bit, layout, px);
  return true;
}

// The size of the X window as the server has it; false when the window is
// no X window (or cannot be asked).
bool RealWindowSize([[maybe_unused]] int* w, [[maybe_unused]] int* h) {
#ifdef _WIN32
  return false;
#else
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) return false;
  *w = a.width;
  *h = a.height;
  return true;
#endif
}

// The output the picture goes into, and the fit for it. The surface shows
// from its top-left corner in the real window, so only the part of it the
// window really has counts.
void UpdateFit() {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &pw, &ph);
  SDL_Surface* out = path == Path::Surface ? SDL_GetWindowSurface(window) : nullptr;
  if (out) {
    w = out->w;
    h = out->h;
    int rw = 0, rh = 0;
    if (RealWindowSize(&rw, &rh)) {
      w = std::min(w, rw);
      h = std::min(h, rh);
    }
    points_to_pixels_x = points_to_pixels_y = 1;
  } else if (path == Path::Shm) {
    SDL_GetWindowSize(window, &w, &h);
    points_to_pixels_x = points_to_pixels_y = 1;
  } else if (path == Path::Accelerated) {
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
      w = pw;
      h = ph;
    }
    points_to_pixels_x = pw > 0 ? static_cast<float>(w) / static_cast<float>(pw) : 1.0f;
    points_to_pixels_y = ph > 0 ? static_cast<float>(h) / static_cast<float>(ph) : 1.0f;
  }
  const PictureFit f = FitPicture(config.fit, std::max(w, 1), std::max(h, 1));
  const bool same = f.mode == fit.mode && f.dst.x == fit.dst.x && f.dst.y == fit.dst.y &&
                    f.dst.w == fit.dst.w && f.dst.h == fit.dst.h && f.scale == fit.scale;
  if (!same || fill.columns().empty()) {
    fit = f;
    if (f.mode == FitMode::Fill) fill.Setup(f);
  }
  out_w = std::max(w, 1);
  out_h = std::max(h, 1);
}

// The screen rectangle r as output pixels into `to` (the output's pixel at
// the rectangle's top-left corner, 32-bit pixels of px), at the current fit;
// the output rectangle in *o. False when nothing of r shows.
bool OutputRectOf(const ScreenRect& r, ScreenRect* o, ScreenRect* visible) {
  if (fit.mode == FitMode::Fill) {
    *o = fill.OutputOf(r);
    *visible = r;
    return o->w > 0 && o->h > 0;
  }
  *visible = VisiblePart(fit.dst, out_w, out_h, r);
  if (visible->w <= 0 || visible->h <= 0) return false;
  *o = ScreenToOutput(fit.dst, *visible);
  return true;
}

// The fill fit's black band: the part of screen rectangle r below the panel
// picture that shows in the rows under it, and where it goes.
bool BandRectOf(const ScreenRect& r, ScreenRect* o, ScreenRect* visible) {
  if (fit.mode != FitMode::Fill || fit.band_at.w <= 0) return false;
  const int top = std::max(r.y, kPanelBottom + 1);
  const ScreenRect below{r.x, top, r.w, r.y + r.h - top};
  if (below.h <= 0) return false;
  *visible = VisiblePart(fit.band_at, out_w, out_h, below);
  if (visible->w <= 0 || visible->h <= 0) return false;
  *o = ScreenToOutput(fit.band_at, *visible);
  return true;
}

// `band`: the part from BandRectOf, sharp at the band's scale.
void ConvertInto(const ScreenRect& visible, const ScreenRect& o, uint32_t* to, int pitch,
                 bool band) {
  if (band)
    ConvertRect(shown, visible, px, fit.band_scale, to, pitch);
  else if (fit.mode == FitMode::Fill)
    fill.Convert(shown, px, o, to, pitch);
  else
    ConvertRect(shown, visible, px, fit.scale, to, pitch);
}

// Surface path. `all`: the whole window, letterbox included (first picture,
// exposed, resized).
void DrawSurface(const ScreenRect* rects, int n, bool all) {
  SDL_Surface* out = SDL_GetWindowSurface(window);  // made anew after a resize
  if (!out) return;
  if (out != surface) {
    surface = out;
    surface_direct = PixelsFor(out->format);
    if (!surface_direct) PaletteToRgb(palette_6bit, px);
    all = true;
  }
  const ScreenRect whole{0, 0, kDisplayW, kDisplayH};
  if (all) {
    UpdateFit();
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    rects = &whole;
    n = 1;
  }
  // Each rectangle may show twice with the fill fit: in the picture and in
  // the black band under it.
  SDL_Rect sent[2 * kMaxChanges];
  int count = 0;
  auto put = [&](const ScreenRect& o, const ScreenRect& visible, bool band) {
    auto* at = static_cast<uint8_t*>(out->pixels) + static_cast<long>(o.y) * out->pitch +
               static_cast<long>(o.x) * out->format->BytesPerPixel;
    if (surface_direct) {
      ConvertInto(visible, o, reinterpret_cast<uint32_t*>(at), out->pitch / 4, band);
    } else {
      std::vector<uint32_t> argb(static_cast<size_t>(o.w) * o.h);
      ConvertInto(visible, o, argb.data(), o.w, band);
      SDL_ConvertPixels(o.w, o.h, SDL_PIXELFORMAT_ARGB8888, argb.data(), o.w * 4,
                        out->format->format, at, out->pitch);
    }
    sent[count++] = {o.x, o.y, o.w, o.h};
  };
  for (int i = 0; i < n; ++i) {
    ScreenRect o, visible;
    if (OutputRectOf(rects[i], &o, &visible)) put(o, visible, false);
    if (BandRectOf(rects[i], &o, &visible)) put(o, visible, true);
  }
  if (all)
    SDL_UpdateWindowSurface(window);
  else if (count > 0)
    SDL_UpdateWindowSurfaceRects(window, sent, count);
}

// The fill fit's black band from the texture, sharp, under the picture.
void RenderBand() {
  if (fit.mode != FitMode::Fill || fit.band_at.w <= 0) return;
  const int top = kPanelBottom + 1, k = fit.band_scale;
  const SDL_Rect src{0, top, kScreenW, kScreenH - top};
  const SDL_Rect dst{fit.band_at.x, fit.band_at.y + top * k, kScreenW * k, (kScreenH - top) * k};
  SDL_RenderCopy(renderer, texture, &src, &dst);
}

// Accelerated path: the rectangles into the texture, then the texture
// scaled into the middle of the cleared window.
void DrawAccelerated(const ScreenRect* rects, int n, bool all) {
  const ScreenRect whole{0, 0, kDisplayW, kDisplayH};
  if (all) {
    rects = &whole;
    n = 1;
  }
  for (int i = 0; i < n; ++i) {
    const SDL_Rect r{rects[i].x, rects[i].y, rects[i].w, rects[i].h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &r, &pixels, &pitch) != 0) continue;
    ConvertRect(shown, rects[i], px, 1, static_cast<uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(texture);
  }
  UpdateFit();
  const SDL_Rect src{fit.src.x, fit.src.y, fit.src.w, fit.src.h};
  const SDL_Rect dst{fit.dst.x, fit.dst.y, fit.dst.w, fit.dst.h};
  // The fill fit: the band upscaled by a whole number with sharp pixels
  // into a texture of the GPU's, then that drawn smoothly at the final size.
  // Without render targets the band goes straight to its size, sharp.
  const bool two_steps = fit.mode == FitMode::Fill && fit.dst.w != fit.src.w * fit.scale &&
                         SDL_RenderTargetSupported(renderer);
  if (two_steps) {
    const int uw = fit.src.w * fit.scale, uh = fit.src.h * fit.scale;
    if (!upscaled || upscaled_w != uw || upscaled_h != uh) {
      if (upscaled) SDL_DestroyTexture(upscaled);
      upscaled =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, uw, uh);
      upscaled_w = uw;
      upscaled_h = uh;
      if (upscaled) SDL_SetTextureScaleMode(upscaled, SDL_ScaleModeLinear);
    }
    if (upscaled && SDL_SetRenderTarget(renderer, upscaled) == 0) {
      SDL_RenderCopy(renderer, texture, &src, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, upscaled, nullptr, &dst);
      RenderBand();
      SDL_RenderPresent(renderer);
      return;
    }
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, &src, &dst);
  RenderBand();
  SDL_RenderPresent(renderer);
}

#ifndef _WIN32
// Wayland's surface path: the same rectangles into a buffer of our own.
void DrawShm(const ScreenRect* rects, int n, bool all) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  ShmTarget t;
  if (!ShmBegin(std::max(w, 1), std::max(h, 1), &t)) return;
  const ScreenRect whole{0, 0, kDisplayW, kDisplayH};
  if (all || t.whole) {
    UpdateFit();
    std::fill_n(t.pixels, static_cast<size_t>(t.pitch) * static_cast<size_t>(t.h), 0xFF000000u);
    rects = &whole;
    n = 1;
  }
  // Each rectangle may show twice with the fill fit: in the picture and in
  // the black band under it.
  ScreenRect sent[2 * kMaxChanges];
  int count = 0;
  auto put = [&](const ScreenRect& o, const ScreenRect& visible, bool band) {
    ConvertInto(visible, o, t.pixels + static_cast<long>(o.y) * t.pitch + o.x, t.pitch, band);
    sent[count++] = o;
  };
  for (int i = 0; i < n; ++i) {
    ScreenRect o, visible;
    if (OutputRectOf(rects[i], &o, &visible)) put(o, visible, false);
    if (BandRectOf(rects[i], &o, &visible)) put(o, visible, true);
  }
  ShmCommit(sent, all || t.whole ? -1 : count);
}
#endif

void Draw(const ScreenRect* rects, int n, bool all) {
  if (path == Path::Surface) DrawSurface(rects, n, all);
#ifndef _WIN32
  if (path == Path::Shm) DrawShm(rects, n, all);
#endif
  if (path == Path::Accelerated) DrawAccelerated(rects, n, all);
}

// What changed between `shown` and `picture`, sent now.
void Send(const uint8_t* picture) {
  pacer.Keep(false);
  if (!shown_valid) {
    std::memcpy(shown, picture, sizeof shown);
    shown_valid = true;
    Draw(nullptr, 0, true);
  } else {
    ScreenRect rects[kMaxChanges];
    const int n = FindChanges(picture, shown, rects);
    if (n == 0) return;
    Draw(rects, n, false);
  }
  // SDL's paths have sent the picture when they return.
  pacer.Sent(NowUs(), false);
}

// The picture kept back, once it may go.
void SendDue() {
  if (kept_picture && pacer.Due(NowUs())) Send(kept_picture);
}

// One refresh of the display the window is on; 60 Hz when it does not say.
void ReadRefreshRate() {
  SDL_DisplayMode mode{};
  const int index = SDL_GetWindowDisplayIndex(window);
  int hz = 60;
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate >= 24)
    hz = mode.refresh_rate;
  pacer.SetPeriodUs(1000000 / hz);
}

void Redraw() {
  if (shown_valid) Draw(nullptr, 0, true);
}

//-----------------------------------------------------------------------------
// Full screen
//-----------------------------------------------------------------------------

// Whether a window manager runs: one that follows the window-manager hints
// SDL's full screen relies on says so on the root window. Other platforms
// than X11 always have one.
bool WindowManagerRuns() {
#ifdef _WIN32
  return true;
#else
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return true;
  ::Display* d = info.info.x11.display;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &items, &after, &data) == Success &&
                     type == XA_WINDOW && items == 1;
  if (data) XFree(data);
  return found;
#endif
}

// Without a window manager: the window itself borderless over the whole
// screen it is on, and back.
void SetOwnFullscreen(bool on) {
  if (on == own_fullscreen) return;
  if (on) {
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    SDL_Rect b{0, 0, 0, 0};
    const int index = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetDisplayBounds(index, &b) != 0 || b.w <= 0 || b.h <= 0) return;
    SDL_SetWindowMinimumSize(window, 1, 1);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, b.x, b.y);
    SDL_SetWindowSize(window, b.w, b.h);
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) SDL_RaiseWindow(window);
  } else {
    const ScreenRect least = FitSource(config.fit);
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, windowed.w, windowed.h);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
    SDL_SetWindowMinimumSize(window, least.w, least.h);
  }
  own_fullscreen = on;
}

bool IsFullscreen() {
  return own_fullscreen || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SetFullscreen(bool on) {
  if (WindowManagerRuns() && !own_fullscreen)
    SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  else
    SetOwnFullscreen(on);
  hider.SetFullscreen(on, NowUs());
  // The picture moves under any pointer that holds something.
  Queue({InputKind::PointerCancel});
}

void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }

// The pointer shows unless full screen has kept it still for a while.
void ShowPointerAsDue() {
  const bool want = hider.Visible(NowUs());
  if (want == cursor_shown) return;
  SDL_ShowCursor(want ? SDL_ENABLE : SDL_DISABLE);
  cursor_shown = want;
}

//-----------------------------------------------------------------------------
// The mouse and the fingers
//-----------------------------------------------------------------------------

// A point of the window, in SDL's window coordinates, as an output pixel.
int OutputX(int x) { return static_cast<int>(static_cast<float>(x) * points_to_pixels_x); }
int OutputY(int y) { return static_cast<int>(static_cast<float>(y) * points_to_pixels_y); }

void QueuePointer(PointerPhase phase, int x, int y) {
  Queue(PointerInput(phase, 0, fit, OutputX(x), OutputY(y)));
}

void QueueFinger(const SDL_TouchFingerEvent& t) {
  FingerReport r;
  r.phase = t.type == SDL_FINGERDOWN ? PointerPhase::Down
            : t.type == SDL_FINGERUP ? PointerPhase::Up
                                     : PointerPhase::Move;
  r.id = t.fingerId;
  r.x = t.x;
  r.y = t.y;
  InputEvent e;
  if (fingers.Translate(r, fit, out_w, out_h, &e)) Queue(e);
}

// On X11 the left button comes from the X server's own events: SDL drops
// a press while it believes the button still down, and it never hears the
// release of a press whose window went away under it (unmapped, say), so
// the first press after would be lost.
void SeeRawButton([[maybe_unused]] const SDL_SysWMmsg* m) {
#ifndef _WIN32
  if (!m || m->subsystem != SDL_SYSWM_X11 || x_window == 0) return;
  const XEvent& x = m->msg.x11.event;
  if (x.xany.window != x_window) return;
  switch (x.type) {
    case ButtonPress:
    case ButtonRelease:
      if (x.xbutton.button != Button1) break;
      QueuePointer(x.type == ButtonPress ? PointerPhase::Down : PointerPhase::Up, x.xbutton.x,
                   x.xbutton.y);
      break;
    case MotionNotify:
      if (x.xmotion.state & Button1Mask) QueuePointer(PointerPhase::Move, x.xmotion.x, x.xmotion.y);
      break;
    default: break;
  }
#endif
}

// The wheel turned: over the display it turns the demo's hand wheel, over
// the knob the switch (app/input.h).
void QueueWheel(const SDL_MouseWheelEvent& w) {
  const PanelTarget t = HitTest(fit, OutputX(w.mouseX), OutputY(w.mouseY));
  if (t.kind != PanelTargetKind::Display && t.kind != PanelTargetKind::Knob) return;
  int turn = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
  if (turn > 127) turn = 127;
  if (turn < -127) turn = -127;
  if (turn == 0) return;
  InputEvent e;
  e.kind = InputKind::Wheel;
  e.detents = static_cast<int8_t>(turn);
  e.target = t;
  Queue(e);
}

// Set by every pump, cleared when the input is taken: a pass pumps once,
// after its wait or at its present, not again for its input.
bool pumped = false;

// Handles the window's own events and queues the input. The place where the
// key handling plugs in is DisplayTakeInput.
void Pump() {
  pumped = true;
  TakeXWindowId();
  if (notice_until && SDL_GetTicks64() >= notice_until) {
    notice_until = 0;
    SDL_SetWindowTitle(window, title.c_str());
  }
  SDL_PumpEvents();
  bool redraw = false;
  SDL_Event ev[32];
  int n;
  while ((n = SDL_PeepEvents(ev, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < n; ++i) {
      const SDL_Event& e = ev[i];
      switch (e.type) {
        case SDL_QUIT: Queue({InputKind::Quit}); break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED: redraw = true; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
              redraw = true;
              // What follows is hit at the new size; what was held lets go.
              UpdateFit();
              Queue({InputKind::PointerCancel});
              break;
            case SDL_WINDOWEVENT_DISPLAY_CHANGED: ReadRefreshRate(); break;
            // Keys let go while the window does not have the keyboard never
            // report their release; nor do buttons and fingers.
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED:
              fingers.Clear();
              Queue({InputKind::FocusLost});
              break;
            default: break;
          }
          break;
        case SDL_KEYDOWN: {
          const uint8_t mods = ModsOf(e.key.keysym.mod);
          text_mods = mods;
          if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
              (e.key.keysym.mod & KMOD_ALT)) {
            if (!e.key.repeat) ToggleFullscreen();
            redraw = true;
            break;
          }
          Queue({InputKind::KeyDown, KeyOf(e.key.keysym), e.key.repeat != 0, 0, mods});
          break;
        }
        case SDL_KEYUP:
          Queue({InputKind::KeyUp, KeyOf(e.key.keysym), false, 0, ModsOf(e.key.keysym.mod)});
          break;
        case SDL_TEXTINPUT:
          // ASCII only: the bytes of other characters are all 0x80 or above.
          for (const char* p = e.text.text; *p; ++p)
            if (static_cast<uint8_t>(*p) < 0x80)
              Queue({InputKind::Text, Key::Other, false, static_cast<uint8_t>(*p), text_mods});
          break;
        // The mouse events SDL makes up from touches are left out: the
        // fingers come as themselves.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
              x_window != 0)
            break;
          QueuePointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up,
                       e.button.x, e.button.y);
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which == SDL_TOUCH_MOUSEID) break;
          hider.MouseMoved(NowUs());
          if ((e.motion.state & SDL_BUTTON_LMASK) && x_window == 0)
            QueuePointer(PointerPhase::Move, e.motion.x, e.motion.y);
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: QueueFinger(e.tfinger); break;
        case SDL_MOUSEWHEEL:
          if (e.wheel.which != SDL_TOUCH_MOUSEID) QueueWheel(e.wheel);
          break;
        case SDL_SYSWMEVENT:
          SeeRawEvent(e.syswm.msg);
          SeeRawButton(e.syswm.msg);
          break;
        default: break;  // the wake-up event and everything else
      }
    }
  }
  if (redraw && !window_lost) Redraw();
  if (!window_lost) ShowPointerAsDue();
}

// SDL falls back to drivers that show nothing (offscreen, dummy) when there
// is no display; the operator would then look at an empty desktop. Unless a
// driver is asked for by name, only drivers that show a window are tried.
bool InitVideo(std::string* why) {
  if (SDL_getenv("SDL_VIDEODRIVER")) {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    *why = SDL_GetError();
    return false;
  }
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    *why = SDL_GetError();
    return false;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (!why->empty()) *why += "; ";
    *why += SDL_GetError();
  }
  if (why->empty()) *why = "no video driver";
  return false;
}

void Fail(const char* what) {
  error = std::string(what) + ": " + SDL_GetError();
  DisplayClose();
}

}  // namespace

void DisplayConfigure(bool headless, int scale, bool fullscreen, const char* device) {
  config.headless = headless;
  config.scale = scale;
  config.fullscreen = fullscreen;
  config.device = device ? device : "";
}

void DisplayConfigurePresent(Renderer renderer_choice, bool paced) {
  config.renderer = renderer_choice;
  config.paced = paced;
}

void DisplayConfigureFit(FitMode fit_mode) { config.fit = fit_mode; }

const char* DisplayPathName() { return path_name.c_str(); }

//-----------------------------------------------------------------------------
// Waiting on X11
//-----------------------------------------------------------------------------
// SDL's own wait on X11 is woken by an event sent to the window through the
// X server, flushed, for every wake-up of the loop. Here the loop's wake-up
// is a descriptor of its own (platform/wake.h), polled together with the X
// connection's; what arrived is then pumped. Elsewhere SDL's wait stays.

namespace {

#ifndef _WIN32
::Display* x_display = nullptr;
#endif
// Read by DisplayWake on any thread; set while the window is open.
std::atomic<bool> x_wait{false};

bool XWaitInUse() { return x_wait.load(std::memory_order_acquire); }

void StartXWait() {
#ifndef _WIN32
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  x_display = window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11
                  ? info.info.x11.display
                  : nullptr;
  x_wait.store(x_display != nullptr && MainLoopFd() >= 0, std::memory_order_release);
#endif
}

void StopXWait() {
  x_wait.store(false, std::memory_order_release);
#ifndef _WIN32
  x_display = nullptr;
#endif
}

// Until the X connection has input, the loop is woken or `timeout_ms` passes
// (negative: no limit). A wake-up seen is taken; one not seen stays for the
// next wait.
void WaitX([[maybe_unused]] int timeout_ms) {
#ifndef _WIN32
  // Events Xlib has already read (while sending, say) or SDL holds are no
  // longer on the descriptor. XPending also sends what is buffered.
  if (XPending(x_display) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  pollfd p[2] = {{MainLoopFd(), POLLIN, 0}, {ConnectionNumber(x_display), POLLIN, 0}};
  int n;
  while ((n = ::poll(p, 2, timeout_ms)) < 0 && errno == EINTR) {
  }
  if (n > 0 && (p[0].revents & POLLIN)) DrainMainLoopFd();
#endif
}

}  // namespace

namespace {

void (*on_lost)() = nullptr;

#ifdef _WIN32
// Windows ends the process soon after the window has answered the end of
// the session, without a quit event: the orderly end runs right here.
WNDPROC sdl_proc = nullptr;

LRESULT CALLBACK SessionEndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ENDSESSION && wp) {
    LogText("r94panel: the session ends\n");
    if (on_lost) on_lost();
    LogFlush();
    FlushProgramOutput();
    ExitProcess(0);
  }
  return CallWindowProcW(sdl_proc, hwnd, msg, wp, lp);
}

void WatchEndOfSession(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
  sdl_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      info.info.win.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SessionEndProc)));
}
#else
// Xlib cannot go on after a broken connection and would end the process
// itself, with the link thread still running; this ends it in order first.
int XConnectionLost(Display*) {
  LogText("r94panel: the display went away\n");
  if (on_lost) on_lost();
  LogFlush();
  std::_Exit(1);
}

// Xlib's own handler of a protocol error ends the process at once, with the
// link thread running and a key perhaps held. An error about the window
// means it is gone; any other is reported (the first few) and the window
// goes on. Only recorded here: a handler must not talk to the X server.
constexpr int kXErrorsShown = 3;
int x_errors = 0;

int XProtocolError(Display* d, XErrorEvent* e) {
  char text[128] = "";
  XGetErrorText(d, e->error_code, text, sizeof text);
  char why[192];
  std::snprintf(why, sizeof why, "X error %s, request %d.%d", text, e->request_code, e->minor_code);
  if ((e->error_code == BadWindow || e->error_code == BadDrawable) && x_window != 0 &&
      e->resourceid == x_window) {
    WindowLost(why);
  } else if (!window_lost && x_errors < kXErrorsShown) {
    ++x_errors;
    LogPrintf("r94panel: %s\n", why);
  }
  return 0;
}

#endif

}  // namespace

void DisplayOnLost(void (*ended)()) { on_lost = ended; }

bool DisplayLost() { return window_lost; }

namespace {

// The window flag the renderer SDL would pick needs, so that making the
// renderer does not make the window anew.
Uint32 RendererWindowFlags() {
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  std::string name = hint ? hint : "";
  SDL_RendererInfo info;
  if (name.empty() && SDL_GetNumRenderDrivers() > 0 && SDL_GetRenderDriverInfo(0, &info) == 0)
    name = info.name;
  if (name.rfind("opengl", 0) == 0) return SDL_WINDOW_OPENGL;
  if (name == "metal") return SDL_WINDOW_METAL;
  return 0;
}

// The surface path on native Wayland, where SDL has no window surface.
bool OpenShm() {
#ifdef _WIN32
  return false;
#else
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  std::string why;
  if (!ShmOpen(info.info.wl.display, info.info.wl.surface, &why)) return false;
  PaletteToPixels(palette_6bit, PixelLayout{}, px);
  path = Path::Shm;
  path_name = "surface (wayland)";
  return true;
#endif
}

bool OpenAccelerated() {
  renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return false;
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              kDisplayW, kDisplayH);
  if (!texture) return false;
  PaletteToRgb(palette_6bit, px);
  SDL_RendererInfo info;
  path_name = "accelerated";
  if (SDL_GetRendererInfo(renderer, &info) == 0) path_name += std::string(" (") + info.name + ")";
  path = Path::Accelerated;
  return true;
}

}  // namespace

int DisplayOpen(const uint8_t palette[48]) {
  error.clear();
  std::memcpy(palette_6bit, palette, sizeof palette_6bit);
  shown_valid = false;
  pacer = PresentPacer{};
  kept_picture = nullptr;
  pending.clear();
  if (config.headless) return 0;

  window_lost = false;
#ifndef _WIN32
  x_errors = 0;
  // Before the video driver comes up: SDL's X11 driver keeps the handler it
  // finds and passes the errors it does not expect on to it.
  XSetErrorHandler(XProtocolError);
#endif
  // Sharp pixels when the texture is scaled.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
#ifdef _WIN32
  // The window in the display's own pixels: Windows would otherwise stretch
  // it, blurred, at a display scaling above 100 %; the whole-number scale
  // is ours to choose.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
  // The window surface is the window system's own image, never a texture
  // SDL would draw through a renderer behind our back.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // On Wayland, the compositor's own window frame where it draws one, else
  // none: SDL's change to client-side frames (libdecor) destroys the window
  // and, without a frame plugin (a kiosk's compositor), never makes it anew.
  // The environment variable of the same name still chooses otherwise.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  std::string why;
  if (!InitVideo(&why)) {
    error = "cannot open the window: " + why;
    SDL_Quit();
    return 1;
  }
  sdl_up = true;
  wake_event = SDL_RegisterEvents(1);
#ifndef _WIN32
  XSetIOErrorHandler(XConnectionLost);
#endif

  SDL_Rect usable{0, 0, kDisplayW, kDisplayH + 64};
  SDL_GetDisplayUsableBounds(0, &usable);
  // A scale asked for that the screen cannot hold would put the window partly
  // off it (without a window manager nothing moves it back): the largest that
  // fits, said once. In full screen the scale only sizes the window it leaves
  // to.
  int scale = config.scale;
  if (scale > 0) {
    const int fits = FittingScale(config.fit, scale, usable.w, usable.h);
    if (fits < scale && !config.fullscreen)
      std::fprintf(stderr, "r94panel: --scale %d does not fit the screen (%d x %d): scale %d\n",
                   scale, usable.w, usable.h, fits);
    scale = fits;
  }
  const ScreenRect size = InitialWindow(config.fit, scale, usable.w, usable.h);
  // Centred where it fits; a window larger than the screen even at scale 1
  // keeps its top-left corner on it.
  const bool fits = size.w <= usable.w && size.h <= usable.h;
  title = "r94panel - " + config.device;
  notice_until = 0;
  // Hidden until its path is ready: a window made anew on the way (a
  // renderer SDL could not foresee) is never seen. Full screen comes once
  // it is known whether a window manager will make it.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (config.renderer == Renderer::Accelerated) flags |= RendererWindowFlags();
  window = SDL_CreateWindow(title.c_str(), fits ? SDL_WINDOWPOS_CENTERED : usable.x,
                            fits ? SDL_WINDOWPOS_CENTERED : usable.y, size.w, size.h, flags);
  if (!window) {
    Fail("cannot open the window");
    return 1;
  }
#ifdef _WIN32
  WatchEndOfSession(window);
#endif
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  const ScreenRect least = FitSource(config.fit);
  SDL_SetWindowMinimumSize(window, least.w, least.h);
  own_fullscreen = false;
  fit = PictureFit{};
  fill = FillScaler{};
  fingers.Clear();
  cursor_shown = true;
  hider = PointerHider{};
  if (config.fullscreen) SetFullscreen(true);
  // Characters come as text events, already through the keyboard layout.
  SDL_StartTextInput();
  if (config.renderer != Renderer::Accelerated) {
    if (SDL_GetWindowSurface(window)) {
      path = Path::Surface;
      path_name = "surface";
    } else if (config.renderer == Renderer::Surface && !OpenShm()) {
      Fail("the window has no surface to draw into");
      return 1;
    }
  }
  if (path == Path::NoWindow && !OpenAccelerated()) {
    Fail("cannot draw into the window");
    return 1;
  }
  ReadRefreshRate();
  SDL_ShowWindow(window);
  UpdateFit();
  StartXWait();
  return 0;
}

void DisplayClose() {
  if (!sdl_up) return;
  sdl_up = false;
  StopXWait();
  x_window = 0;  // errors about a window being closed are no loss
#ifndef _WIN32
  if (path == Path::Shm) ShmClose();
#endif
  if (upscaled) SDL_DestroyTexture(upscaled);
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  upscaled = nullptr;
  upscaled_w = upscaled_h = 0;
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  surface = nullptr;
  path = Path::NoWindow;
  path_name.clear();
  shown_valid = false;
  pacer = PresentPacer{};
  kept_picture = nullptr;
  pending.clear();
  SDL_Quit();
}

const char* DisplayError() { return error.c_str(); }

void DisplayNotice(const char* text) {
  if (!window || window_lost) return;
  SDL_SetWindowTitle(window, (title + " - " + text).c_str());
  notice_until = SDL_GetTicks64() + kNoticeMs;
}

void DisplayPresent(const uint8_t* screen) {
  if (path == Path::NoWindow || window_lost) return;
  if (!pumped) Pump();
  if (shown_valid && config.paced && !pacer.MaySend(NowUs())) {
    // A picture still in flight: this one goes when that has arrived (what
    // changed is found then).
    kept_picture = screen;
    pacer.Keep(true);
    return;
  }
  Send(screen);
}

int DisplayTakeInput(InputEvent* out, int max) {
  if (path != Path::NoWindow && !pumped) Pump();
  pumped = false;
  int n = 0;
  while (n < max && !pending.empty()) {
    out[n++] = pending.front();
    pending.pop_front();
  }
  return n;
}

bool DisplayHasWindow() { return path != Path::NoWindow; }

void DisplayWaitEvents(int timeout_ms) {
  if (path != Path::NoWindow) {
    // Input not taken yet is work to do.
    if (!pending.empty()) return;
    // A picture kept back ends the wait when it may go, and the pointer
    // hides in time.
    timeout_ms = pacer.WaitMs(NowUs(), timeout_ms);
    timeout_ms = hider.WaitMs(NowUs(), timeout_ms);
    if (XWaitInUse()) {
      WaitX(timeout_ms);
    } else {
      // Pump may have taken the wake-up event already; the flag keeps it.
      if (!wake_pending.exchange(false)) SDL_WaitEventTimeout(nullptr, timeout_ms);
      wake_pending = false;
    }
    Pump();
    SendDue();
  }
}

void DisplayWake() {
  if (sdl_up && XWaitInUse()) return SignalMainLoopFd();
  if (sdl_up && wake_event != static_cast<uint32_t>(-1)) {
    wake_pending = true;
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  }
}
