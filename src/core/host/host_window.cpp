// The host's window and renderer, the host frame and its presentation, the
// emulated clock that produces the timer ticks, the pump's pacing, and the
// fatal-error path.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/host/host.h"
#include "core/host/host_internal.h"
#include "core/host/host_test.h"

// Runs the program's time and picture on SDL, turning the platform clock into timer ticks and
// paced redraws. The program drives it by calling host_pump again and again: input comes first,
// then the due ticks, then the frame source composes into the host frame, which is shown when it
// changed; a pump that did neither sleeps briefly. The shared state is g_host: host_init has to
// set it up before a picture can reach a window, and host_shutdown releases what it holds. A fatal
// error runs the registered cleanups before the host is shut down.
host_state g_host;

namespace {

constexpr const char* WINDOW_TITLE = "Varnholt";
constexpr uint64_t NS_PER_S = 1'000'000'000;
constexpr uint64_t TICK_NS_NUM = HOST_TICK_DIVISOR * NS_PER_S;  // one tick = this / 1193182 ns
// Equals what 60 Hz gives below: 16,666,666 - 1,500,000.
constexpr uint64_t REFRESH_FALLBACK_NS = 15'166'666;
constexpr uint64_t REFRESH_FLOOR_NS = 4'000'000;
// Taken off the display's period, so that a composition is ready slightly before the next refresh
// instead of missing it.
constexpr uint64_t REFRESH_MARGIN_NS = 1'500'000;
// Caps one idle sleep at 1 ms, so that a waiting caller soon polls input again.
constexpr uint64_t MAX_SLEEP_NS = 1'000'000;
constexpr uint64_t PROF_PERIOD_NS = 2 * NS_PER_S;

host_clock_fn g_clock = nullptr;
host_sleep_fn g_sleep = nullptr;
host_display_rate_fn g_display_rate = nullptr;
host_pump_hook_fn g_pump_hook = nullptr;
host_fatal_sink_fn g_fatal_sink = nullptr;
host_exit_sink_fn g_exit_sink = nullptr;
host_quit_fn g_quit_handler = nullptr;

// Cached for one second together with the time of the query; setting it to 0 forces a new query.
uint64_t g_refresh_ns = 0;  // 0 = unknown
uint64_t g_refresh_checked_ns = 0;

// Pacing profile (VRNH_ENH_PROF).
struct loop_prof {
  int on = -1;  // -1 not read yet
  uint64_t start_ns = 0;
  // Sums over the current period. Build covers the frame source only, present the upload and SDL's
  // present, which may include the wait for vertical sync.
  uint64_t build_ns = 0, present_ns = 0, sleep_ns = 0, ticks_ns = 0;
  uint64_t built = 0, shown = 0;
};
loop_prof g_prof;

// Time of tick k after the clock start: k * 5041e9 / 1193182 ns, exact and
// without overflow for any run length.
uint64_t tick_offset_ns(uint64_t k) {
  // Splits k so that the product stays within 64 bits: each full 1193182 ticks last exactly 5041
  // s, and the rest is below 1193182, so rest * 5041e9 stays under about 6.02e18. Tick 1 gives
  // 4,224,837 ns. Working from k each time, not adding up a rounded tick length, keeps rounding
  // errors from piling up.
  return (k / HOST_PIT_HZ) * TICK_NS_NUM + (k % HOST_PIT_HZ) * TICK_NS_NUM / HOST_PIT_HZ;
}

// The driver switches under SDL3's names and SDL2's; SDL3's name wins when
// both are set (the launcher's sound-off switch replaces any value the user
// had under either name).
constexpr const char* VIDEO_SWITCH = "SDL_VIDEO_DRIVER";
constexpr const char* VIDEO_SWITCH_SDL2 = "SDL_VIDEODRIVER";
constexpr const char* AUDIO_SWITCH = "SDL_AUDIO_DRIVER";

// The driver asked for, or null for the platform's choice.
const char* driver_switch(const char* name, const char* sdl2_name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty still counts as set and hides the SDL2 name.
  return v ? v : std::getenv(sdl2_name);
}

// SDL2 reads its own names from the environment before its hints, so SDL3's
// names are handed over as overriding hints; without them a hint left from
// an earlier start (one that failed keeps its hints) is dropped.
void map_driver_switch(const char* name, const char* hint) {
  if (const char* v = std::getenv(name))
    SDL_SetHintWithPriority(hint, v, SDL_HINT_OVERRIDE);
  else
    SDL_ResetHint(hint);
}

void map_driver_switches() {
  map_driver_switch(VIDEO_SWITCH, SDL_HINT_VIDEODRIVER);
  map_driver_switch(AUDIO_SWITCH, SDL_HINT_AUDIODRIVER);
}

// One side of the window at a scale above 0. A side beyond an int stays at
// the int's largest, which SDL refuses as too large, as it does any other
// size too large for a window.
int window_side(int base, int scale) {
  // Multiplies in 64 bits before the cap: 320 * 7,000,000 is 2,240,000,000, already beyond an int.
  return static_cast<int>(std::min<int64_t>(int64_t{base} * scale, INT_MAX));
}

// Reads the environment itself, so it can be asked before SDL starts. The answer turns off
// vertical sync, the error box and the resizing of the window.
bool headless_asked() {
  const char* v = driver_switch(VIDEO_SWITCH, VIDEO_SWITCH_SDL2);
  return v && SDL_strcasecmp(v, "dummy") == 0;
}

// Returns 0 when there is no window, no display or no mode; refresh_interval_ns then uses its
// fallback.
int platform_display_rate() {
  if (!g_host.window) return 0;
  int index = SDL_GetWindowDisplayIndex(g_host.window);
  if (index < 0) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// The least time between two compositions. At 144 Hz it is 6,944,444 - 1,500,000 = 5,444,444 ns;
// at 240 Hz the result, 2,666,666, is raised to the floor of 4,000,000. The rate is asked again
// after a second, so a window moved to another display picks up that display's rate.
uint64_t refresh_interval_ns(uint64_t now) {
  if (g_refresh_ns != 0 && now - g_refresh_checked_ns <= NS_PER_S) return g_refresh_ns;
  int rate = g_display_rate ? g_display_rate() : platform_display_rate();
  // Catches 0 (unknown) as well as rates too low to pace by, and keeps the division below from
  // dividing by zero.
  if (rate <= 20)
    g_refresh_ns = REFRESH_FALLBACK_NS;
  else
    g_refresh_ns = std::max(NS_PER_S / static_cast<uint64_t>(rate) - REFRESH_MARGIN_NS, REFRESH_FLOOR_NS);
  g_refresh_checked_ns = now;
  return g_refresh_ns;
}

// Draws the frame into the renderer's back buffer.
void draw_frame() {
  // Needs a live renderer, texture and frame; both callers check the first two. The pitch is in
  // bytes, four per pixel.
  SDL_UpdateTexture(g_host.texture, nullptr, g_host.frame, g_host.frame_w * 4);
  SDL_SetRenderDrawColor(g_host.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_host.renderer);
  // In logical coordinates: the full frame stretched to its presentation height. SDL scales that
  // to the window, and the black clear fills what remains around it.
  SDL_Rect dst{0, 0, g_host.frame_w, host_present_h(g_host.frame_h)};
  SDL_RenderCopy(g_host.renderer, g_host.texture, nullptr, &dst);
}

void show_frame() {
  if (!g_host.renderer || !g_host.texture) return;
  draw_frame();
  SDL_RenderPresent(g_host.renderer);
  // Counts frames really handed to SDL; without a renderer or texture the count stands still.
  ++g_host.presented;
}

// Delivers the due timer ticks; true when at least one was delivered.
bool deliver_ticks(uint64_t now) {
  bool any = false;
  for (int n = 0; n < HOST_MAX_TICKS_PER_PUMP; ++n) {
    if (now < g_host.clock_start_ns + tick_offset_ns(g_host.ticks_run + 1)) return any;
    // Counted before the handler runs, so a handler that leaves by an exception does not get the
    // same tick again.
    ++g_host.ticks_run;
    any = true;
    if (g_host.tick_handler) g_host.tick_handler();
  }
  // Still behind after the most ticks one pump may deliver: the clock start moves forward until
  // the last delivered tick falls exactly on now, and the next is due a full tick later. host_ns
  // therefore steps back by the time dropped.
  if (now >= g_host.clock_start_ns + tick_offset_ns(g_host.ticks_run + 1))
    g_host.clock_start_ns = now - tick_offset_ns(g_host.ticks_run);  // drop the backlog
  return any;
}

// Composes when the refresh interval has passed and shows a changed frame.
bool compose_and_show(uint64_t now) {
  if (!g_host.frame_source || now - g_host.last_present_ns < refresh_interval_ns(now)) return false;
  // Set before composing and also when nothing changed, so the interval limits calls of the frame
  // source, not just shown frames.
  g_host.last_present_ns = now;
  uint64_t t0 = g_prof.on == 1 ? host_now_ns() : 0;
  bool changed = g_host.frame_source(g_host.frame);
  ++g_host.composed;
  uint64_t t1 = g_prof.on == 1 ? host_now_ns() : 0;
  g_prof.build_ns += t1 - t0;
  ++g_prof.built;
  // repaint forces a show of an unchanged picture, for example after host_snapshot_now has already
  // used up the source's report of a change.
  if (!changed && !g_host.repaint) {
    host_snapshot_after_compose(false, now);
    return false;
  }
  g_host.repaint = false;
  // Snapshots read the host frame, not the window, so they can be taken before it is shown.
  host_snapshot_after_compose(true, now);
  uint64_t t2 = g_prof.on == 1 ? host_now_ns() : 0;
  show_frame();
  g_prof.present_ns += (g_prof.on == 1 ? host_now_ns() : 0) - t2;
  ++g_prof.shown;
  return true;
}

void prof_report(uint64_t now) {
  // The first call only opens a period, dropping what was counted before it.
  if (g_prof.start_ns == 0) {
    g_prof = loop_prof{1, now};
    return;
  }
  uint64_t span = now - g_prof.start_ns;
  if (span < PROF_PERIOD_NS) return;
  auto pct = [span](uint64_t ns) { return 100.0 * static_cast<double>(ns) / static_cast<double>(span); };
  // Whatever was not measured is taken to be the program's own time between pumps, together with
  // the pump's unmeasured parts.
  double game = 100.0 - pct(g_prof.build_ns) - pct(g_prof.present_ns) - pct(g_prof.sleep_ns) - pct(g_prof.ticks_ns);
  auto each = [](uint64_t ns, uint64_t n) { return n ? static_cast<double>(ns) / 1e6 / static_cast<double>(n) : 0.0; };
  std::fprintf(stderr,
               "[loop] %.1f fps shown (%llu built) | build %.1f%% present %.1f%% sleep %.1f%% ticks %.1f%% "
               "game %.1f%% | build %.2f ms, present %.2f ms each\n",
               static_cast<double>(g_prof.shown) * 1e9 / static_cast<double>(span),
               static_cast<unsigned long long>(g_prof.built), pct(g_prof.build_ns), pct(g_prof.present_ns),
               pct(g_prof.sleep_ns), pct(g_prof.ticks_ns), game, each(g_prof.build_ns, g_prof.built),
               each(g_prof.present_ns, g_prof.shown));
  g_prof = loop_prof{1, now};
}

}  // namespace

// ---- Clock ---------------------------------------------------------------

uint64_t host_now_ns() {
  // The real clock is steady, so changes to the system's date do not move ticks or intervals.
  if (g_clock) return g_clock();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void host_sleep_ns(uint64_t ns) {
  if (g_sleep)
    g_sleep(ns);
  else
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

uint64_t host_ns() {
  uint64_t now = host_now_ns();
  // Clamped to 0, since the unsigned difference would wrap if the clock read earlier than the
  // start.
  return now > g_host.clock_start_ns ? now - g_host.clock_start_ns : 0;
}

// Keeps input, ticks and pictures going while it waits. A dropped backlog sets host_ns back and so
// lengthens the wait. Returns the time reached, which is t or later; a t already past returns
// without pumping.
uint64_t host_wait_until_ns(uint64_t t) {
  uint64_t reached;
  while ((reached = host_ns()) < t) host_pump();
  return reached;
}

void host_set_frame_ticks(int n) { g_host.frame_ticks = n <= 0 ? 1 : n; }
int host_frame_ticks() { return g_host.frame_ticks; }
void host_set_tick_handler(host_tick_fn fn) { g_host.tick_handler = fn; }

// ---- Start and end ---------------------------------------------------------

bool host_init(const char* game_dir, int scale, bool fullscreen, bool aspect43) {
  g_host.headless = headless_asked();
  // Has to come before SDL_Init, which picks the drivers from these hints.
  map_driver_switches();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  g_host.sdl_started = true;
  g_host.game_dir = game_dir;
  g_host.aspect43 = aspect43;

  // Without a scale the window is 960 by 720 or 960 by 600; scale 2 gives 640 by 480 or 640 by
  // 400.
  int w = scale <= 0 ? 960 : window_side(320, scale);
  int h = scale <= 0 ? (aspect43 ? 720 : 600) : window_side(aspect43 ? 240 : 200, scale);
  g_host.window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                   SDL_WINDOW_RESIZABLE);
  // Vertical sync paces the presentation on a real display; headless there is
  // nothing to wait for.
  const Uint32 vsync = g_host.headless ? 0 : SDL_RENDERER_PRESENTVSYNC;
  if (g_host.window) {
    g_host.renderer = SDL_CreateRenderer(g_host.window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!g_host.renderer) g_host.renderer = SDL_CreateRenderer(g_host.window, -1, SDL_RENDERER_SOFTWARE | vsync);
  }
  if (!g_host.window || !g_host.renderer) {
    // Printed before the shutdown, whose SDL calls may replace the error text.
    std::fprintf(stderr, "window/renderer failed: %s\n", SDL_GetError());
    host_shutdown();
    return false;
  }
  if (!g_host.headless) SDL_RenderSetVSync(g_host.renderer, 1);
  SDL_RenderSetIntegerScale(g_host.renderer, SDL_FALSE);
  if (fullscreen) SDL_SetWindowFullscreen(g_host.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  g_host.was_fullscreen = fullscreen;
  SDL_ShowCursor(SDL_DISABLE);

  // Gives the host a blank frame and a texture until the program sets its own source; with a null
  // source nothing is composed.
  host_set_frame_source(nullptr, 320, 200);
  host_audio_open();
  g_host.ticks_run = 0;
  // Taken last, so that the time spent opening the window and audio does not turn into due ticks.
  g_host.clock_start_ns = host_now_ns();
  return true;
}

// Starts SDL without any subsystem, for use without window, frame or sound. host_shutdown ends it
// as well.
bool host_init_files(const char* game_dir) {
  map_driver_switches();
  if (SDL_Init(0) != 0) return false;
  g_host.sdl_started = true;
  g_host.game_dir = game_dir;
  return true;
}

// Pointers are cleared and SDL's flag dropped, so a second call, or one after a half-finished
// host_init, does not release anything here twice.
void host_shutdown() {
  host_audio_close();
  host_gamepad_close();
  // The texture goes before its renderer, since destroying a renderer frees its textures too.
  if (g_host.texture) SDL_DestroyTexture(g_host.texture);
  if (g_host.renderer) SDL_DestroyRenderer(g_host.renderer);
  if (g_host.window) SDL_DestroyWindow(g_host.window);
  g_host.texture = nullptr;
  g_host.renderer = nullptr;
  g_host.window = nullptr;
  std::free(g_host.frame);
  g_host.frame = nullptr;
  g_host.frame_source = nullptr;
  g_host.frame_w = g_host.scr_w = 320;
  g_host.frame_h = g_host.scr_h = 200;
  g_host.scr_x0 = g_host.scr_y0 = 0;
  g_host.game_dir.clear();
  // The emulated clock stops (without a host it reads the platform clock)
  // and the pacing forgets its last presentation.
  g_host.clock_start_ns = 0;
  g_host.ticks_run = 0;
  g_host.last_present_ns = 0;
  g_host.repaint = false;
  if (g_host.sdl_started) SDL_Quit();
  g_host.sdl_started = false;
}

namespace {
host_stop_cleanup* g_stop_cleanups = nullptr;  // newest first
}  // namespace

// Links the caller's own node without copying it, so the node must stay alive until it is popped
// or host_fatal has run it.
void host_stop_cleanup_push(host_stop_cleanup* c) {
  c->next = g_stop_cleanups;
  g_stop_cleanups = c;
}

// Takes a node out from any place in the list. One that is not there, such as one host_fatal
// already took off, is left alone.
void host_stop_cleanup_pop(host_stop_cleanup* c) {
  for (host_stop_cleanup** p = &g_stop_cleanups; *p != nullptr; p = &(*p)->next) {
    if (*p == c) {
      *p = c->next;
      c->next = nullptr;
      return;
    }
  }
}

// On the main thread it reports, runs the cleanups newest first and ends the process with status
// 3. On any other thread it records the text and throws, and the main thread raises it later
// through host_raise_carried_stop. Messages longer than HOST_FATAL_MAX are cut.
void host_fatal(const char* fmt, ...) {
  static bool in_fatal = false;
  char msg[HOST_FATAL_MAX + 1];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  if (!host_on_main_thread()) {
    host_record_stop(msg, nullptr, 0);
    throw host_stop_carried{};
  }
  std::fprintf(stderr, "fatal: %s\n", msg);
  std::fflush(stderr);
  if (in_fatal) std::_Exit(3);  // a failure while reporting a failure
  // Each piece leaves the list before it runs: a stop inside one runs the
  // rest only.
  while (host_stop_cleanup* c = g_stop_cleanups) {
    g_stop_cleanups = c->next;
    c->next = nullptr;
    c->fn(c->ctx);
  }
  host_audio_detach_service();
  // Runs before in_fatal is set and before the shutdown: a sink that throws leaves the host
  // running, and the next fatal error is reported in full.
  if (g_fatal_sink) g_fatal_sink(msg);
  in_fatal = true;
  // The box waits for the user, so a headless run must not open it.
  if (g_host.window && !g_host.headless)
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, WINDOW_TITLE, msg, g_host.window);
  host_shutdown();
  std::exit(3);
}

void host_set_quit_handler(host_quit_fn fn) { g_quit_handler = fn; }

// The quit handler runs for status 0 only, while the host is still up. Unlike in host_fatal, the
// sink comes after the shutdown, so one that throws leaves a closed host behind.
void host_exit(int status) {
  static bool quitting = false;  // a quit request during the handler ends at once
  if (status == 0 && g_quit_handler && !quitting) {
    quitting = true;
    g_quit_handler();
    quitting = false;
  }
  host_shutdown();
  if (g_exit_sink) g_exit_sink(status);
  std::exit(status);
}

// ---- Frame -------------------------------------------------------------------

void host_set_frame_source(host_frame_source_fn fn, int width, int height) {
  // The old shape is kept before the fields change, to tell below whether the proportions differ.
  int old_w = g_host.frame_w, old_h = host_present_h(g_host.frame_h);
  int w = std::clamp(width, 1, 4096), h = std::clamp(height, 1, 2048);
  g_host.scr_x0 = g_host.scr_y0 = 0;
  g_host.frame_source = fn;
  g_host.frame_w = g_host.scr_w = w;
  g_host.frame_h = g_host.scr_h = h;
  std::free(g_host.frame);
  g_host.frame = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 4));
  if (!g_host.frame) host_fatal("out of memory (frame %dx%d)", w, h);
  int hp = host_present_h(h);
  if (!g_host.renderer) return;
  SDL_RenderSetLogicalSize(g_host.renderer, w, hp);
  if (g_host.texture) SDL_DestroyTexture(g_host.texture);
  g_host.texture = SDL_CreateTexture(g_host.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (g_host.texture) {
    SDL_SetTextureBlendMode(g_host.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(g_host.texture, h > 200 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  // The desktop flag contains the bit of plain fullscreen, so this is true for either kind.
  bool fullscreen = (SDL_GetWindowFlags(g_host.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // Compares proportions by cross-multiplying, without rounding: 320 by 240 and 640 by 480 both
  // give 153,600, so the window keeps its size. Otherwise the height stays and the width follows:
  // 720 high for a 320 by 200 picture becomes 1152 wide.
  if (!g_host.headless && !fullscreen && int64_t{old_w} * hp != int64_t{w} * old_h) {
    int win_w = 0, win_h = 0;
    SDL_GetWindowSize(g_host.window, &win_w, &win_h);
    SDL_SetWindowSize(g_host.window, static_cast<int>(int64_t{win_h} * w / hp), win_h);
  }
}

// A width or height of 0 or less means that of the whole frame. Call it after
// host_set_frame_source, which resets the rectangle.
void host_set_screen_rect(int x0, int y0, int w, int h) {
  g_host.scr_x0 = x0;
  g_host.scr_y0 = y0;
  g_host.scr_w = w <= 0 ? g_host.frame_w : w;
  g_host.scr_h = h <= 0 ? g_host.frame_h : h;
}

// ---- The pump ------------------------------------------------------------------

namespace {
[[maybe_unused]] bool g_pump_barred = false;
}  // namespace

// Takes effect only in builds without NDEBUG, where a barred host_pump ends in host_fatal.
void host_pump_bar(bool on) { g_pump_barred = on; }

void host_pump() {
#ifndef NDEBUG
  if (g_pump_barred) host_fatal("host_pump during the enhanced view's second pass");
#endif
  if (g_pump_hook) g_pump_hook();
  // A stop recorded on another thread is carried out before any more input or ticks are handled.
  host_raise_carried_stop();
  if (g_prof.on < 0) g_prof.on = host_env_flag("VRNH_ENH_PROF") ? 1 : 0;
  host_input_poll_events();
  host_input_scripts();
  host_input_report_mouse();

  // Read once after the input, so ticks and composition judge by the same moment; ticks go first,
  // so the picture includes their effects.
  uint64_t now = host_now_ns();
  bool ticked = deliver_ticks(now);
  uint64_t after_ticks = g_prof.on == 1 ? host_now_ns() : now;
  bool shown = compose_and_show(now);
  if (!ticked && !shown) {
    uint64_t due = g_host.clock_start_ns + tick_offset_ns(g_host.ticks_run + 1);
    // Read again because a composition that changed nothing may have taken time. With a tick due
    // in 3 ms it sleeps 1 ms and returns; an overdue tick means no sleep.
    uint64_t t = host_now_ns();
    uint64_t wait = due > t ? std::min(due - t, MAX_SLEEP_NS) : 0;
    if (wait) host_sleep_ns(wait);
    if (g_prof.on == 1) g_prof.sleep_ns += host_now_ns() - t;
  }
  if (g_prof.on == 1) {
    g_prof.ticks_ns += after_ticks - now;
    prof_report(host_now_ns());
  }
}

// ---- Test seams --------------------------------------------------------------------

void host_test_set_clock(host_clock_fn now, host_sleep_fn sleep) {
  g_clock = now;
  g_sleep = sleep;
}
void host_test_set_pump_hook(host_pump_hook_fn fn) { g_pump_hook = fn; }
void host_test_set_display_rate(host_display_rate_fn fn) {
  g_display_rate = fn;
  // Drops the cached interval, which could otherwise hold the old rate for another second.
  g_refresh_ns = 0;
}
uint64_t host_test_refresh_interval_ns() { return refresh_interval_ns(host_now_ns()); }
void host_test_set_fatal_sink(host_fatal_sink_fn fn) { g_fatal_sink = fn; }
void host_test_set_exit_sink(host_exit_sink_fn fn) { g_exit_sink = fn; }
uint64_t host_test_presented() { return g_host.presented; }
uint64_t host_test_composed() { return g_host.composed; }
uint64_t host_test_ticks_run() { return g_host.ticks_run; }
uint64_t host_test_tick_due_ns(uint64_t k) { return g_host.clock_start_ns + tick_offset_ns(k); }
bool host_test_headless() { return g_host.headless; }
const char* host_test_video_driver() { return g_host.sdl_started ? SDL_GetCurrentVideoDriver() : nullptr; }
const char* host_test_audio_driver() { return g_host.sdl_started ? SDL_GetCurrentAudioDriver() : nullptr; }

// The pixels still belong to the host and last until the next host_set_frame_source or
// host_shutdown.
const uint32_t* host_test_frame(int* w, int* h) {
  *w = g_host.frame_w;
  *h = g_host.frame_h;
  return g_host.frame;
}

bool host_test_window_size(int* w, int* h) {
  if (!g_host.window) return false;
  SDL_GetWindowSize(g_host.window, w, h);
  return true;
}

bool host_test_read_window(uint32_t* out, int w, int h) {
  if (!g_host.renderer || !g_host.texture) return false;
  // Drawn anew, as the back buffer's content is undefined after a present. This is not counted as
  // presented.
  draw_frame();
  SDL_Rect all{0, 0, w, h};
  // Logical scaling is off while reading, so that the rectangle means window pixels, and is set
  // again afterwards.
  SDL_RenderSetLogicalSize(g_host.renderer, 0, 0);
  bool ok = SDL_RenderReadPixels(g_host.renderer, &all, SDL_PIXELFORMAT_ARGB8888, out, w * 4) == 0;
  SDL_RenderSetLogicalSize(g_host.renderer, g_host.frame_w, host_present_h(g_host.frame_h));
  return ok;
}

void host_trace_reset();

// Keeps the test clock and sleep, both sinks, the window, the frame source and the running tick
// count.
void host_test_reset() {
  g_host.tick_handler = nullptr;
  g_host.kbd_handler = nullptr;
  g_host.focus_lost_handler = nullptr;
  g_host.mouse_handler = nullptr;
  g_quit_handler = nullptr;
  g_pump_hook = nullptr;
  host_input_reset();
  host_snapshot_reset();
  host_trace_reset();
  host_stop_reset();
  g_prof = loop_prof{};
  g_display_rate = nullptr;
  g_refresh_ns = 0;
  g_host.presented = g_host.composed = 0;
}
