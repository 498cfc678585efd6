// The flight camera of the flight program (module of the frame drawing):
// the camera record that follows the player's plane, the flight's 3D view
// built on it at mission start and freed at its end, and the object
// reference the view is attached to. Main thread only.
#pragma once

#include <cstdint>

// ---- Variables of the flight program's data segment ---------------------------
inline constexpr uint16_t KV_CAMERA_REC = 0x4368;     // the camera: the eye the main view is built on
inline constexpr uint16_t KV_CAMERA_POS = 0x436A;     // lvec: its position
inline constexpr uint16_t KV_CAMERA_ANGLES = 0x4376;  // angles3: pitch, roll, heading
inline constexpr uint16_t KV_MAIN_VIEW = 0x437E;      // u16: the flight's 3D view (render_view)
inline constexpr uint16_t KV_MAIN_VIEW_COPY = 0x43D8; // u16: the same handle, read by the sound frame
inline constexpr uint16_t KV_VIEW_WINDOW = 0x06AD;    // 4 x i16: the 3D window (x, y, w, h)
inline constexpr uint16_t KV_VIEW_START_POS = 0x582C; // lvec: the camera position at mission start
// The shade-class table the main view draws with.
inline constexpr uint16_t MAIN_VIEW_SHADES = 0x4092;
static_assert(KV_CAMERA_POS - KV_CAMERA_REC == 2);
static_assert(KV_CAMERA_ANGLES - KV_CAMERA_POS == 12);

// The type record's pilot's eye (svec), relative to the plane.
inline constexpr uint16_t AC_EYE_OFFSET = 119;

// Camera position and angles from the object; in view 0 (the front
// cockpit) the pilot's eye offset, turned with the object, is added.
void camera_follow(uint16_t obj);
// The object reference of the main view (its eye's word plus 2: the
// camera position once view_setup has run).
uint16_t camera_obj_ref();
// Mission start: builds the main view on the camera and the scene on it.
void view_setup();
// Mission end: frees the main view.
void kv_view_free();
