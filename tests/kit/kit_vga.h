// Test kit for the VGA card: a synthetic program that draws and sets the
// card up as the DOS programs do, an independent model of what the card
// must show (kept in its own form and computed from the display rules, not
// by the code under test), presenting through the host, and the retrace
// timing from the rules of the card's clock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_prog.h"

namespace kit {

// ---- The picture model ------------------------------------------------------

// What the synthetic program has put into the card: each plane's 64 KiB
// and their view tags, plane after plane; the DAC in 6-bit components; the
// display registers as values (start address, pan in pixels, row pitch in
// video addresses); mode 13h or a text mode.
struct VgaModel {
  std::vector<uint8_t> planes = std::vector<uint8_t>(4 * 0x10000);  // plane p at p * 10000h + address
  std::vector<uint8_t> tags = std::vector<uint8_t>(4 * 0x10000);
  std::array<std::array<uint8_t, 3>, 256> dac{};
  uint16_t start = 0;
  int pan = 0;
  int pitch = 80;
  bool mode13 = false;

  uint8_t& pixel(int plane, uint32_t address) { return planes[plane * 0x10000u + (address & 0xFFFF)]; }
  uint8_t& tag(int plane, uint32_t address) { return tags[plane * 0x10000u + (address & 0xFFFF)]; }
  uint8_t pixel(int plane, uint32_t address) const { return planes[plane * 0x10000u + (address & 0xFFFF)]; }
  uint8_t tag(int plane, uint32_t address) const { return tags[plane * 0x10000u + (address & 0xFFFF)]; }
};

// Writers by page, x, y, colour and tag, by the driver's addressing rule:
// pixel (x, y) of the page at segment seg is plane x mod 4 of address
// (seg - A000h) x 16 + 80 y + floor(x / 4); places outside 0-FFFFh (or a
// segment outside A000h-AFFFh) are not video memory and are dropped.
void model_put(VgaModel& m, uint16_t seg, int x, int y, uint8_t colour, uint8_t tag);
uint8_t model_at(const VgaModel& m, uint16_t seg, int x, int y);
uint8_t model_tag_at(const VgaModel& m, uint16_t seg, int x, int y);
// "" when the card's video memory (and its tags, while the tag buffer
// exists) equal the model's, else the count of differing bytes and the
// first one.
std::string vram_diff(const VgaModel& m);

// The shown 320x200 picture: pixel (x, y) is plane (x + pan) mod 4 of
// address start + y * pitch + (x + pan) / 4 (16-bit), its colour the DAC
// entry widened from 6 to 8 bits ((c << 2) | (c >> 4)), as 00RRGGBBh. Black
// outside mode 13h.
std::vector<uint32_t> vga_expected_frame(const VgaModel& m);
// The view tags of the same pixels (all 0 outside mode 13h).
std::vector<uint8_t> vga_expected_tags(const VgaModel& m);
// The 256 DAC entries widened, 00RRGGBBh.
std::vector<uint32_t> vga_expected_palette(const VgaModel& m);
// The colour that a 6-bit DAC entry shows.
uint32_t vga_rgb(uint8_t r6, uint8_t g6, uint8_t b6);
// A page of colour indices as the frame a 768-byte 6-bit palette shows.
std::vector<uint32_t> frame_through_palette(const std::vector<uint8_t>& page, const std::vector<uint8_t>& pal);
// A 768-byte 6-bit palette of 256 distinct colours, none pure red or pure
// green: entry i is (23 i, 41 i, 59 i) mod 64. The flight's pictures are
// shown through it where the flight's own palette is not loaded.
std::vector<uint8_t> distinct_palette();

// "" when the frames are equal, else the count of differing pixels and the
// first one ("3 pixels differ, first (10,2): 00FF8200 != 00000000").
std::string frame_diff(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width = 320);
// The same for two pages of 8-bit colour indices.
std::string page_diff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int width = 320);

