// The window through SDL2, with two ways of getting the picture into it:
//   surface      the window's own pixel buffer (on X11 a shared-memory image):
//                the changed rectangles are converted and scaled by the CPU
//                straight into it, and only they are sent. No GPU, no GL
//                library, no renderer threads.
//   accelerated  SDL's renderer (OpenGL where there is one) with a streaming
//                texture of the screen, scaled by the renderer.
// The window is made once, for the path it will use, and shown only when
// that path is ready, so it never appears twice at start.
#include <SDL.h>
#include <SDL_syswm.h>
// The window system's own handlers: the end of the session on Windows, the
// broken connection and protocol errors on X11.
#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xlib.h>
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

namespace {

using Clock = std::chrono::steady_clock;

struct Config {
  bool headless = true;
  int scale = 0;
  bool fullscreen = false;
  std::string device;
  Renderer renderer = Renderer::Auto;
  bool paced = true;
};

Config config;
std::string error;

enum class Path : uint8_t { NoWindow, Surface, Accelerated };
Path path = Path::NoWindow;
std::string path_name;

SDL_Window* window = nullptr;
// Surface path: the window's buffer as last drawn into (SDL makes a new one
// after a resize); whether its pixels are 32-bit with 8-bit colours (else
// they go through SDL_ConvertPixels).
SDL_Surface* surface = nullptr;
bool surface_direct = false;
// Accelerated path.
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;

uint8_t palette_6bit[48];
uint32_t px[16];                       // the colours as the path's pixels
uint8_t shown[kDisplayW * kDisplayH];  // the screen as last sent to the window
bool shown_valid = false;

// Presents at most once a refresh; a picture that comes sooner waits in
// `next` until due.
PresentPacer pacer;
uint8_t next[kDisplayW * kDisplayH];

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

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
  std::fprintf(stderr, "r94panel: the window is gone (%s)\n", why);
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
  const ScreenRect fit = FitScreen(out->w, out->h);
  const int scale = fit.w / kDisplayW;
  const ScreenRect whole{0, 0, kDisplayW, kDisplayH};
  if (all) {
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    rects = &whole;
    n = 1;
  }
  SDL_Rect sent[kMaxChanges];
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const ScreenRect r = VisiblePart(fit, out->w, out->h, rects[i]);
    if (r.w <= 0 || r.h <= 0) continue;
    const ScreenRect o = ScreenToOutput(fit, r);
    auto* at = static_cast<uint8_t*>(out->pixels) + static_cast<long>(o.y) * out->pitch +
               static_cast<long>(o.x) * out->format->BytesPerPixel;
    if (surface_direct) {
      ConvertRect(shown, r, px, scale, reinterpret_cast<uint32_t*>(at), out->pitch / 4);
    } else {
      std::vector<uint32_t> argb(static_cast<size_t>(o.w) * o.h);
      ConvertRect(shown, r, px, scale, argb.data(), o.w);
      SDL_ConvertPixels(o.w, o.h, SDL_PIXELFORMAT_ARGB8888, argb.data(), o.w * 4,
                        out->format->format, at, out->pitch);
    }
    sent[count++] = {o.x, o.y, o.w, o.h};
  }
  if (all)
    SDL_UpdateWindowSurface(window);
  else if (count > 0)
    SDL_UpdateWindowSurfaceRects(window, sent, count);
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
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) SDL_GetWindowSize(window, &w, &h);
  const ScreenRect fit = FitScreen(w, h);
  const SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
}

void Draw(const ScreenRect* rects, int n, bool all) {
  if (path == Path::Surface) DrawSurface(rects, n, all);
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
  pacer.Sent(NowUs());
}

