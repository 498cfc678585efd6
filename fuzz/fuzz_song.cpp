// Fuzz target: arbitrary bytes as a sound's device list and tracks (what the
// player reads at a node's track pointer), played through track selection,
// p_play and up to 40 or 320 service ticks on the kit's driver image. The
// first input byte sets the node's loop flag (bit 0), hold value (bit 1),
// all channels fixed (bit 2), zeros past the input's bytes (bits 3-5 all
// set) and the long play of 320 ticks (bits 6-7 both set; else 40).
//
// Past the input's bytes the resource's segment holds, unless bits 3-5 ask
// for zeros, a fill that ends every scan soon: FFh then six F7h, over and
// over (a device list's walk, six bytes a step, meets an FFh mark within 7
// steps, a skip meets F7h within 2 bytes, and a track that runs on into
// the fill waits some 250 ticks between events). Zeros give nothing to stop at: the device list and a track read
// on until their segment's worth of reading runs out, 65,536 reads
// (milliseconds in the sanitizer build). Over zeros only the first track
// plays, and only until a track ends or the sound restarts.
//
// The long play outlasts the longest single wait (an F8h delay: 239 ticks,
// then its next byte's); every wait is the input's choice, so what a longer
// play would reach this one reaches with shorter waits. A service tick
// costs some 5 microseconds in the sanitizer build, and a reading that
// runs through a segment of zeros some 8 milliseconds: the short play
// (40 ticks: the ends of the shorter waits; a longer wait's end the long
// play on a quarter of the inputs still reaches) and zeros on an eighth of
// the inputs keep an input near 2 milliseconds on average.
//
// Every tick returns (ticking stops after 2 loop restarts); nothing in memory changes outside the player block,
// the node, the driver image and the resource.
#include <cstring>
#include <vector>

#include "common.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_snd.h"
#include "sound/adl_driver.h"
#include "sound/snd_player.h"

// What the host provides: the audio lock (one thread here), the chip and
// the program table.
void host_audio_lock() {}
void host_audio_unlock() {}
void host_set_sound_service(void (*)()) {}
void host_opl_write(int, int) {}
int prog_current_id() { return 0; }
void prog_hook_register(prog_moment, int, prog_hook_fn) {}

