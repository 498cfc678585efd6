// Retrace timing of the VGA card, from the emulated clock (host_ns).
//
// The card runs at 70.09 Hz: one frame is 359200 dot clocks at 25.175 MHz,
// 14268123.14 ns. Frame n starts at floor(n * 359200e9 / 25175000) ns; the
// vertical retrace lasts 63555 ns from 13092353 ns into the frame, and each
// 31777 ns line ends in its horizontal blanking after 25420 ns.
#include <cstdint>
#include <limits>

#include "core/host/host.h"
#include "dos/vga.h"
#include "dos/vga_card.h"

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr uint64_t DOT_HZ = 25'175'000;
constexpr uint64_t FRAME_DOTS_NS = 359'200ull * 1'000'000'000ull;  // dots per frame x 1e9
constexpr uint64_t RETRACE_FROM_NS = 13'092'353;
constexpr uint64_t RETRACE_NS = 63'555;
// The next frame's retrace start, from this frame's start.
constexpr uint64_t NEXT_RETRACE_FROM_NS = 27'360'476;
constexpr uint64_t LINE_NS = 31'777;
constexpr uint64_t HBLANK_FROM_NS = 25'420;

constexpr uint8_t STATUS_HBLANK = 0x01;
constexpr uint8_t STATUS_VRETRACE = 0x09;

struct frame_pos {
  uint64_t start;  // ns of the frame's start
  uint64_t phase;  // ns since then
};

// The products reach 2^89 for the largest times: 128-bit intermediates.
frame_pos vr_frame_at(uint64_t t) {
  const u128 n = static_cast<u128>(t) * DOT_HZ / FRAME_DOTS_NS;
  const auto s = static_cast<uint64_t>(n * FRAME_DOTS_NS / DOT_HZ);
  return {s, t - s};
}

bool phase_in_retrace(uint64_t phase) { return phase >= RETRACE_FROM_NS && phase - RETRACE_FROM_NS < RETRACE_NS; }

uint64_t add_sat(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Start of the next retrace seen from time t: this frame's when t lies
// before it, else the next frame's.
uint64_t next_retrace_start(uint64_t t) {
  const frame_pos f = vr_frame_at(t);
  return add_sat(f.start, f.phase >= RETRACE_FROM_NS ? NEXT_RETRACE_FROM_NS : RETRACE_FROM_NS);
}

// Pumps until the next retrace starts. When the host re-bases its clock
// after a stall, host_ns steps back by the dropped backlog; the target is
// then taken again from the new time, so that the wait never outlasts a
// frame by the length of the stall.
void wait_next_retrace_start() {
  uint64_t now = host_ns();
  uint64_t target = next_retrace_start(now);
  while (now < target) {
    host_pump();
    const uint64_t t = host_ns();
    if (t < now) target = next_retrace_start(t);
    now = t;
  }
}

}  // namespace

bool vga_in_vretrace() { return phase_in_retrace(vr_frame_at(host_ns()).phase); }

uint8_t vga_status_byte() {
  const uint64_t phase = vr_frame_at(host_ns()).phase;
  if (phase_in_retrace(phase)) return STATUS_VRETRACE;
  return phase % LINE_NS > HBLANK_FROM_NS ? STATUS_HBLANK : 0;
}

void vga_wait_vretrace_end() {
  while (vga_in_vretrace()) host_pump();
}

void vga_wait_vretrace_start() {
  vga_wait_vretrace_end();
  wait_next_retrace_start();
}

void vga_wait_vretrace_active() {
  if (vga_in_vretrace()) return;
  wait_next_retrace_start();
}
