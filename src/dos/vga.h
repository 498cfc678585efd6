// The emulated VGA card: 256 KiB of planar video memory, the register files
// of the attribute controller, sequencer, graphics controller, CRTC and DAC
// behind their ports, the input status port with a vertical retrace timed
// from the emulated clock, and the composition of the shown page into the
// host frame.
//
// Video memory is never reached through `mem`: drawing code takes pointers
// from vga_vram / vga_page. The byte of plane p (0-3) at video address a
// (0-FFFFh) is vga_vram()[a * 4 + p].
#pragma once

#include <cstdint>

inline constexpr uint32_t VGA_VRAM_BYTES = 0x40000;

// Resets the card (text mode 3, memory, DAC, CRTC and attribute registers
// zeroed) and installs `compose` as the host's frame source, sized by the
// enhanced view.
void vga_init();

uint8_t* vga_vram();
// vga_vram() + (segment - A000h) * 64 for a segment A000h-AFFFh; any other
// segment stops the game.
uint8_t* vga_page(uint16_t segment);

// BIOS mode: 3 text, 13h 320x200 256 colours (the mode 13h set-up clears the
// first 64 KiB of video memory and the DAC).
void vga_set_mode(int mode);
// Unchained (planar) 256-colour addressing; clears all video memory.
void vga_set_unchained();
int vga_mode();

void vga_out(uint16_t port, uint8_t value);
// The low byte to port, then the high byte to port + 1.
void vga_outw(uint16_t port, uint16_t value);
uint8_t vga_in(uint16_t port);

// DAC entries of three 6-bit components; set masks each to 6 bits, get
// fills the outputs given (each may be null).
void vga_dac_set(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
void vga_dac_get(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b);

// The card's register state apart from the video memory and the DAC's
// colours: attribute controller, sequencer, graphics controller, CRTC and
// the DAC's index state. Saved and put back around the enhanced view's
// second pass, which must leave no trace in the machine.
struct vga_reg_state {
  uint8_t attr[0x15], attr_index, attr_flipflop;
  uint8_t seq[5], seq_index;
  uint8_t gc[9], gc_index;
  uint8_t crtc[0x19], crtc_index;
  uint8_t dac_windex, dac_wsub, dac_wbuf[3], dac_rindex, dac_rsub, dac_state;
};
void vga_regs_save(vga_reg_state* out);
void vga_regs_restore(const vga_reg_state& in);

// CRTC start address (registers 0Ch high, 0Dh low) and the segment of the
// page it shows, A000h + start / 16.
uint16_t vga_start();
uint16_t vga_shown_seg();

// Copies count 4-plane groups (a write-mode-1 latch copy); addresses wrap at
// the end of video memory.
void vga_latch_copy(uint16_t dst, uint16_t src, uint16_t count);

// Vertical retrace, timed from host_ns. The waits pump the host.
bool vga_in_vretrace();
void vga_wait_vretrace_end();
void vga_wait_vretrace_start();
void vga_wait_vretrace_active();

// The run-time library's word output: ports 3C0h-3DAh reach the card, all
// others are ignored.
void rtl_outport(uint16_t port, uint16_t value);

// The host's frame source: composes the shown page into the host frame;
// true when the frame was written with a new picture.
bool compose(uint32_t* dest);
