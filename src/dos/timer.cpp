// The emulated programmable interval timer and the programs' timer routine.
#include "dos/timer.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"

namespace {

// A program's routine is installed (host side).
bool int8_hooked = false;
// Divider of the plain BIOS tick: 0-12.
int bios_div = 0;
constexpr int BIOS_DIV_LAST = 12;

// One entry of timer_cnt: the ticks left, then the period.
constexpr uint16_t CNT_ENTRY = 4;
constexpr uint16_t CNT_RELOAD = 2;
constexpr uint16_t FN_ENTRY = 4;

constexpr uint16_t RATE_MAX = 255;

// A Tandy names itself by its machine id and a "!" at FC00:0000h.
constexpr uint32_t MACHINE_ID = 0xFFFFE;
constexpr uint8_t TANDY_MACHINE_ID = 0xFF;
constexpr uint32_t TANDY_MARK = 0xFC000;
constexpr uint8_t TANDY_MARK_CHAR = 0x21;

uint16_t cnt_entry(int slot) { return static_cast<uint16_t>(layout_var(G_timer_cnt) + slot * CNT_ENTRY); }
uint16_t fn_entry(int slot) { return static_cast<uint16_t>(layout_var(G_timer_fn) + slot * FN_ENTRY); }

}  // namespace

int8_t is_tandy() {
  const uint16_t flag = layout_var(G_is_tandy);
  if (lin_rd8(MACHINE_ID) == TANDY_MACHINE_ID && lin_rd8(TANDY_MARK) == TANDY_MARK_CHAR) ds_wr8(flag, 1);
  return static_cast<int8_t>(ds_rd8(flag));
}

int timer_install(uint16_t rate) {
  if (ds_rd8(layout_var(G_timer_installed)) != 0) return 0;
  ds_wr16(layout_var(G_timer_mask), 0);
  is_tandy();
  if (rate == 0 || static_cast<int16_t>(rate) > static_cast<int16_t>(RATE_MAX)) return 0;
  ds_wr16(layout_var(G_timer_bios_count), rate);
  ds_wr16(layout_var(G_timer_bios_reload), rate);
  const auto divisor = static_cast<uint16_t>(0xFFFF / rate);
  ds_wr16(layout_var(G_timer_divisor), divisor);
  if (divisor != TIMER_DIVISOR)
    host_fatal("timer_install(%d): only 13 (236.69 Hz) is modelled", static_cast<int16_t>(rate));
  int8_hooked = true;
  ds_wr8(layout_var(G_timer_installed), 1);
  return 1;
}

int timer_restore() {
  const uint16_t installed = layout_var(G_timer_installed);
  if (ds_rd8(installed) == 0) return 0;
  int8_hooked = false;
  bios_div = 0;
  ds_wr8(installed, 0);
  return 1;
}

int timer_add(far_ptr fn, uint16_t rate) {
  if (ds_rd8(layout_var(G_timer_installed)) == 0) return 0;
  const uint16_t mask_at = layout_var(G_timer_mask);
  const uint16_t mask = ds_rd16(mask_at);
  if (mask == 0xFFFF) return 0;
  int slot = 0;
  while (mask & (1u << slot)) ++slot;
  ds_wr16(cnt_entry(slot), rate);
  ds_wr16(static_cast<uint16_t>(cnt_entry(slot) + CNT_RELOAD), rate);
  ds_wr16(fn_entry(slot), far_off(fn));
  ds_wr16(static_cast<uint16_t>(fn_entry(slot) + 2), far_seg(fn));
  ds_wr16(mask_at, static_cast<uint16_t>(mask | 1u << slot));
  return slot + 1;
}

int timer_remove(uint16_t slot) {
  const int s = slot & 0xFF;
  if (s < 1 || s > TIMER_SLOTS) return 0;
  const uint16_t mask_at = layout_var(G_timer_mask);
  ds_wr16(mask_at, static_cast<uint16_t>(ds_rd16(mask_at) & ~(1u << (s - 1))));
  return 1;
}

void bios_tick() {
  uint32_t t = lin_rd32(MM_BIOS_TICKS) + 1;
  if (t > BIOS_TICKS_PER_DAY_LAST) {
    t = 0;
    lin_wr8(MM_BIOS_MIDNIGHT, 1);
  }
  lin_wr32(MM_BIOS_TICKS, t);
}

void timer_isr() {
  // The countdown stops at 0: a result that went negative is complemented.
  const uint16_t cd_at = layout_var(G_timer_countdown);
  auto cd = static_cast<uint16_t>(ds_rd16(cd_at) - 1);
  if (cd & 0x8000) cd = static_cast<uint16_t>(~cd);
  ds_wr16(cd_at, cd);

  // The slots in use at the start of the tick, lowest first; a callback
  // that adds or removes slots changes the next tick, not this one.
  const uint16_t mask = ds_rd16(layout_var(G_timer_mask));
  for (int slot = 0; slot < TIMER_SLOTS; ++slot) {
    if (!(mask & (1u << slot))) continue;
    const uint16_t cnt = cnt_entry(slot);
    const auto left = static_cast<uint16_t>(ds_rd16(cnt) - 1);
    ds_wr16(cnt, left);
    if (left != 0) continue;
    codeptr_call(ds_rd32(fn_entry(slot)));
    ds_wr16(cnt, ds_rd16(static_cast<uint16_t>(cnt_entry(slot) + CNT_RELOAD)));
  }

  const uint16_t bc_at = layout_var(G_timer_bios_count);
  const auto bc = static_cast<uint16_t>(ds_rd16(bc_at) - 1);
  if (bc != 0) {
    ds_wr16(bc_at, bc);
    return;
  }
  ds_wr16(bc_at, ds_rd16(layout_var(G_timer_bios_reload)));
  bios_tick();
}

void timer_host_tick() {
  if (int8_hooked && prog_layout) {
    timer_isr();
    return;
  }
  if (++bios_div > BIOS_DIV_LAST) {
    bios_div = 0;
    bios_tick();
  }
}

void timer_unhook() {
  int8_hooked = false;
  bios_div = 0;
}

namespace {
// Every program starts and ends with the plain BIOS tick.
[[maybe_unused]] const bool timer_prog_hooks = [] {
  prog_hook_register(PROG_AT_LOAD, PROG_HOOK_TIMER, timer_unhook);
  prog_hook_register(PROG_AT_END, PROG_HOOK_TIMER, timer_unhook);
  return true;
}();
}  // namespace

bool timer_hooked() { return int8_hooked; }
