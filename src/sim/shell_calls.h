// What the simulation calls of the flight program's shell for cockpit
// messages, scoring and the weapon camera. The defaults
// (src/flight/shell_calls_table.cpp) are the shell's routines. The
// simulation reaches them through one table, which tests replace with
// recorders and shell_calls_reset puts back.
#pragma once

#include <cstdint>

#include "core/mem.h"

struct shell_calls_t {
  // The far text number index of string group group (a copy of it).
  far_ptr (*str)(int16_t group, int16_t index);
  // Shows the message line text (followed by text2 when nonzero) in the
  // slot of priority; dropped below the priority being shown.
  void (*msg_show)(far_ptr text, int16_t priority, far_ptr text2);
  // The player's guns jam: the jam message and the jam timer.
  void (*guns_jammed)();
  // Remembers the ordnance item the player released, for the weapon camera.
  void (*wcam_note_weapon)(far_ptr item);
  // Score counters by side and shooter: a hit on a plane or ship ...
  void (*kill_credit)(uint16_t shooter, uint16_t victim, int16_t weapon_class, int16_t weapon_type, int16_t zero,
                      int16_t destroyed);
  // ... and on a ground object (far object; far pointer of its {block,
  // index} pair).
  void (*target_credit)(uint16_t shooter, far_ptr object, far_ptr block_index, int16_t weapon_class,
                        int16_t weapon_type, int16_t damage, int16_t destroyed);
};

// The table in use; the shell's routines after shell_calls_reset.
shell_calls_t& shell_calls();
void shell_calls_reset();
// The shell's own routines, filled in by the shell's folder.
extern shell_calls_t shell_calls_default;
