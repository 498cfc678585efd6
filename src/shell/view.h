// The vehicle viewer: a 3D model of an aircraft type or a ship over a sky,
// a ground or deck scene and a shadow, with its name and description; the
// player orbits and zooms the camera with four diamonds and, when
// browsing, steps through the types of one service. The scene work is
// threed's; this module owns the screen, the type choice and the camera.
// Mission shell only; main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Mission shell data segment ---------------------------------------------
inline constexpr uint16_t LM_VW_TABLE = 0x4456;       // u16: aircraft view table handle
inline constexpr uint16_t LM_VW_NAMES = 0x4458;       // u16: near list of far model names, 4 bytes a type
inline constexpr uint16_t LM_VW_COUNT = 0x445A;       // i16: types n
inline constexpr uint16_t LM_VW_TEXT = 0x445C;        // far: the current type's description
inline constexpr uint16_t LM_VW_NAME_BUF = 0x4460;    // u16: near 80-byte name buffer
inline constexpr uint16_t LM_VW_TITLE_WORD = 0x4462;  // u16: the title bar's day word
inline constexpr uint16_t LM_VW_MIN_AIR = 0x4464;     // i16: smallest distance of the aircraft modes
inline constexpr uint16_t LM_VW_CAM_H = 0x4466;       // i16: camera height
inline constexpr uint16_t LM_VW_CAM_D = 0x4468;       // i16: camera distance
inline constexpr uint16_t LM_VW_CAM_B = 0x446A;       // i16: camera bearing (binary angle)
inline constexpr uint16_t LM_VW_SIDE = 0x446C;        // u8
inline constexpr uint16_t LM_VW_SERVICE = 0x446D;     // u8
inline constexpr uint16_t LM_VW_CUR = 0x446E;         // i8: current type
inline constexpr uint16_t LM_VW_LAST = 0x446F;        // i8: type shown last, FFh none
inline constexpr uint16_t LM_VW_AIRCRAFT = 0x4470;    // u8: 1 aircraft mode, 0 ship mode
inline constexpr uint16_t LM_VW_GROUND = 0x09A0;      // u8: ground colour
inline constexpr uint16_t LM_VW_SURFACE = 0x09A2;     // i16: height of the model's surface
inline constexpr uint16_t LM_VW_ANGLE3 = 0x09A4;      // i16: the model's third angle
inline constexpr uint16_t LM_VW_HEADING = 0x09A6;     // i16: the model's heading
inline constexpr uint16_t LM_VW_BASE_H = 0x09A8;      // i16: camera base height
inline constexpr uint16_t LM_VW_BEARING0 = 0x09AA;    // i16: initial bearing
inline constexpr uint16_t LM_VW_MIN = 0x09AC;         // i16: smallest camera distance
inline constexpr uint16_t LM_VW_MAX = 0x09AE;         // i16: largest camera distance
inline constexpr uint16_t LM_VW_ZOOM = 0x09B0;        // i16: zoom step
inline constexpr uint16_t LM_VW_TURN = 0x09B2;        // i16: bearing step of one rotation (data)
inline constexpr uint16_t LM_VW_SKY_XS = 0x09B4;      // i16[4]: the first sky band's x (data)
inline constexpr uint16_t LM_VW_SKY_YS = 0x09BC;      // i16[4]: its y (data)
// File name texts: the view table, the aircraft and ship model names.
inline constexpr uint16_t LM_VW_TABLE_BASE = 0x09CC, LM_VW_TABLE_EXT = 0x09D3;
inline constexpr uint16_t LM_VW_AIR_NAMES = 0x09D7, LM_VW_SHIP_NAMES = 0x09DE;
inline constexpr uint16_t LM_VW_MODULES = 0x43B4;     // u8: the modules byte of the name lists
inline constexpr uint16_t LM_VW_PILOT_DAY = 0x477F;   // u16: the current pilot's word +43
inline constexpr uint16_t LM_VW_PILOT_SIDE = 0x4775;  // u8: the current pilot's side byte +33

