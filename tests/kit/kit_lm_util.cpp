/*
 * Plants the suffix texts, swaps one jump-table entry for a recorder and lowers the timer
 * countdown from the host's ticks. The recorder and the tick handler are plain functions, so their
 * state lives in file-level variables, and each recorded copy is stamped with the tick count of
 * that moment.
 */
#include "kit/kit_lm_util.h"

#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"

namespace kit {

namespace {

constexpr far_ptr LMU_FAKE_COPY = make_far(0xF7E0, 0x0040);
constexpr int LMU_COPY_SLOT = 4;

std::vector<LmCopyCall> g_lmu_copies;
uint64_t g_lmu_ticks = 0;

uint16_t lmu_copy_slot() {
  // Entries are far pointers of 4 bytes, so slot 4 lies 16 bytes into the table.
  return static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * LMU_COPY_SLOT);
}

uint32_t lmu_record_copy(const uint16_t* a, unsigned n) {
  if (n >= 4)
    g_lmu_copies.push_back({static_cast<int16_t>(a[0]), static_cast<int16_t>(a[1]), static_cast<int16_t>(a[2]),
                            static_cast<int16_t>(a[3]), g_lmu_ticks});
  return 0;
}

void lmu_tick() {
  ++g_lmu_ticks;
  const uint16_t at = layout_var(G_timer_countdown);
  // A countdown at 0 stays there, since one more step would wrap the word to FFFFh.
  if (ds_rd16(at) != 0) ds_wr16(at, static_cast<uint16_t>(ds_rd16(at) - 1));
}

void lmu_put(uint16_t off, const char* s) {
  for (; *s; ++s, ++off) ds_wr8(off, static_cast<uint8_t>(*s));
  ds_wr8(off, 0);
}

}  // namespace

void plant_lm_suffixes() {
  const uint16_t at[4] = {LM_SUFFIX_1, LM_SUFFIX_2, LM_SUFFIX_3, LM_SUFFIX_TH};
  for (int i = 0; i < 4; ++i) lmu_put(at[i], LM_SUFFIX_TEXTS[i]);
}

LmCopyRects::LmCopyRects() {
  g_lmu_copies.clear();
  // Read before the overwrite below, for the destructor to put back.
  slot_before_ = ds_rd32(lmu_copy_slot());
  codeptr_register_abs(LMU_FAKE_COPY, lmu_record_copy);
  ds_wr32(lmu_copy_slot(), LMU_FAKE_COPY);
}

LmCopyRects::~LmCopyRects() {
  ds_wr32(lmu_copy_slot(), slot_before_);
  g_lmu_copies.clear();
}

const std::vector<LmCopyCall>& LmCopyRects::calls() const { return g_lmu_copies; }

LmTicks::LmTicks() {
  // The host's ticks owed since its start come in one batch: let them pass
  // first, so that from here on each pump delivers one tick at its time.
  host_set_tick_handler(nullptr);
  host_pump();
  host_pump();
  g_lmu_ticks = 0;
  host_set_tick_handler(lmu_tick);
}

LmTicks::~LmTicks() { host_set_tick_handler(nullptr); }

uint64_t LmTicks::count() { return g_lmu_ticks; }

}  // namespace kit