// The picture kept back, once its refresh has come.
void SendDue() {
  if (pacer.Due(NowUs())) Send(next);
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

void ToggleFullscreen() {
  const bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// A wheel turned over the display window (graphics/geometry.h): the
// simulated hand wheel of the demo follows it.
void QueueWheel(const SDL_MouseWheelEvent& w) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  const ScreenRect r = FitScreen(ww, wh);
  if (r.w <= 0 || r.h <= 0) return;
  const int sx = (w.mouseX - r.x) * kDisplayW / r.w, sy = (w.mouseY - r.y) * kDisplayH / r.h;
  if (sx < kDisplayWindowX || sx >= kDisplayWindowX + kFrameW || sy < kDisplayWindowY ||
      sy >= kDisplayWindowY + kFrameH)
    return;
  int turn = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
  if (turn > 127) turn = 127;
  if (turn < -127) turn = -127;
  if (turn == 0) return;
  InputEvent e;
  e.kind = InputKind::Wheel;
  e.detents = static_cast<int8_t>(turn);
  Queue(e);
}

// Handles the window's own events and queues the input. The place where the
// key handling plugs in is DisplayTakeInput.
void Pump() {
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
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: redraw = true; break;
            case SDL_WINDOWEVENT_DISPLAY_CHANGED: ReadRefreshRate(); break;
            // Keys let go while the window does not have the keyboard never
            // report their release.
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED: Queue({InputKind::FocusLost}); break;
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
        case SDL_MOUSEWHEEL: QueueWheel(e.wheel); break;
        case SDL_SYSWMEVENT: SeeRawEvent(e.syswm.msg); break;
        default: break;  // the wake-up event and everything else
      }
    }
  }
  if (redraw && !window_lost) Redraw();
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

const char* DisplayPathName() { return path_name.c_str(); }

namespace {

void (*on_lost)() = nullptr;

#ifdef _WIN32
// Windows ends the process soon after the window has answered the end of
// the session, without a quit event: the orderly end runs right here.
WNDPROC sdl_proc = nullptr;

LRESULT CALLBACK SessionEndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ENDSESSION && wp) {
    std::fputs("r94panel: the session ends\n", stderr);
    if (on_lost) on_lost();
    std::fflush(nullptr);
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
  std::fputs("r94panel: the display went away\n", stderr);
  if (on_lost) on_lost();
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
    std::fprintf(stderr, "r94panel: %s\n", why);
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
  const int s = InitialScale(config.scale, usable.w, usable.h);
  title = "r94panel - " + config.device;
  notice_until = 0;
  // Hidden until its path is ready: a window made anew on the way (a
  // renderer SDL could not foresee) is never seen.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (config.renderer == Renderer::Accelerated) flags |= RendererWindowFlags();
  window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kDisplayW * s, kDisplayH * s, flags);
  if (!window) {
    Fail("cannot open the window");
    return 1;
  }
#ifdef _WIN32
  WatchEndOfSession(window);
#endif
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SetWindowMinimumSize(window, kDisplayW, kDisplayH);
  // Characters come as text events, already through the keyboard layout.
  SDL_StartTextInput();
  if (config.renderer != Renderer::Accelerated) {
    if (SDL_GetWindowSurface(window)) {
      path = Path::Surface;
      path_name = "surface";
    } else if (config.renderer == Renderer::Surface) {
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
  return 0;
}

void DisplayClose() {
  if (!sdl_up) return;
  sdl_up = false;
  x_window = 0;  // errors about a window being closed are no loss
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  surface = nullptr;
  path = Path::NoWindow;
  path_name.clear();
  shown_valid = false;
  pacer = PresentPacer{};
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
  Pump();
  if (shown_valid && config.paced && !pacer.MaySend(NowUs())) {
    // Too soon after the last present: kept for its refresh, unless it is
    // what the window already shows.
    const bool changed = std::memcmp(shown, screen, sizeof shown) != 0;
    if (changed) std::memcpy(next, screen, sizeof next);
    pacer.Keep(changed);
    return;
  }
  Send(screen);
}

int DisplayTakeInput(InputEvent* out, int max) {
  if (path != Path::NoWindow) Pump();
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
    // A picture kept back ends the wait when its refresh comes.
    timeout_ms = pacer.WaitMs(NowUs(), timeout_ms);
    // Pump may have taken the wake-up event already; the flag keeps it.
    if (!wake_pending.exchange(false)) SDL_WaitEventTimeout(nullptr, timeout_ms);
    wake_pending = false;
    Pump();
    SendDue();
  }
}

void DisplayWake() {
  if (sdl_up && wake_event != static_cast<uint32_t>(-1)) {
    wake_pending = true;
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  }
}
