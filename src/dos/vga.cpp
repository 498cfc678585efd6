// The VGA card: reset, modes, video memory pages and the register files
// behind their ports. Retrace timing is in vga_retrace.cpp, the composition
// of the shown page in vga_compose.cpp.
#include <cstring>

#include "core/host/host.h"
#include "dos/vga.h"
#include "dos/vga_card.h"
#include "enhanced/enhanced.h"

// The one card that the port functions, the direct calls and the frame composition share. Port
// writes only change its register files, indices and DAC entries; the mode calls also clear memory
// and set dirty.
vga_card g_vga{};

namespace {

constexpr uint16_t SEG_VGA_LO = 0xA000;
constexpr uint16_t SEG_VGA_HI = 0xAFFF;
constexpr uint32_t PLANE_BYTES = 0x10000;

constexpr uint16_t PORT_ATTR = 0x3C0;
constexpr uint16_t PORT_ATTR_READ = 0x3C1;
constexpr uint16_t PORT_SEQ_INDEX = 0x3C4;
constexpr uint16_t PORT_SEQ_DATA = 0x3C5;
constexpr uint16_t PORT_DAC_READ_INDEX = 0x3C7;  // read: the DAC state
constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;
constexpr uint16_t PORT_GC_INDEX = 0x3CE;
constexpr uint16_t PORT_GC_DATA = 0x3CF;
constexpr uint16_t PORT_CRTC_INDEX = 0x3D4;
constexpr uint16_t PORT_CRTC_DATA = 0x3D5;
constexpr uint16_t PORT_STATUS = 0x3DA;

// Port 3C7h reads back one of these two values, depending on which DAC index port was written
// last.
constexpr uint8_t DAC_STATE_WRITE = 0;
constexpr uint8_t DAC_STATE_READ = 3;

// Register indices beyond a file are ignored on write and read as 0.
void reg_write(uint8_t* regs, int count, uint8_t index, uint8_t value) {
  if (index < count) regs[index] = value;
}
uint8_t reg_read(const uint8_t* regs, int count, uint8_t index) { return index < count ? regs[index] : 0; }

// One port takes index and value in turn: with the flip-flop at 0 the byte is kept as the index,
// otherwise it goes to the register chosen by the index's low five bits. Index 31h, for example,
// selects register 11h. Reading port 3DAh puts the flip-flop back to 0.
void attr_write(uint8_t value) {
  vga_card& c = g_vga;
  if (c.attr_flipflop == 0)
    c.attr_index = value;
  else
    reg_write(c.attr, VGA_ATTR_REGS, static_cast<uint8_t>(c.attr_index & 0x1F), value);
  c.attr_flipflop ^= 1;
}

// Components gather in dac_wbuf and reach the palette only with the third byte, so an unfinished
// triple leaves the old colour whole. Six bytes after index 5 fill colours 5 and 6.
void dac_data_write(uint8_t value) {
  vga_card& c = g_vga;
  c.dac_wbuf[c.dac_wsub] = value & 0x3F;
  if (++c.dac_wsub < 3) return;
  std::memcpy(c.dac[c.dac_windex], c.dac_wbuf, 3);
  ++c.dac_windex;  // wraps at 256
  c.dac_wsub = 0;
}

// The read side has its own index and component counter, so reading colours does not disturb a
// write in progress.
uint8_t dac_data_read() {
  vga_card& c = g_vga;
  const uint8_t v = c.dac[c.dac_rindex][c.dac_rsub];
  if (++c.dac_rsub == 3) {
    c.dac_rsub = 0;
    ++c.dac_rindex;
  }
  return v;
}

// The CRTC and attribute registers as a mode set leaves them.
void mode_registers_reset() {
  vga_card& c = g_vga;
  c.attr_flipflop = 0;
  std::memset(c.crtc, 0, sizeof c.crtc);
  std::memset(c.attr, 0, sizeof c.attr);
  // Must follow the clearing of the CRTC file, which would wipe the row offset again.
  c.crtc[VGA_CRTC_OFFSET] = VGA_CRTC_OFFSET_320;
}

}  // namespace

// Save and restore copy as many bytes as the vga_reg_state arrays hold, so those sizes must agree
// with the register counts.
static_assert(sizeof(vga_reg_state::attr) == VGA_ATTR_REGS && sizeof(vga_reg_state::seq) == VGA_SEQ_REGS);
static_assert(sizeof(vga_reg_state::gc) == VGA_GC_REGS && sizeof(vga_reg_state::crtc) == VGA_CRTC_REGS);

