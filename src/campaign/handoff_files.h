// The two small files the mission shell exchanges with the flight program:
// the hand-off record it wrote before the flight and the result record the
// flight program wrote, both read back after the flight; and the shell's
// read of n items from a file.
#pragma once

#include <cstdint>

inline constexpr uint16_t LM_SIM_IN_READ_NAME = 0x0CA0;   // whole name of the hand-off file (read)
inline constexpr uint16_t LM_SIM_IN_WRITE_NAME = 0x0CA7;  // whole name of the hand-off file (write)
inline constexpr uint16_t LM_SIM_OUT_NAME = 0x0CAE;       // whole name of the result file
inline constexpr uint16_t LM_FILE_READ_N_MODE = 0x0BF8;
inline constexpr uint16_t LM_SIM_OUT_BYTES = 36;

// Lines of the reports (module LM_MOD_DATAFILE).
inline constexpr uint16_t SIM_IN_LINE_MISSING = 654;
inline constexpr uint16_t SIM_OUT_LINE_LENGTH = 716;

// Items read (whole ones), 0 when the file does not open.
uint16_t file_read_n(uint16_t dst, uint16_t size, uint16_t n, uint16_t name);
// The hand-off file into `sim_in`; a file of fewer than 13 bytes stops the
// shell and `sim_in` keeps what it held. Returns the bytes read.
uint16_t sim_in_read();
// The result file into `sim_out`; a file of fewer than 36 bytes stops the
// shell. Returns 36.
uint16_t sim_out_read();
