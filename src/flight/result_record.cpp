// The result block and the result file (result_record.h).
#include "flight/result_record.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/error_exits.h"
#include "dos/kv_memory.h"
#include "dos/volume.h"
#include "flight/kv_seam.h"
#include "sim/attack_plan.h"
#include "sim/fields.h"
#include "sim/goal_state.h"
#include "sim/object_rec.h"

using namespace fields;

namespace {

// The last address is included. The counter is 32 bits wide so that a range ending at 0xFFFF still
// terminates.
void zero(uint16_t first, uint16_t last) {
  for (uint32_t a = first; a <= last; ++a) ds_wr8(u16(a), 0);
}

// Side 0 from the front of the block, every other side from the back
// downwards; the lists continue from both ends.
struct SideFill {
  uint16_t front, back;
  // With a block at 1000 for four objects of sides 0, 1, 0, 1, the first and third go to 1000 and
  // 1002, the second to 1006 and the fourth to 1004. The side 0 list starts at 1000 in source
  // order; the other starts at 1004 and runs in reverse order.
  void take(uint16_t list, int16_t count, uint16_t side0_list, uint16_t side0_count, uint16_t side1_list,
            uint16_t side1_count) {
    int16_t n0 = 0, n1 = 0;
    const uint16_t start0 = front;
    for (int16_t i = 0; i < count; ++i) {
      const uint16_t obj = rdu(list, 2u * static_cast<uint16_t>(i));
      if (ds_rd8(at(obj, OBJ_SIDE)) == 0) {
        ds_wr16(front, obj);
        front = u16(front + 2u);
        ++n0;
      } else {
        back = u16(back - 2u);
        ds_wr16(back, obj);
        ++n1;
      }
    }
    // An empty list is stored as pointer 0, not as a position in the block.
    ds_wr16(side0_list, n0 != 0 ? start0 : 0);
    wr(side0_count, n0);
    ds_wr16(side1_list, n1 != 0 ? back : 0);
    wr(side1_count, n1);
  }
};

int16_t home_carrier_gone() {
  const uint16_t flight = ds_rd16(KV_PLAYER_FLIGHT);
  // With base kind 0 the answer is 0 without looking at the base. Otherwise the base field is
  // followed as an object whose sunk flag decides.
  if (ds_rd8(at(flight, FLT_BASE_KIND)) == 0) return 0;
  return (ds_rd8(at(rdu(flight, FLT_BASE), OBJ_FLAGS27)) & OBJ27_SUNK) != 0 ? 1 : 0;
}

// Points lost for the other members of the player's flight that are down,
// or near an enemy while the player is not done.
int16_t wingmen_lost() {
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE), flight = ds_rd16(KV_PLAYER_FLIGHT);
  const uint16_t members = rdu(flight, FLT_MEMBERS);
  const int16_t n = rd(flight, FLT_MEMBER_COUNT);
  int16_t lost = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t m = rdu(members, 2u * static_cast<uint16_t>(i));
    if (m == player) continue;
    // The two conditions are joined, so a member that meets both is still charged only once.
    if (kv_seam().plane_is_down(m) != 0 ||
        (ds_rd8(KV_PLAYER_DONE) == 0 && (ds_rd8(at(m, OBJ_FLAGS31)) & OBJ31_CLOSE_ARMED) != 0))
      lost = add16(lost, SCORE_WINGMAN_LOST);
  }
  return lost;
}

}  // namespace

void results_init() {
  zero(KV_RESULT_BLOCK_FIRST, KV_RESULT_BLOCK_LAST);
  zero(KV_SIDE_COUNTS_FIRST, KV_SIDE_COUNTS_LAST);
  // The block has one 16-bit entry per object. Planes and ships together must fit in it, or the
  // two ends would run into each other.
  const uint16_t bytes = u16(2u * ds_rd16(KV_OBJECT_COUNT));
  const uint16_t block = arena_alloc(bytes);
  SideFill fill{block, u16(block + bytes)};
  fill.take(ds_rd16(KV_PLANE_LIST), rd(KV_PLANE_COUNT), KV_SIDE0_PLANES, KV_SIDE0_PLANE_COUNT, KV_SIDE1_PLANES,
            KV_SIDE1_PLANE_COUNT);
  // The same fill is used again, so the ships continue where the planes stopped at both ends.
  fill.take(ds_rd16(layout_var(G_ship_list)), rd(KV_SHIP_COUNT), KV_SIDE0_SHIPS, KV_SIDE0_SHIP_COUNT,
            KV_SIDE1_SHIPS, KV_SIDE1_SHIP_COUNT);
}

