// The flight program's sky clock: the sun's and moon's hour angles, which
// advance with the simulation, the day window and the sun's declination
// from the mission date and the area's latitude, the moon's phase and its
// bitmap, the star field, the scene light they give, and the queries of
// the palette effects, glare and spotting on them. Angles are unsigned
// 16-bit values, 10000h a turn; hour angles count from midnight (8000h
// noon) and decrease as time passes. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Records ----------------------------------------------------------------

// sky_body, 10 bytes: the sun at 111Eh, the moon at 1128h.
inline constexpr uint16_t BODY_FLAGS = 0;  // u16: bit 6 on screen this frame; moon: bit 7 no bitmap
inline constexpr uint16_t BODY_HOUR = 2;   // u16: hour angle
inline constexpr uint16_t BODY_DECL = 4;   // u16: declination
inline constexpr uint16_t BODY_X = 6;      // i16: screen x
inline constexpr uint16_t BODY_Y = 8;      // i16: screen y
inline constexpr uint16_t BODY_SIZE = 10;
static_assert(BODY_Y + 2 == BODY_SIZE);
inline constexpr uint16_t BODY_ON_SCREEN = 0x40;
inline constexpr uint16_t BODY_NO_BITMAP = 0x80;

// star_rec, 6 bytes (the star file's records).
inline constexpr uint16_t STAR_FLAGS = 0;   // u16: bit 7 not drawn, bit 0 colour 142
inline constexpr uint16_t STAR_OFFSET = 2;  // i16: hour-angle offset
inline constexpr uint16_t STAR_DECL = 4;    // i16: declination
inline constexpr uint16_t STAR_SIZE = 6;
static_assert(STAR_DECL + 2 == STAR_SIZE);
inline constexpr uint16_t STAR_HIDDEN = 0x80;
inline constexpr uint16_t STAR_ALT_COLOUR = 0x01;

// split_date, 3 bytes.
inline constexpr uint16_t SDATE_MONTH = 0;  // u8: 0-based
inline constexpr uint16_t SDATE_DAY = 1;    // u8: day of month
inline constexpr uint16_t SDATE_YEAR = 2;   // u8: the calendar's year count + 44
inline constexpr uint16_t SDATE_SIZE = 3;
static_assert(SDATE_YEAR + 1 == SDATE_SIZE);

// ---- The flight program's data segment ----------------------------------------

inline constexpr uint16_t KV_SKY_SUN = 0x111E;          // sky_body
inline constexpr uint16_t KV_SKY_MOON = 0x1128;         // sky_body
inline constexpr uint16_t KV_SKY_START_ANGLES = 0x1132; // image: u16 starting sun hour angle per time of day
inline constexpr uint16_t KV_SKY_SUNSET = 0x113A;       // u16
inline constexpr uint16_t KV_SKY_MORNING = 0x1140;      // u16: the second morning angle
inline constexpr uint16_t KV_SKY_SUNRISE = 0x1142;      // u16
inline constexpr uint16_t KV_SKY_DEFAULT_LIGHT = 0x1144;  // image: three u16
inline constexpr uint16_t KV_SKY_MOON_SET = 0x114A;     // u16: the moon's bitmap set, 0 none
inline constexpr uint16_t KV_SKY_DARK = 0x114C;         // u8
inline constexpr uint16_t KV_SKY_GLARE_POINTS = 0x114D; // image: nine (dx, dy) signed byte pairs
inline constexpr uint16_t KV_SKY_EPOCH = 0x070E;        // image: i32 day-number epoch
inline constexpr uint16_t KV_SKY_MONTHS = 0x0712;       // image: 12 u8 month lengths (February written)
inline constexpr uint16_t KV_SKY_MOON_NAME = 0x071E;    // image: 6-byte moon bitmap name (char 4 written)
inline constexpr uint16_t KV_SKY_CUM_DAYS = 0x0722;     // image: 12 u16 days before each month
inline constexpr uint16_t KV_SKY_PHASE_MONTHS = 0x0215; // image: 12 u8 month lengths (February written)
inline constexpr uint16_t KV_SKY_MOON_KIND = 0x05B4;    // image: the moon bitmaps' kind text
inline constexpr uint16_t KV_SKY_STAR_NAME = 0x0860;    // image: the star file's name
inline constexpr uint16_t KV_SKY_STAR_KIND = 0x05BC;    // image: its kind text
inline constexpr uint16_t KV_SKY_INIT_MOON = 0x44EC;    // u16 copies made at mission start
inline constexpr uint16_t KV_SKY_INIT_MOON_DECL = 0x44EE;
inline constexpr uint16_t KV_SKY_INIT_SUN = 0x44F2;
inline constexpr uint16_t KV_SKY_INIT_DECL = 0x44F4;
inline constexpr uint16_t KV_SKY_CENTRE_Y = 0x51B2;     // i16: the 3D window's centre line
inline constexpr uint16_t KV_SKY_HALF_W = 0x51B4;       // i16: half its width
inline constexpr uint16_t KV_SKY_WINDOW = 0x51B6;       // i16 x, y, width, height
inline constexpr uint16_t KV_SKY_SUN_DIR = 0x51BE;      // svec: the sun's direction, local frame
inline constexpr uint16_t KV_SKY_STARS_ON = 0x51C4;     // u8: stars and moon drawn
inline constexpr uint16_t KV_SKY_ACC = 0x51C5;          // i32: time accumulator
inline constexpr uint16_t KV_SKY_DAYS = 0x51C9;         // i16: day of year - 264
inline constexpr uint16_t KV_SKY_VALUE = 0x51CD;        // u16: sky_init's fourth argument
inline constexpr uint16_t KV_SKY_LAT = 0x51CF;          // u16: latitude
inline constexpr uint16_t KV_SKY_DARK_LIMIT = 0x51D1;   // u16: full dark below
inline constexpr uint16_t KV_SKY_LIGHT_LIMIT = 0x51D3;  // u16: full light above
inline constexpr uint16_t KV_SKY_MOON_H = 0x51D5;       // i16: the moon frame's height
inline constexpr uint16_t KV_SKY_MOON_W = 0x51D7;       // i16: its width
inline constexpr uint16_t KV_SKY_LIGHT = 0x51D9;        // three u16: the chosen light angles
inline constexpr uint16_t KV_SKY_MOON_LIGHT = 0x51DF;   // three u16
inline constexpr uint16_t KV_SKY_SUN_LIGHT = 0x51E5;    // three u16
inline constexpr uint16_t KV_SKY_STAR_ANGLE0 = 0x5CE2;  // u16: the star field's turning angle
inline constexpr uint16_t KV_SKY_STAR_ANGLE = 0x5CE4;   // u16: stepped with the sun
inline constexpr uint16_t KV_SKY_STAR_COUNT = 0x5CE6;   // i16
inline constexpr uint16_t KV_SKY_STARS = 0x5CE8;        // far: the star records

