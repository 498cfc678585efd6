// State and steps shared by the host's source files. Included only inside
// the host folder.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "core/host/host.h"

// Timer ticks: 1193182/5041 per second (the PIT at divisor 5041).
inline constexpr uint64_t HOST_PIT_HZ = 1193182;
inline constexpr uint64_t HOST_TICK_DIVISOR = 5041;
inline constexpr int HOST_MAX_TICKS_PER_PUMP = 118;
// OPL output rate.
inline constexpr int HOST_OPL_RATE = 49716;

struct host_state {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool sdl_started = false;
  bool headless = false;
  std::string game_dir;
  bool aspect43 = true;

  uint32_t* frame = nullptr;
  int frame_w = 320, frame_h = 200;
  int scr_x0 = 0, scr_y0 = 0, scr_w = 320, scr_h = 200;
  host_frame_source_fn frame_source = nullptr;

  uint64_t clock_start_ns = 0;
  uint64_t ticks_run = 0;
  host_tick_fn tick_handler = nullptr;
  int frame_ticks = 16;
  uint64_t last_present_ns = 0;
  bool repaint = false;
  bool was_fullscreen = false;

  host_kbd_fn kbd_handler = nullptr;
  host_focus_lost_fn focus_lost_handler = nullptr;
  host_mouse_fn mouse_handler = nullptr;
  host_key_map_fn key_map_handler = nullptr;
  host_key_log_fn key_log_handler = nullptr;

  uint64_t presented = 0;
  uint64_t composed = 0;
};
extern host_state g_host;

// Platform time in nanoseconds (replaceable by tests) and the sleep.
uint64_t host_now_ns();
void host_sleep_ns(uint64_t ns);

// Presentation height: h * 6 / 5 with 4:3, else h.
inline int host_present_h(int h) { return g_host.aspect43 ? h * 6 / 5 : h; }

// Pump steps that live in other files, in the pump's order.
void host_input_poll_events();   // step 1: platform events
void host_input_scripts();       // steps 2-3: key and click scripts
void host_input_report_mouse();  // step 4
// Snapshot rules after a composition: changed is true when the frame is
// about to be shown (called before it is shown), false when unchanged.
void host_snapshot_after_compose(bool changed, uint64_t now_ns);
void host_input_reset();
void host_snapshot_reset();

// Audio and gamepad lifetime inside host_init / host_shutdown.
void host_audio_open();
void host_audio_close();
void host_gamepad_close();
// Removes the sound service and clears its accumulator (host_fatal).
void host_audio_detach_service();

// Keyboard translation (host_keymap.cpp). host_keymap_code gives the set-1
// scan code of a key (USB usage number), with 100h for keys sent after an
// E0h prefix, or -1 for keys the PC keyboard lacks. host_keymap_sequence
// gives the fixed bytes of Pause and Print Screen: their count (0 for a
// Pause release), or -1 for every other key.
inline constexpr int HOST_KEY_SEQ_MAX = 6;
int host_keymap_code(int usage);
int host_keymap_sequence(int usage, bool down, uint8_t out[HOST_KEY_SEQ_MAX]);
