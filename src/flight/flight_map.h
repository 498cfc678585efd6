// The in-flight map: a modal screen over the game with the area's map
// picture, a grid, icons for the player, the home base or the other
// flights, ships and places, and the map target (a destination the player
// sets with the pointer, read by the autopilot's time skip and stored on
// tapes). Its route button plays the planned route dot by dot with an
// information box at each point. While the map is up the simulation does
// not run. It also owns the map target record, which the rest of the game
// reads through map_target. All state is the flight program's own data
// (KV data-segment offsets below); world positions are lvec (three i32,
// x east, y north, altitude, in quarter feet). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Projection ------------------------------------------------------------------
inline constexpr int32_t MAP_UNITS_PER_MILE = 21128;   // world units
inline constexpr int32_t MAP_UNITS_PER_FOOT = 4;
inline constexpr int32_t MAP_SPAN_MILES = 1200;        // shown in MAP_SPAN_PX pixels
inline constexpr int32_t MAP_SPAN_PX = 147;
inline constexpr int16_t MAP_CENTRE_X = 99, MAP_CENTRE_Y = 89;  // the world origin
inline constexpr int16_t MAP_SQ_X = 26, MAP_SQ_Y = 16, MAP_SQ_SIZE = 145;
inline constexpr int16_t MAP_GRID_STEP = 12, MAP_GRID_LINES = 13;
// The pointer inside the square for the D key (inclusive bounds).
inline constexpr int16_t MAP_PICK_X1 = 27, MAP_PICK_X2 = 172, MAP_PICK_Y1 = 17, MAP_PICK_Y2 = 162;

// ---- The map target (KV data segment) ------------------------------------------------
inline constexpr uint16_t KV_MAP_TARGET = 0x521C;      // lvec
inline constexpr uint16_t KV_MAP_TARGET_ALT = 0x5224;  // i32: its altitude component
inline constexpr uint16_t KV_MAP_TARGET_SET = 0x5228;  // u8: 1 a target is set
static_assert(KV_MAP_TARGET + 12 == KV_MAP_TARGET_SET);
// The target's altitude follows the player's, never below this.
inline constexpr int32_t MAP_TARGET_MIN_ALT = 2500;

// ---- Other variables the map uses ----------------------------------------------------
inline constexpr uint16_t KV_MAP_ICON_SET = 0x521A;      // u16: icon bitmap set while the map is up
inline constexpr uint16_t KV_MAP_MISSION_TYPE = 0x477C;  // u8
inline constexpr uint16_t KV_MAP_AREA = 0x477D;          // u8: names the area picture
inline constexpr uint16_t KV_MAP_TYPE4_TEXT = 0x4749;    // far text: point 0 of mission type 4
inline constexpr uint16_t KV_MAP_FLIGHTS = 0x4753;       // u16: flight_rec table
inline constexpr uint16_t KV_MAP_FLIGHT_COUNT = 0x476B;  // i16
inline constexpr uint16_t KV_MAP_PLACES = 0x4755;        // u16: 32-byte place records
inline constexpr uint16_t KV_MAP_PLACE_COUNT = 0x476E;   // i16
inline constexpr uint16_t KV_MAP_WORLD_POS = 0x5146;     // far: 22-byte world-position entries
inline constexpr uint16_t KV_MAP_BASE_PALETTE = 0x408A;  // far: the flight's palette
inline constexpr uint16_t KV_MAP_REDRAW_PAGES = 0x4090;  // u8: full redraws still to come
inline constexpr uint16_t KV_MAP_PENDING = 0x0B80;       // u8: the input poll's pending request
inline constexpr uint16_t KV_MAP_LABEL = 0x5B44;         // item 2's label

// Names, kinds and formats of the flight program's data.
inline constexpr uint16_t KV_MAP_NAME = 0x11A0;
inline constexpr uint16_t KV_MAP_PAL_KIND = 0x05CC;
inline constexpr uint16_t KV_MAP_BMP_KIND = 0x05B4;
inline constexpr uint16_t KV_MAP_PIC_KIND = 0x0606;
inline constexpr uint16_t KV_MAP_AREA_FMT = 0x11EA;
inline constexpr uint16_t KV_MAP_THOUSANDS_FMT = 0x11A7;
inline constexpr uint16_t KV_MAP_ALT_FMT = 0x11AB;
inline constexpr uint16_t KV_MAP_BEARING_FMT = 0x11C1;
inline constexpr uint16_t KV_MAP_DIST_FMT = 0x11D0;
inline constexpr uint16_t KV_MAP_DIST_TEXT = 0x11DE;
inline constexpr uint16_t KV_MAP_MILE_ONE = 0x11E7;
inline constexpr uint16_t KV_MAP_MILE_MANY = 0x11E8;

// Record fields the map reads (flight_rec, place, world-position entry).
inline constexpr uint16_t MAP_FLT_DIR = 28;       // u8: the flight's direction byte
inline constexpr uint16_t MAP_FLT_FLAG = 66;      // u8: 1 gives the second icon kind
inline constexpr uint16_t MAP_PLACE_WPOS = 24;    // i16: index into the world-position table
inline constexpr uint16_t MAP_PLACE_NATION = 29;  // u8: 3 gives the second place icon
inline constexpr uint16_t MAP_PLACE_BYTES = 32;
inline constexpr uint16_t MAP_WPOS_POS = 4;       // lvec
inline constexpr uint16_t MAP_WPOS_BYTES = 22;
inline constexpr uint16_t MAP_WP_MESSAGE = 1;     // u8 of a waypoint: bit 7 set, no text