// The assertion reports: file-relative far addresses of the module names.
inline constexpr uint32_t SKY_STARS_MODULE = 0x3AB7'0000;
inline constexpr uint32_t SKY_MOON_MODULE = 0x3AA2'0000;
inline constexpr uint16_t SKY_STARS_LINE_OPEN = 73;
inline constexpr uint16_t SKY_MOON_LINE_LOAD = 251;

inline constexpr int32_t SKY_ACC_STEP = 6400;  // accumulator units per angle step
inline constexpr uint16_t SKY_ANGLE_STEP = 4;
inline constexpr int16_t SKY_DARK_SPAN = 1600;  // 51D3h - 51D1h
inline constexpr uint16_t SKY_MOON_DIGIT_AT = 4;
inline constexpr int16_t SKY_MOON_SECTOR = 6553;

// ---- Routines -------------------------------------------------------------------

// Reads the star file whole into a far block (length / 6 records; an odd
// tail is ignored). A missing file ends the program (line 73).
void stars_load();
// Mission start: date (a day number from the epoch), time-of-day setting,
// latitude and the fourth value of the mission header.
void sky_init(uint16_t date, int16_t time_of_day, uint16_t latitude, uint16_t value);
// The date's month, day and year into the 3 bytes at near offset out.
void kv_date_split(uint16_t day, uint16_t out);
// The phase digit of the moon's bitmap for k = moon angle - sun angle: 0
// (no bitmap) within 6552 of the sun on either side, 1 from 6553 ahead,
// 9 from 6553 behind.
int16_t moon_phase_digit(int16_t k);
// The moon's angle offset for the split date at near offset date.
uint16_t moon_phase(uint16_t date);
// The same cycle for a day count.
uint16_t moon_phase_days(int32_t d);
// day + days before the month - 264.
int16_t day_of_year(uint16_t month, int16_t day);
// d x 179: the year's angle from the autumn equinox.
uint16_t declination(int16_t d);
// The star field's angle from the sun's hour angle a; every star shown.
void stars_reset(uint16_t a);
// Every simulation step.
void sky_update();
// Picks the scene light: the sun's, the moon's or the default triple.
void choose_light();
// A time skip of n steps: the remainder of the accumulator is lost.
void sky_advance(int16_t n);
// Frees the moon bitmap set.
void sky_free();

// Queries.
uint16_t sun_angle();
uint16_t sun_vector_if_up();  // 51BEh or 0
uint16_t sun_angles_if_up();  // 51E5h or 0
int16_t sun_in_window(uint16_t w);
// a in daylight, b in full darkness, linear between the limits.
int16_t darkness_lerp(int16_t a, int16_t b);
// 1 when the line of the given length from the camera toward the sun
// crosses a cloud, else 0 (built by the simulation's clouds).
int16_t sun_in_cloud(int32_t distance);

// The direction of (declination, hour angle) into the svec at near offset
// out: x = -cos d sin h, y = sin d, z = -cos d cos h.
uint16_t sky_dir(uint16_t out, uint16_t decl, uint16_t hour);
// y and z of the svec at near offset v rotated by minus the latitude.
uint16_t rot_lat(uint16_t v);
