// The top level's tape operations (module 3AD4): putting a tape into the
// player, reopening it, taking it out and switching tapes; choosing a tape
// at start; offering to save the recording on the temporary tape under a
// name. Tapes are the pilot's files: a tape the player could not play is
// refused with a message naming it before anything is unloaded or loaded.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "flight/time_base.h"
#include "flight/vcr_session.h"

inline constexpr uint16_t VCR_LINE_SAVE_FINISH = 189;      // ending and finishing the tape to save
inline constexpr uint16_t VCR_LINE_LOAD_SCRIPT = 257;      // reading a loaded tape's script
inline constexpr uint16_t VCR_LINE_LOAD_OPEN = 261;        // opening it for playing
inline constexpr uint16_t VCR_LINE_LOAD_RERECORD = 267;    // starting its re-recording
inline constexpr uint16_t VCR_LINE_FLY_ON_FINISH = 340;    // finishing the flight flown on from a tape

// The session's far data of the player paths.
inline constexpr uint32_t VCR_ALERT_LOW_DISK_LIST = 0x3B67'0000;  // message list before the tape list
inline constexpr uint32_t VCR_ALERT_LEAVE = 0x3B63'0000;          // after flying on: leave or back to the player
inline constexpr uint32_t VCR_BUTTONS_LEAVE = 0x3B64'0000;
inline constexpr int16_t VCR_PICK_TITLE = 150;
inline constexpr int16_t VCR_PICK_PROMPT = 151;
inline constexpr int16_t VCR_UI_PAUSED = 4;  // the player's mode: paused (vcr_reopen's result too)
inline constexpr uint32_t VCR_MIN_SAVE_FRAMES = 3;

// Room of the name variables (up to the next variable).
inline constexpr uint16_t VCR_TAPE_NAME_ROOM = 0x4E1A - KV_VCR_TAPE_NAME;
inline constexpr uint16_t VCR_PICK_NAME_ROOM = KV_VCR_RETURN_NAME - KV_VCR_PICK_NAME;
static_assert(VCR_TAPE_NAME_ROOM == 22 && VCR_PICK_NAME_ROOM >= VCR_TAPE_NAME_ROOM);
static_assert(KV_END_PROMPT_DONE - KV_VCR_RETURN_NAME == VCR_TAPE_NAME_ROOM);  // the return name holds it too

// What the pilot is told (trace and standard error): the tape's name and
// the reason. And in an alert too: a save whose replace failed (the chosen
// name and the name the recording is kept as; a refused save says so with
// the tape files' TAPE_MSG_SAVE_REFUSED).
inline constexpr char VCR_MSG_TAPE_REFUSED[] = "The tape %s cannot be played: %s";
inline constexpr char VCR_MSG_NAME_TOO_LONG[] = "the name is too long";
inline constexpr char VCR_MSG_SAVE_FAILED[] = "The recording could not be saved as %s; it is kept as %s.";

// Puts the tape named at the near offset name into the player (director
// request, panel title, script, mission, read stream, re-recording when
// every load re-records, first frame primed) and makes it vcr_tape_name;
// 1. A tape that tape_check refuses, or a name that does not fit
// vcr_tape_name, is refused with a message: 0, nothing changed.
int16_t vcr_load(uint16_t name);
// As vcr_load for the mission already loaded; 4 (the paused player).
int16_t vcr_reopen(uint16_t name);
// Closes the read tape when close is set, ends and unloads the mission and
// frees the tape's script image; 1.
int16_t vcr_unload(int16_t close);
// vcr_unload then vcr_load; a tape that would be refused is refused before
// the loaded one is taken out: 0, the loaded tape stays.
int16_t vcr_switch(uint16_t name, int16_t close);
// Offers to save the recording on the temporary tape: the chosen name (a
// near offset) or 0. Under 3 frames the recording is dropped: its stream,
// when still open, is abandoned and the temporary tape deleted. A saved
// recording is set aside under a free name of its own (when it cannot be,
// the pilot is told and 0 returns with nothing changed, the recording
// still open), ended, finished and put in the chosen name's place in one
// checked replace; when that fails the tape of that name stays as it is,
// the recording stays where it was set aside, the pilot is told and 0
// returns with the recording finished (see vcr_offer_save_finished).
uint16_t vcr_offer_save();
// Whether the last vcr_offer_save finished the recording: it has nothing
// left to save. A session starts with no offer made.
bool vcr_offer_save_finished();
// Whether the last vcr_offer_save dropped the recording (under 3 frames):
// there is nothing left to finish either.
bool vcr_offer_save_dropped();
void vcr_offer_save_reset();
// The low-disk warning, then the tape list: the chosen name copied to
// vcr_pick_name (its offset), or 0 (cancelled, or a name that does not fit
// vcr_tape_name, which it goes to next: the pilot is told).
uint16_t vcr_choose_tape();

// A pending director request becomes director mode and is cleared.
void vcr_take_director_request();
// Whether a tape loaded now starts a re-recording on the temporary tape:
// every load re-records, or a pending director request turns that on.
bool vcr_load_rerecords();
// Tells the pilot (trace line and standard error).
void vcr_tell(const std::string& text);
