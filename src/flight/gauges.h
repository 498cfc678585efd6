// The instrument panel's gauges of the front cockpit view: the gauge panel
// record and its value blocks in the flight program's data segment, the
// layout file that lists a cockpit's gauges, the live values that every
// simulation step takes from the player's plane, and the twenty drawers
// that redraw a gauge on the back page only when its value changed since
// it was last drawn on that page. The two flipped pages each keep the
// values and the rectangle last drawn there; the page parity toggles after
// every draw. Erasing copies from the background page, which holds the
// panel picture. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "sim/plane_fly.h"

// ---- gauge_panel, from DS:3F3Ah -------------------------------------------------
inline constexpr uint16_t KV_GAUGE_TILE_NAME = 0x3F3A;  // 14 bytes: panel tile bitmap name
inline constexpr uint16_t KV_GAUGE_TILE_ROW = 0x3F48;   // i16: first row of the panel tiles
inline constexpr uint16_t KV_GAUGE_SET = 0x3F4A;        // u16: the gauge sprite bitmap set
inline constexpr uint16_t KV_GAUGE_COUNT = 0x3F4C;      // i16: number of gauge records
inline constexpr uint16_t KV_GAUGE_RECS = 0x3F4E;       // far: the gauge records
inline constexpr uint16_t KV_GAUGE_DRAWN0 = 0x3F52;     // value block last drawn on page 0
inline constexpr uint16_t KV_GAUGE_DRAWN1 = 0x3F73;     // value block last drawn on page 1
inline constexpr uint16_t KV_GAUGE_PARITY = 0x3F94;     // i16: 0/1, the page the next draw uses
inline constexpr uint16_t KV_GAUGE_SERVO1 = 0x3F96;     // servo_rec: first engine speed
inline constexpr uint16_t KV_GAUGE_SERVO2 = 0x3FA8;     // servo_rec: second engine speed
inline constexpr uint16_t KV_GAUGE_SERVO3 = 0x3FBA;     // servo_rec: vertical speed
inline constexpr uint16_t KV_GAUGE_FIRST = 0x3FCC;      // u8: the next update snaps the servos
inline constexpr uint16_t KV_GAUGE_FROZEN = 0x3FCD;     // u8: show page 0's values
inline constexpr uint16_t KV_GAUGE_DIRTY = 0x3FCE;      // u8: redraw every gauge next draw
inline constexpr uint16_t KV_GAUGE_LIVE = 0x3FCF;       // value block: the live values
inline constexpr uint16_t KV_GAUGE_FONT = 0x3F2E;       // u16: the font of gauge numbers
inline constexpr uint16_t GAUGE_NAME_BYTES = 14;
inline constexpr uint16_t GAUGE_SERVO_BYTES = 18;

// ---- The value block (33 bytes) ----------------------------------------------------
inline constexpr uint16_t GV_IDS = 0;        // 3 bytes, live block: bit n when gauge id n is laid out
inline constexpr uint16_t GV_ALT = 3;        // i32
inline constexpr uint16_t GV_SPEED = 7;      // i16 airspeed
inline constexpr uint16_t GV_VSI = 9;        // i16 vertical speed (servo 3's output)
inline constexpr uint16_t GV_ROLL = 11;      // i16
inline constexpr uint16_t GV_HEADING = 13;   // u16
inline constexpr uint16_t GV_RPM1 = 15;      // i16 0..1024
inline constexpr uint16_t GV_RPM2 = 17;      // i16 0..1024
inline constexpr uint16_t GV_AMMO1 = 19;     // i16 rounds left, first gun group
inline constexpr uint16_t GV_AMMO2 = 21;     // i16 rounds left, second gun group
inline constexpr uint16_t GV_ROCKETS = 23;   // i16
inline constexpr uint16_t GV_FUEL1 = 25;     // i16
inline constexpr uint16_t GV_FUEL2 = 27;     // i16
inline constexpr uint16_t GV_RUDDER = 29;    // i16 rudder input (gauge 11)
inline constexpr uint16_t GV_LAMPS = 31;     // u8: lamps 0-4, ammunition lamps 5-6, low fuel 7
inline constexpr uint16_t GV_LEVERS = 32;    // u8: dive brake 0, flaps 1-2, gear down 3
inline constexpr uint16_t GV_BYTES = 33;
static_assert(GV_LEVERS + 1 == GV_BYTES);
static_assert(KV_GAUGE_DRAWN0 + GV_BYTES == KV_GAUGE_DRAWN1 && KV_GAUGE_DRAWN1 + GV_BYTES == KV_GAUGE_PARITY);
static_assert(KV_GAUGE_SERVO1 + GAUGE_SERVO_BYTES == KV_GAUGE_SERVO2 &&
              KV_GAUGE_SERVO3 + GAUGE_SERVO_BYTES == KV_GAUGE_FIRST);
