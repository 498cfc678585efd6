// The video self-tests: "pictures" draws every bitmap and screen resource
// named in a report file and writes each as a PNG picture with a file of
// its raw palette indices; "ttm" runs a TTM animation script frame by frame
// and writes every displayed frame as a PNG picture. Both write into the
// output folder VRNH_OUT. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* VIDEO_OUT_DEFAULT = "vid_test_out";
inline constexpr const char* VIDEO_REPORT_DEFAULT = "../../work/img/report.txt";
inline constexpr const char* VIDEO_TTM_DEFAULT = "INTWNG1.TTM";

inline constexpr int VIDEO_TTM_FRAMES_MAX = 2000;
inline constexpr uint16_t VIDEO_TICK_RATE = 4;  // the TTM clock's timer period
inline constexpr int VIDEO_NAMES_MAX = 1024;    // report names remembered
inline constexpr size_t VIDEO_NAME_KEY = 15;    // remembered by their first characters
inline constexpr size_t VIDEO_OUT_NAME_MAX = 39;
inline constexpr int SHEET_GAP = 2;
inline constexpr uint8_t SHEET_FILL[3] = {80, 0, 80};

// -1 when VRNH_TEST is neither "pictures" nor "ttm"; else 0 passed, 4 failed.
int video_dev_test();
// 0, or 4 when the report file is missing or a picture failed.
int test_pictures();
// Writes the shown VGA page as "ttm_%03d.png" number n in the output folder.
void snap_front(int n);
// width x height palette indices from the top-left corner of the driver's
// write page (at most 320 columns and 200 rows read; the rest 0).
std::vector<uint8_t> grab(int width, int height);
// Prepares the graphics driver: VGA when not started yet, clipping and fill
// on, the whole screen as clip rectangle, reads and writes to the back page.
void video_setup();

// The output name of a report name: every character other than a letter,
// digit, '_' or '-' becomes '_' (the '.' of the extension included), at
// most 39 characters.
std::string video_out_name(const std::string& resource);