// Takes the indices, the attribute flip-flop and a half-written DAC triple along with the
// registers, so an interrupted port sequence can go on after the restore. Video memory, palette
// colours, mode and dirty are not part of the state.
void vga_regs_save(vga_reg_state* out) {
  const vga_card& c = g_vga;
  std::memcpy(out->attr, c.attr, sizeof out->attr);
  out->attr_index = c.attr_index;
  out->attr_flipflop = c.attr_flipflop;
  std::memcpy(out->seq, c.seq, sizeof out->seq);
  out->seq_index = c.seq_index;
  std::memcpy(out->gc, c.gc, sizeof out->gc);
  out->gc_index = c.gc_index;
  std::memcpy(out->crtc, c.crtc, sizeof out->crtc);
  out->crtc_index = c.crtc_index;
  out->dac_windex = c.dac_windex;
  out->dac_wsub = c.dac_wsub;
  std::memcpy(out->dac_wbuf, c.dac_wbuf, sizeof out->dac_wbuf);
  out->dac_rindex = c.dac_rindex;
  out->dac_rsub = c.dac_rsub;
  out->dac_state = c.dac_state;
}

// Sets the fields directly; going through the ports would itself move the indices and the
// flip-flop.
void vga_regs_restore(const vga_reg_state& in) {
  vga_card& c = g_vga;
  std::memcpy(c.attr, in.attr, sizeof in.attr);
  c.attr_index = in.attr_index;
  c.attr_flipflop = in.attr_flipflop;
  std::memcpy(c.seq, in.seq, sizeof in.seq);
  c.seq_index = in.seq_index;
  std::memcpy(c.gc, in.gc, sizeof in.gc);
  c.gc_index = in.gc_index;
  std::memcpy(c.crtc, in.crtc, sizeof in.crtc);
  c.crtc_index = in.crtc_index;
  c.dac_windex = in.dac_windex;
  c.dac_wsub = in.dac_wsub;
  std::memcpy(c.dac_wbuf, in.dac_wbuf, sizeof in.dac_wbuf);
  c.dac_rindex = in.dac_rindex;
  c.dac_rsub = in.dac_rsub;
  c.dac_state = in.dac_state;
}

void vga_init() {
  // Comes first, since it wipes the whole card, including the fields set next.
  std::memset(&g_vga, 0, sizeof g_vga);
  g_vga.mode = VGA_MODE_TEXT;
  g_vga.crtc[VGA_CRTC_OFFSET] = VGA_CRTC_OFFSET_320;
  g_vga.dirty = true;
  vga_compose_reset();

  int width = 320, height = 200, side = 0, width43 = 320;
  enh_frame_size(&width, &height, &side, &width43);
  host_set_frame_source(compose, width, height);
  host_set_screen_rect(side, 0, width43, height);
  enh_vram_cleared();
}

uint8_t* vga_vram() { return g_vga.vram; }

uint8_t* vga_page(uint16_t segment) {
  if (segment < SEG_VGA_LO || segment > SEG_VGA_HI) host_fatal("vga_page(%04X): not video memory", segment);
  // A segment step is 16 addresses, and each address holds four bytes here, one per plane, hence
  // 64. Segment A200h gives 200h x 64 = byte 32768.
  return g_vga.vram + uint32_t{static_cast<uint16_t>(segment - SEG_VGA_LO)} * 64;
}

// Only mode 13h clears memory and palette; any other mode keeps both. The sequencer and graphics
// controller files are kept in every case.
void vga_set_mode(int mode) {
  mode_registers_reset();
  g_vga.mode = mode;
  if (mode == VGA_MODE_13H) {
    std::memset(g_vga.vram, 0, PLANE_BYTES);
    std::memset(g_vga.dac, 0, sizeof g_vga.dac);
    enh_vram_cleared();
  }
  g_vga.dirty = true;
}

// Turns chain-4 addressing off so that each address reaches four planes. The registers are changed
// in place, so the selected port indices stay as they were.
void vga_set_unchained() {
  vga_card& c = g_vga;
  // Clears bit 3 (chain-4) and sets bit 2 (no odd/even addressing): 0Eh becomes 06h.
  c.seq[4] = static_cast<uint8_t>((c.seq[4] & 0xF3) | 0x04);
  c.gc[6] = static_cast<uint8_t>(c.gc[6] & ~0x02);
  // Clears the whole array, where setting mode 13h clears only the first 65536 bytes.
  std::memset(c.vram, 0, sizeof c.vram);
  enh_vram_cleared();
  // The CRTC must count in the same way: doubleword addressing off here, byte addressing on in
  // register 17h.
  c.crtc[0x14] = static_cast<uint8_t>(c.crtc[0x14] & ~0x40);
  c.crtc[0x17] = static_cast<uint8_t>(c.crtc[0x17] | 0x40);
  c.gc[5] = 0x40;
  c.gc[1] = 0x00;
  c.gc[8] = 0xFF;
  c.dirty = true;
}