static_assert(KV_GAUGE_LIVE + GV_BYTES == 0x3FF0);
inline constexpr uint8_t GV_LAMP_GEAR_WARN = 0x10;  // lamp bit 4, owned by gauges_update
inline constexpr uint8_t GV_LAMP_AMMO1 = 0x20;
inline constexpr uint8_t GV_LAMP_AMMO2 = 0x40;
inline constexpr uint8_t GV_LAMP_LOW_FUEL = 0x80;
// The engine speeds as the engine sound reads them.
inline constexpr uint16_t KV_GAUGE_RPM1 = KV_GAUGE_LIVE + GV_RPM1;
inline constexpr uint16_t KV_GAUGE_RPM2 = KV_GAUGE_LIVE + GV_RPM2;
static_assert(KV_GAUGE_RPM1 == KV_ENGINE_POWER1 && KV_GAUGE_RPM2 == KV_ENGINE_POWER2);

// ---- A gauge record in memory (44 bytes) -------------------------------------------
inline constexpr uint16_t GREC_ID = 0;       // u16: index into gauge_fns
inline constexpr uint16_t GREC_FACE = 2;     // 14 bytes: face bitmap name
inline constexpr uint16_t GREC_RECT0 = 16;   // 4 x i16: rectangle last touched on page 0
inline constexpr uint16_t GREC_RECT1 = 24;   // 4 x i16: on page 1
inline constexpr uint16_t GREC_FRAME = 32;   // i16: first frame in the gauge sprite set
inline constexpr uint16_t GREC_X = 34;       // i16
inline constexpr uint16_t GREC_Y = 36;       // i16
inline constexpr uint16_t GREC_DX = 38;      // i16: needle centre or sprite offset from x
inline constexpr uint16_t GREC_DY = 40;      // i16
inline constexpr uint16_t GREC_SCALE = 42;   // i16: needle length, card half-width, travel
inline constexpr uint16_t GREC_BYTES = 44;
static_assert(GREC_SCALE + 2 == GREC_BYTES && GREC_FACE + GAUGE_NAME_BYTES == GREC_RECT0);
// A rectangle: x1, y1, x2, y2.
inline constexpr uint16_t RECT_X1 = 0, RECT_Y1 = 2, RECT_X2 = 4, RECT_Y2 = 6;
inline constexpr uint16_t RECT_BYTES = 8;

// ---- The layout file ---------------------------------------------------------------
inline constexpr uint16_t GLF_TILE_NAME = 0;   // 14 bytes
inline constexpr uint16_t GLF_TILE_ROW = 14;   // i16
inline constexpr uint16_t GLF_SET_NAME = 16;   // 14 bytes
inline constexpr uint16_t GLF_COUNT = 30;      // i16
inline constexpr uint16_t GLF_HEADER_BYTES = 32;
inline constexpr uint16_t GLF_REC_BYTES = 28;  // id, face name, then the six numbers from GREC_FRAME
static_assert(GLF_COUNT + 2 == GLF_HEADER_BYTES);
static_assert(2 + GAUGE_NAME_BYTES + 2 * 6 == GLF_REC_BYTES);

// Image data of the flight program read here.
inline constexpr uint16_t KV_GAUGE_KIND = 0x05FA;       // resource kind of layouts and gauge bitmaps
inline constexpr uint16_t KV_GAUGE_LAYOUT_MODE = 0x0308; // the layout file's open mode
inline constexpr uint16_t KV_FMT_ALTIMETER = 0x1106;    // number formats
inline constexpr uint16_t KV_FMT_AMMO1 = 0x110C;
inline constexpr uint16_t KV_FMT_AMMO2 = 0x1112;
inline constexpr uint16_t KV_FMT_ROCKETS = 0x1118;

inline constexpr int GAUGE_IDS = 20;
inline constexpr uint8_t GAUGE_COLOUR = 250;
// Servo parameters (speed, shift) of gauges_reset.
inline constexpr int16_t GAUGE_SERVO_RPM_SPEED = 512;
inline constexpr int16_t GAUGE_SERVO_VSI_SPEED = 256;
inline constexpr uint8_t GAUGE_SERVO_SHIFT = 2;
// The first update steps a servo until it is this close to its target.
inline constexpr int16_t GAUGE_SNAP_CLOSE = 20;
// ... or until this many steps in a row came no closer.
inline constexpr int GAUGE_SNAP_PATIENCE = 64;

