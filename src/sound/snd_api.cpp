// The DOS programs' sound API: its variables, start-up and shutdown, the
// driver and its patch bank, the service and the five-step wait.
#include "sound/snd_api.h"

#include <cstring>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/platform.h"
#include "dos/timer.h"
#include "sound/snd_control.h"
#include "sound/snd_internal.h"
#include "sound/snd_player.h"

// ---- Variables ----------------------------------------------------------------

static void need_program() {
  // Variable addresses come from the running program's layout, so a call before one is set stops
  // here with a message.
  if (!prog_layout)
    host_fatal("%s", SND_MSG_NO_PROGRAM);
}

uint16_t snd_var(int index) {
  need_program();
  return layout_var(index);
}

uint16_t snd_var0(int index) {
  need_program();
  // 0 means that this program's layout lacks the variable.
  return layout_has_var(index) ? layout_var(index) : 0;
}

bool snd_whole_set() {
  need_program();
  return layout_has_var(G_snd_whole) && ds_rd16(layout_var(G_snd_whole)) != 0;
}

void snd_set_error(int16_t e) { ds_wr16(snd_var0(G_snd_error), static_cast<uint16_t>(e)); }

// Accepts a chunk file that is already open or one still to be opened. The opened flag records
// ownership: a borrowed handle has it false, so snd_file_close leaves the caller's file open. A
// failed open gives handle 0 and nothing to close.
snd_file snd_file_open(uint16_t file) {
  if (file == 0)
    return {};
  if (chunk_is_open(file))
    return {file, false};
  const uint16_t h = chunk_open(file);
  return {h, h != 0};
}

void snd_file_close(const snd_file& f) {
  if (f.opened)
    chunk_close(f.handle);
}

int32_t snd_find(uint16_t h, const char* path, int16_t n) {
  const uint16_t saved = dg_sp;
  const auto len = static_cast<uint16_t>(std::strlen(path));
  // chunk_find takes a data segment offset, so the path is copied with its closing zero to the
  // program's stack; restoring dg_sp frees it.
  const uint16_t p = stk_alloc(len + 1u);
  for (uint16_t i = 0; i <= len; ++i)
    ds_wr8(static_cast<uint16_t>(p + i), static_cast<uint8_t>(path[i]));
  const int32_t r = h ? chunk_find(h, p, n) : -1;
  dg_sp = saved;
  return r;
}

// ---- Start-up ---------------------------------------------------------------------

static uint32_t timer_slot_entry(const uint16_t*, unsigned) {
  player_service_timer_slot();
  return 0;
}

static uint32_t wait_tick_entry(const uint16_t*, unsigned) {
  snd_wait_tick();
  return 0;
}

void player_service_timer_slot() {}
void ps1_audio_off() {}
int16_t snd_port_driver(int16_t) { return 2; }

void snd_register_service() {
  codeptr_register_shared(F_player_service, timer_slot_entry);
  // The timer slot's own entry leads to an empty function; player_service is handed to the host
  // here instead.
  host_set_sound_service(player_service);
}

int16_t snd_init(int16_t driver, uint16_t file) {
  // A repeated start succeeds at once and leaves the running driver and timer alone.
  if (ds_rd8(snd_var(G_snd_active)))
    return 1;
  if (snd_load_driver(driver, file) == 0)
    return 0;
  // Driver -1 loads everything but gets no timer slot.
  if (driver != -1) {
    if (ds_rd8(snd_var(G_timer_installed)) == 0) {
      timer_install(13);
      // Records that the timer was installed here, so snd_shutdown restores it only in that case.
      ds_wr16(snd_var0(G_snd_timer_owned), 1);
    }
    snd_register_service();
    const int h = timer_add(codeptr_far_shared(F_player_service), 4);
    ds_wr16(snd_var0(G_snd_timer_handle), static_cast<uint16_t>(h));
    if (h == 0)
      return 0;
  }
  snd_pool_alloc();
  return 1;
}

int16_t snd_load_driver(int16_t, uint16_t file) {
  const uint16_t name = ds_rd16(static_cast<uint16_t>(snd_var(G_snd_drv_code) + 4));
  const uint16_t tag = snd_var0(G_snd_drv_tag);
  // The driver's name is appended after the tag's first four characters, its closing zero
  // included, to form the search path.
  for (uint16_t i = 0;; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(name + i));
    ds_wr8(static_cast<uint16_t>(tag + 4 + i), c);
    if (c == 0)
      break;
  }
  far_ptr block = 0;
  const snd_file f = snd_file_open(file);
  if (f.handle && chunk_find(f.handle, tag, 0) >= 0)
    block = snd_res_read(f.handle, chunk_size(f.handle), 0, 1);
  ds_wr32(snd_var(G_snd_drv_block), block);
  const uint16_t active = snd_var(G_snd_active);
  if (block != 0) {
    const uint16_t patch_var = snd_var(G_snd_patch_no);
    // Only the low byte of the attach result is kept as the patch number; 255 makes snd_load_patch
    // start the player without a bank.
    ds_wr16(patch_var, static_cast<uint8_t>(player_attach(block)));
    // The file is still open at this point, so snd_load_patch borrows the handle and does not
    // close it.
    ds_wr8(active, static_cast<uint8_t>(snd_load_patch(f.handle, patch_var, 0)));
  }
  snd_file_close(f);
  // -2 stands for no driver, the value snd_shutdown also leaves behind.
  ds_wr16(snd_var(G_snd_drv_no), ds_rd8(active) ? 2 : static_cast<uint16_t>(-2));
  return ds_rd8(active);
}

