/*
 * Installs the EMS board for tests and looks at its state from the board's side and from the
 * program's variables. ems_fresh_machine starts from new machine memory, ems_install works under a
 * program that is already running, and EmsProgram makes its own synthetic program. Helpers that
 * must succeed throw on refusal, so a failed set-up stops the test at once.
 */
#include "kit/kit_ems.h"

#include <cstring>
#include <stdexcept>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/ems_lib.h"

namespace kit {

void ems_fresh_machine() {
  catch_fatal_and_exit();
  mem_init_machine();
  // Clears any allocation failure that an earlier test armed.
  ems_test_fail_host_alloc_after(-1);
  ems_init();
}

uint32_t ems_window(int p, uint32_t off) { return EMS_FRAME_LIN + static_cast<uint32_t>(p) * EMS_PAGE_BYTES + off; }

void ems_fill_window(int p, uint8_t v) { std::memset(mem_range(ems_window(p), EMS_PAGE_BYTES), v, EMS_PAGE_BYTES); }

uint16_t ems_alloc_pages(uint16_t n) {
  uint16_t h = 0;
  if (ems_alloc(n, &h) != EMS_OK) throw std::runtime_error("EMS board refused the allocation");
  return h;
}

uint8_t ems_byte(uint16_t handle, uint32_t offset) {
  uint8_t b = 0;
  if (!ems_peek(handle, offset, &b, 1)) throw std::runtime_error("EMS peek refused");
  return b;
}

uint16_t ems_free_pages() {
  uint16_t n = 0;
  ems_get_page_counts(&n, nullptr);
  return n;
}

void ems_install() {
  ems_test_fail_host_alloc_after(-1);
  ems_init();
  // The name must be in place before detection runs; any result but 1 throws.
  ems_plant_device_name();
  if (lib_ems_detect() != 1) throw std::runtime_error("EMS library did not find the board");
}

void ems_plant_device_name() {
  std::memcpy(mem_range(seg_lin(cur_dgroup, layout_var(G_ems_signature)), 8), EMS_DEVICE_NAME, 8);
}

PoolView pool_view(int pool) {
  // Pool 2 starts at 615Ch + 284 = 6278h. Entries count from 1, so index 0 of both arrays stays
  // zero and never affects a comparison; entry 32's size, at 140, is the record's last word.
  const uint16_t base = static_cast<uint16_t>(0x615C + 142 * pool);
  const auto at = [base](int off) { return static_cast<uint16_t>(base + off); };
  PoolView v;
  v.handle = ds_rd16(at(0));
  v.capacity = static_cast<int32_t>(ds_rd32(at(2)));
  v.used = static_cast<int32_t>(ds_rd32(at(6)));
  v.bits = ds_rd32(at(10));
  for (int i = 1; i <= 32; ++i) {
    v.ofs[i] = ds_rd16(at(12 + 2 * i));
    v.size[i] = ds_rd16(at(76 + 2 * i));
  }
  return v;
}

int ems_pages_of(uint16_t handle) {
  uint16_t pages = 0;
  return ems_handle_pages(handle, &pages) == EMS_OK ? pages : -1;
}

namespace {
SynthSpec ems_synth_spec(const EmsProgramSpec& setup) {
  SynthSpec s;
  s.id = setup.id;
  if (!setup.with_vars) s.layout.absent_vars = {G_ems_present, G_ems_error, G_ems_handles, G_ems_signature};
  return s;
}
}  // namespace

// The program is built in the initialiser list, so its variables exist before the name is planted.
// Detection is not run here, unlike in ems_install; a test that needs it calls it itself.
EmsProgram::EmsProgram(const EmsProgramSpec& setup) : prog_(std::make_unique<SynthProgram>(ems_synth_spec(setup))) {
  catch_fatal_and_exit();
  ems_test_fail_host_alloc_after(-1);
  ems_init();
  if (setup.with_vars) {
    // The device name as the program's initialised data holds it (no NUL).
    prog_->put_bytes(prog_->var(G_ems_signature), Bytes(EMS_DEVICE_NAME, EMS_DEVICE_NAME + 8));
  }
}

uint16_t EmsProgram::entry(int i) const { return ds_rd16(static_cast<uint16_t>(prog_->var(G_ems_handles) + 2 * i)); }
// Reads a fixed address rather than a layout variable, so it fits the flight program only.
uint16_t EmsProgram::kv_count(int i) const { return ds_rd16(static_cast<uint16_t>(KV_EMS_PAGE_COUNTS + 2 * i)); }
uint8_t EmsProgram::error() const { return ds_rd8(prog_->var(G_ems_error)); }
uint8_t EmsProgram::present() const { return ds_rd8(prog_->var(G_ems_present)); }
void EmsProgram::set_entry(int i, uint16_t handle) const {
  ds_wr16(static_cast<uint16_t>(prog_->var(G_ems_handles) + 2 * i), handle);
}
void EmsProgram::set_error(uint8_t v) const { ds_wr8(prog_->var(G_ems_error), v); }

}  // namespace kit
