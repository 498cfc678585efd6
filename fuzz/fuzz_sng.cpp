// Fuzz target: arbitrary chunk files as SNG banks through sng_load and
// sng_free. The first input byte selects a loaded driver (bit 0: device 0,
// else none), the file passed open or by name (bit 1) and reading it as a
// volume entry (bit 2); the rest is the file. Files with more than 204
// sound chunks are skipped (they stop the game by design).
//
// sng_load gives 0 or a table in the near heap whose entries up to the null
// end are 0 or blocks of DOS memory; a file it opened is closed again; a
// failure leaves nothing allocated; sng_free gives all memory back; the
// guard blocks of the near heap and of DOS memory stay intact.
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/lib_calls.h"
#include "dos/near_heap.h"
#include "dos/platform.h"
#include "dos/timer.h"
#include "kit/kit_chunk.h"
#include "kit/kit_sng.h"
#include "memfile.h"
#include "program.h"
#include "sound/sng.h"
#include "sound/snd_api.h"
#include "sound/snd_control.h"
#include "sound/snd_player.h"

uint16_t safe_malloc(uint16_t n) { return n == 0xFFFF ? 0 : rtl_malloc(n); }
uint16_t lib_realloc(uint16_t n) { return rtl_malloc(n); }
uint16_t intro_lib_malloc(uint16_t n) { return rtl_malloc(n); }
void kv_lib_free(uint16_t p) { rtl_free(p); }
void lib_free(uint16_t p) { rtl_free(p); }
void intro_lib_free(uint16_t p) { rtl_free(p); }
int prog_current_id() { return 3; }

// Registrations run at start-up and register nothing here; the rest of the
// sound system is never reached from sng_load and sng_free.
void codeptr_register(int, uint32_t, codeptr_fn) {}
void codeptr_register_shared(int, codeptr_fn) {}
platform_devices platform_devs;
namespace {
[[noreturn]] void unreached(const char* what) {
  fuzz_check(false, what);
  __builtin_trap();
}
}  // namespace
far_ptr codeptr_far(uint32_t) { unreached("codeptr_far"); }
far_ptr codeptr_far_shared(int) { unreached("codeptr_far_shared"); }
void host_pump() { unreached("host_pump"); }
void host_set_sound_service(host_sound_service_fn) { unreached("host_set_sound_service"); }
uint16_t player_attach(far_ptr) { unreached("player_attach"); }
uint16_t player_init(far_ptr) { unreached("player_init"); }
void player_service() { unreached("player_service"); }
void player_terminate() { unreached("player_terminate"); }
int16_t snd_pool_alloc() { unreached("snd_pool_alloc"); }
int16_t snd_pool_free() { unreached("snd_pool_free"); }
int timer_install(uint16_t) { unreached("timer_install"); }
int timer_restore() { unreached("timer_restore"); }
int timer_add(far_ptr, uint16_t) { unreached("timer_add"); }
int timer_remove(uint16_t) { unreached("timer_remove"); }
int16_t snd_play(int16_t) { unreached("snd_play"); }
int16_t snd_stop(int16_t) { unreached("snd_stop"); }
int16_t snd_unload(int16_t) { unreached("snd_unload"); }
int16_t snd_disable(int16_t) { unreached("snd_disable"); }
int16_t snd_enable(int16_t) { unreached("snd_enable"); }
int16_t snd_pause(int16_t) { unreached("snd_pause"); }
int16_t snd_resume(int16_t) { unreached("snd_resume"); }
int16_t snd_volume(int16_t, int16_t) { unreached("snd_volume"); }
int16_t snd_fade(int16_t, int16_t, int16_t) { unreached("snd_fade"); }
int16_t snd_priority(int16_t, int16_t) { unreached("snd_priority"); }
int16_t snd_hold(int16_t, int16_t) { unreached("snd_hold"); }
int16_t snd_pitch_bend(int16_t, int16_t, int16_t) { unreached("snd_pitch_bend"); }
int16_t snd_controller(int16_t, int16_t, int16_t, int16_t) { unreached("snd_controller"); }
int16_t snd_master_volume(int16_t) { unreached("snd_master_volume"); }
int16_t snd_reverb(int16_t) { unreached("snd_reverb"); }

namespace {

constexpr uint16_t DGROUP = FUZZ_DGROUP;
constexpr uint16_t ARRAYS_AT = 0x3000;
constexpr uint16_t HEAP_AT = 0x8000;
constexpr uint16_t NAME_AT = 0x0400;
constexpr uint16_t GUARD_BYTES = 64;

void enter() {
  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::chunk_var_places(ARRAYS_AT)) layout_set_var(t, index, off);
  });
  ds_wr16(HEAP_BRK_OFF, HEAP_AT);
  kit::plant_pk_methods(layout_var(G_pk_methods));
  ds_wr8(NAME_AT, 'S');
  kit::plant_sng_paths();
  for (int index : {G_snd_pk_mode, G_snd_rd_mode}) ds_wr16(layout_var(index), 'r');
}

