// Bombs: the bomb table of the flight program (10-byte types loaded once
// into the mission arena), the release of a plane's whole load as a stick,
// each bomb's fall (the player's ballistic, a computer pilot's steered
// toward an aim point), the direct hit, the blast on planes and the
// explosion on the ground with its damage to the parts of ground objects.
// Planes are near pointers, items and ground objects far pointers. Main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"

// ---- Flight program data segment ---------------------------------------------
inline constexpr uint16_t KV_BOMB_TABLE = 0x1342;     // u16: near pointer of the records; the count word lies before them
inline constexpr uint16_t KV_BOMB_CLASS_NUM = 0x1344; // u16: the bomb class number (ordnance.h KV_BOMB_CLASS)
inline constexpr uint16_t KV_KIND_BOMBS = 0x05E3;     // the bomb table's kind text
inline constexpr uint16_t KV_BOMB_OPEN_MODE = 0x05EB; // the bomb table's open mode text
inline constexpr uint16_t KV_BLAST_SELF = 0x57E7;     // u8: set when the player's own bomb reaches the player
inline constexpr uint16_t KV_REALISM_SELF_BLAST = 0x42CF;  // u8: realism option 7
inline constexpr uint16_t KV_BOMB_GROUND_ROWS = 0x5A84;    // 8-byte rows by object class (the damage table + 2)
inline constexpr uint16_t BGR_EXPLOSION = 0;          // i16: explosion size when a part is destroyed, 0 none
inline constexpr uint16_t BGR_FACTOR = 4;             // i16: damage factor, 256 = 1
inline constexpr uint16_t BGR_ROW = 8;
// Computer pilots' bombs damage the attack target list (world/area_file.h
// KV_GT_COUNT, KV_GT_REFS, KV_GT_COPIES).

// ---- bomb_type (10 bytes) -----------------------------------------------------
inline constexpr uint16_t BOMB_SHAPE = 0;    // i16: shape = fixed-shape base + 7 + this
inline constexpr uint16_t BOMB_WEIGHT = 2;   // u16: ORed with 15 into the eviction word
inline constexpr uint16_t BOMB_DAMAGE = 4;   // i16: direct hit on a plane or ship
inline constexpr uint16_t BOMB_BLAST = 6;    // i16: blast damage
inline constexpr uint16_t BOMB_RADIUS = 8;   // i16: blast radius, world units
inline constexpr uint16_t BOMB_REC_SIZE = 10;
static_assert(BOMB_RADIUS + 2 == BOMB_REC_SIZE);
inline constexpr int16_t BOMB_SHAPE_OFFSET = 7;

// ---- bomb release record (22 bytes) ---------------------------------------------
inline constexpr uint16_t REL_PLANE = 0;     // i16: the releasing plane
inline constexpr uint16_t REL_AIM = 2;       // lvec: aim point (altitude 0), all zero when none
inline constexpr uint16_t REL_SPEED = 14;    // i16: the plane's forward speed per frame
inline constexpr uint16_t REL_MOUNT = 16;    // svec: the right-hand mount in the plane's axes
inline constexpr uint16_t REL_SIZE = 22;
static_assert(REL_MOUNT + 6 == REL_SIZE);

// ---- bomb item fields past the ordnance item's head ------------------------------
inline constexpr uint16_t BOMB_FLAGS = 0x0005;
inline constexpr uint16_t BOMB_CLASS_LEAD = 0x4000;   // class word: the stick's lead bomb, whistles
inline constexpr uint16_t BOMB_EVICT_OR = 15;
inline constexpr uint16_t BOMB_FLAG_LISTED = 0x2000;  // flags: the hit test has put the bomb on the removal list
// The player's bombs.
inline constexpr uint16_t BPL_VEL = 28;      // svec: velocity per nominal frame
inline constexpr uint16_t BPL_G = 34;        // i16: gravity
inline constexpr int16_t BOMB_G_BASE = 13;   // g at release: (draw & 7) + 13; the step added while g <= 60
inline constexpr int16_t BOMB_G_CAP = 60;
// A computer pilot's bombs.
inline constexpr uint16_t BAI_AIM_X = 28;    // i32
inline constexpr uint16_t BAI_AIM_Y = 32;    // i32
inline constexpr uint16_t BAI_SPEED = 36;    // i32: horizontal speed x 256
inline constexpr uint16_t BAI_FALL = 40;     // i16: fall speed per nominal frame, down positive
inline constexpr uint16_t BAI_DECEL = 42;    // i32: horizontal deceleration per nominal frame
static_assert(BAI_DECEL + 4 <= 50);

