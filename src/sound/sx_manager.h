// The flight program's sound-effects manager: the effect requests that the
// simulation, the cockpit and the recorder queue while a frame is computed,
// and the once-per-frame update that ranks the audible ones, fits them into
// a two-part voice budget and plays them on the seven effect nodes of the
// node pool with a distance volume and a Doppler pitch.
//
// All state lies at fixed offsets of the flight program's data segment,
// which its own code shares. Main thread only; the node operations take the
// audio mutex.
#pragma once

#include <cstdint>

#include "dos/kv_shell_services.h"  // KV_SIM_TICKS, the timeouts

#include "core/mem.h"

// ---- The flight program's variables (DGROUP offsets) ------------------------
inline constexpr uint16_t KV_SX_MAX_WAIT = 0x086C;    // i16: frames a one-shot request may wait
inline constexpr uint16_t KV_SX_LIMIT1 = 0x086E;      // i16: first budget limit
inline constexpr uint16_t KV_SX_LIMIT2 = 0x0870;      // i16: second budget limit
inline constexpr uint16_t KV_SX_NODES = 0x0872;       // i16: pool nodes the effects use (at most 7)
inline constexpr uint16_t KV_SX_SPACING = 0x0874;     // timeout: i32 start tick, u16 duration
inline constexpr uint16_t KV_SX_GAP_STOP = 0x087A;    // u16: spacing after a forced stop, ticks
inline constexpr uint16_t KV_SX_GAP_END = 0x087C;     // u16: spacing after an effect ended by itself
inline constexpr uint16_t KV_SX_BEND_MODE = 0x087E;   // i16: pitch-bend mode passed to the player
inline constexpr uint16_t KV_SX_MT32 = 0x0880;        // u8: 1 with the MT-32 driver
inline constexpr uint16_t KV_SX_TABLE_MODE = 0x0881;  // the effect table's open mode text
inline constexpr uint16_t KV_SX_BUDGET_OPEN = 0x4894; // u8: starts still allowed in this frame
inline constexpr uint16_t KV_SX_USED2 = 0x4895;       // i16: second budget in use
inline constexpr uint16_t KV_SX_USED1 = 0x4897;       // i16: first budget in use
inline constexpr uint16_t KV_SX_ROWS = 0x4899;        // u16: near offset of the effect rows
inline constexpr uint16_t KV_SX_RANGES = 0x489B;      // u16: near offset of the audible ranges
inline constexpr uint16_t KV_SX_TOKENS1 = 0x489D;     // u16: token pool of the first budget
inline constexpr uint16_t KV_SX_TOKENS2 = 0x489F;     // u16: token pool of the second budget
inline constexpr uint16_t KV_SX_STARTED = 0x48A1;     // u8
inline constexpr uint16_t KV_SX_ON = 0x48A2;          // u8: effects on
inline constexpr uint16_t KV_SX_BANK = 0x48A3;        // u16: near offset of the SNG bank table
inline constexpr uint16_t KV_SX_LISTENER_OLD = 0x48A5;  // lvec: the listener one frame older
inline constexpr uint16_t KV_SX_LISTENER = 0x48B1;      // lvec
inline constexpr uint16_t KV_SX_ENABLED_MARK = 0x48BD;  // i16: -1 after sx_enable
inline constexpr uint16_t KV_SX_SELECTED_COUNT = 0x48BF;
inline constexpr uint16_t KV_SX_CONT_COUNT = 0x48C1;  // i16: continuous requests queued
inline constexpr uint16_t KV_SX_SHOT_COUNT = 0x48C3;  // i16: one-shot requests queued
inline constexpr uint16_t KV_SX_STOP_COUNT = 0x48C5;  // i16: nodes on the stop list
inline constexpr uint16_t KV_SX_STOP_LIST = 0x48C7;   // far_ptr nodes to stop
inline constexpr uint16_t KV_SX_SELECTED = 0x48E3;    // u16 near offsets of the selected requests
inline constexpr uint16_t KV_SX_CONT = 0x4983;        // continuous request records
inline constexpr uint16_t KV_SX_SHOTS = 0x4C3F;       // one-shot request records
inline constexpr uint16_t KV_SX_POOL = 0x65EE;        // the node pool (layout row snd_pool)

