// SNG banks, the flight program's effect sounds read from one chunk file
// into a table of resource images indexed by effect type, and the sound
// operations of TTM animation scripts (the opcode families C0xxh and
// CFxxh), mapped onto the sound API and the player's node operations.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The bank file's tag paths: texts of the flight program's data segment.
inline constexpr uint16_t KV_SNG_PATH_BANK = 0x267A;   // must be present, not read
inline constexpr uint16_t KV_SNG_PATH_SOUND = 0x267F;  // one chunk per sound, in file order
inline constexpr uint16_t KV_SNG_PATH_INFO = 0x2688;   // optional: 2 bytes per sound

inline constexpr int SNG_MAX_SOUNDS = 204;
inline constexpr const char* SNG_MSG_TOO_MANY = "sng_load: more than 204 SNG chunks";

// Reads every sound of the bank (a chunk file's handle or name) with track
// selection for the loaded driver: the bank table, a near block of one far
// pointer per sound in chunk order and a null end, as cur_dgroup:offset; 0
// when the bank chunk is missing or memory runs short (everything read is
// released then). A sound without a track for the driver is a null entry.
// With an info chunk, the info table's near offset goes to snd_sng_inf.
far_ptr sng_load(uint16_t file);
// Frees the sound images up to the first null entry, the table, and the
// info table when snd_sng_inf is set (which is then cleared).
void sng_free(far_ptr table);

// The TTM opcodes of sound.
inline constexpr uint16_t TTM_SND_NAME = 0xC01F;
inline constexpr uint16_t TTM_SND_BANK = 0xC02F;
inline constexpr uint16_t TTM_SND_LOAD = 0xC031;
inline constexpr uint16_t TTM_SND_UNLOAD = 0xC041;
inline constexpr uint16_t TTM_SND_PLAY = 0xC051;
inline constexpr uint16_t TTM_SND_STOP = 0xC061;
inline constexpr uint16_t TTM_SND_PAUSE = 0xC071;
inline constexpr uint16_t TTM_SND_RESUME = 0xC081;
inline constexpr uint16_t TTM_SND_DISABLE = 0xC091;
inline constexpr uint16_t TTM_SND_ENABLE = 0xC0A1;
inline constexpr uint16_t TTM_SND_PRIORITY = 0xC0B2;
inline constexpr uint16_t TTM_SND_HOLD = 0xC0C2;
inline constexpr uint16_t TTM_SND_PITCH_BEND = 0xC0D3;
inline constexpr uint16_t TTM_SND_FADE = 0xC0E3;
inline constexpr uint16_t TTM_SND_CONTROLLER = 0xC0F4;
inline constexpr uint16_t TTM_SND_VOLUME = 0xC102;
inline constexpr uint16_t TTM_SND_REVERB = 0xCF01;
inline constexpr uint16_t TTM_SND_MASTER_VOLUME = 0xCF11;

// Carries out the sound opcode in ttm_op with the instruction's argument
// words a1..a4 and its string argument (a near offset): the operation's
// result, -1 for an opcode that is not a sound operation (nothing done).
// Opcodes naming ids that are not loaded do nothing and give 0.
int32_t ttm_sound_op(int16_t a1, int16_t a2, int16_t a3, int16_t a4, uint16_t text);