int16_t snd_load_patch(uint16_t file, uint16_t patch_no_var, int16_t occurrence) {
  const uint16_t no = ds_rd16(patch_no_var);
  if (occurrence == -1 || no == 255)
    return player_init(0) != 0xFFFF ? 1 : 0;
  const uint16_t tag = snd_var0(G_snd_patch_tag);
  // Writes the number as three digits after the tag's first four characters: 7 becomes 007.
  ds_wr8(static_cast<uint16_t>(tag + 4), static_cast<uint8_t>('0' + no / 100 % 10));
  ds_wr8(static_cast<uint16_t>(tag + 5), static_cast<uint8_t>('0' + no / 10 % 10));
  ds_wr8(static_cast<uint16_t>(tag + 6), static_cast<uint8_t>('0' + no % 10));
  const uint16_t pb = snd_var0(G_snd_patch_block);
  // Frees a block still recorded from an earlier load before its pointer is overwritten.
  if (ds_rd32(pb) != 0)
    dos_free(ds_rd32(pb));
  const snd_file f = snd_file_open(file);
  far_ptr block = 0;
  if (f.handle && chunk_find(f.handle, tag, occurrence) >= 0)
    block = snd_res_read(f.handle, chunk_size(f.handle), 0, 1);
  snd_file_close(f);
  ds_wr32(pb, block);
  if (block == 0)
    return 0;
  // The block's second byte says how much more to skip after the first two: a 4 there puts the
  // patches 6 bytes in.
  const uint16_t r = player_init(make_far(far_seg(block), static_cast<uint16_t>(far_off(block) + 2 + far_rd8(block + 1))));
  // The block can go at once, because the driver's init copies the patches into its own image.
  dos_free(block);
  ds_wr32(pb, 0);
  return r != 0xFFFF ? 1 : 0;
}

void snd_driver_close() {
  const uint16_t active = snd_var(G_snd_active);
  if (ds_rd8(active))
    player_terminate();
  // Gives the player time to finish after player_terminate. snd_shutdown has already cleared the
  // handle when it gets here, so on that path the service is called twice by hand.
  if (ds_rd16(snd_var0(G_snd_timer_handle)) != 0) {
    snd_wait_5();
  } else {
    player_service();
    player_service();
  }
  ds_wr8(active, 0);
  // Freed only after those last service runs, since the player was attached to this block.
  const uint16_t blk = snd_var(G_snd_drv_block);
  if (ds_rd32(blk) != 0)
    dos_free(ds_rd32(blk));
  ds_wr32(blk, 0);
}

void snd_shutdown() {
  if (ds_rd8(snd_var(G_snd_active)) == 0)
    return;
  snd_unload(0);
  const uint16_t th = snd_var0(G_snd_timer_handle);
  if (ds_rd16(th) != 0) {
    timer_remove(ds_rd16(th));
    ds_wr16(th, 0);
    // The host must stop calling player_service before the pool and the driver block are freed
    // below.
    host_set_sound_service(nullptr);
  }
  const uint16_t owned = snd_var0(G_snd_timer_owned);
  if (ds_rd16(owned) != 0) {
    timer_restore();
    ds_wr16(owned, 0);
  }
  snd_pool_free();
  snd_driver_close();
  ds_wr16(snd_var(G_snd_drv_no), static_cast<uint16_t>(-2));
}

void snd_wait_tick() {
  const uint16_t v = snd_var(G_snd_wait_count);
  ds_wr16(v, static_cast<uint16_t>(ds_rd16(v) - 1));
}

void snd_wait_5() {
  far_ptr fn;
  // PROG_KV registers the tick under a fixed address of its own, the other programs under a shared
  // id.
  if (prog_current_id() == PROG_KV) {
    constexpr uint32_t KV_WAIT_TICK = 0x32D5'0093;
    codeptr_register(PROG_KV, KV_WAIT_TICK, wait_tick_entry);
    fn = codeptr_far(KV_WAIT_TICK);
  } else {
    codeptr_register_shared(F_snd_wait_tick, wait_tick_entry);
    fn = codeptr_far_shared(F_snd_wait_tick);
  }
  const uint16_t count = snd_var(G_snd_wait_count);
  // Set before the slot is added, so the first tick cannot count down an old value.
  ds_wr16(count, 5);
  const int slot = timer_add(fn, 4);
  // A refused slot never counts down: then there is nothing to wait for.
  if (slot == 0)
    return;
  // The signed test also ends the wait if extra ticks take the count past zero to FFFFh, which
  // reads as -1.
  while (static_cast<int16_t>(ds_rd16(count)) >= 1)
    host_pump();
  timer_remove(static_cast<uint16_t>(slot));
}

namespace {

// The DOS layer's exits reach snd_shutdown through this.
[[maybe_unused]] const bool snd_api_devices = [] {
  // The constant's value is not used; initialising it runs this assignment without any call from
  // the program.
  platform_devs.snd_shutdown = snd_shutdown;
  return true;
}();

}  // namespace
