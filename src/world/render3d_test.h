// The renderer's developer self-test (VRNH_TEST "shapes"): the fixed-point
// maths against floating point, shape tables drawn from a fixed viewpoint
// into PNG pictures, the horizon and sky at seven attitudes with their
// pixels counted, and the depth-sort tree's order of ten records. It runs
// in place of the flight program's main routine; elsewhere only the maths
// checks and the run hint. Output on the host's standard output. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>

// ---- Environment -------------------------------------------------------------
inline constexpr const char* R3D_TEST_NAME = "shapes";
inline constexpr const char* R3D_OUT_DEFAULT = "r3d_test_out";
inline constexpr const char* R3D_PAL_DEFAULT = "KORV.PAL";
inline constexpr const char* R3D_SHAPES_DEFAULT = "F4U ZERO_52 ESSEX P80";
inline constexpr size_t R3D_SHAPES_MAX = 255;  // characters of VRNH_SHAPES used
inline constexpr double R3D_DIST_DEFAULT = 1.5;  // viewing distance in radii
inline constexpr double R3D_LIGHT_A_DEFAULT = 49.5;  // light angles, degrees
inline constexpr double R3D_LIGHT_B_DEFAULT = 38.7;

// ---- Maths checks ------------------------------------------------------------
inline constexpr uint32_t R3D_ISQRT_LAST = 0x3FFFF;  // every seventh value up to it
inline constexpr uint32_t R3D_ISQRT_STEP = 7;
inline constexpr uint32_t R3D_ISQRT_TOP = 0xFFFF0000;  // whose root must be FFFFh
inline constexpr int R3D_ISQRT_PRINTED = 5;  // mismatches printed while fewer counted
inline constexpr int R3D_COS_STEPS = 1024;   // cos16 (16 i), i = 0 .. 1024
inline constexpr int R3D_COS_PRINTED = 10;
inline constexpr uint16_t R3D_ATAN_WANT = 0x2000;  // atan2_16 (1000, 1000)

// ---- Set-up ----------------------------------------------------------------------
inline constexpr uint8_t R3D_GFX_ADAPTER = 8;
inline constexpr uint16_t R3D_GFX_MODE = 255;
inline constexpr uint16_t R3D_SHADES_BYTES = 256;
inline constexpr uint16_t R3D_VIEW_REQUEST_BYTES = 32;  // the eye's instance and room
inline constexpr int16_t R3D_TS_SLOTS = 4;  // ts_init (4, 4)
inline constexpr int16_t R3D_NEAR_CLOSER = 3;  // set_near (get_near_n () - 3)

// ---- Shapes ------------------------------------------------------------------------
// The eye looks at the shape's centre from 20 degrees above, turned 30.
inline constexpr double R3D_EYE_DIR[3] = {-0.4698463103929543, -0.8137976813493737, 0.3420201433256687};
inline constexpr uint16_t R3D_EYE_PITCH = 0xF1C7;    // -20 degrees
inline constexpr uint16_t R3D_EYE_HEADING = 0xEAAB;  // -30 degrees
inline constexpr int R3D_PAGE_W = 320, R3D_PAGE_H = 200;

// ---- Horizon -----------------------------------------------------------------------
inline constexpr int16_t R3D_SKY_DETAIL = 255;
inline constexpr int16_t R3D_SKY_COLOUR = 112;     // 70h: sky colours 70h..7Fh
inline constexpr int16_t R3D_GROUND_COLOUR = 128;  // 80h: the sea
inline constexpr int32_t R3D_HORIZON_EYE_Z = 1000;
inline constexpr int R3D_ATTITUDES = 7;
inline constexpr int R3D_ATTITUDE_DEG[R3D_ATTITUDES][2] = {{0, 0},   {-10, 20}, {15, -35}, {5, 70},
                                                           {-20, 120}, {70, 0},  {-70, 0}};

// ---- Depth order ---------------------------------------------------------------------
inline constexpr int R3D_DEPTH_RECORDS = 10;
inline constexpr uint16_t R3D_DEPTH_RECORD_BYTES = 22;  // word +0 = 1
inline constexpr uint16_t R3D_DEPTH_ENTRY_BYTES = 8;    // far pointer, i32 depth
inline constexpr int32_t R3D_DEPTHS[R3D_DEPTH_RECORDS] = {500, 12000, 3, 900000, 12000, 77, 450000, 1, 65536, 800};

// ---- Results -------------------------------------------------------------------------
inline constexpr int R3D_NOT_CHOSEN = -1;
inline constexpr int R3D_PASSED = 0;
inline constexpr int R3D_FAILED = 4;

// The self-test: -1 unless VRNH_TEST is "shapes"; 4 outside the flight
// program (after the maths lines and the run hint) or when any check
// failed; 0 when every check passed.
int render3d_dev_test();

// The picture file name's stem for a shape name: only its letters, digits,
// '_' and '-' are kept, so that no name reaches outside the output folder.
std::string r3d_png_stem(const std::string& shape_name);
