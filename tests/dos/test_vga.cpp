// The VGA card's ports, register files, modes, video memory pages and the
// retrace timed from the emulated clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/host/host.h"
#include "dos/vga.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_vga.h"

namespace test_dos_vga {

namespace {

// Host times here are in nanoseconds, so 3 * MS is three milliseconds.
constexpr uint64_t MS = 1'000'000;

// A card reset with the enhanced view as given; fatal stops throw.
void fresh_card(bool enhanced = false) {
  kit::catch_fatal_and_exit();
  kit::enh_start(enhanced);
  vga_init();
}

struct PortWrite {
  uint16_t port;
  uint8_t value;
};
// The writes go out in list order, which matters: an index must reach its port before its data,
// and DAC components count by position.
void outs(std::initializer_list<PortWrite> writes) {
  for (const PortWrite& w : writes) vga_out(w.port, w.value);
}

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// Reads the stored entry without using the ports. The first DAC test calls this between the second
// and third component of an entry, so the lookup must not disturb the port's component count.
Rgb dac(uint8_t i) {
  Rgb c{};
  vga_dac_get(i, &c.r, &c.g, &c.b);
  return c;
}

// Reads an indexed register through its index and data ports.
uint8_t reg(uint16_t index_port, uint8_t index) {
  vga_out(index_port, index);
  return vga_in(static_cast<uint16_t>(index_port + 1));
}
// The status read comes first because 3C0h takes index and data in turn; without it the index
// could be stored as data. On return the flip-flop stands at data, so a caller that then writes a
// pair must read 3DAh first.
uint8_t attr_reg(uint8_t index) {
  vga_in(0x3DA);
  vga_out(0x3C0, index);
  return vga_in(0x3C1);
}

}  // namespace

// ---- DAC ------------------------------------------------------------------------

TEST(VgaDac, WritesStoreWholeEntriesMaskedToSixBits) {
  fresh_card();
  outs({{0x3C8, 5}, {0x3C9, 0x3F}, {0x3C9, 0x20}});
  EXPECT_EQ(dac(5), (Rgb{0, 0, 0})) << "an entry is stored only with its third component";
  vga_out(0x3C9, 0x00);
  EXPECT_EQ(dac(5), (Rgb{0x3F, 0x20, 0x00}));
  // The third component stored entry 5 and moved the index on to 6.
  EXPECT_EQ(vga_in(0x3C8), 6);

  // Each component keeps its low six bits: 41h becomes 01h, FFh becomes 3Fh and C0h becomes 0.
  outs({{0x3C8, 7}, {0x3C9, 0x41}, {0x3C9, 0xFF}, {0x3C9, 0xC0}});
  EXPECT_EQ(dac(7), (Rgb{0x01, 0x3F, 0x00}));

  // The write index wraps at 256.
  outs({{0x3C8, 0xFF}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3}, {0x3C9, 4}, {0x3C9, 5}, {0x3C9, 6}});
  EXPECT_EQ(dac(0xFF), (Rgb{1, 2, 3}));
  EXPECT_EQ(dac(0x00), (Rgb{4, 5, 6}));
  EXPECT_EQ(vga_in(0x3C8), 1);

  // A new write index drops the components collected so far.
  outs({{0x3C8, 9}, {0x3C9, 10}, {0x3C9, 11}, {0x3C8, 10}, {0x3C9, 12}, {0x3C9, 13}, {0x3C9, 14}});
  // Entry 9 got just 10 and 11 before the index moved, so it stays black, and 12 must count as the
  // first component of entry 10.
  EXPECT_EQ(dac(9), (Rgb{0, 0, 0}));
  EXPECT_EQ(dac(10), (Rgb{12, 13, 14}));

  vga_dac_set(20, 0x7F, 0x40, 0xFF);
  EXPECT_EQ(dac(20), (Rgb{0x3F, 0x00, 0x3F}));
  uint8_t g = 0;
  vga_dac_get(20, nullptr, &g, nullptr);
  EXPECT_EQ(g, 0);
}

TEST(VgaDac, ReadsWalkTheEntriesAndThePortTellsTheState) {
  fresh_card();
  vga_dac_set(0xFF, 1, 2, 3);
  vga_dac_set(0x00, 4, 5, 6);
  vga_out(0x3C7, 0xFF);
  // 3C7h reads back a state, not the index: 3 after a read index was written, 0 after a write
  // index.
  EXPECT_EQ(vga_in(0x3C7), 3);
  std::vector<uint8_t> got;
  // Six reads take entry FFh and then, as the read index wraps, entry 0.
  for (int i = 0; i < 6; ++i) got.push_back(vga_in(0x3C9));
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  vga_out(0x3C8, 0);
  EXPECT_EQ(vga_in(0x3C7), 0);
}

