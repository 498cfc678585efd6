// The shape attribute cache: class, layer, size shift and raw radius of
// every shape of the flat shape directory, in four far arrays indexed by
// shape id, so that the world's per-frame walks need no shape header.
#pragma once

#include <cstdint>

void shape_attr_build();
// Re-reads every cached value; true when any changed.
bool shape_attr_refresh();
void shape_attr_free();
uint8_t shape_class_cached(uint16_t id);
uint8_t shape_layer_cached(uint16_t id);
uint8_t shape_shift_cached(uint16_t id);
int16_t shape_radius_cached(uint16_t id);
void shape_set_class_cached(uint16_t id, uint8_t v);
void shape_set_radius_cached(uint16_t id, int16_t v);

// Variables of the flight program's data segment.
inline constexpr uint16_t KV_ATTR_CLASS = 0x3700;   // far: class byte per shape id
inline constexpr uint16_t KV_ATTR_LAYER = 0x3704;   // far: layer (subclass) byte
inline constexpr uint16_t KV_ATTR_SHIFT = 0x3708;   // far: size-shift byte
inline constexpr uint16_t KV_ATTR_RADIUS = 0x370C;  // far: raw radius word
inline constexpr uint16_t KV_ATTR_ON = 0x3710;      // byte: the cache is filled