// ---- Far data ---------------------------------------------------------------------
inline constexpr far_ptr LM_VW_HS = make_far(0x4D1E, 0x000D);      // the viewer's 11 hotspots
inline constexpr far_ptr LM_MOD_VIEW = make_far(0x4D1E, 0x0000);   // module text of its assertion
inline constexpr far_ptr LM_VWHICH_HS = make_far(0x4BAB, 0x0000);  // the chooser's 4 hotspots
// The renderer's projection centre and its switch word.
inline constexpr far_ptr LM_VW_PROJ_CX = make_far(0x4339, 0x0001);
inline constexpr far_ptr LM_VW_PROJ_CY = make_far(0x4339, 0x0003);
inline constexpr far_ptr LM_VW_PROJ_SWITCH = make_far(0x432F, 0x0008);

inline constexpr int16_t VW_ENTRIES = 11, VWHICH_ENTRIES = 4;
inline constexpr int16_t VW_E_VIEW = 0, VW_E_PANEL = 1, VW_E_ZOOM_IN = 3, VW_E_TURN_LEFT = 4, VW_E_ZOOM_OUT = 5,
                         VW_E_TURN_RIGHT = 6, VW_E_PREV = 8, VW_E_NEXT = 9, VW_E_EXIT = 10;
inline constexpr int16_t VWHICH_E_CANCEL = 3;
inline constexpr int16_t VW_SCREEN = 25, VW_SCREEN_STRINGS = 48;
inline constexpr int16_t VWHICH_SCREEN = 55, VWHICH_SCREEN_STRINGS = 47;
inline constexpr uint16_t VW_LINE_NO_TABLE = 725;

// The aircraft view table's record (through table_load).
inline constexpr uint16_t VWR_HEADING = 0;  // i16: the model's initial heading
inline constexpr uint16_t VWR_HEIGHT = 2;   // i16: height above its surface
inline constexpr uint16_t VWR_SHOWN = 4;    // u16: non-zero when there is a model to show
inline constexpr uint16_t VWR_BYTES = 6;
static_assert(VWR_SHOWN + 2 == VWR_BYTES);

inline constexpr int16_t VW_MAX_AIR = 850;
inline constexpr int16_t VW_MIN_DECK = 375, VW_MIN_FIELD = 350, VW_MIN_SHIP = 4000, VW_MAX_SHIP = 8000;
inline constexpr int16_t VW_DECK_H_SIDE1 = 337, VW_DECK_H = 499;
inline constexpr uint8_t VW_GROUND_SEA = 132, VW_GROUND_LAND = 107;
inline constexpr uint16_t VW_NAME_BYTES = 80;
inline constexpr int16_t VW_TOP_STRIP = 28;

// Code-pointer registry addresses.
inline constexpr uint32_t FA_VW_DRAW_VIEW = 0x0DDD00B5, FA_VW_DRAW_PANEL = 0x0DDD010C, FA_VW_DIAMOND_CB = 0x0DDD0120,
                          FA_VW_DRAW_TEXT = 0x0DDD0286, FA_VW_BTN_CB = 0x0DDD02D4, FA_VW_FRAME = 0x0DDD0BE5,
                          FA_VWHICH_DRAW_WINDOW = 0x05FA0003, FA_VWHICH_BTN_CB = 0x05FA0033,
                          FA_VWHICH_FRAME = 0x05FA005E;
// The screen background that clears to black (the drawing toolkit's).
inline constexpr uint32_t FA_SCREEN_CLEAR_BLACK = 0x2C110902;

void view_vehicle(int16_t type, uint8_t service, uint8_t note);
void view_ship(uint8_t side);
int16_t vwhich_run();
void vw_open(int16_t type, uint8_t aircraft);
void vw_close(int16_t type);
void vw_select(uint8_t force);
int16_t vw_valid(int16_t type);
void vw_camera(uint8_t reset, uint8_t aim);
void vw_render(int16_t top);
// The type's model name as a near copy on the data-segment stack (the
// caller restores dg_sp).
uint16_t vw_model_name(int8_t type);

void vw_draw_view();
void vw_draw_panel();
int16_t vw_diamond_cb();
void vw_draw_text();
int16_t vw_btn_cb();
void vw_frame();
void vwhich_draw_window();
int16_t vwhich_btn_cb();
void vwhich_frame();
int view_codeptrs();
int vwhich_codeptrs();
