// The flight program's views and cameras: the view record applied each
// frame (view_update), the cockpit and outside views, the orbit cameras
// with their servos and ten user presets, the trail camera that replays
// the player's path, the free camera, the next-object camera and the
// weapon camera that rides a released bomb, rocket or torpedo. The camera
// object these routines move is what the 3D view is attached to in the
// outside views. Everything here runs in the frame's view update or the
// simulation step; nothing depends on how often frames are drawn. Main
// thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Variables of the flight program's data segment -----------------------------
// (the current view 5EBBh and the watched object 5E4Bh are KV_CUR_VIEW and
// KV_VIEW_TARGET of flight/vcr_views.h; the weapon camera's links 00F0h,
// 00F4h, 3C6Ah, 3C6Eh and 1AFEh are in sim/ordnance.h)
inline constexpr uint16_t VW_INSIDE = 0x19F2;        // i16: 1 in views 0-5
inline constexpr uint16_t VW_KIND = 0x19F6;          // i16: 0 front, 1 cockpit, 2 view 1, 3 outside
inline constexpr uint16_t VW_CAM_FN = 0x1AF4;        // u32: far code pointer of the camera routine
inline constexpr uint16_t VW_RESETUP = 0x1AF8;       // i16: set the view up again at the next update
inline constexpr uint16_t VW_OVERRIDE = 0x1AFA;      // i16: forced commands replace the record
inline constexpr uint16_t VW_FORCED_CMD = 0x1AFC;    // i16: -1 none
inline constexpr uint16_t VW_HIT_REQUEST = 0x1AFE;   // u8: the watched weapon hit something
inline constexpr uint16_t VW_DOWN_REQUEST = 0x1AFF;  // u8: the player is down
inline constexpr uint16_t VW_CMD_VIEWS = 0x1B00;     // 2 x 7 i8: views of commands 21-27
inline constexpr uint16_t VW_LOOK_TABLE = 0x1B0E;    // 2 x 9 i8: views by look direction
inline constexpr uint16_t VW_OUTSIDE = 0x1B20;       // i16: 0 inside, 1 outside half of the tables
inline constexpr uint16_t VW_LOOK_MOVED = 0x1B22;    // i16
inline constexpr uint16_t VW_LOOK_HELD = 0x1B24;     // i16
inline constexpr uint16_t VW_PAN = 0x1B26;           // i16: the free orbit pan is active
inline constexpr uint16_t VW_WANTED = 0x1B28;        // i16: -1 none, -2 end the weapon camera
inline constexpr uint16_t VW_LAST_FRAME = 0x1B2C;    // i32: recording frame of the last update
inline constexpr uint16_t VW_HEAD_PITCH = 0x1B2C;    // i16 + 4 x view: cockpit view pitch (views 1-5)
inline constexpr uint16_t VW_HEAD_HEADING = 0x1B2E;  // i16 + 4 x view: cockpit view heading
inline constexpr uint16_t VW_BASE_VEC_PTR = 0x3714;  // u16: near pointer of the free camera's base vector
inline constexpr uint16_t VW_LIST_POS = 0x3B01;      // i16: object list position of next_view_object
inline constexpr uint16_t VW_WCOPY_ORBIT = 0x3CCC;   // view_block of the weapon copy
inline constexpr uint16_t VW_TRAIL_DELAY = 0x5E32;   // i16 frames
inline constexpr uint16_t VW_TRAIL_REPLAY = 0x5E34;  // i16
inline constexpr uint16_t VW_TRAIL_WRITE = 0x5E36;   // i16
inline constexpr uint16_t VW_WCAM_RET_TARGET = 0x5E38;  // u16
inline constexpr uint16_t VW_WCAM_RET_VIEW = 0x5E3A;    // i16: -1 none remembered
inline constexpr uint16_t VW_WCAM_ON = 0x5E3C;       // u8
inline constexpr uint16_t VW_MOTION = 0x5E3D;        // lvec: free-camera motion of this frame
inline constexpr uint16_t VW_SAVED_VIEW = 0x5E49;    // u16: the 3D view the camera drives
inline constexpr uint16_t VW_SAVED_EYE = 0x5E4D;     // u16: what it was attached to before
inline constexpr uint16_t VW_CAM = 0x5E4F;           // the camera object (shape instance)
inline constexpr uint16_t VW_CAM_POS = 0x5E51;       // lvec
inline constexpr uint16_t VW_CAM_ANGLES = 0x5E5D;    // angles3
inline constexpr uint16_t VW_CAM_PITCH = 0x5E5D;
inline constexpr uint16_t VW_CAM_ROLL = 0x5E5F;
inline constexpr uint16_t VW_CAM_HEADING = 0x5E61;
inline constexpr uint16_t VW_ORBIT_DIST = 0x5E65;     // i16
inline constexpr uint16_t VW_ORBIT_HEADING = 0x5E67;  // i16, relative to the object's heading
inline constexpr uint16_t VW_ORBIT_ROLL = 0x5E69;     // i16
inline constexpr uint16_t VW_ORBIT_PITCH = 0x5E6B;    // i16
inline constexpr uint16_t VW_SERVO_DIST = 0x5E6D;     // servo_rec x 4
inline constexpr uint16_t VW_SERVO_HEADING = 0x5E7F;
inline constexpr uint16_t VW_SERVO_ROLL = 0x5E91;
inline constexpr uint16_t VW_SERVO_PITCH = 0x5EA3;
inline constexpr uint16_t VW_FIRST_EVENT = 0x5EB5;    // i16: 1 until view 25 is first used
static_assert(VW_CAM_POS - VW_CAM == 2 && VW_CAM_ANGLES - VW_CAM_POS == 12 && VW_CAM_HEADING - VW_CAM_PITCH == 4);
static_assert(VW_ORBIT_PITCH + 2 == VW_SERVO_DIST);

