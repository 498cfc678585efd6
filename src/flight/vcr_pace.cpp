// Paced playback.
#include "flight/vcr_pace.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "flight/vcr_play.h"

namespace {

int g_fast = -1;  // VRNH_VCR_FAST: -1 not read yet
uint64_t g_reference_ns = 0;

}  // namespace

void vcr_pace() {
  if (g_fast < 0) g_fast = host_env_flag("VRNH_VCR_FAST") ? 1 : 0;
  if (g_fast != 0) {
    host_pump();
    return;
  }
  const uint64_t d = uint64_t{ds_rd16(KV_LIVE_FRAME_LEN)} * VCR_PACE_NS_NUM / VCR_PACE_NS_DEN;
  const uint64_t now = host_ns();
  // Behind by more than a second, or a reference in the future (the
  // unsigned difference is then huge): start again from now.
  if (now - g_reference_ns > VCR_PACE_REBASE_NS) g_reference_ns = now;
  host_wait_until_ns(g_reference_ns + d);
  g_reference_ns += d;
}

void vcr_pace_reset() {
  g_fast = -1;
  g_reference_ns = 0;
}
