// Carrier landing guidance: the clearance request and the signal of each
// frame.
#include "sim/landing_guidance.h"

#include "core/mem.h"
#include "sim/fields.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "sim/shell_calls.h"
#include "sim/type_data.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Works out the landing signal for the player's plane and keeps the clearance state behind it.
// lso_can_request tests whether a request is possible, lso_request sets the landing flag and
// starts a countdown, and lso_frame then advances one step per call. A held wave-off comes first,
// then the clearance wait, then the trapped state, and last approach_signal, which measures the
// plane in the carrier's axes. The state is shared through the two countdowns, the stored signal
// and the plane's flag bytes.
uint16_t lg_u16(int64_t v) { return static_cast<uint16_t>(v); }
int64_t iabs(int64_t v) { return v < 0 ? -v : v; }

uint16_t lg_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t lg_flight_of(uint16_t plane) { return ds_rd16(at(plane, OBJ_FLIGHT)); }
bool carrier_based(uint16_t plane) { return ds_rd8(at(lg_flight_of(plane), FLT_BASE_KIND)) != 0; }
uint16_t carrier_of(uint16_t plane) { return ds_rd16(at(lg_flight_of(plane), FLT_BASE)); }
// Returns the address of the gear height, not its value; callers read it through rd.
uint16_t gear_height_of(uint16_t plane) { return at(ds_rd16(at(plane, PLANE_FM + FM_FMD)), FMD_GEAR_HEIGHT); }

// Two lookups: the ship's type gives a slot byte, and the slot indexes a table of 2-byte near
// pointers to the records.
uint16_t lg_ship_rec_of(uint16_t ship) {
  const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, ds_rd8(at(ship, OBJ_TYPE))));
  return ds_rd16(at(ds_rd16(KV_SHIP_RECS), 2u * slot));
}

void lg_set_bits(uint16_t off, uint8_t bits) { ds_wr8(off, static_cast<uint8_t>(ds_rd8(off) | bits)); }
void lg_clear_bits(uint16_t off, uint8_t bits) { ds_wr8(off, static_cast<uint8_t>(ds_rd8(off) & ~bits)); }

// Starts the hold as well as giving the signal. While it runs lso_frame does not call
// approach_signal, so the wave-off stands even if the approach improves.
int16_t wave_off() {
  ds_wr16(KV_LSO_WAVEOFF, lg_u16(LSO_WAVEOFF_HOLD));
  return LSO_WAVE_OFF;
}

// The signal of a cleared approach (step 5): the plane in the carrier's
// axes against the deck.
int16_t approach_signal(uint16_t plane, uint16_t carrier) {
  // Out of reach the landing flag is dropped, so guidance resumes only after a new request.
  if (ldist3(at(plane, OBJ_POS), at(carrier, OBJ_POS)) > LSO_REACH) {
    lg_clear_bits(at(plane, OBJ_FLAGS28), PLANE28_LANDING);
    return LSO_NONE;
  }
  StackMark mark;
  const uint16_t off = stk_alloc(LVEC_SIZE), local = stk_alloc(LVEC_SIZE);
  for (uint16_t k = 0; k < LVEC_SIZE; k += 4)
    ds_wr32(at(off, k), ds_rd32(at(plane, OBJ_POS + k)) - ds_rd32(at(carrier, OBJ_POS + k)));
  lvec_rotate(off, obj_matrix_t(ds_rd16(at(carrier, OBJ_ORIENT))), local);
  const int32_t lat = rd32(at(local, LVEC_X)), lon = rd32(at(local, LVEC_Y)), z = rd32(at(local, LVEC_Z));
  const uint16_t rec = lg_ship_rec_of(carrier);
  const int32_t start = rd(at(rec, SHIP_DECK_START)), len = rd(at(rec, SHIP_DECK_LENGTH));
  const int32_t width = rd(at(rec, SHIP_DECK_WIDTH));

  // a. Inside the guidance cone and heading along the deck; the headings
  // are compared as plain signed numbers, without the angle wrap.
  const auto cone_from = static_cast<int16_t>(start - LSO_CONE_BEHIND);
  const int32_t dh = int32_t{rd(at(plane, OBJ_HEADING))} - rd(at(carrier, OBJ_HEADING));
  // The |lon| < |lat| test limits the cone to 45 degrees either side of the carrier's axis.
  if (lon < cone_from || lon > start + len || iabs(lon) < iabs(lat) || dh < -LSO_HEADING_DIFF || dh > LSO_HEADING_DIFF)
    return LSO_NONE;
  // b. Close behind the deck only a plane that started parked is guided.
  if (lon >= LSO_CLOSE_BEHIND && (ds_rd8(at(plane, PLANE_CONFIG)) & CONFIG_PARKED) == 0) return wave_off();
  // c. Line-up.
  bool off_centre = false;
  if (iabs(lat) > LSO_LINEUP_SLACK) {
    // The slack test above keeps the divisor at 1 or more. With lon = -20000, lat = 84 gives 2000
    // and counts as centred, lat = 574 gives 40 and is off centre, and lat = 1574 gives 13 and is
    // waved off.
    const int64_t m = iabs(lon) / (iabs(lat) - LSO_LINEUP_SLACK);
    if (m <= 15) return wave_off();
    off_centre = m <= 1000;
  }
  // d. Height above the deck; the trap over it.
  const int32_t n = z - (int32_t{rd(at(rec, SHIP_SPOTS + SVEC_Z))} + rd(gear_height_of(plane)));
  bool too_low = false;
  if (lon > start && lon < start + len && iabs(lat) < width / 2) {
    if (n < LSO_TRAP_HEIGHT) {
      lg_set_bits(at(plane, PLANE_CONFIG), CONFIG_ON_DECK);
      lg_set_bits(at(plane, OBJ_FLAGS28), PLANE28_TRAPPED);
      return LSO_TRAPPED;
    }
  } else if (n <= 0) {
    too_low = true;
  }
  // e. Glide toward the middle of the deck.
  if (!too_low) {
    // n cannot be 0 here: over the deck it is at least 20, and elsewhere n <= 0 has set too_low.
    // With the deck middle at 0 and lon = -12000, a height of 1000 gives 12 and passes, 400 gives
    // 30 and is too low, 4000 gives 3 and is a wave-off. Past the middle g is zero or negative,
    // which also waves off.
    const int32_t g = (start + len / 2 - lon) / n;
    if (g >= 30)
      too_low = true;
    else if (g <= 3)
      return wave_off();
  }
  // f. Speed and the result.
  const int16_t v = rd(at(plane, PLANE_FM + FM_BODY_VEL + 2));
  // The order is the priority. Speeds from 1200 to 1499 are reported further down, after stall,
  // height and line-up have had their turn.
  if (v >= LSO_FAST) return LSO_TOO_FAST;
  if (ds_rd8(at(plane, PLANE_FM + FM_FLAGS)) & FM_NEAR_STALL) return LSO_NEAR_STALL;
  if (too_low) return LSO_TOO_LOW;
  if (off_centre) return lat <= 0 ? LSO_OFF_CENTRE_NEG : LSO_OFF_CENTRE_POS;
  if (v >= LSO_QUICK) return LSO_TOO_FAST;
  if (lon > start - LSO_DECK_LEAD && lon < start + len) return LSO_OVER_DECK;
  return LSO_ON_PATH;
}

}  // namespace

