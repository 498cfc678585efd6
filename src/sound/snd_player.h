// The DOS programs' music and effects player, ticked on the audio thread.
//
// Its state is the player block in the running program's memory (or at the
// test address when no program runs) and the sound nodes it plays; it talks
// to the AdLib driver (adl_driver.h) on the image whose address the block
// holds. Operations marked M take the audio mutex for their whole work.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- `player_block` (decimal offsets) ------------------------------------
inline constexpr uint16_t PB_NODES = 399;          // 16 far_ptr, highest priority first
inline constexpr uint16_t PB_SAMPLE_NODE = 463;    // far_ptr
inline constexpr uint16_t PB_MAP = 527;            // 16 bytes: virtual channel, FFh free
inline constexpr uint16_t PB_FIXED = 543;          // 16 bytes (remap work)
inline constexpr uint16_t PB_RANK = 559;           // 16 bytes
inline constexpr uint16_t PB_GIVEN = 575;          // 16 bytes
inline constexpr uint16_t PB_NEW_MAP = 591;        // 16 bytes
inline constexpr uint16_t PB_CHECKPOINT = 607;     // copy of 543..606
inline constexpr uint16_t PB_OWNER_NODE = 671;     // 16 far_ptr
inline constexpr uint16_t PB_OWNER_CH = 735;       // 16 bytes, 0Fh none
inline constexpr uint16_t PB_QUEUED_VOL = 815;     // 16 bytes, FFh none
inline constexpr uint16_t PB_FF_MUTES = 831;       // 15 bytes (fast-forward work)
inline constexpr uint16_t PB_CONV_OFFSETS = 846;   // 16 u16 (header conversion work)
inline constexpr uint16_t PB_CONV_PRIORITY = 878;  // u8
inline constexpr uint16_t PB_LOCK = 879;           // u16 service lock count
inline constexpr uint16_t PB_DRIVER = 881;         // far_ptr driver image
inline constexpr uint16_t PB_DEVICE = 885;         // u8
inline constexpr uint16_t PB_VOICES = 888;         // u8
inline constexpr uint16_t PB_SAMPLES = 889;        // u8
inline constexpr uint16_t PB_SLOT16 = 890;         // u8 sequencing work: slot x 16
inline constexpr uint16_t PB_DEFAULT_REVERB = 891; // u8 0..10
inline constexpr uint16_t PB_LO = 892;             // u16
inline constexpr uint16_t PB_HI = 894;             // u16
inline constexpr uint16_t PB_CHECK_FREE = 898;     // u8
inline constexpr uint16_t PB_REMAP = 899;          // u8
inline constexpr uint16_t PB_VOL_SCAN = 901;       // u8
inline constexpr uint16_t PB_FAST_FORWARD = 904;   // u8
inline constexpr uint16_t PB_SIZE = 905;
static_assert(PB_FAST_FORWARD + 1 == PB_SIZE);
inline constexpr int PLAYER_SLOTS = 16;

// ---- `sound_node` (decimal offsets, 378 bytes) ----------------------------
inline constexpr uint16_t N_TRACK_PTR = 8;      // far_ptr to the field holding T
inline constexpr uint16_t N_POS = 12;           // 16 u16, 0 ended
inline constexpr uint16_t N_SAVED_POS = 44;     // 16 u16
inline constexpr uint16_t N_DELAY = 76;         // 16 u16, bit 15 extended wait
inline constexpr uint16_t N_SAVED_DELAY = 108;  // 16 u16
inline constexpr uint16_t N_CHAN = 140;         // 16 bytes, FFh end, FEh disabled
inline constexpr uint16_t N_STATUS = 156;       // 16 bytes
inline constexpr uint16_t N_SAVED_STATUS = 172; // 16 bytes
inline constexpr uint16_t N_BEND = 188;         // 15 u16, bit 15 sustain
inline constexpr uint16_t N_VOICES = 218;       // 15 bytes: voices | priority << 4
inline constexpr uint16_t N_MODULATION = 233;   // 15 bytes
inline constexpr uint16_t N_PAN = 248;          // 15 bytes
inline constexpr uint16_t N_CH_VOLUME = 263;    // 15 bytes
inline constexpr uint16_t N_PROGRAM = 278;      // 15 bytes
inline constexpr uint16_t N_LAST_NOTE = 293;    // 15 bytes
inline constexpr uint16_t N_FLAGS = 308;        // 15 bytes: bit 0 fixed, bit 1 direct
inline constexpr uint16_t N_C78 = 323;          // 15 bytes: flag | mute count << 4
inline constexpr uint16_t N_CUE = 338;          // u16
inline constexpr uint16_t N_TICKS = 340;        // u16
inline constexpr uint16_t N_SAVED_TICKS = 342;  // u16
inline constexpr uint16_t N_STATE = 344;        // u8, FFh not in the player
inline constexpr uint16_t N_PLAY = 345;         // u8 0 stopped, 1 playing, 2 all fixed
inline constexpr uint16_t N_HOLD = 346;         // u8
inline constexpr uint16_t N_KEEP_PRIORITY = 347;
inline constexpr uint16_t N_PRIORITY = 348;
inline constexpr uint16_t N_LOOP = 349;
inline constexpr uint16_t N_VOLUME = 350;       // 0..127
inline constexpr uint16_t N_REVERB = 351;       // 7Fh default
inline constexpr uint16_t N_FADE_TARGET = 352;  // bit 7: stop at the end
inline constexpr uint16_t N_FADE_INTERVAL = 353;
inline constexpr uint16_t N_FADE_COUNT = 354;
inline constexpr uint16_t N_FADE_STEP = 355;
inline constexpr uint16_t N_PAUSE = 356;
inline constexpr uint16_t N_SAMPLE = 357;       // track + 1, bit 7 playing
inline constexpr uint16_t N_IMAGE = 358;        // far_ptr (sound API)
inline constexpr uint16_t N_TRACKS = 362;       // far_ptr T (sound API)
inline constexpr uint16_t N_CHAIN = 370;        // far_ptr (sound API)
inline constexpr uint16_t N_SIZE = 378;
static_assert(N_CHAIN + 8 == N_SIZE);
inline constexpr uint8_t NODE_IDLE = 0xFF;