// ---- Indexed register files ------------------------------------------------------

TEST(VgaRegs, WordWritesSetIndexThenData) {
  fresh_card();
  // The low byte goes to the index port and the high byte to the data port after it: 0F02h puts
  // 0Fh in register 2.
  vga_outw(0x3C4, 0x0F02);
  EXPECT_EQ(vga_in(0x3C5), 0x0F);
  vga_out(0x3C5, 0x03);  // the index stayed at 2
  EXPECT_EQ(reg(0x3C4, 2), 0x03);
  vga_outw(0x3CE, 0x4005);
  EXPECT_EQ(reg(0x3CE, 5), 0x40);
  vga_outw(0x3D4, 0x2813);
  EXPECT_EQ(reg(0x3D4, 0x13), 0x28);
  // A word to the DAC write index sends its high byte as the first component.
  vga_outw(0x3C8, 0x2A03);
  outs({{0x3C9, 1}, {0x3C9, 2}});
  EXPECT_EQ(dac(3), (Rgb{0x2A, 1, 2}));
}

TEST(VgaRegs, IndicesBeyondTheFilesAreIgnoredAndReadZero) {
  struct File {
    uint16_t index_port;
    uint8_t count;
  };
  for (const File f : {File{0x3C4, 5}, File{0x3CE, 9}, File{0x3D4, 0x19}}) {
    SCOPED_TRACE(f.index_port);
    fresh_card();
    const auto last = static_cast<uint8_t>(f.count - 1);
    // Fills the last register, then aims one past it: for 3C4h with 5 registers, AAh goes to index
    // 4 and 55h to index 5. The reads below check that 55h neither shows up, overwrites the last
    // register nor wraps to register 0.
    vga_outw(f.index_port, static_cast<uint16_t>(0xAA00 | last));
    vga_outw(f.index_port, static_cast<uint16_t>(0x5500 | f.count));
    EXPECT_EQ(vga_in(static_cast<uint16_t>(f.index_port + 1)), 0);
    EXPECT_EQ(reg(f.index_port, 0xFF), 0);
    EXPECT_EQ(reg(f.index_port, last), 0xAA);
    EXPECT_EQ(reg(f.index_port, 0), 0);
  }
  // The attribute index keeps its whole byte; its low five bits select.
  fresh_card();
  // 34h masked with 1Fh is 14h, the last attribute register, so 77h is stored there; 15h is one
  // past it and 66h is dropped. A reset card expects an index, so no status read is needed first.
  outs({{0x3C0, 0x34}, {0x3C0, 0x77}, {0x3C0, 0x15}, {0x3C0, 0x66}});
  EXPECT_EQ(attr_reg(0x14), 0x77);
  EXPECT_EQ(attr_reg(0x15), 0);
  EXPECT_EQ(attr_reg(0x35), 0);
}

TEST(VgaRegs, AttributeFlipFlopAlternatesAndTheStatusReadResetsIt) {
  fresh_card();
  vga_in(0x3DA);
  outs({{0x3C0, 0x13}, {0x3C0, 0x02}});
  EXPECT_EQ(vga_in(0x3C1), 0x02);
  // Half a pair, then a status read: the next write is an index again.
  vga_out(0x3C0, 0x12);
  vga_in(0x3DA);
  // Without the status read, 10h would have been stored as the data of register 12h.
  outs({{0x3C0, 0x10}, {0x3C0, 0x05}});
  EXPECT_EQ(vga_in(0x3C1), 0x05);
  EXPECT_EQ(attr_reg(0x12), 0);
  EXPECT_EQ(attr_reg(0x13), 0x02);
  // Reading 3C1h leaves the flip-flop alone.
  vga_in(0x3DA);
  vga_out(0x3C0, 0x11);
  // If this read turned the flip-flop, 09h would be taken as an index and register 11h would not
  // receive it.
  vga_in(0x3C1);
  vga_out(0x3C0, 0x09);
  EXPECT_EQ(attr_reg(0x11), 0x09);
}

