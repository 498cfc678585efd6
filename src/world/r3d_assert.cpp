// The 3D library's assertion exits.
#include "world/r3d_assert.h"

#include "core/prog.h"
#include "dos/error_exits.h"
#include "world/r3d_state.h"

// The base is looked up on each call because the same 3D code serves both programs, whose state
// lies at different addresses.
uint32_t r3d_state() { return prog_current_id() == PROG_LM ? LM_R3D_STATE : KV_R3D_STATE; }
uint32_t r3d_near_light() { return prog_current_id() == PROG_LM ? LM_R3D_NEAR_LIGHT : KV_R3D_NEAR_LIGHT; }

void r3d_assert(uint16_t kv_name, uint16_t kv_line, uint16_t lm_name, uint16_t lm_line) {
  // assert_fail does not return, so the call below is reached only outside the mission shell.
  if (prog_current_id() == PROG_LM) assert_fail(make_far(cur_dgroup, lm_name), lm_line, 0);
  assert_fail0(make_far(cur_dgroup, kv_name), kv_line);
}

void r3d_fail(const r3d_fail_row& row) {
  if (prog_current_id() == PROG_LM) {
    // A shell row without a message falls through to r3d_assert.
    if (row.lm_text != 0) ts_fatal(make_far(cur_dgroup, row.lm_name), row.lm_line, row.lm_text);
    r3d_assert(row.kv_name, row.kv_line, row.lm_name, row.lm_line);
  }
  if (row.kv_text != 0) assert_fail(make_far(cur_dgroup, row.kv_name), row.kv_line, row.kv_text);
  r3d_assert(row.kv_name, row.kv_line, row.lm_name, row.lm_line);
}
