// The flight program's 3D view of one frame: camera, light and sky, the
// depth list of statics, planes and ships, ordnance and effects, drawn
// back to front into the cockpit window; a second run of the same body for
// the enhanced view's pass on a saved machine state. Main thread only.
#pragma once

#include <cstdint>

// ---- Flight program data segment ------------------------------------------------
inline constexpr uint16_t RS_VIEW_MODE = 0x19F2;      // i16 the shell's view-mode word
inline constexpr uint16_t RS_LIGHT_PITCH = 0x51D9;    // i16 light angles chosen by the sky
inline constexpr uint16_t RS_LIGHT_HEADING = 0x51DD;
inline constexpr uint16_t RS_FREEZE = 0x18C0;         // i16 freeze countdown of the static gather
inline constexpr uint16_t RS_GROUND_HIDDEN = 0x4380;  // i16 the overcast hid the ground last frame
inline constexpr uint16_t RS_REALISM_GLARE = 0x42C8;  // u8 realism option 0: the sun-glare test
inline constexpr uint16_t RS_NO_CELESTIAL = 0x5BDA;   // u8 nonzero suppresses the celestial bodies
inline constexpr uint16_t RS_SKY_ARG1 = 0x5BDB;       // i16 sky-colour parameters of the sky fill
inline constexpr uint16_t RS_SKY_ARG2 = 0x5BDD;
inline constexpr uint16_t RS_FLAK_CLASS = 0x54B5;     // u8 ordnance class of flak bursts
// Renderer state bytes of the flight program's 3D code segment.
inline constexpr uint32_t RS_LIN_FORCE_CLIP = 0x2A152;
inline constexpr uint32_t RS_LIN_CENTRE_LINE = 0x2A1ED;
inline constexpr uint32_t RS_LIN_EYE_PITCH = 0x2A1BF;
inline constexpr uint32_t RS_LIN_EYE_ROLL = 0x2A1C1;
// Stubs whose run-time far pointers the frame stores (file-relative).
inline constexpr uint32_t RS_STUB_DRAW_OBJECT = 0x3D32'0070;
inline constexpr uint32_t RS_STUB_GROUND_DOTS = 0x3E07'0020;
inline constexpr uint32_t RS_STUB_CELESTIAL = 0x3E1D'002A;

inline constexpr uint32_t RS_SHIP_MAX_DIST = 249999;  // ships farther are not drawn
inline constexpr int32_t RS_FAR_DOT_FACTOR = 128;     // x raw radius: a far dot from here
inline constexpr int32_t RS_CUT_FACTOR = 256;         // x raw radius: not drawn from here
inline constexpr uint16_t RS_AIRCRAFT_DOT_COLOUR = 129; // word of the aircraft record

// Draws the frame's 3D view, then the enhanced view's second pass when it
// opens one.
void render_scene();
// One run of the body; the result of enh_scene_end.
int16_t render_scene_body();
