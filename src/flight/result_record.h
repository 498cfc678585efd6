// The result block's life in the flight program: zeroed with the side
// lists built at mission start, the score computed and the 36-byte result
// record written to the result file that the mission shell reads back at
// the end of a flown mission. Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_MISSION_FACTOR = 0x4783;     // i16: mission header +8, target points per goal
inline constexpr uint16_t KV_RESULT_FILE_NAME = 0x064A;   // text: the result file
inline constexpr uint16_t KV_RESULT_FILE_MODE = 0x0652;   // text: its open mode
// The assertion report of the result file: module, and the lines of a
// file that does not open and of a record that is not written.
inline constexpr uint32_t RESULT_MODULE = 0x3A94'0000;
inline constexpr uint16_t RESULT_LINE_OPEN = 2012;
inline constexpr uint16_t RESULT_LINE_WRITE = 2016;

// Score rules.
inline constexpr int16_t SCORE_SHOT_DOWN = 20;       // lost when enemy gunfire brought the player down
inline constexpr int16_t SCORE_WINGMAN_LOST = 20;    // per wingman lost while the player had no partner
inline constexpr int16_t SCORE_HOME_LANDING = 10;
inline constexpr int16_t SCORE_HOME_CARRIER_LANDING = 40;
inline constexpr int16_t SCORE_CARRIER_LANDING = 30;
inline constexpr int16_t SCORE_MAX = 900;

// Zeroes the result block and the side counts and builds the four side
// lists in one arena block.
void results_init();
// Computes the outcome, the target points and the score into the result
// record and writes it to the result file.
void results_write();
// Writes the 36-byte record at the near offset rec to the result file.
void sim_out_write(uint16_t rec);
void results_cleanup();
