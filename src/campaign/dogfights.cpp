// The dogfight generators: mission_dace (a duel with one ace) and
// mission_dsqd (a squadron dogfight), on the frame the generators share.
#include "campaign/dogfights.h"

#include <algorithm>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/flight_types.h"
#include "campaign/generator_frame.h"
#include "campaign/mission_build.h"
#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/placement.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/world_gen.h"
#include "core/mem.h"
#include "world/vec_math.h"

namespace {

// Builds missions in which one player flight and one enemy flight attack each other. Both
// generators first fill in the flights' services, aircraft types and bases, then draw a start
// geometry, and duel_geometry turns the two bases into start points, headings, waypoints and
// orders. They differ in where the flights come from: mission_dace writes them itself from the
// ace's record for the day, mission_dsqd has add_flight supply them. Everything passes through the
// mission model and scratch positions in the data segment, so a step may run only after those
// whose results it reads.
void add_i32(uint16_t off, int32_t d) { ds_wr32(off, ds_rd32(off) + static_cast<uint32_t>(d)); }

// Data segment offsets of one generator's scratch positions. The player flies from w0 to w2, the
// enemy from w1 to w3.
struct Slots {
  uint16_t player_base, enemy_base, w0, w1, w2, w3;
};
// Each generator has its own six positions, so building one kind of mission leaves the other's
// contents alone.
constexpr Slots DACE_SLOTS = {LM_DACE_PLAYER_BASE, LM_DACE_ENEMY_BASE, LM_DACE_W0, LM_DACE_W1, LM_DACE_W2, LM_DACE_W3};
constexpr Slots DSQD_SLOTS = {LM_DSQD_PLAYER_BASE, LM_DSQD_ENEMY_BASE, LM_DSQD_W0,
                              LM_DSQD_W1,          LM_DSQD_W2,         LM_DSQD_W3};

// Starts and second waypoints around the midpoint of the two bases, the
// heading bytes, and the orders of two flights that attack each other.
void duel_geometry(const Slots& s, int32_t head_on_offset) {
  const uint16_t player = mm_flight(0, 0), enemy = mm_flight(1, 0);
  const uint16_t mid = lmid(s.player_base, s.enemy_base);
  gen_copy_pos(s.w0, mid);
  gen_copy_pos(s.w1, mid);
  const auto alt = static_cast<uint32_t>(duel_altitude());
  // The slots still hold the previous mission's values, so all four altitudes are written afresh.
  for (uint16_t w : {s.w0, s.w1, s.w2, s.w3}) ds_wr32(gen_at(w, MWP_ALT), alt);
  const uint8_t variant = ds_rd8(mm_header(MH_VARIANT));
  if (variant == DUEL_HEAD_ON) {
    // The flights start on either side of the midpoint along x. With the ace duel's offset of
    // 25000 they are 50000 units apart, and each one's second waypoint is the other's start.
    add_i32(gen_at(s.w0, MWP_X), head_on_offset);
    add_i32(gen_at(s.w1, MWP_X), -head_on_offset);
    // Flights store only the high byte of the 16-bit heading: 0x4000 is kept as 0x40.
    ds_wr8(gen_at(player, FS_HEADING), static_cast<uint8_t>(heading(gen_ds_far(s.w0), gen_ds_far(s.w1)) >> 8));
    ds_wr8(gen_at(enemy, FS_HEADING), static_cast<uint8_t>(heading(gen_ds_far(s.w1), gen_ds_far(s.w0)) >> 8));
    gen_copy_pos(s.w2, s.w1);
    gen_copy_pos(s.w3, s.w0);
  } else if (variant == DUEL_PLAYER_ABOVE || variant == DUEL_ENEMY_ABOVE) {
    add_i32(gen_at(s.w0, MWP_X), DUEL_BEHIND_OFFSET);
    add_i32(gen_at(s.w1, MWP_X), -DUEL_BEHIND_OFFSET);
    const bool player_above = variant == DUEL_PLAYER_ABOVE;
    // Both flights share one heading, taken from the higher flight towards the lower. The higher
    // one therefore starts behind the other, 10000 units back, and both face the same way.
    const uint16_t h = player_above ? heading(gen_ds_far(s.w0), gen_ds_far(s.w1)) : heading(gen_ds_far(s.w1), gen_ds_far(s.w0));
    ds_wr8(gen_at(player, FS_HEADING), static_cast<uint8_t>(h >> 8));
    ds_wr8(gen_at(enemy, FS_HEADING), static_cast<uint8_t>(h >> 8));
    // Only the start of the flight with the advantage is raised, by 3000 above the common
    // altitude.
    add_i32(gen_at(player_above ? s.w0 : s.w1, MWP_ALT), DUEL_ABOVE);
    // The same heading and distance for both gives parallel courses.
    project(gen_ds_far(s.w0), h, DUEL_RUN, s.w2);
    project(gen_ds_far(s.w1), h, DUEL_RUN, s.w3);
  }
  gen_set_waypoints(player, {gen_own(s.w0), gen_own(s.w2)});
  gen_set_waypoints(enemy, {gen_own(s.w1), gen_own(s.w3)});
  for (uint16_t f : {player, enemy}) {
    ds_wr8(gen_at(f, FS_ORDERS), DUEL_ORDERS);
    ds_wr8(gen_at(f, FS_TARGET_KIND), TK_FLIGHT);
    ds_wr8(gen_at(f, FS_GEN_BYTE), 0);
  }
  // Targets are numbered across the sides, the player side's flights first. With one flight there,
  // 0 is the player and 1 the enemy.
  ds_wr16(gen_at(player, FS_TARGET), 1);
  ds_wr16(gen_at(enemy, FS_TARGET), 0);
}

}  // namespace