inline constexpr int SX_TYPES = 38;
inline constexpr int SX_MAX_CONT = 50;
inline constexpr int SX_MAX_SHOTS = 30;
inline constexpr int SX_MAX_SELECTED = SX_MAX_CONT + SX_MAX_SHOTS;
inline constexpr int SX_MAX_NODES = 7;
inline constexpr int SX_TOKENS1 = 8;
inline constexpr int SX_TOKENS2 = 32;
inline constexpr uint16_t SX_TOKEN_BYTES = 6;  // a timeout record
inline constexpr uint16_t LVEC_BYTES = 12;
// Requests farther than this (world units) are dropped first.
inline constexpr uint32_t SX_MAX_DISTANCE = 199999;
inline constexpr int16_t SX_PITCH_NEUTRAL = 8192;
inline constexpr int16_t SX_DOPPLER_MAX = 1000;
inline constexpr int16_t SX_PITCH_MIN = 100, SX_PITCH_MAX = 16000;
// The budgets' reserve that only reserved requests may use.
inline constexpr int16_t SX_RESERVE1 = 1, SX_RESERVE2 = 6;

// `sx_request` (14 bytes).
inline constexpr uint16_t SXR_POS = 0;       // u16 near offset of the source lvec, 0 at the listener
inline constexpr uint16_t SXR_VEL = 2;       // u16 near offset of the source svec, 0 no Doppler
inline constexpr uint16_t SXR_VOLUME = 4;    // i16 0..127, 0 from the distance
inline constexpr uint16_t SXR_PITCH = 6;     // i16, 8192 unchanged
inline constexpr uint16_t SXR_WAITED = 8;    // i16 frames waited
inline constexpr uint16_t SXR_TYPE = 10;     // i8
inline constexpr uint16_t SXR_PRIORITY = 11; // i8
inline constexpr uint16_t SXR_NODE = 12;     // i8 node index while playing, FFh otherwise
inline constexpr uint16_t SXR_FLAGS = 13;    // u8
inline constexpr uint16_t SXR_SIZE = 14;
static_assert(SXR_FLAGS + 1 == SXR_SIZE);
inline constexpr uint8_t SXF_CONTINUOUS = 1, SXF_SILENT = 2, SXF_RESERVED = 4;
inline constexpr uint8_t SX_NO_NODE = 0xFF;

// `sx_row`: one effect row of the table (8 bytes).
inline constexpr uint16_t SXROW_CONTINUOUS = 0;
inline constexpr uint16_t SXROW_PRIO_OWN = 1;
inline constexpr uint16_t SXROW_PRIO_OTHER = 2;
inline constexpr uint16_t SXROW_SUBSTITUTE = 3;  // 0 none
inline constexpr uint16_t SXROW_COST1 = 5;
inline constexpr uint16_t SXROW_COST2 = 6;
inline constexpr uint16_t SXROW_HOLD = 7;        // ticks
inline constexpr uint16_t SXROW_SIZE = 8;
static_assert(SXROW_HOLD + 1 == SXROW_SIZE);
// A table file holds, per effect, a 2-byte range and an 8-byte row.
inline constexpr uint16_t SX_TABLE_BYTES_PER_TYPE = 2 + SXROW_SIZE;

// The layout of the block of variables is the program's: each part ends
// where the next begins.
static_assert(KV_SX_SPACING + SX_TOKEN_BYTES == KV_SX_GAP_STOP);
static_assert(KV_SX_LISTENER_OLD + LVEC_BYTES == KV_SX_LISTENER);
static_assert(KV_SX_LISTENER + LVEC_BYTES == KV_SX_ENABLED_MARK);
static_assert(KV_SX_STOP_LIST + 4 * SX_MAX_NODES == KV_SX_SELECTED);
static_assert(KV_SX_SELECTED + 2 * SX_MAX_SELECTED == KV_SX_CONT);
static_assert(KV_SX_CONT + SXR_SIZE * SX_MAX_CONT == KV_SX_SHOTS);

// Fields of an effect node besides the player's (`sound_node`).
inline constexpr uint16_t N_SX_SOURCE = 366;  // u16: the request's position offset
inline constexpr uint16_t N_SX_TYPE = 368;    // u8: effect type