namespace {

constexpr uint16_t BLOCK = 0x3000, DRIVER = 0x3100, NODE = 0x3600, RES = 0x3700;
constexpr uint32_t RES_BYTES = 0x10000;
constexpr int SHORT_TICKS = 40, LONG_TICKS = 320;
constexpr uint32_t MAX_RESTARTS = 2;

void write_op_count(int, int) {}

void prepare() {
  static const std::vector<uint8_t> image = kit::adl_image();
  static bool machine = false;
  if (!machine) {
    mem_init_machine();
    machine = true;
  }
  std::memset(mem_range(seg_lin(BLOCK, 0), 0x400), 0, 0x400);
  for (uint32_t base : {527u, 591u, 655u, 815u})
    std::memset(mem_range(seg_lin(BLOCK, 0) + base, 16), 0xFF, 16);
  lin_wr8(seg_lin(BLOCK, 886), 0xFF);
  std::memset(mem_range(seg_lin(BLOCK, 735), 16), 0x0F, 16);
  lin_wr8(seg_lin(BLOCK, 894), 15);
  std::memcpy(mem_range(seg_lin(DRIVER, 0), static_cast<uint32_t>(image.size())), image.data(), image.size());
  std::memset(mem_range(seg_lin(NODE, 0), N_SIZE), 0, N_SIZE);
  snd_opl_write = write_op_count;
  player_test_reset();
  player_set_test_base(BLOCK, 0);
  player_attach(make_far(DRIVER, 0));
  player_init(make_far(DRIVER, 0));  // any bytes as the patch bank
}

// The node's tracks still reading (a position other than 0).
int tracks_running(far_ptr node) {
  int n = 0;
  for (unsigned t = 0; t < 16 && nd_rd8(node, N_CHAN + t) != 0xFF; ++t)
    n += nd_rd16(node, N_POS + 2 * t) != 0;
  return n;
}

bool outside(uint32_t lin) {
  auto in = [&](uint16_t seg, uint32_t n) { return lin >= seg_lin(seg, 0) && lin < seg_lin(seg, 0) + n; };
  return !in(BLOCK, 0x400) && !in(DRIVER, 0x3000) && !in(NODE, 0x100 * 2) && !in(RES, RES_BYTES);
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  // Device 0 with two tracks at 36 and 36 + 29, then FFh FFh; each track a
  // 12-byte header (channel 0 or 1, one voice) and its events.
  kit::Bytes list = {0, 0, 0, 36, 0, 29, 0, 0, 0, 65, 0, 29, 0, 0xFF, 0xFF};
  list.resize(36, 0);
  for (uint8_t ch : {0, 1}) {
    kit::Bytes t(13, 0);
    t[0] = ch;
    t[1] = 1;
    t[8] = 127;
    for (int b : {0x90, 60, 0x7F, 0x10, 0x80, 60, 0, 0, 0xCF, 0x7F, 0x05, 0xBF, 0x52, 0, 0, 0xFC})
      t.push_back(static_cast<uint8_t>(b));
    list.insert(list.end(), t.begin(), t.end());
  }
  fuzz_write_seed(dir, "song", std::string(1, '\x01'), fuzz_view(list));
  fuzz_write_seed(dir, "song_long", std::string(1, '\xC1'), fuzz_view(list));
  fuzz_write_seed(dir, "song_zeros", std::string(1, '\x39'), fuzz_view(list));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > RES_BYTES)
    return 0;
  prepare();
  static const std::vector<uint8_t> stop_fill = [] {
    std::vector<uint8_t> f(RES_BYTES);
    for (uint32_t i = 0; i < RES_BYTES; ++i) f[i] = i % 7 == 0 ? 0xFF : 0xF7;
    return f;
  }();
  uint8_t* res = mem_range(seg_lin(RES, 0), RES_BYTES);
  const auto used = static_cast<uint32_t>(size - 1);
  std::memcpy(res, data + 1, used);
  const bool zeros = (data[0] & 0x38) == 0x38;
  const int ticks = (data[0] & 0xC0) == 0xC0 ? LONG_TICKS : SHORT_TICKS;
  if (zeros)
    std::memset(res + used, 0, RES_BYTES - used);
  else
    std::memcpy(res + used, stop_fill.data(), RES_BYTES - used);
  const far_ptr node = make_far(NODE, 0);
  nd_wr32(node, N_TRACK_PTR, make_far(NODE, N_TRACKS));
  nd_wr32(node, N_TRACKS, make_far(RES, 0));
  nd_wr8(node, N_VOLUME, 127);
  nd_wr8(node, N_LOOP, data[0] & 1);
  static std::vector<uint8_t> before(MEM_SIZE);
  std::memcpy(before.data(), mem, MEM_SIZE);
  snd_node_play(node, (data[0] & 4) ? 1 : 0);
  snd_node_hold(node, (data[0] & 2) ? 1 : 0);
  if (zeros)
    nd_wr8(node, N_CHAN + 1, 0xFF);  // the track list ends after the first
  // A sound that loops over and over tells nothing new after a few passes.
  // Over zeros, a track that ends has most likely read its segment's worth:
  // the first tick that ends one, or restarts the sound, ends the play.
  for (int k = 0; k < ticks && player_test_listed(node) && snd_dbg_restarts <= MAX_RESTARTS; ++k) {
    const int running = tracks_running(node);
    const uint32_t restarts = snd_dbg_restarts;
    player_service();
    if (zeros && (tracks_running(node) < running || snd_dbg_restarts != restarts))
      break;
  }
  // Below the block and above the resource nothing may change: those
  // stretches are compared whole, the stretch between them byte by byte.
  const uint32_t lo = seg_lin(BLOCK, 0), hi = seg_lin(RES, 0) + RES_BYTES;
  fuzz_check(std::memcmp(mem, before.data(), lo) == 0 && std::memcmp(mem + hi, before.data() + hi, MEM_SIZE - hi) == 0,
             "only the block, node, image and resource change");
  fuzz_each_change(mem + lo, before.data() + lo, hi - lo, [&](uint32_t a) {
    fuzz_check(!outside(lo + a), "only the block, node, image and resource change");
  });
  adl_test_reset();
  return 0;
}
