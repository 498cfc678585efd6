// The computer pilots' brain records and the registry of state classes, as
// far as object creation needs them: every object's scratch block.
#pragma once

#include <cstdint>

// `brain_rec`, 14 bytes at world_object +74.
inline constexpr uint16_t BRAIN_STATE = 0;     // u16: state_class
inline constexpr uint16_t BRAIN_TIMER = 2;     // i32: frame-step units to the next think
inline constexpr uint16_t BRAIN_FRAMES = 6;    // i32: think passes in this state
inline constexpr uint16_t BRAIN_SCRATCH = 10;  // u16: the object's scratch block
inline constexpr uint16_t BRAIN_FLAGS = 12;    // u16
inline constexpr uint16_t BRAIN_SIZE = 14;
static_assert(BRAIN_FLAGS + 2 == BRAIN_SIZE);

// Registry of the flight program's data segment.
inline constexpr uint16_t KV_CLASS_COUNT = 0x47F2;    // i16: registered descriptors
inline constexpr uint16_t KV_CLASS_SCRATCH = 0x47F4;  // i16: largest scratch size registered
inline constexpr uint16_t KV_CLASS_LIST = 0x47F6;     // 75 x u16

// A scratch block of the largest registered size from the mission arena;
// its pointer goes to the object's brain +10 and is returned.
uint16_t class_alloc(uint16_t obj);

// Registers a state descriptor (near offset of a state_class): sets bit 15
// of its flags, appends it to the list and raises the largest scratch size.
void class_register(uint16_t desc);
// The same for each of n near pointers of the list at near offset list.
void class_register_n(int16_t n, uint16_t list);
