// Anti-aircraft fire of the flight program: the guns of ships and of the
// ground sites near the player pick enemy planes in their envelope once
// per simulation step; heavy guns throw flak bursts (an ordnance class
// that bursts after a fuse, animates and may damage the player's plane),
// light guns fire bullets at a lead point. The scene asks whether a burst
// is close enough to be drawn. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "sim/ordnance.h"

// ---- Gun entry (38 bytes): a ship's gun state entry or a ground site ----------
inline constexpr uint16_t FGUN_CARRIER = 0;  // far: the object that carries the gun
inline constexpr uint16_t FGUN_SLOTS = 4;    // i16: gun slots (ships: the gun-list type word)
inline constexpr uint16_t FGUN_SLOT0 = 6;    // FLAK_SLOTS_MAX gun slots
inline constexpr uint16_t FGUN_SIDE = 36;    // u8
inline constexpr uint16_t FGUN_KIND = 37;    // u8: 0-3 heavy, 4 and up light (bullet type kind - 4)
inline constexpr uint16_t FGUN_SIZE = 38;
// Gun slot (6 bytes).
inline constexpr uint16_t FSLOT_TARGET = 0;  // i16: target plane, 0 none
inline constexpr uint16_t FSLOT_TIMER = 2;   // i16: reload timer, simulation-time units
inline constexpr uint16_t FSLOT_SHOTS = 4;   // i16: shots fired at this target
inline constexpr uint16_t FSLOT_SIZE = 6;
inline constexpr uint16_t FLAK_SLOTS_MAX = 5;
static_assert(FGUN_SLOT0 + FLAK_SLOTS_MAX * FSLOT_SIZE == FGUN_SIDE && FGUN_KIND + 1 == FGUN_SIZE);
inline constexpr uint8_t FLAK_KIND_LIGHT = 4;  // the first light kind

// ---- Flak burst item: fields past the ordnance item's head --------------------
inline constexpr uint16_t FB_TARGET = 28;    // i16: target plane
inline constexpr uint16_t FB_TIMER = 30;     // i16: fuse, then animation timer
inline constexpr uint16_t FB_HIT_STEP = 32;  // i16: animation step of the last damage to the player
inline constexpr uint16_t FB_STATE = 34;     // u8: 254 fuse running, 255 just burst, else the frame
static_assert(ORD_OWN == FB_TARGET && FB_STATE < ORD_SIZE);
inline constexpr uint16_t FB_FLAGS = 0x2805;
inline constexpr uint16_t FB_CLASS_MARKED = 0x4000;  // class word: the target's pilot noticed it
inline constexpr uint8_t FB_STATE_FUSE = 254;
inline constexpr uint8_t FB_STATE_BURST = 255;
inline constexpr int16_t FB_BURST_TIME = 5500;
inline constexpr int16_t FB_SHAPE_OFFSET = 12;  // from the fixed-shape base, + (random AND 3)
// The drawing record: a shape instance whose state pointer names its byte
// +23, which holds the frame.
inline constexpr uint16_t FB_DRAW_REC_SIZE = 24;
inline constexpr uint16_t FB_DRAW_STATE = 23;

// ---- Flak state (data segment) ---------------------------------------------------
inline constexpr uint16_t KV_FLAK_HOLD = 0x548A;          // i16: frame-hold threshold
inline constexpr uint16_t KV_FLAK_RANGE_PLAYER = 0x548C;  // i32: visibility of bursts aimed at the player
inline constexpr uint16_t KV_FLAK_RANGE_OTHER = 0x5490;   // i32: of the others
inline constexpr uint16_t KV_FLAK_STAGGER = 0x5494;       // u8: guns that found no target
inline constexpr uint16_t KV_FLAK_AHEAD = 0x5495;         // lvec: 1024 ahead of the player's plane
inline constexpr uint16_t KV_FLAK_AHEAD_ALT = 0x549D;     // i32: FLAK_AHEAD_MARKER until computed this step
inline constexpr uint16_t KV_FLAK_RESET_END = 0x54A1;     // flak_reset zeroes KV_FLAK_STAGGER up to here
// The current gun.
inline constexpr uint16_t KV_FLAK_SLOTS = 0x54A1;  // i16: slot count of the current entry
inline constexpr uint16_t KV_FLAK_GROUP = 0x54A3;  // far: its first slot
inline constexpr uint16_t KV_FLAK_SIDE = 0x54A7;   // u8
inline constexpr uint16_t KV_FLAK_KIND = 0x54A8;   // u8
inline constexpr uint16_t KV_FLAK_POS = 0x54A9;    // lvec: the carrier's position
static_assert(KV_FLAK_RANGE_PLAYER + 4 == KV_FLAK_RANGE_OTHER && KV_FLAK_AHEAD + 8 == KV_FLAK_AHEAD_ALT);
static_assert(KV_FLAK_AHEAD_ALT + 4 == KV_FLAK_RESET_END && KV_FLAK_POS + 12 == KV_FLAK_CLASS);
inline constexpr uint32_t FLAK_AHEAD_MARKER = 0xFA0A1F00;  // -100000000
inline constexpr int16_t FLAK_HOLD_START = 16;