TEST(VgaRegs, OtherPortsReadFFAndTheLibraryOutputReachesOnlyTheCard) {
  fresh_card();
  for (uint16_t port : std::initializer_list<uint16_t>{0x3C4, 0x3CC, 0x3B4, 0x3DB, 0x60, 0x3C0})
    EXPECT_EQ(vga_in(port), 0xFF) << std::hex << port;

  // Register 0Ch is the high byte of the start address and 0Dh the low byte. The shown segment is
  // A000h plus a sixteenth of the start: 4010h gives A401h.
  rtl_outport(0x3D4, 0x400C);
  EXPECT_EQ(vga_start(), 0x4000);
  EXPECT_EQ(vga_shown_seg(), 0xA400);
  rtl_outport(0x3D4, 0x100D);
  EXPECT_EQ(vga_start(), 0x4010);
  EXPECT_EQ(vga_shown_seg(), 0xA401);
  // 3BFh is outside the card's range: its high byte does not reach 3C0h.
  rtl_outport(0x3BF, 0x1300);
  rtl_outport(0x3B4, 0x000C);
  rtl_outport(0x3DB, 0x000C);
  EXPECT_EQ(vga_start(), 0x4010);
  // Had the 13h sent through 3BFh arrived at 3C0h, it would have been the index, 10h its data and
  // 44h the next index, so 3C1h would not read 44h.
  outs({{0x3C0, 0x10}, {0x3C0, 0x44}});
  EXPECT_EQ(vga_in(0x3C1), 0x44);
}

// ---- Modes and video memory ----------------------------------------------------------

TEST(VgaModes, ModeSetsResetDisplayRegistersAndClearWhatTheyOwn) {
  fresh_card(true);
  uint8_t* v = vga_vram();
  ASSERT_NE(enh_vtag, nullptr);
  outs({{0x3C4, 2}, {0x3C5, 0x0F}, {0x3CE, 5}, {0x3CF, 0x10}, {0x3D4, 0x0C}, {0x3D5, 0x12},
        {0x3D4, 0x13}, {0x3D5, 50}});
  outs({{0x3C0, 0x13}, {0x3C0, 4}, {0x3C0, 0x13}});  // the flip-flop left at "data"
  // FFFFh and 10000h lie on either side of the 64 KiB edge where the clearing by mode 13h must
  // stop.
  v[0] = v[0xFFFF] = v[0x10000] = 7;
  enh_vtag[0] = enh_vtag[0x10000] = 2;
  vga_dac_set(1, 1, 2, 3);

  vga_set_mode(3);
  EXPECT_EQ(vga_mode(), 3);
  vga_out(0x3C0, 0x12);  // an index: the mode set reset the flip-flop
  vga_out(0x3C0, 0x21);
  EXPECT_EQ(attr_reg(0x12), 0x21);
  EXPECT_EQ(attr_reg(0x13), 0);
  EXPECT_EQ(reg(0x3D4, 0x0C), 0);
  EXPECT_EQ(reg(0x3D4, 0x13), 40);
  // The sequencer and graphics registers outlast the mode set, unlike the start address, row
  // offset and pan.
  EXPECT_EQ(reg(0x3C4, 2), 0x0F);
  EXPECT_EQ(reg(0x3CE, 5), 0x10);
  EXPECT_EQ(v[0], 7);
  EXPECT_EQ(enh_vtag[0], 2);
  EXPECT_EQ(dac(1), (Rgb{1, 2, 3}));

  vga_set_mode(0x13);
  EXPECT_EQ(vga_mode(), 0x13);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[0xFFFF], 0);
  EXPECT_EQ(v[0x10000], 7) << "only the first 64 KiB are cleared";
  EXPECT_EQ(enh_vtag[0x10000], 0) << "every tag is cleared";
  EXPECT_EQ(dac(1), (Rgb{0, 0, 0}));
  EXPECT_EQ(reg(0x3C4, 2), 0x0F);
}

TEST(VgaModes, UnchainedAddressingSetsItsRegistersAndClearsAllMemory) {
  fresh_card(true);
  vga_set_mode(0x13);
  // The starting values mix bits the call must change with bits it must keep: 0Eh loses bit 3, 07h
  // loses bit 1, 5Fh loses bit 6, and A3h gains bit 6 to become E3h.
  outs({{0x3C4, 4}, {0x3C5, 0x0E}, {0x3CE, 6}, {0x3CF, 0x07}, {0x3CE, 1}, {0x3CF, 0x0F},
        {0x3D4, 0x14}, {0x3D5, 0x5F}, {0x3D4, 0x17}, {0x3D5, 0xA3}});
  vga_vram()[VGA_VRAM_BYTES - 1] = 9;
  enh_vtag[ENH_VTAG_BYTES - 1] = 1;
  vga_set_unchained();
  EXPECT_EQ(reg(0x3C4, 4), 0x06);
  EXPECT_EQ(reg(0x3CE, 6), 0x05);
  EXPECT_EQ(reg(0x3CE, 5), 0x40);
  EXPECT_EQ(reg(0x3CE, 1), 0x00);
  EXPECT_EQ(reg(0x3CE, 8), 0xFF);
  EXPECT_EQ(reg(0x3D4, 0x14), 0x1F);
  EXPECT_EQ(reg(0x3D4, 0x17), 0xE3);
  EXPECT_EQ(vga_vram()[VGA_VRAM_BYTES - 1], 0);
  EXPECT_EQ(enh_vtag[ENH_VTAG_BYTES - 1], 0);
  EXPECT_EQ(vga_mode(), 0x13);
}