int32_t duel_altitude() {
  const uint16_t player = mm_flight(0, 0), enemy = mm_flight(1, 0);
  // Both aircraft types must be set before this runs. Bands 2 and 3 give 2; bands 5 and 6 give 4,
  // the cap that keeps the lookup below within the five records (band 4 is read at offset 32).
  const uint8_t band = std::min({ac_alt_band(static_cast<int16_t>(ds_rd16(gen_at(player, FS_TYPE)))),
                                 ac_alt_band(static_cast<int16_t>(ds_rd16(gen_at(enemy, FS_TYPE)))), DUEL_BAND_MAX});
  ds_wr8(gen_at(player, FS_ALT_LEVEL), band);
  ds_wr8(gen_at(enemy, FS_ALT_LEVEL), band);
  return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(LM_DUEL_BANDS + DUEL_BAND_BYTES * band)));
}

// Type 0 does not reseed the generator: its draws continue the earlier state.
void mission_dace(int16_t ace, int16_t mode) {
  missinf_open();
  flight_open();
  mission_reset();
  const uint16_t day = ace_duel_date(ace);
  const uint16_t player = mm_flight(0, 0), enemy = mm_flight(1, 0);
  ds_wr8(mm_header(MH_MODE), static_cast<uint8_t>(mode));
  ds_wr8(mm_header(MH_TYPE), MT_DUEL_ACE);
  ds_wr16(mm_header(MH_DAY), day);
  // One flight on each side, counted by hand because add_flight is not used here.
  ds_wr16(LM_FLIGHT_COUNTS, 1);
  ds_wr16(LM_FLIGHT_COUNTS + 2, 1);
  ds_wr16(gen_at(player, FS_SQUADRON), 0xFFFF);
  // No squadron number is entered even for an ace who is with one; the squadron found below only
  // supplies the station and the aircraft.
  ds_wr16(gen_at(enemy, FS_SQUADRON), 0xFFFF);
  ds_wr16(gen_at(enemy, FS_ACES), static_cast<uint16_t>(ace));
  ds_wr8(gen_at(enemy, FS_SKILLS), SKILL_ACE);
  ds_wr8(gen_at(enemy, FS_SERVICE), ace_service(ace));
  ds_wr16(gen_at(player, FS_PLANES), 1);
  ds_wr16(gen_at(player, FS_TYPE), static_cast<uint16_t>(ace_duel_player_type(ace)));

  const int16_t status = ace_status(ace, day);
  // The two cases differ in their source: the squadron's station and aircraft for that day, or
  // those of the ace's own posting.
  if (status == AP_WITH_SQUADRON || status == AP_AT_STATION) {
    int16_t squadron = -1, station = 0;
    if (status == AP_WITH_SQUADRON) {
      squadron = ace_squadron(ace, day);
      station = static_cast<int16_t>(squad_station(squadron, day));
    } else {
      station = ace_posting_station(ace, day);
    }
    ds_wr8(mm_header(MH_AREA), station_area(station));
    // The player's side follows from the ace's service, so that must already be in the enemy
    // flight.
    ds_wr8(gen_at(player, FS_SERVICE), static_cast<uint8_t>(enemy_service(gen_service_of(enemy))));
    pick_base(1, station, -1, DACE_SLOTS.enemy_base);
    ds_wr16(gen_at(enemy, FS_PLANES), 1);
    const auto type = status == AP_WITH_SQUADRON ? static_cast<int16_t>(squad_aircraft(squadron, day))
                                                 : ace_posting_aircraft(ace, day);
    ds_wr16(gen_at(enemy, FS_TYPE), static_cast<uint16_t>(type));
  }
  // The draw has to stay within 0 to 2, the variants that duel_geometry handles.
  ds_wr8(mm_header(MH_VARIANT), static_cast<uint8_t>(rng_below(DUEL_GEOMETRIES)));
  pick_base(0, -1, -1, DACE_SLOTS.player_base);
  duel_geometry(DACE_SLOTS, DACE_HEAD_ON_OFFSET);
  // The pick lists are built only for a quick mission, once both flights have their services.
  if (mode == MODE_QUICK) {
    acl_build(gen_service_of(player), DACE_ACL_KIND, 0, 0);
    acl_build(gen_service_of(enemy), DACE_ACL_KIND, 1, 0);
  }
  flight_close();
  missinf_close();
}