// The sound chunks (at most 205), counted by the chunk layer itself.
int sound_chunks() {
  const uint16_t h = chunk_open(NAME_AT);
  if (h == 0) return 0;
  int n = 0;
  while (n <= SNG_MAX_SOUNDS && chunk_find(h, KV_SNG_PATH_SOUND, static_cast<int16_t>(n + 1)) >= 0) ++n;
  chunk_close(h);
  return n;
}

// A sound resource with one track for device 0: 84h, no extra bytes, the
// device's entry (flag, track offset from byte 2, size), the ends, the data.
kit::Bytes resource(uint8_t fill) {
  kit::Bytes b = {0x84, 0, 0, 1, 0, 9, 0, 4, 0, 0xFF, 0xFF};
  for (int i = 0; i < 4; ++i) b.push_back(fill);
  return b;
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  kit::SngBank b;
  for (uint8_t i = 0; i < 3; ++i) b.sounds.push_back(resource(i));
  fuzz_write_seed(dir, "bank", std::string(1, '\x01'), fuzz_view(kit::sng_bank_file(b)));
  b.info = kit::Bytes{1, 5, 0, 7, 1, 9};
  fuzz_write_seed(dir, "bank-info", std::string(1, '\x03'), fuzz_view(kit::sng_bank_file(b)));
  b.with_bank = false;
  fuzz_write_seed(dir, "no-bank", std::string(1, '\x05'), fuzz_view(kit::sng_bank_file(b)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  enter();
  const uint8_t sel = data[0];
  memfile::load(data + 1, size - 1, (sel & 4) != 0);
  const int sounds = sound_chunks();
  if (sounds > SNG_MAX_SOUNDS) return 0;
  ds_wr16(layout_var(G_snd_drv_no), (sel & 1) ? 2 : 0xFFFE);
  ds_wr16(layout_var(G_snd_sng_inf), 0);

  const uint16_t near_guard = rtl_malloc(GUARD_BYTES);
  const far_ptr dos_guard = dos_alloc(GUARD_BYTES, 0, 0);
  fuzz_check(near_guard != 0 && dos_guard != 0, "guards");
  std::memset(mem_range(seg_lin(DGROUP, near_guard), GUARD_BYTES), 0xA5, GUARD_BYTES);
  std::memset(mem_range(far_lin(dos_guard), GUARD_BYTES), 0x5A, GUARD_BYTES);
  const fuzz_memory_state before = fuzz_memory();

  uint16_t h = 0;
  if (sel & 2) {
    h = chunk_open(NAME_AT);
    if (h == 0) return 0;
  }
  const fuzz_memory_state opened = fuzz_memory();
  const far_ptr table = sng_load(h ? h : NAME_AT);
  fuzz_check(h ? chunk_is_open(h) == 1 : fuzz_no_chunk_open(), "a file passed open stays open, one opened is closed");
  if (table == 0) {
    fuzz_check(fuzz_memory() == opened, "a failed load leaves nothing allocated");
  } else {
    fuzz_check(far_seg(table) == DGROUP && far_off(table) >= HEAP_AT, "the table is a near block");
    // Entries past a null one (a sound without a track for the driver) are
    // not sng_free's: they are freed here.
    std::vector<far_ptr> past_null;
    bool ended = false;
    for (int i = 0; i <= sounds; ++i) {
      const far_ptr p = ds_rd32(static_cast<uint16_t>(far_off(table) + 4 * i));
      fuzz_check(i < sounds || p == 0, "the table ends in a null entry");
      if (p == 0) {
        ended = true;
        continue;
      }
      fuzz_check(far_seg(p) >= FUZZ_PROG_END && far_seg(p) < 0xA000, "a sound is a block of DOS memory");
      if (ended) past_null.push_back(p);
    }
    const uint16_t inf = ds_rd16(layout_var(G_snd_sng_inf));
    fuzz_check(inf == 0 || inf >= HEAP_AT, "the info table is a near block");
    sng_free(table);
    for (far_ptr p : past_null) dos_free(p);
    fuzz_check(ds_rd16(layout_var(G_snd_sng_inf)) == 0, "the info table is forgotten");
    fuzz_check(fuzz_memory() == opened, "freeing the bank gives its memory back");
  }
  if (h) chunk_close(h);
  fuzz_check(fuzz_memory() == before, "nothing is left");
  const uint8_t* ng = mem_range(seg_lin(DGROUP, near_guard), GUARD_BYTES);
  const uint8_t* dg = mem_range(far_lin(dos_guard), GUARD_BYTES);
  for (uint16_t i = 0; i < GUARD_BYTES; ++i) {
    fuzz_check(ng[i] == 0xA5, "the near guard block is intact");
    fuzz_check(dg[i] == 0x5A, "the DOS guard block is intact");
  }
  return 0;
}
