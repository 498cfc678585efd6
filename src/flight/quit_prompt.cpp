// The quit prompt and its request.
#include "flight/quit_prompt.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/kbd.h"
#include "dos/kv_shell_services.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "gfx/gfx_driver.h"

namespace {

// Scan codes stand for key positions, not letters: on a QWERTZ keyboard 0x15 is the key marked Z.
constexpr uint8_t SCAN_ESC = 0x01, SCAN_Y = 0x15, SCAN_N = 0x31;
constexpr uint8_t QUIT_AT_ONCE = 2;

bool prompt_free() { return ds_rd16(KV_QUIT_PROMPT_BLOCKED) == 0 && ds_rd16(KV_QUIT_PROMPT_ACTIVE) == 0; }

}  // namespace

void quit_check() {
  if (!prompt_free() || ds_rd8(KV_QUIT_REQUEST) == 0) return;
  ds_wr16(KV_QUIT_PROMPT_ACTIVE, 1);
  quit_prompt();
}

// A nonzero result leaves the active flag set, so the caller must go on to quit_prompt, which
// clears it; until then both checks find the prompt taken.
int16_t quit_pending() {
  if (!prompt_free()) return 0;
  const uint8_t request = ds_rd8(KV_QUIT_REQUEST);
  if (request == 0) return 0;
  ds_wr16(KV_QUIT_PROMPT_ACTIVE, 1);
  return request;
}

// A flag, not a count: one quit_unblock ends any number of blocks. A request raised meanwhile
// stays pending.
void quit_block() { ds_wr16(KV_QUIT_PROMPT_BLOCKED, 1); }
void quit_unblock() { ds_wr16(KV_QUIT_PROMPT_BLOCKED, 0); }

void quit_prompt() {
  const StackMark mark;
  const uint16_t gstate = stk_alloc(DRAW_STATE_BYTES);
  kv_seam().gfx_state_save(gstate);
  kv_seam().vcr_sound_idle();
  if (ds_rd8(KV_QUIT_REQUEST) == QUIT_AT_ONCE) {
    kv_seam().sim_exit(0, 1);
  } else {
    while (timeout_expired(KV_PRESENT_SLOT) == 0) host_pump();
    const far_ptr box = kv_seam().quit_box(KV_QUIT_QUESTION);
    // Without a box there is no question: the request is dropped below and the flight goes on.
    if (box != 0) {
      const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
      for (;;) {
        kv_seam().input_poll(raw);
        const uint8_t scan = ds_rd8(static_cast<uint16_t>(raw + RAW_SCAN));
        if (scan == SCAN_Y) {
          kv_seam().sim_exit(0, 1);
          break;
        }
        if (scan == SCAN_N || scan == SCAN_ESC) {
          kv_seam().quit_box_close(box);
          break;
        }
        host_pump();
      }
    }
  }
  // Cleared before the active flag, so the answered request cannot open the prompt again.
  ds_wr8(KV_QUIT_REQUEST, 0);
  kv_seam().gfx_state_restore(gstate);
  ds_wr16(KV_QUIT_PROMPT_ACTIVE, 0);
}
