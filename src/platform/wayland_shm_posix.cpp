#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/wayland_shm.h"

namespace {

// How long a present waits for the compositor to give a buffer back.
constexpr int kReleaseWaitMs = 250;

struct Buffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  bool busy = false;  // attached and not yet released by the compositor
};

struct Shm {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  // Both buffers in one pool over one shared-memory file.
  int fd = -1;
  void* map = nullptr;
  size_t bytes = 0;
  wl_shm_pool* pool = nullptr;
  int w = 0, h = 0;
  Buffer buf[2];
  int shown = -1;  // the buffer last committed
  int drawn = -1;  // the buffer ShmBegin gave
  // What the buffer last committed got that the other one lacks.
  ScreenRect last[kMaxChanges + 1]{};
  int last_n = 0;
  bool redraw = true;  // the next picture is drawn whole
};

Shm s;

void Global(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && !s.shm)
    s.shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{Global, GlobalRemove};

void Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBuffer{Released};

void FreeBuffers() {
  for (Buffer& b : s.buf) {
    if (b.buffer) wl_buffer_destroy(b.buffer);
    b = Buffer{};
  }
  if (s.pool) wl_shm_pool_destroy(s.pool);
  if (s.map) munmap(s.map, s.bytes);
  if (s.fd >= 0) close(s.fd);
  s.pool = nullptr;
  s.map = nullptr;
  s.fd = -1;
  s.bytes = 0;
  s.w = s.h = 0;
  s.shown = s.drawn = -1;
  s.last_n = 0;
}

bool MakeBuffers(int w, int h) {
  FreeBuffers();
  const size_t one = static_cast<size_t>(w) * static_cast<size_t>(h) * 4u;
  s.fd = memfd_create("r94panel-window", MFD_CLOEXEC);
  if (s.fd < 0 || ftruncate(s.fd, static_cast<off_t>(2 * one)) != 0) return false;
  s.map = mmap(nullptr, 2 * one, PROT_READ | PROT_WRITE, MAP_SHARED, s.fd, 0);
  if (s.map == MAP_FAILED) {
    s.map = nullptr;
    return false;
  }
  s.bytes = 2 * one;
  s.pool = wl_shm_create_pool(s.shm, s.fd, static_cast<int32_t>(2 * one));
  for (int i = 0; i < 2; ++i) {
    Buffer& b = s.buf[i];
    b.buffer = wl_shm_pool_create_buffer(s.pool, static_cast<int32_t>(i * one), w, h, w * 4,
                                         WL_SHM_FORMAT_XRGB8888);
    b.pixels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s.map) + i * one);
    wl_buffer_add_listener(b.buffer, &kBuffer, &b);
  }
  s.w = w;
  s.h = h;
  return true;
}

// The buffer that is neither shown nor held by the compositor; -1 when
// there is none within the wait.
int FreeBuffer() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReleaseWaitMs);
  for (;;) {
    wl_display_dispatch_queue_pending(s.display, s.queue);
    for (int i = 0; i < 2; ++i)
      if (i != s.shown && !s.buf[i].busy) return i;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return -1;
    // Another reader (SDL's pump) may have read the release into our queue
    // already: prepare_read says so by failing.
    if (wl_display_prepare_read_queue(s.display, s.queue) != 0) continue;
    wl_display_flush(s.display);
    pollfd p{wl_display_get_fd(s.display), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) > 0)
      wl_display_read_events(s.display);
    else
      wl_display_cancel_read(s.display);
  }
}

void CopyRect(const uint32_t* from, uint32_t* to, const ScreenRect& r) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(s.w) + static_cast<size_t>(r.x);
    std::memcpy(to + at, from + at, static_cast<size_t>(r.w) * 4u);
  }
}

}  // namespace

bool ShmOpen(void* display, void* surface, std::string* why) {
  ShmClose();
  if (!display || !surface) {
    *why = "no Wayland surface";
    return false;
  }
  s.display = static_cast<wl_display*>(display);
  s.surface = static_cast<wl_surface*>(surface);
  s.queue = wl_display_create_queue(s.display);
  // The registry, and so wl_shm and everything made from it, on our queue.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(s.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), s.queue);
  s.registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(s.registry, &kRegistry, nullptr);
  wl_display_roundtrip_queue(s.display, s.queue);
  if (!s.shm) {
    *why = "the compositor offers no shared memory (wl_shm)";
    ShmClose();
    return false;
  }
  s.redraw = true;
  return true;
}

bool ShmBegin(int w, int h, ShmTarget* out) {
  if (!s.shm) return false;
  if (w != s.w || h != s.h) {
    if (!MakeBuffers(w, h)) {
      FreeBuffers();
      return false;
    }
    s.redraw = true;
  }
  const int i = FreeBuffer();
  if (i < 0) {
    s.redraw = true;
    return false;
  }
  Buffer& b = s.buf[i];
  // Up to date with the picture shown, unless all of it is drawn anyway.
  if (!s.redraw && s.shown >= 0)
    for (int k = 0; k < s.last_n; ++k) CopyRect(s.buf[s.shown].pixels, b.pixels, s.last[k]);
  s.drawn = i;
  *out = ShmTarget{b.pixels, s.w, s.w, s.h, s.redraw};
  return true;
}

void ShmCommit(const ScreenRect* rects, int n) {
  if (s.drawn < 0) return;
  const bool whole = n < 0 || s.redraw;
  if (!whole && n == 0) return;  // nothing new: the buffer stays free
  Buffer& b = s.buf[s.drawn];
  wl_surface_attach(s.surface, b.buffer, 0, 0);
  // Damage in buffer pixels where the surface knows the request (version 4).
  const bool in_buffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s.surface)) >= 4;
  s.last_n = 0;
  if (whole) {
    s.last[s.last_n++] = {0, 0, s.w, s.h};
  } else {
    for (int k = 0; k < n && s.last_n < kMaxChanges + 1; ++k) s.last[s.last_n++] = rects[k];
  }
  for (int k = 0; k < s.last_n; ++k) {
    const ScreenRect& r = s.last[k];
    if (in_buffer)
      wl_surface_damage_buffer(s.surface, r.x, r.y, r.w, r.h);
    else
      wl_surface_damage(s.surface, r.x, r.y, r.w, r.h);
  }
  wl_surface_commit(s.surface);
  wl_display_flush(s.display);
  b.busy = true;
  s.shown = s.drawn;
  s.drawn = -1;
  s.redraw = false;
}

void ShmClose() {
  FreeBuffers();
  if (s.shm) wl_shm_destroy(s.shm);
  if (s.registry) wl_registry_destroy(s.registry);
  if (s.queue) wl_event_queue_destroy(s.queue);
  s = Shm{};
}