// Each side's flight is added before its base is picked, and both sides must be complete before
// duel_geometry, which reads the two bases and, through duel_altitude, the two aircraft types.
void mission_dsqd(int16_t service, int16_t mode) {
  gen_frame_open(MT_DUEL_SQUADRON, service, mode);
  const uint16_t player = mm_flight(0, 0), enemy = mm_flight(1, 0);
  const int8_t enemy_svc = enemy_service(static_cast<int8_t>(service));
  ds_wr8(gen_at(player, FS_SERVICE), static_cast<uint8_t>(service));
  ds_wr8(gen_at(enemy, FS_SERVICE), static_cast<uint8_t>(enemy_svc));
  add_flight(static_cast<int8_t>(service), 0, 0);
  pick_base(0, -1, -1, DSQD_SLOTS.player_base);
  ds_wr8(mm_header(MH_VARIANT), static_cast<uint8_t>(rng_below(DUEL_GEOMETRIES)));
  add_flight(enemy_svc, 1, 0);
  pick_base(1, -1, -1, DSQD_SLOTS.enemy_base);
  duel_geometry(DSQD_SLOTS, DSQD_HEAD_ON_OFFSET);
  ds_wr8(mm_header(MH_GEN_BYTE), 0);
  if (mode == MODE_QUICK) {
    acl_build(static_cast<int8_t>(service), DSQD_ACL_PLAYER, 0, 0);
    acl_build(enemy_svc, DSQD_ACL_ENEMY, 1, 0);
  }
  flight_close();
  missinf_close();
  // Closed here but not in mission_dace, which does without the shared frame opened by
  // gen_frame_open.
  wldfgen_close();
}
