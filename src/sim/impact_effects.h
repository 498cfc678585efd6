// What the simulation shows and does when a weapon or a plane meets
// something: dust and water splashes, sparks that stay on the object hit,
// explosions and crash fireballs (effect-pool records with their three
// per-step handlers), the sound of a weapon hit, the damage and the credit
// of ground objects, and the loading of the damage sprite set and effect
// shapes. Planes and ships are near pointers, ground objects, ordnance
// items and effects far pointers. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Flight program data segment ---------------------------------------------
inline constexpr uint16_t KV_SPLASH_RING_INDEX = 0x18CA;  // i16: 0..5
inline constexpr uint16_t KV_SPLASH_RING = 0x5A3A;        // 6 lvec slots of 12 bytes
inline constexpr uint16_t KV_HIT_RING_INDEX = 0x1398;     // i16: 0..5
inline constexpr uint16_t KV_HIT_RING = 0x5604;           // 6 lvec slots of 12 bytes
inline constexpr uint16_t KV_CRASH_LIFE_WATER = 0x0FCC;   // 4 x i16 by damage-model k: crash into water
inline constexpr uint16_t KV_CRASH_LIFE_LAND = 0x0FD2;    // 4 x i16 by k: crash on land
inline constexpr uint16_t KV_HIT_VIEW_MODE = 0x19F2;      // i16: bullet hits are heard while nonzero
inline constexpr uint16_t KV_FX_SHAPE_BASE = 0x474D;      // i16: base of the effect shape ids
inline constexpr uint16_t KV_FX_PLAYER = 0x3B09;          // u16: the player's plane
inline constexpr uint16_t KV_DAMAGE_SPRITE_BASE = 0x3F06; // i16: first frame of the damage sprite set
inline constexpr uint16_t KV_DAMAGE_SPRITE_SET = 0x519C;  // u16: the damage sprite set
inline constexpr uint16_t KV_DAMAGE_SET_NAME = 0x020C;    // the damage sprite set's name
inline constexpr uint16_t KV_DAMAGE_SHAPE_NAMES = 0x0174; // the 21 shape file names
inline constexpr uint16_t KV_SHAPE_EXT = 0x05EE;          // the shape files' extension
// Class numbers of the ordnance kinds (kept by their loaders).
inline constexpr uint16_t KV_CLASS_BOMB = 0x1344;
inline constexpr uint16_t KV_CLASS_BULLET = 0x1348;
inline constexpr uint16_t KV_CLASS_ROCKET = 0x193A;
inline constexpr uint16_t KV_CLASS_TORPEDO = 0x19EC;
inline constexpr uint16_t KV_CLASS_FLAK = 0x54B5;

inline constexpr uint16_t SOUND_RING_SLOTS = 6;
inline constexpr uint16_t SOUND_RING_SLOT_BYTES = 12;

// ---- Effect templates (effect_rec, fx_pool.h) ----------------------------------
inline constexpr uint16_t FXI_SEED = 20;       // i16: spark variant seed
inline constexpr uint16_t FXI_OBJECT = 32;     // i16: attached object (sparks)
inline constexpr uint16_t FXI_OFFSET = 34;     // svec: offset in the object's frame, or velocity
inline constexpr uint16_t FXI_TIMER = 40;      // i16: life timer of drifting smoke
inline constexpr uint16_t FXI_LIFE = 42;       // i16: life of explosions and fireballs
inline constexpr uint16_t FXI_CLASS_DUST = 0x080C;
inline constexpr uint16_t FXI_CLASS_FIRE = 0x080E;
inline constexpr uint16_t FXI_CLASS_EXPLOSION = 0x0800;
inline constexpr uint16_t FXI_LIVED = 0x000E;  // ORed into an explosion with a life
inline constexpr uint16_t FXI_UNLIVED = 0x000C;
inline constexpr uint16_t FXI_RANGE = 128;
// Offsets of effect shapes from the base.
inline constexpr int16_t FXI_SHAPE_DAMAGE_FIRST = 12;
inline constexpr int16_t FXI_SHAPE_WATER_CRASH = 20;
inline constexpr int16_t FXI_SHAPE_EXPLOSION = 28;
inline constexpr int16_t FXI_SHAPE_SPARK = 39;
inline constexpr int16_t FXI_SHAPE_PLAYER_MAX = 38;  // sparks above this are not shown on the player

