// Scene assembly of the flight program: the depth list of what the 3D view
// can show in a frame. The static world (statics, the items of groups and
// the tiles of field groups) is gathered into the front of the list and
// rebuilt only when the eye has moved far enough; moving objects are
// appended each frame; the list is drawn back to front through the depth
// tree of sort_tree.h. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Variables of the flight program's data segment.
inline constexpr uint16_t KV_SCENE_INSTANCE = 0x3666;   // shape_instance (22 bytes) that draw_object draws
inline constexpr uint16_t KV_SCENE_STATE_PTR = 0x367A;  // near: the instance's state pointer
inline constexpr uint16_t KV_SCENE_REBUILD = 0x3680;    // i16: force a static rebuild at the next gather
inline constexpr uint16_t KV_SCENE_VIEW = 0x3682;       // near: the frame's render_view
inline constexpr uint16_t KV_SCENE_LAST_EYE = 0x3688;   // lvec: eye position at the last rebuild
inline constexpr uint16_t KV_SCENE_FRONT = 0x3694;      // far: next free entry at the front
inline constexpr uint16_t KV_SCENE_BACK = 0x3698;       // far: lowest used entry at the back
inline constexpr uint16_t KV_SCENE_CANDIDATE = 0x369C;  // far: the candidate being tested
inline constexpr uint16_t KV_SCENE_FLOOR = 0x36A0;      // i32: distance floor of very large statics (image data)
inline constexpr uint16_t KV_SCENE_FLAT_CURSOR = 0x36A4;  // far: output cursor of the flatten walk
inline constexpr uint16_t KV_SCENE_DRAW_FN = 0x36CC;    // far code: per-entry draw routine, 0 the default
inline constexpr uint16_t KV_SCENE_AFTER_FN = 0x36D0;   // far code: called after the layered statics, 0 none
inline constexpr uint16_t KV_SCENE_LAYERED = 0x36DA;    // i16: layered statics at the front
inline constexpr uint16_t KV_SCENE_DISTANT = 0x36DC;    // i16: distance statics after them
inline constexpr uint16_t KV_DRAWN_COUNT = 0x06B7;      // i16: objects drawn (the recorder polls on even counts)
inline constexpr uint16_t KV_RNG_INDEX = 0x5822;        // i16: index word of the random table
inline constexpr uint16_t KV_SORT_VIEW = 0x437E;        // near: the render_view the sort arbitration reads
// The 256-word random table of the flight program.
inline constexpr uint32_t KV_RNG_TABLE_LIN = 0x3C0D0;

// scene_entry: the object and its sort key (distance, or its shape's layer).
inline constexpr uint16_t SENTRY_OBJ = 0;  // far
inline constexpr uint16_t SENTRY_KEY = 4;  // i32
inline constexpr uint16_t SCENE_ENTRY_SIZE = 8;
static_assert(SENTRY_KEY + 4 == SCENE_ENTRY_SIZE);

// Expanded-item records from the record arena: bytes +1..+21 as the macro
// item's, then for the 30-byte record its group, item index, FFh and misc
// class.
inline constexpr uint16_t XREC_GROUP = 22;       // far
inline constexpr uint16_t XREC_ITEM = 26;        // i16
inline constexpr uint16_t XREC_MARK = 28;        // u8 FFh
inline constexpr uint16_t XREC_MISC_CLASS = 29;  // u8: objtype_class of the misc type
inline constexpr uint16_t XREC30_SIZE = 30;
inline constexpr uint16_t XREC40_SIZE = 40;
static_assert(XREC_MISC_CLASS + 1 == XREC30_SIZE);
inline constexpr uint16_t XREC_HI_CLASS = 0x18;  // high byte of the class word: angles form and bit 12
inline constexpr uint16_t XREC_FIELD_CLASS = 0x1801;

// Object class word bits the scene reads.
inline constexpr uint16_t OBJ_SKIP_ONCE = 0x0100;  // bit 8: skipped once, then cleared
inline constexpr uint16_t OBJ_EXPANDED = 0x1000;   // bit 12: a record of the arena
inline constexpr uint16_t OBJ_NOT_DRAWN = 0x2000;  // bit 13
inline constexpr uint16_t OBJ_DESTROYED = 0x0040;  // bit 6 of an expanded item

// Draw types (low 5 bits of the class word).
inline constexpr uint16_t DT_PLANE = 3, DT_SHIP = 4, DT_ORDNANCE = 5, DT_SHADOW = 11, DT_SMOKE = 12,
                          DT_SHIP_LIKE = 13, DT_EFFECT = 14, DT_PARACHUTE = 15, DT_ITEM_A = 16, DT_ITEM_B = 17,
                          DT_FAR_DOT = 18;

// Gather ranges.
inline constexpr uint32_t SCENE_NEAR_RANGE = 2000000;
inline constexpr uint32_t SCENE_BIG_RANGE = 4000000;   // plus the static's world radius
inline constexpr uint32_t SCENE_GROUP_RANGE = 1300000;
inline constexpr int32_t SCENE_BIG_RADIUS = 4999999;   // radius above which the floor at 36A0h applies

// The view at 3682h, each valid mode-0 class's distance limit for the
// eye's altitude, and the record arena emptied.
void scene_begin(uint16_t view);
// Whether obj (far) at distance from the eye is visible by its shape's
// class; pos is the far pointer of its position lvec.
bool class_visible(far_ptr obj, uint32_t distance, far_ptr pos, int16_t is_static);
// Rebuilds or refreshes the static part of the depth list; freeze nonzero
// keeps the eye's movement from causing a rebuild.
void scene_gather_static(int16_t freeze);
void scene_force_rebuild();
// 1 (and 3688h moved to the eye) when the eye is farther than 36C4h from
// 3688h.
int16_t scene_eye_moved(uint16_t view);
// 1 when the moving object was appended.
int16_t scene_add_dynamic(far_ptr obj);
int16_t list_add(far_ptr obj, int32_t key);
// Draws the layered statics, calls the routine at 36D0h, then the rest
// through the depth tree.
void scene_draw();
