// Test seam of the ship brains: the route position the lead follows
// (wp_current_pos in the game). Nothing in the game calls this.
#pragma once

#include <cstdint>

using ship_wp_pos_fn = uint16_t (*)(uint16_t cursor);
// Installs fn (not null); returns the one replaced.
ship_wp_pos_fn ship_wp_pos_set(ship_wp_pos_fn fn);