// servo_rec, 18 bytes.
inline constexpr uint16_t SERVO_ACC_LIMIT = 0;   // i16
inline constexpr uint16_t SERVO_ACC_STEP = 2;    // i16
inline constexpr uint16_t SERVO_SNAP = 4;        // u16
inline constexpr uint16_t SERVO_VALUE = 6;       // i16
inline constexpr uint16_t SERVO_TARGET = 8;      // i16
inline constexpr uint16_t SERVO_VEL = 10;        // i16
inline constexpr uint16_t SERVO_ACC = 12;        // i16
inline constexpr uint16_t SERVO_SPEED = 14;      // i16: maximum speed
inline constexpr uint16_t SERVO_SHIFT = 16;      // u8
inline constexpr uint16_t SERVO_BYTES = 18;
static_assert(SERVO_SHIFT + 2 == SERVO_BYTES);
static_assert(VW_SERVO_HEADING - VW_SERVO_DIST == SERVO_BYTES && VW_SERVO_ROLL - VW_SERVO_HEADING == SERVO_BYTES &&
              VW_SERVO_PITCH - VW_SERVO_ROLL == SERVO_BYTES && VW_SERVO_PITCH + SERVO_BYTES == VW_FIRST_EVENT);

// Orbit preset records, 24 bytes. The records of views 6-11 are taken to
// lie at 1968h + 24 x view (they end where view 25's first record begins).
inline constexpr uint16_t VW_ORBIT_PRESETS = 0x1968;
inline constexpr uint16_t VW_EVENT_PRESET_FIRST = 0x1A88;  // view 25, first use
inline constexpr uint16_t VW_EVENT_PRESET = 0x1AA0;        // view 25 afterwards
inline constexpr uint16_t OPRE_SPEED = 0;   // i16 x 4: pitch, roll, heading, distance servos
inline constexpr uint16_t OPRE_SHIFT = 8;   // u8 at +8, +10, +12, +14
inline constexpr uint16_t OPRE_PITCH = 16;
inline constexpr uint16_t OPRE_ROLL = 18;
inline constexpr uint16_t OPRE_HEADING = 20;
inline constexpr uint16_t OPRE_DIST = 22;
inline constexpr uint16_t OPRE_BYTES = 24;
static_assert(OPRE_DIST + 2 == OPRE_BYTES);
static_assert(VW_ORBIT_PRESETS + OPRE_BYTES * 12 == VW_EVENT_PRESET_FIRST);
static_assert(VW_EVENT_PRESET_FIRST + OPRE_BYTES == VW_EVENT_PRESET);
// view_presets (1AB8h, the user presets of views 12-21), addressed by view.
inline constexpr uint16_t VW_PRESETS_BY_VIEW = 0x1A70;
inline constexpr uint16_t VW_PRESET_BYTES = 6;  // i16 pitch, heading, distance
static_assert(VW_PRESETS_BY_VIEW + VW_PRESET_BYTES * 12 == 0x1AB8);
static_assert(VW_EVENT_PRESET + OPRE_BYTES == 0x1AB8);