void results_write() {
  StackMark mark;
  const uint16_t outcome_at = stk_alloc(2), fraction_at = stk_alloc(2);
  // ship_value reads this flag, so it has to be set before the mission result is worked out.
  ds_wr8(KV_RESULTS_FINAL, 1);
  kv_seam().mission_result(outcome_at, fraction_at);
  // The fraction is fixed point with 1024 as one: factor 50 and fraction 512 give 25 points.
  const int16_t target_points = s16(static_cast<uint32_t>(sar32(imul16x16(rd(KV_MISSION_FACTOR), rd(fraction_at)), 10)));

  int16_t points = rd(KV_RESULT_POINTS);
  if (ds_rd8(KV_SHOT_DOWN) != 0) points = sub16(points, SCORE_SHOT_DOWN);
  if (rd(ds_rd16(KV_PLAYER_PLANE), PLANE_PAIR_LEADER) == 0) points = sub16(points, wingmen_lost());
  // Target points count double here, but the record stores them single. With 30 points and 25
  // target points, w is 80.
  int16_t w = add16(points, mul16(2, target_points));

  const uint16_t out = KV_SIM_OUT;
  // Capture forfeits any landing bonus. Otherwise exactly one applies: 40 for home on a carrier,
  // 10 for home alone, 30 for another carrier.
  if ((ds_rd8(at(out, SO_FATE_BITS)) & FATE_CAPTURED) == 0) {
    const bool carrier = ds_rd8(KV_CARRIER_LANDING) != 0;
    if (ds_rd8(KV_HOME_LANDING) != 0)
      w = add16(w, carrier ? SCORE_HOME_CARRIER_LANDING : SCORE_HOME_LANDING);
    else if (carrier)
      w = add16(w, SCORE_CARRIER_LANDING);
  }
  // A negative sum is raised to 0 before scaling, so the score is not below zero. The product is
  // 32-bit; 80 points at 60 percent give 48.
  const int32_t scaled = imul16x16(kv_seam().kv_realism_percent(), w > 0 ? w : int16_t{0}) / 100;
  const int16_t score = static_cast<int16_t>(scaled > SCORE_MAX ? SCORE_MAX : scaled);

  wr(out, SO_OUTCOME, rd(outcome_at));
  ds_wr8(at(out, SO_ZERO_3), 0);
  wr(out, SO_AIRCRAFT_LOST, kv_seam().aircraft_lost());
  for (uint16_t k = 0; k < 4; ++k) wr(out, SO_UNUSED_6 + 2u * k, -1);
  wr(out, SO_HOME_CARRIER_GONE, home_carrier_gone());
  wr(out, SO_TARGET_POINTS, target_points);
  wr(out, SO_SCORE, score);
  sim_out_write(out);
}

void sim_out_write(uint16_t rec) {
  const uint16_t h = my_fopen(KV_RESULT_FILE_NAME, KV_RESULT_FILE_MODE);
  if (h == 0) assert_fail(codeptr_far(RESULT_MODULE), RESULT_LINE_OPEN, KV_RESULT_FILE_NAME);
  const uint16_t written = my_fwrite(rec, SIM_OUT_SIZE, 1, h);
  // The stream holds the record until it closes: a record that does not
  // reach the file there has not been written either.
  const int16_t closed = my_fclose(h);
  // The write count is in whole records, so 1 is the only full success.
  if (written != 1 || closed != 0) assert_fail0(codeptr_far(RESULT_MODULE), RESULT_LINE_WRITE);
}

void results_cleanup() {}
