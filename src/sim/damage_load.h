// Damage models and damage states of the flight program: the per-type
// model files (plane 16 + 10n bytes, ship 4 + 8n) in the mission arena, the
// table of models by type slot, each object's damage state, and the
// setting of every zone at once; the ground-object and sinking tables read
// once per run. The zone test and damage events come later. Levels are in
// 1/1024. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint16_t KV_DAMAGE_MODELS = 0x0172;  // u16: arena table of models by type slot

// ---- damage_model ---------------------------------------------------------------
inline constexpr uint16_t DM_FLAGS = 0;            // u16
inline constexpr uint16_t DM_ZONES_MASK = 0x000F;
inline constexpr uint16_t DM_ENGINES_MASK = 0x0F00;  // planes: bits 8-11
inline constexpr uint16_t DM_ENGINES_TWO = 0x0200;
inline constexpr uint16_t DM_SHIP_SIZE_MASK = 0x0300;  // ships: bits 8-9
inline constexpr uint16_t DM_SHIP_SIZE_MAX = 2;        // rows of the sinking table
inline constexpr uint16_t DM_MUL = 2;              // i16
inline constexpr uint16_t DM_MUL_ENGINE = 4;       // i16, planes
inline constexpr uint16_t DM_FUEL1 = 10;           // i16, planes
inline constexpr uint16_t DM_FUEL2 = 12;           // i16, planes
inline constexpr uint16_t DM_PLANE_ZONES = 16;     // 10 bytes each
inline constexpr uint16_t DM_PLANE_ZONE_BYTES = 10;
inline constexpr uint16_t DM_SHIP_ZONES = 4;       // 8 bytes each
inline constexpr uint16_t DM_SHIP_ZONE_BYTES = 8;

// ---- damage_state (8 bytes ship, 20 plane) ----------------------------------------
inline constexpr uint16_t DS_LEVEL = 0;            // i16
inline constexpr uint16_t DS_OBJECT = 2;           // u16
inline constexpr uint16_t DS_ZONE_WORDS = 4;       // u16: n x i16
inline constexpr uint16_t DS_ZONE_BYTES = 6;       // u16: n x u8, 255
inline constexpr uint16_t DS_SHIP_SIZE = 8;
inline constexpr uint16_t DS_CRITICAL = 8;         // i16
inline constexpr uint16_t DS_ACCUMULATED = 10;     // i16
inline constexpr uint16_t DS_TANK1 = 12;           // i32
inline constexpr uint16_t DS_TANK2 = 16;           // i32
inline constexpr uint16_t DS_PLANE_SIZE = 20;
static_assert(DS_ZONE_BYTES + 2 == DS_SHIP_SIZE && DS_TANK2 + 4 == DS_PLANE_SIZE);
inline constexpr uint32_t TANK_FULL = 0x0800'0000;
inline constexpr uint8_t TANK_SPLIT_K = 64;
// dmg_load's assertion line; the module's name address is not known.
inline constexpr uint16_t DMG_LINE_OPEN = 675;

// The model table of count slots, from the arena.
void damage_tables_alloc(uint16_t count);
// Loads the damage model at the near path name into the arena and enters
// it in slot; a missing file or a model refused by its checks stops the
// game.
void dmg_load(int16_t slot, uint16_t name, int16_t ship);
// Creates obj's damage state from its slot's model (rec: the script
// record, 0 for none); model and state pointers go through the two near
// pointers; returns the state.
uint16_t dmg_state_create(int16_t slot, uint16_t model_out, uint16_t state_out, uint16_t obj, uint16_t rec);
// Level and every zone word = v; planes also lose engine power.
void plane_damage_all(uint16_t plane, int16_t v);
void obj_damage_all(uint16_t obj, int16_t v);

// ---- Tables of damage_tables_load ---------------------------------------------------
inline constexpr uint16_t KV_GROUND_DAMAGE = 0x5A82;       // 19 rows: ground-object damage classes
inline constexpr uint16_t KV_SINK_TABLE = 0x5178;          // 3 rows: by ship size class
inline constexpr uint16_t KV_GROUND_DAMAGE_NAME = 0x101D;  // base names of the two data files
inline constexpr uint16_t KV_SINK_TABLE_NAME = 0x1025;
inline constexpr uint16_t DAMAGE_ROW_BYTES = 8;
inline constexpr uint16_t GROUND_DAMAGE_ROWS = 19;
inline constexpr uint16_t SINK_TABLE_ROWS = 3;
// The descriptors registered with the tables: going down, sinking, a wreck on deck.
inline constexpr uint16_t KV_STATE_GOING_DOWN = 0x0FF5;
inline constexpr uint16_t KV_STATE_SHIP_SINKING = 0x1009;
inline constexpr uint16_t KV_STATE_WRECK_ON_DECK = 0x1384;
inline constexpr int16_t DAMAGE_BM_SIZE_CAP = 512;

// Once per run: the ground-object damage rows and the sinking rows from
// their data files (both checked for whole rows before either is
// written), the three damage state descriptors registered, then the
// bitmap size cap.
void damage_tables_load();

// What the loader refuses in a damage model file of these bytes with room
// bytes left in the arena; nullptr when good.
const char* dmg_fault(const std::vector<uint8_t>& file, bool ship, uint32_t room);

// The sinking state's passes: a sunk ship only drifts out of the fight, so
// each pass does nothing; 0.
int16_t ship_sinking_pass(uint16_t ship);
// Binds the sinking descriptor's nonzero handlers to ship_sinking_pass (run
// where the descriptor is registered).
void ship_sinking_bind();
