// A message box of two lines drawn into the back page (the copy, the wrap
// to 316 pixels, the frame, the fill and two text lines), as msg_draw does
// for a new message. Reported, not enforced: at most two boxes a frame;
// aim well under 0.1 ms.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include "core/mem.h"
#include "flight/messages.h"
#include "kit/kit_str_pool.h"

namespace bench_msg_box {

namespace {

void BM_msg_box_two_lines(benchmark::State& st) {
  kit::MsgGame g;
  msg_init();
  // 60 characters of 6 pixels: two lines.
  msg_show(g.far_str("Bandits at two o'clock high, closing fast on the lead flight"), 5, 0);
  for (auto _ : st) msg_box(KV_MSG_BOTTOM);
}
VRNH_BENCHMARK(BM_msg_box_two_lines);

}  // namespace

}  // namespace bench_msg_box
#endif