// ---- Interfaces ----------------------------------------------------------------------
// Page parity 0, the servos initialised, first-update 1, frozen and dirty 0,
// lamp bits other than bit 4 cleared.
void gauges_reset();
// The live block from the player's plane; once per simulation step.
void gauges_update();
// In view 0: every laid-out gauge with an id up to 19 redraws what changed
// (all when redraw_all or dirty); then the page parity toggles.
void gauges_draw(int16_t redraw_all);
void gauges_dirty();
void gauges_freeze();
// Called once at program start; does nothing.
void gauges_stub();
// Frees the gauge sprite set and the record block (fields kept).
void gauges_free();

// The layout file of a cockpit (near name, kind DS:05FAh): checked whole
// first, then the panel record, the records (far block), the id set and
// the cleared value blocks and rectangles, and the gauge sprite set. A
// layout that does not open, is short, has a bad count or a name without
// its closing zero, or whose sprite set does not load, stops with a report
// naming the file and nothing written outside the panel record.
void gauge_layout_load(uint16_t name);
// Why the layout bytes are refused, or nullptr when they are sound.
const char* gauge_layout_fault(const std::vector<uint8_t>& file);
// Sound layout bytes into the panel record, the record block, the id set
// and the cleared blocks (not the sprite set); false, with nothing
// written, when the record block cannot be allocated.
bool gauge_layout_take(const std::vector<uint8_t>& file);

// The panel tiles and the gauge faces, drawn on the write page at load.
void panel_tiles();
void gauge_faces();

// Rectangles in far memory: x1, y1, x2, y2.
void set_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, far_ptr rect);
void rect_union(far_ptr a, far_ptr b, far_ptr out);
// Copies the rectangle grown by 1 (and clipped when clipping is on) from
// the background page to the back page.
void restore_rect(far_ptr rect);
// A needle of the draw colour from (x, y) of the length at the binary angle
// (8000h up, 4000h right); its bounding rectangle to out.
void needle(int16_t x, int16_t y, int16_t length, uint16_t angle, far_ptr out);
// Erases the page rectangle and draws the record's needle at the position
// (0 up, 64 right, 256 a turn).
void needle_gauge(far_ptr rec, int16_t position);
// The ammunition counter: live value at the near offset, page-0 value at
// the block offset, its lamp bit and number format.
void ammo_gauge(far_ptr rec, int16_t redraw_all, uint16_t live, uint16_t frozen_offset, uint8_t lamp_bit,
                uint16_t format);

// The drawers, each with the record and the redraw-all flag.
using gauge_fn = void (*)(far_ptr rec, int16_t redraw_all);
void gauge_altimeter(far_ptr rec, int16_t redraw_all);
void gauge_airspeed(far_ptr rec, int16_t redraw_all);
void gauge_vsi(far_ptr rec, int16_t redraw_all);
void gauge_bank(far_ptr rec, int16_t redraw_all);
void gauge_compass(far_ptr rec, int16_t redraw_all);
void gauge_rpm1(far_ptr rec, int16_t redraw_all);
void gauge_rpm2(far_ptr rec, int16_t redraw_all);
void gauge_ammo1(far_ptr rec, int16_t redraw_all);
void gauge_ammo2(far_ptr rec, int16_t redraw_all);
void gauge_rockets(far_ptr rec, int16_t redraw_all);
void gauge_fuel(far_ptr rec, int16_t redraw_all);
void gauge_k11(far_ptr rec, int16_t redraw_all);
void gauge_lamp0(far_ptr rec, int16_t redraw_all);
void gauge_lamp1(far_ptr rec, int16_t redraw_all);
void gauge_lamp2(far_ptr rec, int16_t redraw_all);
void gauge_lamp3(far_ptr rec, int16_t redraw_all);
void gauge_lamp4(far_ptr rec, int16_t redraw_all);
void gauge_divebrake(far_ptr rec, int16_t redraw_all);
void gauge_flaps(far_ptr rec, int16_t redraw_all);
void gauge_gear(far_ptr rec, int16_t redraw_all);
extern const gauge_fn gauge_fns[GAUGE_IDS];

// The pure positions and angles of the drawers (binary angles, needle
// positions 0-255 or the sprite's offset), shared by the drawers and their
// tests.
int16_t gauge_speed_position(int16_t speed);
int16_t gauge_rpm_position(int16_t rpm);
uint16_t gauge_vsi_angle(int16_t v);
int16_t gauge_compass_offset(uint16_t heading);
uint16_t gauge_fuel_angle1(int16_t f);
uint16_t gauge_fuel_angle2(int16_t f);
int16_t gauge_k11_offset(int16_t u, int16_t scale);
int16_t gauge_flaps_frame(uint8_t levers);
// The engine speed target: mix of the airspeed's share of the cruise
// speed and throttle x power, in signed 16-bit arithmetic.
int16_t gauge_engine_target(int16_t s, int16_t e);