// Golden pictures: frames (320 x 200 unless a width is given, the height
// following from the size) kept as PNG files beside the tests.
// golden_write stores a frame; golden_diff compares a frame with the file
// as frame_diff does and, when they differ, saves in the test's temporary
// folder the frame as <name>_got.png, the golden as <name>_want.png and a
// mask of the differing pixels (white) as <name>_mask.png, and says so in
// the result.
bool golden_write(const std::string& path, const std::vector<uint32_t>& frame, int width = 320);
std::vector<uint32_t> golden_read(const std::string& path);
std::string golden_diff(const std::string& path, const std::vector<uint32_t>& got, const std::string& name,
                        int width = 320);
// The golden at path, written anew first when VRNH_WRITE_GOLDEN is set
// (review it by eye before committing it), then compared: golden_diff's
// result, named after the file.
std::string golden_check(const std::string& path, const std::vector<uint32_t>& frame, int width = 320);

// ---- The synthetic drawing program -----------------------------------------

// Drives the card through its real interfaces as the game's drawing code
// would, and keeps the model in step: pixels through vga_page (with the
// view tag `vclass` stored beside each while the tag buffer exists), the DAC
// from bytes planted in the program's data segment through ports 3C8h/3C9h,
// the start address as CRTC words through rtl_outport to the port the BIOS
// keeps at 0463h, the pan through the attribute controller.
class VgaProgram {
 public:
  explicit VgaProgram(SynthProgram& prog);

  void set_mode13();     // vga_set_mode(13h)
  void set_unchained();  // vga_set_unchained()
  // Chain-4 pixel at linear offset o of segment A000h.
  void put_chained(uint16_t offset, uint8_t colour);
  // Unchained pixel (x, y) of the page at segment seg: 80 addresses a row.
  void put_planar(uint16_t seg, int x, int y, uint8_t colour);
  // Plants the components (3 a colour) and sends them to the DAC from first.
  void load_dac(uint8_t first, const std::vector<uint8_t>& components);
  void set_start(uint16_t address);
  void set_pan(int pixels);   // 0-3
  void set_offset(uint8_t v); // CRTC 13h: pitch 2v

  VgaModel model;
  uint8_t vclass = 1;

 private:
  SynthProgram& prog_;
};

// ---- The card on a headless host --------------------------------------------

// A fake clock, the host headless, the enhanced view set up as the command
// line does (on, or off as with --classic), a synthetic program entered,
// the card reset (vga_init) and the drawing program on it.
class VgaCard {
 public:
  explicit VgaCard(bool enhanced = false, bool wide = false, int res_scale = 1);

 private:
  struct EnhSetup {
    EnhSetup(bool on, bool wide, int res_scale);
  };
  struct CardReset {
    CardReset();
  };
  FakeClock clock_;
  HeadlessHost host_;
  EnhSetup enh_;
  SynthProgram prog_;
  CardReset reset_;

 public:
  VgaProgram draw{prog_};

  VgaCard(const VgaCard&) = delete;
  VgaCard& operator=(const VgaCard&) = delete;
};

// ---- Through the host -------------------------------------------------------

// Advances the fake clock past the host's refresh interval and pumps once.
// True when the host presented a frame.
bool vga_pump_frame();
// The host frame (width x height from the host).
std::vector<uint32_t> host_frame(int* width = nullptr, int* height = nullptr);

// ---- Retrace timing from the rules ------------------------------------------

// Frame n of the card starts at floor(n x 359200e9 / 25175000) ns; computed
// with 64-bit parts only.
uint64_t vga_frame_start(uint64_t n);
// The frame that contains time t.
uint64_t vga_frame_of(uint64_t t);
// Time t's phase inside its frame.
uint64_t vga_phase(uint64_t t);
inline constexpr uint64_t VGA_RETRACE_FROM_NS = 13'092'353;
inline constexpr uint64_t VGA_RETRACE_NS = 63'555;

// The windows [begin, end) of host time in [from, to) in which port 3DAh
// shows bit 3, found by reading the port (the fake clock placed at each
// time; steps of 50 us, edges to the nanosecond). Needs a FakeClock.
struct Window {
  uint64_t begin, end;
};
std::vector<Window> vga_retrace_windows(uint64_t from, uint64_t to);
// Places the fake clock so that host_ns() reads t.
void set_host_ns(uint64_t t);

}  // namespace kit