// Where the player block is: pl_seg 0 means no player is attached.
extern uint16_t pl_seg;
extern uint16_t pl_delta;
extern uint16_t test_seg;
extern uint16_t test_delta;
extern uint32_t snd_dbg_restarts;

// Block and node bytes (offsets wrap within the segment).
inline uint32_t pb_lin(uint16_t off) { return seg_lin(pl_seg, static_cast<uint16_t>(pl_delta + off)); }
inline uint8_t pb_rd8(uint16_t off) { return fp_rd8(pl_seg, static_cast<uint16_t>(pl_delta + off)); }
inline uint16_t pb_rd16(uint16_t off) { return fp_rd16(pl_seg, static_cast<uint16_t>(pl_delta + off)); }
inline far_ptr pb_rd32(uint16_t off) { return fp_rd32(pl_seg, static_cast<uint16_t>(pl_delta + off)); }
inline void pb_wr8(uint16_t off, uint8_t v) { fp_wr8(pl_seg, static_cast<uint16_t>(pl_delta + off), v); }
inline void pb_wr16(uint16_t off, uint16_t v) { fp_wr16(pl_seg, static_cast<uint16_t>(pl_delta + off), v); }
inline void pb_wr32(uint16_t off, far_ptr v) { fp_wr32(pl_seg, static_cast<uint16_t>(pl_delta + off), v); }
inline uint8_t nd_rd8(far_ptr n, unsigned off) { return fp_rd8(far_seg(n), static_cast<uint16_t>(far_off(n) + off)); }
inline uint16_t nd_rd16(far_ptr n, unsigned off) { return fp_rd16(far_seg(n), static_cast<uint16_t>(far_off(n) + off)); }
inline far_ptr nd_rd32(far_ptr n, unsigned off) { return fp_rd32(far_seg(n), static_cast<uint16_t>(far_off(n) + off)); }
inline void nd_wr8(far_ptr n, unsigned off, uint8_t v) { fp_wr8(far_seg(n), static_cast<uint16_t>(far_off(n) + off), v); }
inline void nd_wr16(far_ptr n, unsigned off, uint16_t v) { fp_wr16(far_seg(n), static_cast<uint16_t>(far_off(n) + off), v); }
inline void nd_wr32(far_ptr n, unsigned off, far_ptr v) { fp_wr32(far_seg(n), static_cast<uint16_t>(far_off(n) + off), v); }
inline far_ptr pb_slot(int i) { return pb_rd32(static_cast<uint16_t>(PB_NODES + 4 * i)); }

// The scaled volume sent as controller 7 for channel volume cv in a node of
// volume nv.
uint8_t scaled_volume(uint8_t cv, uint8_t nv);
// One driver message to the player's driver image; returns the reply.
struct drv_args;
void player_drv(uint16_t code, uint16_t w0, uint16_t w1, drv_args* reply = nullptr);

// ---- Player ------------------------------------------------------------------
uint16_t player_attach(far_ptr image);       // M
uint16_t player_init(far_ptr patches);       // M
void player_terminate();                     // M
void player_set_test_base(uint16_t seg, uint16_t off);
void player_service();                       // M
int player_test_listed(far_ptr node);
int player_slot_of(far_ptr node);            // -1 when not listed
void p_unlink(far_ptr node);
bool p_insert(far_ptr node);                 // false: did not fit
enum class vol_mode { now, queued };
void p_set_node_volume(far_ptr node, uint8_t v, vol_mode mode);

void snd_node_play(far_ptr node, uint16_t flag);                      // M
void snd_node_stop(far_ptr node);                                     // M
void snd_node_volume(far_ptr node, uint8_t volume);                   // M
void snd_node_fade(far_ptr node, uint8_t target, uint8_t interval, uint8_t step);  // M
void snd_node_pause(far_ptr node, uint16_t on);                       // M
void snd_node_hold(far_ptr node, uint8_t value);
void snd_node_set_priority(far_ptr node, uint8_t priority);           // M
void snd_node_pitch_bend(far_ptr node, uint16_t bend, uint16_t channel);              // M
void snd_node_controller(far_ptr node, uint8_t controller, uint8_t value, uint16_t channel);  // M
uint16_t snd_player_master_volume(uint8_t value);                    // M
uint16_t snd_default_reverb(uint8_t value);                          // M
// Kept though nothing calls them.
uint8_t snd_node_signal(far_ptr node);
uint16_t snd_get_cue(far_ptr node);
uint16_t snd_get_position(far_ptr node, uint16_t* minutes);
uint16_t snd_sound_on(uint8_t value);                                // M
void snd_node_mute_all(far_ptr node, uint16_t on);                   // M
void p_lock(uint16_t flag);

// ---- Sequencing (snd_seq.cpp) and remapping (snd_remap.cpp) ------------------
void p_play(far_ptr node, uint16_t flag);
void p_sequence(far_ptr node, uint16_t slot);
void snd_node_restore(far_ptr node);
void p_remap();
void setup_channel(uint8_t k, far_ptr node, uint8_t c);

// Detaches the sound service from the host and forgets the player's block
// (every program end).
void snd_host_detach();
// Forgets the block, the test address and the restart count.
void player_test_reset();