TEST(VgaPages, ASegmentOfTheWindowIsItsPlaceInVideoMemoryAnyOtherIsFatal) {
  fresh_card();
  // One segment step is 16 addresses of four planes, or 64 bytes: A400h is 400h steps in, at byte
  // 10000h, and AFFFh is FFFh steps in, at 3FFC0h.
  EXPECT_EQ(vga_page(0xA000), vga_vram());
  EXPECT_EQ(vga_page(0xA400), vga_vram() + 0x10000);
  EXPECT_EQ(vga_page(0xAFFF), vga_vram() + 0x3FFC0);
  struct Bad {
    uint16_t seg;
    const char* message;
  };
  for (const Bad b : {Bad{0xB800, "vga_page(B800): not video memory"}, Bad{0xB000, "vga_page(B000): not video memory"},
                      Bad{0x9FFF, "vga_page(9FFF): not video memory"}, Bad{0x0000, "vga_page(0000): not video memory"}})
    EXPECT_EQ(kit::fatal_message([&] { vga_page(b.seg); }), b.message);
}

TEST(VgaPages, LatchCopyMovesWholeGroupsAndWrapsAtTheEnd) {
  fresh_card();
  uint8_t* v = vga_vram();
  // The four planes of an address lie side by side, so address 10h starts at byte 40h, and these
  // eight bytes are the groups 10h and 11h.
  for (int i = 0; i < 8; ++i) v[0x10 * 4 + i] = static_cast<uint8_t>(i + 1);
  vga_latch_copy(0xFFFF, 0x10, 2);
  EXPECT_EQ(std::vector<uint8_t>(v + VGA_VRAM_BYTES - 4, v + VGA_VRAM_BYTES), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<uint8_t>(v, v + 4), (std::vector<uint8_t>{5, 6, 7, 8}));
  EXPECT_EQ(v[4], 0);
}

// ---- Retrace ----------------------------------------------------------------------

namespace {
// Times far apart: the start, past the point where t x 25175000 leaves 64
// bits (about 12 minutes), three hours, and centuries.
const uint64_t EPOCHS[] = {0, 800'000 * MS, 3ull * 3600 * 1000 * MS, 0xFFFF'FFF0'0000'0000ull};
}  // namespace

TEST(VgaRetrace, StatusBitsFollowTheFramePhaseAtAnyTime) {
  kit::FakeClock clock;
  fresh_card();
  const uint64_t R = kit::VGA_RETRACE_FROM_NS;
  for (uint64_t epoch : EPOCHS) {
    // Going on to the next frame's start lets each phase below count from a frame's first
    // nanosecond.
    const uint64_t s = kit::vga_frame_start(kit::vga_frame_of(epoch) + 1);
    struct Case {
      uint64_t phase;
      uint8_t status;
    };
    // Bit 0 marks blanking and bit 3 the vertical retrace, during which both are set, giving 9.
    // The phases sit on both sides of the edges: 25,420 is still picture, 25,421 is blank, and
    // 31,777 starts the next line. The last case is just past the retrace, so its value follows
    // from its place within the line.
    for (const Case c : {Case{0, 0}, Case{25'420, 0}, Case{25'421, 1}, Case{31'776, 1}, Case{31'777, 0},
                         Case{31'777 + 25'421, 1}, Case{R - 1, 0}, Case{R, 9}, Case{R + 63'554, 9},
                         Case{R + 63'555, (R + 63'555) % 31'777 > 25'420 ? uint8_t{1} : uint8_t{0}}}) {
      kit::set_host_ns(s + c.phase);
      EXPECT_EQ(vga_in_vretrace(), c.status == 9) << "epoch " << epoch << " phase " << c.phase;
      EXPECT_EQ(vga_in(0x3DA), c.status) << "epoch " << epoch << " phase " << c.phase;
    }
  }
}

