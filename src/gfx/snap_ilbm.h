// The mission shell's screenshot: the read page as an uncompressed IFF
// ILBM file of 320 x 200 pixels in 8 bit-planes with the DAC's colours.
// Main thread only.
#pragma once

#include <cstdint>

// The mission shell's texts (LM data segment): the four IFF identifiers
// and the file's open mode.
inline constexpr uint16_t LM_SNAP_FORM = 0x358C;
inline constexpr uint16_t LM_SNAP_ILBM = 0x3591;
inline constexpr uint16_t LM_SNAP_BMHD = 0x3596;
inline constexpr uint16_t LM_SNAP_CMAP = 0x359B;
inline constexpr uint16_t LM_SNAP_BODY = 0x35A0;
inline constexpr uint16_t LM_SNAP_MODE = 0x35A5;

inline constexpr uint32_t SNAP_FILE_BYTES = 64824;
inline constexpr uint32_t SNAP_FORM_BYTES = SNAP_FILE_BYTES - 8;  // 64816, after FORM and its size
inline constexpr uint32_t SNAP_BMHD_BYTES = 20;
inline constexpr uint32_t SNAP_CMAP_BYTES = 768;
inline constexpr uint32_t SNAP_BODY_BYTES = 64000;
inline constexpr uint16_t SNAP_ROW_BUF_BYTES = 640;  // 320 pixels, then their 8 planes
static_assert(12 + 8 + SNAP_BMHD_BYTES + 8 + SNAP_CMAP_BYTES + 8 + SNAP_BODY_BYTES == SNAP_FILE_BYTES);

// What standard error and the trace say of a snapshot that was not saved:
// the file's name and the cause.
inline constexpr char SNAP_MSG_FAILED[] = "The snapshot %s could not be saved (%s)";
inline constexpr char SNAP_CAUSE_NO_ROW[] = "no memory for its row buffer";
inline constexpr char SNAP_CAUSE_NOT_OPENED[] = "the file did not open";

// Writes the screenshot to the file named at the near offset, through a
// temporary beside it that takes its place once whole. When the row buffer
// cannot be had, the file does not open, or a write, the close, the flush
// or the rename fails, nothing of it is left, an earlier file of the name
// stays as it was, and the failure is said (trace and standard error); the
// game goes on. The write page and the clip switch are put back.
void snap_save(uint16_t name);
// value most significant byte first, in four one-byte writes; true when
// all four went.
bool put_be32(uint32_t value, uint16_t stream);
