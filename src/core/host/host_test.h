// Test seams of the host. The tests drive the real host (headless, with the
// dummy SDL drivers) and replace only what a test cannot control: the
// platform clock and sleep, the display's refresh rate, the processor count,
// the end of the process, and the folder of the key log. Events are injected
// as real platform events, so they take the pump's own path.
//
// Nothing in the game program calls these.
#pragma once

#include <cstdint>

// Platform clock and sleep (nanoseconds). Null restores the real ones.
using host_clock_fn = uint64_t (*)();
using host_sleep_fn = void (*)(uint64_t ns);
void host_test_set_clock(host_clock_fn now, host_sleep_fn sleep);

// Called first in every host_pump, before its events and timer ticks (a
// test's scripted frames); null for none. host_test_reset forgets it.
using host_pump_hook_fn = void (*)();
void host_test_set_pump_hook(host_pump_hook_fn fn);

// Refresh rate of the window's display in Hz; 0 for no display or mode.
// Null restores the platform query; so does host_test_reset.
using host_display_rate_fn = int (*)();
void host_test_set_display_rate(host_display_rate_fn fn);
uint64_t host_test_refresh_interval_ns();

// What host_fatal and host_exit do after reporting. A sink may throw; when
// it returns, the process ends as usual. Null restores the default.
using host_fatal_sink_fn = void (*)(const char* message);
using host_exit_sink_fn = void (*)(int status);
void host_test_set_fatal_sink(host_fatal_sink_fn fn);
void host_test_set_exit_sink(host_exit_sink_fn fn);

// Forgets every value read once per process (trace switch, scripts,
// snapshot settings, key log, profiling switch), the input state and the
// machine's callbacks (tick, keyboard, focus loss, mouse, quit), the pump hook
// and a display rate set by a test (the refresh interval, and so the moments
// frames are composed at, are the platform's again).
void host_test_reset();

// Platform events, pushed into the real event queue.
void host_test_push_quit();
void host_test_push_key(int usage, bool down, bool repeat, int sdl_mod);
// Mouse motion to x, y in the presentation's logical coordinates.
void host_test_push_mouse_motion(int x, int y);
void host_test_push_mouse_button(int button, bool down);  // 1 left, 2 middle, 3 right
void host_test_push_focus_lost();
void host_test_push_exposed();
// Attaches a virtual gamepad; returns its handle (>= 0) or -1.
int host_test_attach_gamepad();
void host_test_gamepad_axis(int pad, int axis, int16_t value);     // 0 LX, 1 LY, 2 RX, 3 RY
void host_test_gamepad_button(int pad, int button, bool down);     // 0 south, 1 east, 2 west, 3 north,
                                                                   // 11-14 d-pad up, down, left, right
void host_test_detach_gamepad(int pad);

// Presentation.
uint64_t host_test_presented();  // frames shown so far
uint64_t host_test_composed();   // frame-source calls so far
const uint32_t* host_test_frame(int* w, int* h);
bool host_test_window_size(int* w, int* h);
// Reads the window's rendered pixels (ARGB8888, w x h); false when impossible.
bool host_test_read_window(uint32_t* out, int w, int h);
uint64_t host_test_ticks_run();
// The clock time at which tick k (counted as host_test_ticks_run counts) is due.
uint64_t host_test_tick_due_ns(uint64_t k);
// The drivers SDL started (null when none) and whether the host runs headless.
const char* host_test_video_driver();
const char* host_test_audio_driver();
bool host_test_headless();

// Key log folder (default: the executable's folder); null restores it.
void host_test_set_keylog_dir(const char* dir);
// The window is fullscreen (either kind); false without a window.
bool host_test_fullscreen();

// Audio: the stream's callback body and the chip's renderer.
void host_audio_render(uint8_t* out, int nbytes);
void host_test_audio_reset();  // chip reset to 49716 Hz, accumulator 0, no service
using host_opl_generator_fn = void (*)(int16_t* out, uint32_t frames);
void host_test_set_opl_generator(host_opl_generator_fn fn);  // null: the chip
bool host_test_audio_open();  // an audio device stream is open

// Worker pool.
void host_test_set_cpu_count(int n);  // before the first host_parallel; 0 = real
int host_test_parallel_workers();     // -1 before the first host_parallel
// Ends the workers and forgets the pool and the processor count: the next
// host_parallel starts a pool anew, as the first one in a process does.
// Main thread, between batches.
void host_test_parallel_reset();