TEST(VgaRetrace, PollingSeesOneRetraceOf63555nsEveryFrame) {
  kit::FakeClock clock;
  fresh_card();
  for (uint64_t epoch : EPOCHS) {
    const uint64_t n = kit::vga_frame_of(epoch) + 1;
    const auto w = kit::vga_retrace_windows(kit::vga_frame_start(n), kit::vga_frame_start(n + 3));
    ASSERT_EQ(w.size(), 3u) << "epoch " << epoch;
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(w[i].begin, kit::vga_frame_start(n + i) + kit::VGA_RETRACE_FROM_NS) << "epoch " << epoch;
      EXPECT_EQ(w[i].end - w[i].begin, kit::VGA_RETRACE_NS) << "epoch " << epoch;
      if (i > 0) {
        // A frame is not a whole number of nanoseconds, so the gap between rounded starts varies
        // by one.
        const uint64_t gap = w[i].begin - w[i - 1].begin;
        EXPECT_TRUE(gap == 14'268'123 || gap == 14'268'124) << gap;
      }
    }
  }
}

TEST(VgaRetrace, WaitsPumpTheHostUntilTheirMoment) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  fresh_card();
  const uint64_t R = kit::VGA_RETRACE_FROM_NS, LEN = kit::VGA_RETRACE_NS;
  // START waits for the next beginning of a retrace, even from inside one. ACTIVE returns at once
  // during a retrace, and END returns at once outside one.
  enum Wait { START, ACTIVE, END };
  struct Case {
    const char* what;
    Wait wait;
    uint64_t phase;    // where the wait begins
    uint64_t frames;   // the frame of the moment waited for, from this one
    uint64_t moment;   // phase of the moment waited for
  };
  const Case cases[] = {
      {"start before the retrace", START, 1 * MS, 0, R},
      {"start inside the retrace", START, R + 10'000, 1, R},
      {"start just after it", START, R + LEN, 1, R},
      {"active before the retrace", ACTIVE, 2 * MS, 0, R},
      {"active after it", ACTIVE, R + LEN + 5'000, 1, R},
      {"active inside it: at once", ACTIVE, R + 20'000, 0, R + 20'000},
      {"end inside the retrace", END, R + 1'000, 0, R + LEN},
      {"end outside it: at once", END, 3 * MS, 0, 3 * MS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins in the frame after the present one, so the clock moves forward from case to
    // case.
    const uint64_t n = kit::vga_frame_of(host_ns()) + 1;
    kit::set_host_ns(kit::vga_frame_start(n) + c.phase);
    const uint64_t before = kit::FakeClock::now();
    if (c.wait == START) vga_wait_vretrace_start();
    if (c.wait == ACTIVE) vga_wait_vretrace_active();
    if (c.wait == END) vga_wait_vretrace_end();
    // For START begun at R + 10,000, inside a retrace, frames is 1 and the wait must last until R
    // of the following frame.
    const uint64_t want = kit::vga_frame_start(n + c.frames) + c.moment;
    const uint64_t got = host_ns();
    // The host sleeps at most 1 ms a pump: the wait ends within 1 ms.
    EXPECT_GE(got, want);
    EXPECT_LE(got, want + 1 * MS);
    if (c.phase == c.moment) {
      EXPECT_EQ(kit::FakeClock::now(), before) << "no pump";
    }
    if (c.wait == END) {
      EXPECT_FALSE(vga_in_vretrace());
    }
  }
}

// After a stall the host drops the tick backlog and its clock steps back; a
// retrace wait begun before the step still ends at the next retrace, not
// after the time the stall lasted.
TEST(VgaRetrace, AWaitAcrossTheClockReBaseEndsWithinAFrame) {
  for (uint64_t stall : std::initializer_list<uint64_t>{3'000 * MS, 0x8000'0000'0000'0000ull}) {
    SCOPED_TRACE(stall);
    kit::FakeClock clock;
    kit::HeadlessHost host;
    fresh_card();
    host_pump();
    kit::FakeClock::advance(stall);
    // Taken after the stall, so the difference below measures the wait alone: at most a frame plus
    // the 1 ms that one pump may sleep.
    const uint64_t before = kit::FakeClock::now();
    vga_wait_vretrace_start();
    EXPECT_LT(kit::FakeClock::now() - before, 14'268'124 + 1 * MS);
    const uint64_t phase = kit::vga_phase(host_ns());
    EXPECT_GE(phase, kit::VGA_RETRACE_FROM_NS);
    EXPECT_LE(phase, kit::VGA_RETRACE_FROM_NS + 1 * MS);
  }
}

}  // namespace test_dos_vga
