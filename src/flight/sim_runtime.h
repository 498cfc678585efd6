#pragma once

#include <cstdint>

#include "core/mem.h"

void kv_mission_load(far_ptr script, uint16_t length);
void mission_start();
void mission_end();
void mission_unload();