// Effect shapes from the fixed-shape base.
inline constexpr int16_t BOMB_FX_DUST = 24;
inline constexpr int16_t BOMB_FX_SPLASH = 16;
inline constexpr int16_t BOMB_FX_EXPLOSION = 28;
// Ground objects near the player's exploding bomb.
inline constexpr int16_t BOMB_NEAR_MAX = 20;
inline constexpr int32_t BOMB_NEAR_RANGE = 100000;  // + the blast radius
inline constexpr int32_t BOMB_GROUP_REACH = 50000;  // + macro distance + radius
// The falling-bomb sound.
inline constexpr int16_t SND_BOMB_FALL = 2;

// The bomb class's update routine in the flight program (file-relative)
// and the assertion report of a missing bomb table.
inline constexpr uint32_t BOMB_UPDATE_FN = 0x0688'04E3;
inline constexpr uint32_t BOMBS_MODULE = 0x3BDD'0000;
inline constexpr uint16_t BOMBS_LINE_OPEN = 89;

// What a bomb calls of the sound manager, the hit tests and the impact
// effects: those routines by default; a test may record or plant them.
struct BombCalls {
  int16_t (*sx_play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
  uint16_t (*hits_object)(uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage, uint16_t out);
  uint8_t (*splash_or_dust)(far_ptr pos, int16_t land_shape, int16_t water_shape);
  void (*explosion_spawn)(uint16_t pos, int16_t life, int16_t shape);
  void (*ground_credit)(far_ptr block, far_ptr obj, int16_t index, far_ptr item, int16_t level);
  void (*hit_sound)(far_ptr item, uint16_t obj);
};
extern BombCalls bomb_calls;
void bomb_calls_reset();

// Opens res_name(name, bomb kind), reads the count and the records into
// one arena block, points the table at the records and registers the bomb
// class (no draw routine), its number to 1344h.
void bombs_load(uint16_t name);
// The number of bomb types loaded, 0 before the table is (the count word
// lies before the records).
inline uint16_t bomb_count() {
  const uint16_t table = ds_rd16(KV_BOMB_TABLE);
  return table == 0 ? 0 : ds_rd16(static_cast<uint16_t>(table - 2));
}
// What the loader refuses in a bomb table file of these bytes, with room
// bytes left in the arena; nullptr when good.
const char* bombs_fault(const std::vector<uint8_t>& file, uint32_t room);
// Releases the stick of the bomb list (near: u8 count, u8 types) from the
// plane at position (near lvec), with its orientation block orient and the
// release record release (near); 1.
int16_t bomb_release(uint16_t list, uint16_t position, uint16_t orient, uint16_t release);
// The update routine of the bomb class: one simulation step of a bomb.
void bomb_update(far_ptr item);
// Blast damage events for the planes within the bomb's radius.
void bomb_blast(far_ptr item);
// The explosion at altitude 0: splash or dust, blast, damage to ground
// object parts.
void bomb_explode(far_ptr item);
// Damages one part of a ground object: state the part's state byte (far),
// shape the part's shape, point (near lvec) where an explosion shows,
// object the ground object, part_item its expanded part, part its index.
void bomb_hit_object(far_ptr state, int16_t shape, uint16_t point, int16_t damage, far_ptr object, far_ptr part_item,
                     int16_t part, far_ptr item);
// value moved toward target by at most step (target when within step).
int32_t clamp_toward(int32_t value, int32_t step, int32_t target);
