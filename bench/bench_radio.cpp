// Radio texts: radio_expand_all of a text with every selector, its record
// naming a speaker, an aircraft type, a count, an altitude and a text; and
// building the radio menu of seven items. Reported, not enforced; a few
// radio texts are expanded in a frame at most, so tens of microseconds are
// plenty.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/radio.h"
#include "flight/radio_menu.h"
#include "kit/kit_radio.h"

namespace bench_radio {

namespace {

void BM_RadioExpandEverySelector(benchmark::State& state) {
  kit::RadioWorld w;
  w.aircraft_type(5, 0, 0, "Zero");
  const uint16_t partner = w.plane({.seq = 4});
  const uint16_t player = w.plane({.seq = 5, .partner = partner});
  w.flight({player, partner}, 0);
  w.player(player);
  const uint16_t rec = w.record();
  ds_wr32(rec + 2, 5000);
  ds_wr32(rec + 6, 52000);
  ds_wr16(rec + 10, w.plane({.type = 5}));
  ds_wr8(rec + 12, 3);
  ds_wr32(rec + 14, make_far(cur_dgroup, w.f().str("a text ~#")));
  ds_wr32(rec + 18, 1234);
  ds_wr16(rec + 22, partner);
  const std::string text = "~w~#~p~a~B~b~d~E~e~n~o~R~r~t ^q^";
  const uint16_t buf = w.text_buffer(text);
  const uint16_t src = w.text_buffer(text);
  for (auto _ : state) {
    for (uint16_t i = 0; i < RADIO_TEXT_BYTES; ++i) ds_wr8(static_cast<uint16_t>(buf + i), ds_rd8(static_cast<uint16_t>(src + i)));
    radio_expand_all(buf, rec);
    benchmark::DoNotOptimize(ds_rd8(buf));
  }
}
VRNH_BENCHMARK(BM_RadioExpandEverySelector);

void BM_RadioMenuBuildSeven(benchmark::State& state) {
  kit::RadioWorld w;
  w.player(w.plane({}));
  const std::vector<uint8_t> codes = {46, 0, 47, 0, 48, 0, 51, 0, 52, 0, 53, 0, 54, 0};
  const uint16_t list = w.f().plant(codes);
  for (auto _ : state) {
    radio_menu_build(7, list);
    benchmark::DoNotOptimize(ds_rd16(KV_RADIO_MENU_BOX));
  }
}
VRNH_BENCHMARK(BM_RadioMenuBuildSeven);

}  // namespace

}  // namespace bench_radio
#endif