// ---- Tables of the flight program's data ----------------------------------------
inline constexpr uint16_t KV_FLAK_SPREAD = 0x1246;      // 3 x i16 by shots fired (0, 1, 2 or more)
inline constexpr uint16_t KV_FLAK_LEAD = 0x124C;        // 3 x i16 by shots fired
inline constexpr uint16_t KV_FLAK_DAMAGE = 0x1252;      // i16 by burst type (bursts are type 0)
inline constexpr uint16_t KV_FLAK_LIGHT_BASE = 0x125A;  // 3 x i16 by realism byte 10
inline constexpr uint16_t KV_FLAK_LIGHT_LEAST = 0x1260; // 3 x i16 by realism byte 10
inline constexpr uint16_t KV_FLAK_CEILING = 0x1266;     // 4 x i32 by heavy kind
inline constexpr uint16_t KV_FLAK_REACH = 0x1276;       // 4 x i32 by heavy kind: horizontal range
inline constexpr uint16_t KV_FLAK_SHOT = 0x1286;        // 6-byte shot descriptor of the light guns
inline constexpr uint16_t KV_FLAK_AIM_ANGLES = 0x3716;  // u16: near pointer of the angles3 aims are added to
static_assert(KV_FLAK_SPREAD + 6 == KV_FLAK_LEAD && KV_FLAK_LEAD + 6 == KV_FLAK_DAMAGE);
static_assert(KV_FLAK_LIGHT_BASE + 6 == KV_FLAK_LIGHT_LEAST && KV_FLAK_LIGHT_LEAST + 6 == KV_FLAK_CEILING);
static_assert(KV_FLAK_CEILING + 16 == KV_FLAK_REACH && KV_FLAK_REACH + 16 == KV_FLAK_SHOT);
// Realism bytes 10 and 7.
inline constexpr uint16_t KV_FLAK_REALISM10 = 0x42D2;
inline constexpr uint16_t KV_FLAK_REALISM7 = 0x42CF;

// ---- Rules ------------------------------------------------------------------------
inline constexpr int16_t FLAK_IDLE_WAIT = 1200;          // plus the stagger, for a gun with no target
inline constexpr int16_t FLAK_SHOTS_KEPT = 4;            // a count above this drops the target
inline constexpr int32_t FLAK_OVERCAST_CEILING = 13500;
inline constexpr int32_t FLAK_HEAVY_FLOOR = 2500;        // heavy guns: altitude above this
inline constexpr int32_t FLAK_LIGHT_LOW = 101;           // light guns: altitude 101..2999
inline constexpr int32_t FLAK_LIGHT_HIGH = 2999;
inline constexpr uint32_t FLAK_LIGHT_REACH = 11999;
inline constexpr int16_t FLAK_LIGHT_LONG_WAIT = 10000;   // a light gun's occasional pause
inline constexpr uint32_t FLAK_DAMAGE_REACH = 399;
inline constexpr int16_t FLAK_PITCH_FLOOR = -8192;       // a target diving steeper keeps row 0

// The class's routines in the flight program (file-relative).
inline constexpr uint32_t FLAK_UPDATE_FN = 0x04C4'0910;
inline constexpr uint32_t FLAK_DRAW_FN = 0x04C4'0BF0;

// Program start: the flak burst class registered, its number at 54B5h.
void flak_register();
// Mission start: the stagger and the point ahead cleared, the frame hold
// 16, the point marked as not computed.
void flak_reset();
// Both visibility ranges from the world detail: 1000 at 85 or below,
// 11000 at 256.
void flak_set_range(int16_t detail);
// One simulation step of every ground site's and ship's guns.
void flak_fire_all();
// Fires the gun slot (far) of the current gun; offset: near svec of the
// gun from the carrier's position, 0 none. 1 when the gun found no target.
int16_t flak_fire(far_ptr slot, uint16_t offset);
// The slot's target after keeping or choosing one (0 none).
uint16_t flak_pick_target(far_ptr slot);
// 1 when the plane is in the current gun's envelope.
int16_t flak_in_range(uint16_t plane);
// A flak burst at the near lvec point with the fuse (times 256) aimed at
// target; 0 when the pool is full.
far_ptr flak_burst_spawn(uint16_t point, int16_t fuse, uint16_t target);
// The burst class's step and drawing.
void flak_burst_update(far_ptr item);
int16_t flak_burst_draw(far_ptr item);
// flak_visible_test(item, eye) is declared with the frame's calls
// (world/scene_outside.h): it adds the burst to the scene when visible.
// The visibility range of a burst at the near lvec point aimed at the
// player, from range r.
int32_t flak_player_scale(int32_t r, uint16_t point);