// ---- Icons and route points ----------------------------------------------------------------
inline constexpr uint16_t ICON_KIND = 0;   // u8
inline constexpr uint16_t ICON_DIR = 1;    // u8: byte binary angle
inline constexpr uint16_t ICON_POS = 2;    // lvec
inline constexpr uint16_t ICON_BYTES = 14;
static_assert(ICON_POS + 12 == ICON_BYTES);
inline constexpr uint16_t ICON_BUF_BYTES = 128;
inline constexpr int MAP_ICONS_MAX = ICON_BUF_BYTES / ICON_BYTES;  // 9
inline constexpr uint8_t ICON_PLAYER = 0, ICON_FLIGHT = 1, ICON_SHIPS = 3, ICON_PLACE = 5, ICON_TARGET = 7;

inline constexpr uint16_t ROUTE_POS = 0;   // lvec
inline constexpr uint16_t ROUTE_TEXT = 12; // far text, 0 none
inline constexpr uint16_t ROUTE_BYTES = 16;
static_assert(ROUTE_TEXT + 4 == ROUTE_BYTES);
inline constexpr uint16_t ROUTE_BUF_BYTES = 164;
inline constexpr int MAP_ROUTE_MAX = ROUTE_BUF_BYTES / ROUTE_BYTES;  // 10
// String-pool texts of the route's first points (group 0).
inline constexpr int16_t ROUTE_TEXT_PLAYER = 174, ROUTE_TEXT_TARGET = 175;

// ---- Colours, the route and the box ---------------------------------------------------------
inline constexpr uint8_t MAP_FILL_COLOUR = 128, MAP_LINE_COLOUR = 130, MAP_ROUTE_COLOUR = 163;
inline constexpr uint16_t ROUTE_DOT_TICKS = 15;
inline constexpr uint16_t ROUTE_BOX_TICKS = 1420;
inline constexpr int16_t BOX_X = 184, BOX_Y = 98, BOX_W = 112, BOX_BOTTOM = 197;
inline constexpr int16_t BOX_MARGIN = 5, BOX_LINE_STEP = 7, BOX_BASE_H = 10, BOX_LINES_H = 27;
inline constexpr uint8_t BOX_TEXT_COLOUR = 197;
inline constexpr uint8_t BOX_ENGRAVE_A = 199, BOX_ENGRAVE_B = 179, BOX_ENGRAVE_C = 192;

// ---- The dialog ------------------------------------------------------------------------------------
inline constexpr far_ptr MAP_ITEMS = make_far(0x3B9A, 0x0014);  // run time (item 2's label at linear 3B9EEh)
inline constexpr int16_t MAP_ITEM_COUNT = 6;
inline constexpr int16_t MAP_LABEL_ITEM = 2;
inline constexpr uint32_t CB_FLTMAP_A = 0x6EDC'0000;  // file-relative far addresses
inline constexpr uint32_t CB_FLTMAP_B = 0x6EDC'003E;
inline constexpr uint8_t FLTMAP_LABEL_COLOUR = 204;
// The route button's command and the keys of the map.
inline constexpr int16_t MAP_CMD_ROUTE = 200;
inline constexpr int16_t MAP_KEY_BACKSPACE = 14, MAP_KEY_DELETE = 83, MAP_KEY_D = 32, MAP_SCAN_ESC = 1;

// ---- Conversions -------------------------------------------------------------------------------------
int16_t world_to_map_x(int32_t x);
int16_t world_to_map_y(int32_t y);
int32_t map_to_world_x(int16_t mx);
int32_t map_to_world_y(int16_t my);
// The map pixel of a near lvec into *mx, *my (near i16 cells).
void world_to_map(uint16_t pos, uint16_t mx, uint16_t my);
// The world position of a map pixel into a near lvec (altitude 0).
void map_to_world(int16_t mx, int16_t my, uint16_t pos);
// Byte direction to one of eight icon directions.
int16_t dir8(uint8_t direction);
// Bearing in degrees from a to b (near lvecs), 0 north, clockwise.
int16_t bearing_deg(uint16_t a, uint16_t b);
// Whole miles between two near lvecs (ldist2).
uint16_t miles(uint16_t a, uint16_t b);
int32_t feet(int32_t units);

// ---- The target ------------------------------------------------------------------------------------
void map_reset();
// 0 when no target is set, else the target (altitude raised).
uint16_t map_target();
// Copies a near lvec and sets the target; 0 clears it.
void map_set_target(uint16_t target);

// ---- The screen --------------------------------------------------------------------------------------
void fltmap();
void fltmap_background();
int16_t fltmap_cb_a();
int16_t fltmap_cb_b();
// One input poll: 2 for Esc, 1 for another key or a button byte above 31,
// else bit 0 of raw byte +36.
int16_t input_abort();

// ---- Icons (map_icons.cpp) ---------------------------------------------------------------------------
int16_t map_icons(uint16_t buf);
void map_icons_draw(uint16_t buf, int16_t count);

// ---- The route (map_route.cpp) --------------------------------------------------------------------------
int16_t route_points(uint16_t buf);
int16_t map_route();
int16_t route_segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t route_info_box(uint16_t prev, uint16_t cur);
