// The computer pilots' brain records and the registry of state classes:
// the state descriptors (`state_class`, data of the flight program named by
// their near offsets), the registry filled once per run, the jitter counter
// and every object's scratch block.
#pragma once

#include <cstdint>

// `state_class`, 20 bytes in the flight program's data segment.
inline constexpr uint16_t SC_PERIOD = 0;   // i32: think interval in frame-step units
inline constexpr uint16_t SC_SCRATCH = 4;  // u16: scratch bytes the state uses
inline constexpr uint16_t SC_FLAGS = 6;    // u16
inline constexpr uint16_t SC_STEER = 8;    // far: steer handler, 0 none
inline constexpr uint16_t SC_ACT = 12;     // far: act handler
inline constexpr uint16_t SC_THINK = 16;   // far: think handler
inline constexpr uint16_t SC_SIZE = 20;
static_assert(SC_THINK + 4 == SC_SIZE);
inline constexpr uint16_t SC_THINK_TARGET_DOWN = 0x0001;  // think at once when the target is down
inline constexpr uint16_t SC_NO_COUNTDOWN = 0x0040;       // the timer is not counted down
inline constexpr uint16_t SC_REGISTERED = 0x8000;         // set by registration

inline constexpr uint16_t BRAIN_THOUGHT = 0x0001;  // a think pass kept the state
inline constexpr uint16_t BRAIN_ACTED = 0x0002;    // an act pass kept the state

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
inline constexpr int16_t CLASS_LIST_ROOM = 75;
inline constexpr uint16_t KV_JITTER = 0x488C;         // u16: +13 at every use, 0 at mission start
static_assert(KV_CLASS_LIST + 2 * CLASS_LIST_ROOM == KV_JITTER);
inline constexpr uint16_t JITTER_STEP = 13;

// A scratch block of the largest registered size from the mission arena;
// its pointer goes to the object's brain +10 and is returned.
uint16_t class_alloc(uint16_t obj);

// Registers a state descriptor (near offset of a state_class): sets bit 15
// of its flags, appends it to the list and raises the largest scratch size.
// A descriptor past the list's 75 entries stops the game.
void class_register(uint16_t desc);
// The same for each of n near pointers of the list at near offset list.
void class_register_n(int16_t n, uint16_t list);
// The jitter counter to 0 (every mission start).
void class_reset();
