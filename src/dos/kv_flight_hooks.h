// What the flight program's main routine and its exit call above this
// folder: the flight shell's set-up, shutdown and control options, the
// recorder's session, the view preferences' save, and the screen steps of
// the exit (graphics). Each folder that builds one of them fills its entry
// from a static initialiser; an entry still null stops the game with
// "... is not ported" when called. Tests put recording fakes in the same
// way.
#pragma once

#include <cstdint>

struct kv_flight_hooks {
  void (*sim_init)() = nullptr;                // the flight's whole set-up
  void (*sim_shutdown)() = nullptr;            // the flight's tear-down
  void (*vcr_session)(int16_t mode) = nullptr;  // the flight session of a launch mode
  void (*controls_apply)() = nullptr;          // applies the control-option words
  void (*simprefs_save)() = nullptr;           // writes the view preference file
  // The screen steps of the exit: the front page read back, written to the
  // back page and copied on screen, and the flip.
  void (*read_front)() = nullptr;
  void (*write_back)() = nullptr;
  void (*copy_screen)() = nullptr;
  void (*gfx_flip)(uint16_t wait) = nullptr;
};
extern kv_flight_hooks kv_flight;

// Installs a whole set; returns the set it replaced, for putting back.
kv_flight_hooks kv_flight_set(const kv_flight_hooks& hooks);

void kv_sim_init();
void kv_sim_shutdown();
void kv_vcr_session(int16_t mode);
void kv_controls_apply();
void kv_simprefs_save();
void kv_read_front();
void kv_write_back();
void kv_copy_screen();
void kv_gfx_flip(uint16_t wait);
