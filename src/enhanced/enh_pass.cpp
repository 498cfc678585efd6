// The second pass: right after the main pass of a flight-program frame the
// scene is drawn again with longer view distances and the finest detail,
// for the enhanced picture only. The pass must leave no trace in the
// emulated machine, so the whole memory, the video memory, the tags, the
// card's registers and the data-segment stack pointer are saved before it
// and put back after it, and EMS keeps a journal of its pages; only the
// snapshot captured during the pass, in host memory, survives.
//
// The audio mutex is held for the whole pass (taken through the host, so
// that a stop inside the pass gives it back), and nothing may pump the host
// meanwhile. Main thread only.
#include <cstdio>
#include <cstring>

#include "core/ems.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"

uint8_t enh_pass = 0;

namespace {

enh_pass_fake g_fake;
bool g_lod_forced = false;

// The save area, static for the whole run: a pass never allocates.
uint8_t g_save_mem[MEM_SIZE];
uint8_t g_save_vram[ENH_VTAG_BYTES];  // the video memory: one tag per byte
uint8_t g_save_tags[ENH_VTAG_BYTES];
uint8_t g_save_regs[ENH_CARD_REGS_BYTES];
uint16_t g_save_sp = 0;
uint64_t g_pass_start = 0;
bool g_warned = false;

}  // namespace

int16_t enh_pass_begin() {
  if (g_fake.begin) return g_fake.begin();
  if (!enh_pass_on() || enh_pass != 0 || !enh_snap_last_main || prog_current_id() != PROG_KV) return 0;
  host_audio_lock();
  g_pass_start = host_ns();
  std::memcpy(g_save_mem, mem, MEM_SIZE);
  std::memcpy(g_save_vram, enh_links.vram(), ENH_VTAG_BYTES);
  if (enh_vtag) std::memcpy(g_save_tags, enh_vtag, ENH_VTAG_BYTES);
  enh_links.card_regs_save(g_save_regs);
  g_save_sp = dg_sp;
  ems_journal_begin();
  enh_prof(ENH_PROF_COPY, host_ns() - g_pass_start);
  enh_pass = 1;
  host_pump_bar(true);
  return 1;
}

void enh_pass_end() {
  if (g_fake.end) {
    g_fake.end();
    return;
  }
  if (enh_pass != 1) return;
  const uint64_t t0 = host_ns();
  host_pump_bar(false);
  enh_pass = 0;
  enh_snap_last_main = nullptr;
  enh_snap_cur = nullptr;
  if (!ems_journal_end() && !g_warned) {
    g_warned = true;
    std::fprintf(stderr, "enhanced view: EMS allocation changed during the enhanced pass\n");
  }
  std::memcpy(mem, g_save_mem, MEM_SIZE);
  std::memcpy(enh_links.vram(), g_save_vram, ENH_VTAG_BYTES);
  if (enh_vtag) std::memcpy(enh_vtag, g_save_tags, ENH_VTAG_BYTES);
  enh_links.card_regs_restore(g_save_regs);
  enh_vclass = 0;
  dg_sp = g_save_sp;
  host_audio_unlock();
  const uint64_t now = host_ns();
  enh_prof(ENH_PROF_COPY, now - t0);
  enh_prof(ENH_PROF_PASS, now - g_pass_start);
}

void enh_pass_hooks_set(const enh_pass_fake& fake) { g_fake = fake; }
const enh_pass_fake& enh_pass_fake_now() { return g_fake; }

bool enh_lod_forced() { return g_lod_forced; }
void enh_render_hooks_set_lod_finest(bool on) { g_lod_forced = on; }
void enh_render_hooks_reset() {
  enh_pass = 0;
  g_lod_forced = false;
}

void enh_pass_reset() {
  if (enh_pass) {
    host_pump_bar(false);
    host_audio_unlock();
  }
  enh_pass = 0;
  g_warned = false;
  g_fake = enh_pass_fake{};
  g_lod_forced = false;
}