// The trail ring in the flight program's far data (file-relative segment).
inline constexpr uint16_t VW_TRAIL_SEG = 0x3C73;
inline constexpr uint16_t VW_TRAIL_ANGLES = 0x0016;  // angles3 x 100
inline constexpr uint16_t VW_TRAIL_POS = 0x026E;     // lvec x 100
inline constexpr int16_t VW_TRAIL_LEN = 100;
static_assert(VW_TRAIL_ANGLES + 6 * VW_TRAIL_LEN == VW_TRAIL_POS);
// The preset-stored message, far text at 3C73h:0000h.
inline constexpr uint32_t VW_PRESET_MSG = 0x3C73'0000;

// The weapon copy (an object record at 3C6Eh) and its orbit record.
inline constexpr uint16_t VW_WCOPY = 0x3C6E;
inline constexpr uint16_t VW_WCOPY_HEAD_BYTES = 24;
inline constexpr uint16_t VW_WCOPY_SPARE = 100;  // u8 cleared at take and release
static_assert(VW_WCOPY + 94 == VW_WCOPY_ORBIT && VW_WCOPY_ORBIT + 12 == 0x3CD8);
inline constexpr uint16_t WITEM_FLAGS = 24;        // u16 of the ordnance item: bit 15 watched
inline constexpr uint16_t WITEM_WATCHED = 0x8000;
inline constexpr uint32_t WCAM_MAX_AGE = 3200;     // sim_time units after the release

// The six camera routines (file-relative far addresses).
inline constexpr uint32_t VW_FN_ORBIT_PAN = 0x1C30'01FC;
inline constexpr uint32_t VW_FN_ORBIT_REL = 0x1C30'05C1;
inline constexpr uint32_t VW_FN_ORBIT_ABS = 0x1C30'05FC;
inline constexpr uint32_t VW_FN_ATTACH = 0x1C30'0638;
inline constexpr uint32_t VW_FN_TRAIL = 0x1C30'0668;
inline constexpr uint32_t VW_FN_FREECAM = 0x1C30'06A3;

// Views.
inline constexpr int16_t VIEW_FRONT = 0;
inline constexpr int16_t VIEW_LAST_INSIDE = 5;
inline constexpr int16_t VIEW_ORBIT_REL = 7;
inline constexpr int16_t VIEW_OWN_ORBIT = 22;
inline constexpr int16_t VIEW_TRAIL = 23;
inline constexpr int16_t VIEW_FREE = 24;
inline constexpr int16_t VIEW_EVENT = 25;
inline constexpr int16_t VW_MIN_ALT = 100;  // outside cameras stay at this altitude or more

// Result bits of view_update.
inline constexpr uint16_t VIEW_NEW = 0x0001;
inline constexpr uint16_t VIEW_MOVED = 0x0004;

// ---- The view update ---------------------------------------------------------------
uint16_t view_update(uint16_t rec);
int16_t view_input_pending(uint16_t rec);
int16_t view_get();
uint16_t view_outside_target();
void view_force_cmd(int16_t cmd);
void view_override_set(int16_t on);
void views_init();
// view_presets from / to an open file (size 10, count 6); the count read
// or written.
uint16_t views_save(uint16_t h);
uint16_t views_load(uint16_t h);
void view_set_head(uint16_t view);
void view_preset(int16_t view);
uint16_t next_view_object();

// ---- Servos and orbit cameras ------------------------------------------------------
void servo_init(uint16_t servo);
int16_t servo_step(uint16_t servo);
void servos_snap();
void orbit_servo_place(uint16_t obj);
int16_t orbit_ground_clamp(int16_t pitch, int16_t distance);
void orbit_place_around(uint16_t obj);
void orbit_store(uint16_t obj);
void orbit_pan_frame();
void orbit_frame_rel();
void orbit_frame_abs();
void cam_attach_target();
void trail_frame();
void freecam_frame();
void trail_record(uint16_t obj);

// ---- Weapon camera -----------------------------------------------------------------
void wcam_note_weapon(far_ptr item);
uint16_t wcam_object();
void wcam_release();
int16_t wcam_is_active();

// Registers the six camera routines; the count.
int views_codeptrs();
