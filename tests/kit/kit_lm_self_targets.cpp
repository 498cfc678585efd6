// Kit: flights of a generated mission that aim at themselves or nowhere.
#include "kit/kit_lm_self_targets.h"

#include "campaign/mission_model.h"
#include "core/mem.h"

namespace kit {

namespace {

// The orders that attack the target (the bombers' and strikes' 3, the
// kamikaze raid's 2).
constexpr uint8_t LMSF_ATTACK_A = 2, LMSF_ATTACK_B = 3;

int16_t lmsf_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
int32_t lmsf_i32(uint16_t off) { return static_cast<int32_t>(ds_rd32(off)); }
uint16_t lmsf_at(uint16_t base, uint32_t field) { return static_cast<uint16_t>(base + field); }
int16_t lmsf_count(int side) { return lmsf_i16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side)); }

// Whether the target is the flight's own base: the place or ship group
// its base names, recorded for its own service. (A base another service
// recorded first, which the flight shares, or the base 0 of a flight that
// nothing placed, is the world's or the program's, not the flight's.)
bool lmsf_own_base(uint16_t f, uint8_t kind, int16_t target, int flights) {
  const bool ship = ds_rd8(lmsf_at(f, FS_BASE_SHIP)) != 0;
  const int16_t base = lmsf_i16(lmsf_at(f, FS_BASE));
  const int16_t group = kind == TK_SHIP_GROUP ? target : kind == TK_FLIGHT ? static_cast<int16_t>(target - flights) : -1;
  if (ship ? group != base : kind != TK_PLACE || target != base) return false;
  if (base < 0 || base >= (ship ? MM_SHIP_GROUPS : MM_PLACES)) return false;
  const uint16_t service = ship ? lmsf_at(mm_ship_group(base), SG_SERVICE) : lmsf_at(mm_place(base), PL_SERVICE);
  return ds_rd8(service) == ds_rd8(lmsf_at(f, FS_SERVICE));
}

}  // namespace

std::string lm_self_target() {
  int flights = 0;
  bool two_services = false;
  const uint8_t player_service = ds_rd8(lmsf_at(mm_flight(0, 0), FS_SERVICE));
  for (int side = 0; side < MM_SIDES; ++side) {
    flights += lmsf_count(side);
    for (int j = 0; j < lmsf_count(side); ++j)
      two_services = two_services || ds_rd8(lmsf_at(mm_flight(side, j), FS_SERVICE)) != player_service;
  }
  int index = 0;  // the flight's own index among all flights
  for (int side = 0; side < MM_SIDES; ++side)
    for (int j = 0; j < lmsf_count(side); ++j, ++index) {
      const uint16_t f = mm_flight(side, j);
      const std::string who = "side " + std::to_string(side) + " flight " + std::to_string(j);
      const uint8_t kind = ds_rd8(lmsf_at(f, FS_TARGET_KIND));
      const int16_t target = lmsf_i16(lmsf_at(f, FS_TARGET));
      if (kind == TK_FLIGHT && target == index) return who + " targets its own flight";
      const uint8_t orders = ds_rd8(lmsf_at(f, FS_ORDERS));
      // Where the enemy is the player's own service every base is both
      // sides': an attack on one may be the world's, not the flight's.
      if (two_services && (orders == LMSF_ATTACK_A || orders == LMSF_ATTACK_B) &&
          lmsf_own_base(f, kind, target, flights))
        return who + " attacks its own base";
      const uint16_t wp = ds_rd16(lmsf_at(f, FS_WP_PTR));
      for (int k = 0; k < lmsf_i16(lmsf_at(f, FS_WAYPOINTS)); ++k) {
        const auto p = static_cast<uint16_t>(wp + MWP_BYTES * k);
        if (lmsf_i32(lmsf_at(p, MWP_X)) == -1 && lmsf_i32(lmsf_at(p, MWP_Y)) == -1)
          return who + " has waypoint " + std::to_string(k) + " at (-1, -1)";
      }
    }
  return "";
}

}  // namespace kit