// The handlers' far-jump stubs stored in templates (file-relative), and
// the handlers' own file-relative addresses.
inline constexpr uint32_t FXI_STUB_ANIM = 0x3DFF'0057;
inline constexpr uint32_t FXI_STUB_ATTACHED = 0x3DFF'005C;
inline constexpr uint32_t FXI_STUB_DRIFT = 0x3DFF'0061;
inline constexpr uint32_t FXI_ANIM_STEP = 0x655D'1ADA;
inline constexpr uint32_t FXI_ATTACHED_STEP = 0x655D'1B0A;
inline constexpr uint32_t FXI_DRIFT_STEP = 0x655D'1BB7;

// Ground-object damage rows (damage_load.h KV_GROUND_DAMAGE, 8 bytes by class).
inline constexpr uint16_t GDMG_LIFE = 2;       // i16: explosion life, 0 none
inline constexpr uint16_t GDMG_LEAST_POWER = 5;  // i8
inline constexpr uint16_t GDMG_MULTIPLIER = 6;   // i16, x 1/1024
inline constexpr uint8_t GROUND_DESTROYED = 255;
inline constexpr uint16_t GROUND_DAMAGEABLE = 0x8000;  // type word bit 15
// Ground objects.
inline constexpr uint16_t GOBJ_TYPE = 2;       // u16
inline constexpr uint16_t GOBJ_POS = 4;        // lvec
inline constexpr uint16_t GOBJ_BLOCK = 22;     // far: the owning block
inline constexpr uint16_t GOBJ_INDEX = 26;     // i16
inline constexpr uint16_t GBLOCK_STATES = 18;  // u8 per index

// Damage effect shapes: the radius given to each, and the assertion line
// of a shape file that does not load.
inline constexpr int DAMAGE_SHAPES = 21;
inline constexpr int16_t DAMAGE_SHAPE_RADII[DAMAGE_SHAPES] = {200,  200,  200,  200,  1800, 500, 500,
                                                              200,  200,  3024, 3024, 3024, 1800, 280,
                                                              240,  67,   120,  1100, 1100, 1100, 1100};
inline constexpr uint16_t DAMAGE_INIT_LINE = 467;

// Sound effects of hits and splashes.
inline constexpr int16_t SND_SPLASH = 23;
inline constexpr int16_t SND_BOMB_SMALL = 4;
inline constexpr int16_t SND_BOMB_MEDIUM = 5;
inline constexpr int16_t SND_BOMB_LARGE = 6;
inline constexpr int16_t SND_TORPEDO = 6;
inline constexpr int16_t SND_ROCKET = 4;
inline constexpr int16_t SND_FLAK = 8;
inline constexpr int16_t SND_HIT_PLAYER = 20;
inline constexpr int16_t SND_PLAYER_HITS = 24;

// What this module calls outside the simulation's own records: the
// sound-effects manager's requests and the land test of hit detection by
// default; a test may record or plant them instead.
struct ImpactCalls {
  int16_t (*play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
  uint8_t (*ground_under)(far_ptr point);
};
extern ImpactCalls impact_calls;
void impact_calls_reset();

// Dust on land or a splash on water at the far lvec pos (land_shape or
// water_shape, none when 0; a water splash sounds); the land byte of the
// point.
uint8_t splash_or_dust(far_ptr pos, int16_t land_shape, int16_t water_shape);
// Sparks of shape at the near lvec point, attached to the object obj.
void hit_spark(uint16_t obj, uint16_t point, int16_t shape);
// An item that fell below the water between the near lvec prev and its far
// position item_pos is put on the surface along its path.
void splash_point(uint16_t prev, far_ptr item_pos);
// An explosion of shape at the near lvec pos, with a life when nonzero.
void explosion_spawn(uint16_t pos, int16_t life, int16_t shape);
// The fireball of a plane crashing onto surface (negative: water).
void crash_effect(uint16_t plane, int16_t surface);
// Damage of the ground object whose far pointer is at near objref by a
// weapon of power class power (item: the ordnance item).
void ground_object_damage(uint16_t objref, int16_t damage, int16_t power, far_ptr item);
// Messages, hit sound and credit of a ground object's damage level.
void ground_credit(far_ptr block, far_ptr obj, int16_t index, far_ptr item, int16_t level);
// The sound of the item's hit on obj (near, 0 for none).
void hit_sound(far_ptr item, uint16_t obj);
// The damage sprite set and the 21 damage effect shapes, at program start.
// Shape i's file is named by the i-th of the zero-ended strings that follow
// one another from KV_DAMAGE_SHAPE_NAMES.
void damage_init();
// The effects' per-step handlers: nonzero while the effect lives.
int16_t fx_anim_step(far_ptr effect);
int16_t fx_attached_step(far_ptr effect);
int16_t fx_drift_step(far_ptr effect);
