// Seams of the player that the game never calls.
#pragma once

#include <cstdint>

struct drv_args;
// Called with every message the player sends to the driver, before the
// driver sees it (null: none).
using player_drv_hook_fn = void (*)(uint16_t code, const drv_args& args);
void player_test_set_drv_hook(player_drv_hook_fn fn);