int vga_mode() { return g_vga.mode; }

void vga_out(uint16_t port, uint8_t value) {
  vga_card& c = g_vga;
  switch (port) {
    case PORT_ATTR: attr_write(value); break;
    case PORT_SEQ_INDEX: c.seq_index = value; break;
    case PORT_SEQ_DATA: reg_write(c.seq, VGA_SEQ_REGS, c.seq_index, value); break;
    case PORT_DAC_READ_INDEX:
      c.dac_rindex = value;
      // Choosing an index restarts at the red component, dropping any partly read or written
      // triple.
      c.dac_rsub = 0;
      c.dac_state = DAC_STATE_READ;
      break;
    case PORT_DAC_WRITE_INDEX:
      c.dac_windex = value;
      c.dac_wsub = 0;
      c.dac_state = DAC_STATE_WRITE;
      break;
    case PORT_DAC_DATA: dac_data_write(value); break;
    case PORT_GC_INDEX: c.gc_index = value; break;
    case PORT_GC_DATA: reg_write(c.gc, VGA_GC_REGS, c.gc_index, value); break;
    case PORT_CRTC_INDEX: c.crtc_index = value; break;
    case PORT_CRTC_DATA: reg_write(c.crtc, VGA_CRTC_REGS, c.crtc_index, value); break;
    default: break;
  }
}

void vga_outw(uint16_t port, uint16_t value) {
  // The low byte must go first, as it selects the register that the high byte is written to: 0F02h
  // to port 3C4h puts 0Fh in sequencer register 2.
  vga_out(port, static_cast<uint8_t>(value));
  vga_out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t vga_in(uint16_t port) {
  const vga_card& c = g_vga;
  switch (port) {
    case PORT_ATTR_READ: return reg_read(c.attr, VGA_ATTR_REGS, static_cast<uint8_t>(c.attr_index & 0x1F));
    case PORT_SEQ_DATA: return reg_read(c.seq, VGA_SEQ_REGS, c.seq_index);
    case PORT_GC_DATA: return reg_read(c.gc, VGA_GC_REGS, c.gc_index);
    case PORT_CRTC_DATA: return reg_read(c.crtc, VGA_CRTC_REGS, c.crtc_index);
    case PORT_DAC_READ_INDEX: return c.dac_state;
    case PORT_DAC_WRITE_INDEX: return c.dac_windex;
    case PORT_DAC_DATA: return dac_data_read();
    // The read has a side effect: the next write to port 3C0h is taken as an index.
    case PORT_STATUS: g_vga.attr_flipflop = 0; return vga_status_byte();
    default: return 0xFF;
  }
}

// Writes the colour at once, leaving the DAC port indices and any unfinished triple alone.
void vga_dac_set(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* e = g_vga.dac[index];
  e[0] = r & 0x3F;
  e[1] = g & 0x3F;
  e[2] = b & 0x3F;
}

void vga_dac_get(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
  const uint8_t* e = g_vga.dac[index];
  if (r) *r = e[0];
  if (g) *g = e[1];
  if (b) *b = e[2];
}

uint16_t vga_start() {
  return static_cast<uint16_t>(g_vga.crtc[VGA_CRTC_START_HI] << 8 | g_vga.crtc[VGA_CRTC_START_LO]);
}

// The division drops a start address's low four bits: start 3E80h gives segment A3E8h.
uint16_t vga_shown_seg() { return static_cast<uint16_t>(SEG_VGA_LO + vga_start() / 16); }

// Copies all four planes of each address, lowest address first, so an overlapping destination
// above the source repeats data already copied. The mask wraps offsets at the end of video memory
// and needs its size to be a power of two.
void vga_latch_copy(uint16_t dst, uint16_t src, uint16_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t d = ((dst + i) * 4) & (VGA_VRAM_BYTES - 1);
    const uint32_t s = ((src + i) * 4) & (VGA_VRAM_BYTES - 1);
    std::memmove(g_vga.vram + d, g_vga.vram + s, 4);
  }
}

void rtl_outport(uint16_t port, uint16_t value) {
  // Words for ports outside 3C0h to 3DAh are dropped.
  if (port >= PORT_ATTR && port <= PORT_STATUS) vga_outw(port, value);
}
