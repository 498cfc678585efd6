// The VGA card's state, shared by the card's source files (ports and modes,
// retrace, composition). Included only by src/dos/vga*.cpp.
#pragma once

#include <cstdint>

#include "dos/vga.h"

inline constexpr int VGA_ATTR_REGS = 0x15;
inline constexpr int VGA_SEQ_REGS = 5;
inline constexpr int VGA_GC_REGS = 9;
inline constexpr int VGA_CRTC_REGS = 0x19;

// Registers that the composition reads.
inline constexpr int VGA_CRTC_START_HI = 0x0C;
inline constexpr int VGA_CRTC_START_LO = 0x0D;
inline constexpr int VGA_CRTC_OFFSET = 0x13;  // row pitch / 2, in video addresses
inline constexpr int VGA_ATTR_PAN = 0x13;     // bits 1-2: horizontal pel panning
inline constexpr uint8_t VGA_CRTC_OFFSET_320 = 40;
inline constexpr int VGA_MODE_TEXT = 3;
inline constexpr int VGA_MODE_13H = 0x13;

struct vga_card {
  uint8_t vram[VGA_VRAM_BYTES];
  uint8_t attr[VGA_ATTR_REGS];
  uint8_t attr_index;     // the whole byte last written as an index
  uint8_t attr_flipflop;  // 0: the next 3C0h write is an index, 1: data
  uint8_t seq[VGA_SEQ_REGS];
  uint8_t seq_index;
  uint8_t gc[VGA_GC_REGS];
  uint8_t gc_index;
  uint8_t crtc[VGA_CRTC_REGS];
  uint8_t crtc_index;
  uint8_t dac[256][3];
  uint8_t dac_windex, dac_wsub, dac_wbuf[3];
  uint8_t dac_rindex, dac_rsub;
  uint8_t dac_state;  // 0 after a write index was set, 3 after a read index
  int mode;
  bool dirty;  // the next composition counts as changed
};

extern vga_card g_vga;

// Input status byte (port 3DAh) at the current emulated time: 09h in the
// vertical retrace, 01h in a line's horizontal blanking, else 00h.
uint8_t vga_status_byte();

// Forgets the last composed frame (the card was reset).
void vga_compose_reset();
