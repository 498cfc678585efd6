// The synthetic flight-program kit itself: the program block covers the
// fixed linear addresses of the 3D and maths code in every program, the
// layout keeps the real offsets of the shared variables it names and puts
// every other one at 8000h or above.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "core/mem.h"
#include "core/host/host.h"
#include "dos/far_heap.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_synth.h"

namespace test_world_synth_flight {

namespace {

TEST(SynthFlight, ProgramBlockCoversTheFixedAddressesAndLayoutIsKnown) {
  for (int id : {PROG_INTRO, PROG_LM, PROG_KV}) {
    kit::SynthFlight f(kit::FlightSpec{.id = id});
    EXPECT_EQ(prog_current_id(), id);
    EXPECT_EQ(cur_dgroup, kit::SYNTH_DGROUP);
    // Every DOS block lies above the highest fixed address (44C3Dh) and
    // the data segment.
    const far_ptr b = dos_alloc(16, 0, 0);
    ASSERT_NE(b, 0);
    EXPECT_GE(far_lin(b), uint32_t{kit::SYNTH_DGROUP} * 16 + 0x10000) << id;
    const layout_table& real = *progs_release[id - 1].layout;
    for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) {
      if (!layout_has_var(i) || !f.prog().layout().var_known[i]) continue;
      const uint16_t off = f.prog().layout().var_off[i];
      const char* name = layout_g_names[i];
      const bool kept = kit::synth_real_offset_kept(name);
      if (kept) {
        if (real.var_known[i]) {
          EXPECT_EQ(off, real.var_off[i]) << name;
        }
      } else if (name[0] != '_') {
        EXPECT_GE(off, 0x7700) << name;  // clear of the fixed offsets (up to 76ECh)
      }
    }
    // Each known field of the block stands at its distance from the
    // block's start (drv_text_fg), where the driver reads it.
    const uint16_t block_at = f.prog().layout().var_off[G_drv_text_fg];
    for (const auto& [index, off] : kit::gfx_var_places(block_at))
      if (off < block_at + kit::GFX_BLOCK_FIELDS_BYTES && real.var_known[index]) {
        EXPECT_EQ(f.prog().layout().var_off[index], off) << layout_g_names[index];
      }
  }
  kit::SynthFlight kv;
  EXPECT_EQ(kv.var(G_flights), 0x4753);
  EXPECT_EQ(kv.var(G_ship_list), 0x4759);
}

TEST(SynthFlight, RunCapturesExitsFatalsAndTheStack) {
  kit::SynthFlight f;
  EXPECT_EQ(f.run([] { prog_exit(7); }).exit_code, 7);
  EXPECT_EQ(f.run([] { host_fatal("stop %d", 1); }).fatal, "stop 1");
  EXPECT_FALSE(f.run([] { stk_alloc(8); }).sp_kept);
  const far_ptr p = f.register_routine(0x0123'0010, kit::fake_entry<5>);
  EXPECT_EQ(codeptr_lookup(p)(nullptr, 0), 5u);
}

}  // namespace

}  // namespace test_world_synth_flight
