// The flight-model developer self-test (VRNH_TEST=fm) and the entry of the
// simulation's self-tests that the self-test dispatcher reaches.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_MAIN_WORD = 0x1EBC;   // set as the flight program's main routine does
inline constexpr uint16_t KV_MAIN_WORD_VALUE = 0x0583;
inline constexpr int FM_EVERY_DEFAULT = 8;
inline constexpr const char* FMD_DEFAULT_TYPES = "F4U,ZERO_22,B17_D";
inline constexpr uint16_t FM_TYPE_NAME_MAX = 8;    // longer VRNH_FMD names are cut

// -1 when VRNH_TEST names neither "fm" nor "ballistics"; else the status
// (0 passed, 4 a check failed, a file was missing or the program is not
// the flight program).
int sim_world_a_dev_test();
// The flight-model test on the types of VRNH_FMD: 0 or 4.
int test_fm();
// The guns-and-bombs test (sim/ballistics_test.cpp): 0 or 4.
int swa_test_ballistics();
// VRNH_FM_EVERY: absent or empty 8, below 1 gives 1.
int fm_trace_every();
