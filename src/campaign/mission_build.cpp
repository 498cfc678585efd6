// The mission build: the dispatcher that runs one mission-type generator
// and seats the player in the first flight, the career's choice of the
// next mission, and the freeing of the model's waypoints.
#include <algorithm>
#include <cstdint>

#include "campaign/aces.h"
#include "campaign/lm_stop.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/ranks.h"
#include "campaign/ready_missions.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "core/mem.h"
#include "dos/shell_files.h"

namespace {

constexpr uint16_t BAD_TYPE_LINE = 653;
constexpr int QUICK_PLAYER_PLACE = 3;
constexpr int16_t NO_MISSION_TYPE = 255;

uint16_t mb_at(uint16_t base, int i) { return static_cast<uint16_t>(base + i); }

void run_generator(int16_t type, int8_t variant, int8_t mode) {
  switch (type) {
    case MT_DUEL_ACE: mission_dace(variant, mode); break;
    case MT_DUEL_SQUADRON: mission_dsqd(variant, mode); break;
    case MT_PATROL: mission_cap(variant, mode); break;
    case MT_SWEEP: mission_fswp(variant, mode); break;
    case MT_SCRAMBLE: mission_scrm(variant, mode); break;
    case MT_NONE: break;
    case MT_ESCORT: mission_esct(variant, mode); break;
    case MT_INTERCEPT: mission_intr(variant, mode); break;
    case MT_ANTI_SHIP: mission_anti(variant, mode); break;
    case MT_GROUND: mission_grnd(variant, mode); break;
    default: lm_stop_unported("mission_build", BAD_TYPE_LINE);
  }
}

// The player takes place p of the first flight: the planes from p on move
// up one place, the last computer pilot of a full flight leaving it.
void seat_player() {
  const uint16_t slot = mm_flight(0, 0);
  if (ds_rd8(mm_header(MH_TYPE)) == MT_DUEL_ACE) {
    ds_wr8(mb_at(slot, FS_SKILLS), SKILL_PLAYER);
    return;
  }
  ranks_load();
  const uint8_t mode = ds_rd8(mm_header(MH_MODE));
  int p = 0;
  if (mode == MODE_QUICK) p = QUICK_PLAYER_PLACE;
  if (mode == MODE_CAREER) p = rank_extra(static_cast<int8_t>(ds_rd8(LM_PILOT_RANK)));
  const auto planes = static_cast<int16_t>(ds_rd16(mb_at(slot, FS_PLANES)));
  // A flight smaller than the place would leave the player outside it:
  // the player becomes the plane added instead.
  p = std::clamp<int>(p, 0, std::clamp<int>(planes, 0, MM_PLANES - 1));
  if (planes <= p) ds_wr16(mb_at(slot, FS_PLANES), static_cast<uint16_t>(planes + 1));
  for (int i = MM_PLANES - 2; i >= p; --i) {
    ds_wr8(mb_at(slot, FS_SKILLS + i + 1), ds_rd8(mb_at(slot, FS_SKILLS + i)));
    ds_wr16(mb_at(slot, FS_ACES + 2 * (i + 1)), ds_rd16(mb_at(slot, FS_ACES + 2 * i)));
  }
  ds_wr16(mb_at(slot, FS_ACES + 2 * p), 0xFFFF);
  ds_wr8(mb_at(slot, FS_SKILLS + p), SKILL_PLAYER);
  ranks_free();
}

}  // namespace

void mission_build(int16_t type, int16_t variant, int16_t mode) {
  const int16_t aces = ace_count();
  // One byte per ace; a table without aces still gets a block, as the
  // shell's allocator refuses an empty one.
  const uint16_t n = static_cast<uint16_t>(std::max<int16_t>(aces, 1));
  ds_wr16(LM_ACE_TAKEN, memzero(xmalloc(n), n));
  run_generator(type, static_cast<int8_t>(variant), static_cast<int8_t>(mode));
  ds_wr16(mm_header(MH_WORD_8), MH_WORD_8_VALUE);
  seat_player();
  xfree(ds_rd16(LM_ACE_TAKEN));
  ds_wr16(LM_ACE_TAKEN, 0);
}

int16_t career_pick_mission() {
  const auto squadron = static_cast<int16_t>(ds_rd16(LM_PILOT_SQUADRON));
  const uint16_t day = ds_rd16(LM_PILOT_NEXT_DAY);
  const auto key = static_cast<int16_t>(ds_rd16(LM_PILOT_SCHED_KEY));
  const int16_t t = squad_pick_mission_type(squadron, day, key);
  // A keyed schedule element gives -1, a type table entry may hold 255:
  // either asks for the ready-made mission (the low byte decides, as a
  // byte compare would), never for a type mission_build cannot build.
  if ((static_cast<uint16_t>(t) & 0xFF) != NO_MISSION_TYPE) {
    ds_wr8(mm_header(MH_MODE), MODE_CAREER);
    return t;
  }
  const int16_t n = squad_mission_param(squadron, day, key);
  lm_mission_load(make_name(LM_READY_BASE, n, LM_READY_EXT), 1);
  mission_write_script();
  lm_mission_free_1f06();
  ds_wr8(mm_header(MH_MODE), MODE_READY);
  return n;
}

void lm_mission_free_3164() {
  for (int side = 0; side < MM_SIDES; ++side) {
    const auto count = static_cast<int16_t>(ds_rd16(mb_at(LM_FLIGHT_COUNTS, 2 * side)));
    for (int i = 0; i < std::min<int>(count, MM_SLOTS); ++i) {
      const uint16_t slot = mm_flight(side, i);
      const uint16_t wp = ds_rd16(mb_at(slot, FS_WP_PTR));
      if (wp != 0) xfree(wp);
      ds_wr16(mb_at(slot, FS_WP_PTR), 0);
      ds_wr16(mb_at(slot, FS_WAYPOINTS), 0);
    }
  }
  const auto groups = static_cast<int16_t>(ds_rd16(LM_SHIP_GROUP_COUNT));
  for (int g = 0; g < std::min<int>(groups, MM_SHIP_GROUPS); ++g) {
    const uint16_t sg = mm_ship_group(g);
    const uint16_t wp = ds_rd16(mb_at(sg, SG_WP_PTR));
    if (wp != 0) xfree(wp);
    ds_wr16(mb_at(sg, SG_WP_PTR), 0);
    ds_wr16(mb_at(sg, SG_WAYPOINTS), 0);
  }
}