int16_t lso_can_request() {
  const uint16_t plane = lg_player();
  if (ds_rd16(KV_LSO_WAVEOFF) != 0 || (ds_rd8(at(plane, OBJ_FLAGS28)) & PLANE28_LANDING) != 0) return 0;
  if (!carrier_based(plane)) return 0;
  const uint16_t carrier = carrier_of(plane);
  if (ds_rd8(at(carrier, OBJ_FLAGS27)) & SHIP27_OUT) return 0;
  // The plane must be higher than the ground plus its gear height, so one standing on its wheels
  // cannot ask.
  const int32_t floor = int32_t{rd(at(plane, PLANE_GROUND_H))} + rd(gear_height_of(plane));
  if (floor >= rd32(at(plane, OBJ_ALT))) return 0;
  return ldist3(at(plane, OBJ_POS), at(carrier, OBJ_POS)) <= LSO_REACH ? 1 : 0;
}

void lso_request() {
  // Set at once, before the wait ends, so lso_can_request refuses a second request meanwhile.
  lg_set_bits(at(lg_player(), OBJ_FLAGS28), PLANE28_LANDING);
  ds_wr16(KV_LSO_CLEAR, lg_u16(LSO_CLEAR_WAIT));
}

int16_t lso_frame() {
  const uint16_t plane = lg_player();
  const uint8_t flags = ds_rd8(at(plane, OBJ_FLAGS28));
  if (ds_rd16(KV_LSO_WAVEOFF) != 0) {
    // The stored signal stays at wave-off until the countdown ends; then the landing flag goes
    // too, and the player has to ask again.
    if (timer16_dec(KV_LSO_WAVEOFF) == 0) {
      lg_clear_bits(at(plane, OBJ_FLAGS28), PLANE28_LANDING);
      ds_wr16(KV_LSO_SIGNAL, lg_u16(LSO_NONE));
    }
  } else if (ds_rd16(KV_LSO_CLEAR) != 0) {
    ds_wr16(KV_LSO_SIGNAL, lg_u16(LSO_NONE));
    if (timer16_dec(KV_LSO_CLEAR) == 0)
      shell_calls().msg_show(shell_calls().str(LSO_MSG_GROUP, LSO_MSG_INDEX), LSO_MSG_PRIORITY, 0);
  } else if (!carrier_based(plane) || (flags & (PLANE28_LANDING | PLANE28_TRAPPED)) == 0) {
    // The signal keeps its value.
  } else if (flags & PLANE28_TRAPPED) {
    // Written on each trapped frame, so a throttle change made in between does not last.
    ds_wr16(at(plane, PLANE_THROTTLE), 0);
    lg_set_bits(at(plane, PLANE_CONFIG), CONFIG_ON_DECK);
  } else {
    ds_wr16(KV_LSO_SIGNAL, lg_u16(approach_signal(plane, carrier_of(plane))));
  }
  // Read back from memory because some branches above leave the stored signal as it was.
  const int16_t signal = rd(KV_LSO_SIGNAL);
  ds_wr16(KV_LSO_SHOWN, lg_u16(signal));
  return signal;
}
