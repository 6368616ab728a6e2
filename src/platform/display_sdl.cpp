// The window through SDL2: one streaming texture of the 640 x 480 screen,
// drawn at a whole-number scale into the middle of the window.
#include <SDL.h>
#ifdef _WIN32
#include <SDL_syswm.h>
#include <windows.h>
#else
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/display.h"

namespace {

struct Config {
  bool headless = true;
  int scale = 0;
  bool fullscreen = false;
  std::string device;
};

Config config;
std::string error;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
uint32_t rgb[16];
uint8_t shown[kDisplayW * kDisplayH];  // the screen as last sent to the window
bool shown_valid = false;
std::atomic<bool> sdl_up{false};
uint32_t wake_event = 0;
std::atomic<bool> wake_pending{false};

// Input not yet taken by the key handling. Bounded, so a caller that never
// takes it cannot make it grow without end.
constexpr size_t kMaxPending = 1024;
std::deque<InputEvent> pending;
// The modifiers of the last key press, which typed the text that follows it.
uint8_t text_mods = 0;

void Queue(const InputEvent& e) {
  if (pending.size() >= kMaxPending) pending.pop_front();
  pending.push_back(e);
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

// Clears the window and draws the texture at its whole-number scale.
void Render() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) SDL_GetWindowSize(window, &w, &h);
  const ScreenRect r = FitScreen(w, h);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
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
        default: break;  // the wake-up event and everything else
      }
    }
  }
  if (redraw && shown_valid) Render();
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
  config = {headless, scale, fullscreen, device ? device : ""};
}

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

void WatchWindowSystem(SDL_Window* w) {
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

void WatchWindowSystem(SDL_Window*) { XSetIOErrorHandler(XConnectionLost); }
#endif

}  // namespace

void DisplayOnLost(void (*ended)()) { on_lost = ended; }

int DisplayOpen(const uint8_t palette[48]) {
  error.clear();
  PaletteToRgb(palette, rgb);
  shown_valid = false;
  pending.clear();
  if (config.headless) return 0;

  // Sharp pixels when the texture is scaled.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  std::string why;
  if (!InitVideo(&why)) {
    error = "cannot open the window: " + why;
    SDL_Quit();
    return 1;
  }
  sdl_up = true;
  wake_event = SDL_RegisterEvents(1);

  SDL_Rect usable{0, 0, kDisplayW, kDisplayH + 64};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int s = InitialScale(config.scale, usable.w, usable.h);
  const std::string title = "r94panel - " + config.device;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kDisplayW * s, kDisplayH * s, flags);
  if (!window) {
    Fail("cannot open the window");
    return 1;
  }
  WatchWindowSystem(window);
  SDL_SetWindowMinimumSize(window, kDisplayW, kDisplayH);
  // Characters come as text events, already through the keyboard layout.
  SDL_StartTextInput();
  renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    Fail("cannot draw into the window");
    return 1;
  }
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              kDisplayW, kDisplayH);
  if (!texture) {
    Fail("cannot draw into the window");
    return 1;
  }
  return 0;
}

void DisplayClose() {
  if (!sdl_up) return;
  sdl_up = false;
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  shown_valid = false;
  pending.clear();
  SDL_Quit();
}

const char* DisplayError() { return error.c_str(); }

void DisplayPresent(const uint8_t* screen) {
  if (!texture) return;
  Pump();
  if (shown_valid && std::memcmp(shown, screen, sizeof shown) == 0) return;
  std::memcpy(shown, screen, sizeof shown);
  shown_valid = true;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
    shown_valid = false;  // try again with the next picture
    return;
  }
  ConvertScreen(screen, rgb, static_cast<uint32_t*>(pixels), pitch / 4);
  SDL_UnlockTexture(texture);
  Render();
}

int DisplayTakeInput(InputEvent* out, int max) {
  if (texture) Pump();
  int n = 0;
  while (n < max && !pending.empty()) {
    out[n++] = pending.front();
    pending.pop_front();
  }
  return n;
}

bool DisplayHasWindow() { return texture != nullptr; }

void DisplayWaitEvents(int timeout_ms) {
  if (texture) {
    // Input not taken yet is work to do.
    if (!pending.empty()) return;
    // Pump may have taken the wake-up event already; the flag keeps it.
    if (!wake_pending.exchange(false)) SDL_WaitEventTimeout(nullptr, timeout_ms);
    wake_pending = false;
    Pump();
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