// Code addresses of the flight program (file-relative): the comparison of
// the ranking, the far pointer passed for it to the sort (the overlay stub
// that leads to it, a run-time value), the module name of the assertions
// (run-time far address) and the tick callback.
inline constexpr uint32_t KV_SX_CMP = 0x5A75'042A;
inline constexpr far_ptr KV_SX_CMP_STUB = 0x3F6E'0070;
inline constexpr far_ptr KV_SX_MODULE = 0x3ACC'0000;
inline constexpr uint32_t KV_SIM_TICK_CB = 0x0000'02DB;
// sx_init's assertion lines: the table not opened, no memory for the
// ranges, no memory for the rows.
inline constexpr uint16_t SX_LINE_OPEN = 960, SX_LINE_RANGES = 964, SX_LINE_ROWS = 968;

// ---- Start and end --------------------------------------------------------

// Loads the driver, the effect table and the bank and starts the
// manager: 1 when started, 0 when not (skip nonzero: 0 at once).
int16_t sx_init(uint16_t driver_file, uint16_t table_file, uint16_t bank_file, int16_t driver_no, int16_t skip);
// Step 3 of sx_init: the table file read into two near blocks (ranges at
// KV_SX_RANGES, rows at KV_SX_ROWS); a failure is the program's assertion.
void sx_table_read(uint16_t table_file);
// Rows read by the last sx_table_read.
int sx_table_rows();
// Stops the effects and closes the sound driver; nothing before start.
void sx_shutdown();

// ---- The frame ------------------------------------------------------------

// Once per frame: listener is the near offset of the listener's lvec,
// substitute the frame's substitute switch.
void sx_update(uint16_t listener, int16_t substitute);
// Appends the audible requests of a queue of n records to the list of near
// offsets; the number appended.
int16_t sx_collect(uint16_t list, uint16_t queue, int16_t n);
// The ranking's comparison, on two near pointers to request offsets.
int16_t sx_cmp(uint16_t a, uint16_t b);
// Whether the request's costs fit the budgets in use.
int16_t sx_fits(uint16_t request);
// Holds a type's costs on tokens for its hold time.
void sx_release(int16_t type);
void sx_budget_start();
void sx_doppler(uint16_t request, far_ptr node);
void sx_stop_nodes();

// ---- Requests: 1 when queued, else 0 ---------------------------------------
// Type 0..37, position and velocity near offsets of lvec and svec in the
// flight program's data segment, own nonzero for the player's own sounds.
int16_t sx_play(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
int16_t sx_play_rsv(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
int16_t sx_play_ex(int16_t type, uint16_t position, int16_t pitch, uint16_t velocity, uint16_t options, int16_t own);
int16_t sx_play_vol(int16_t type, int16_t volume, int16_t pitch, int16_t own);

// ---- Switches ----------------------------------------------------------------
void sx_stop_all();
void sx_clear_continuous();
void sx_off();
void sx_on();
int16_t sx_is_on();
int16_t sx_enable(int16_t on);

// ---- Kept though nothing calls them ------------------------------------------
int16_t sx_type_valid(int16_t type);
int16_t sx_type_continuous(int16_t type);
int16_t sx_is_mt32();
uint16_t sx_countdown_get();
void sx_wait10();
void sx_nop();
void sx_reserve(int16_t type);
int16_t sx_can_start(uint16_t request);
// Takes up to n tokens of the pool, each started with the duration.
void tok_hold(uint16_t pool, uint16_t ticks, int16_t n);
// The busy tokens of a pool; expired ones are freed.
int16_t tok_busy(uint16_t pool);
// The per-driver set-ups of spacing, pitch-bend mode and rows.
void sx_setup_std();
void sx_setup_m32();
void sx_setup_adl();
void sx_setup_tan();

// The flight program's tick callback: the counter at KV_SIM_TICKS + 1.
void sim_tick_cb();

// ---- Seam to the world's maths and element pools --------------------------
// The distance rule, the vector addition and the element pools live in the
// world folder above this one; it fills these at start-up.
struct sx_world_fns {
  uint32_t (*ldist3)(uint16_t a, uint16_t b) = nullptr;
  uint16_t (*ladd_v)(uint16_t a, uint16_t b) = nullptr;
  uint16_t (*pool_create_near)(uint16_t n, uint16_t size) = nullptr;
  uint16_t (*pool_alloc_zero_near)(uint16_t header) = nullptr;
  void (*pool_free2)(uint16_t header, uint16_t handle) = nullptr;
  uint16_t (*pool_next_near)(uint16_t header, uint16_t handle) = nullptr;
};
extern sx_world_fns sx_world;
