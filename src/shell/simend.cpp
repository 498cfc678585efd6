// The return from a flight: the career flight applied to the pilot, the
// notes and the debriefing in their order, and the career handed on.
#include "shell/simend.h"

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/campaigns.h"
#include "campaign/data_files.h"
#include "campaign/handoff_files.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/lm_main.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "shell/best.h"
#include "shell/careermenu.h"
#include "shell/events.h"
#include "shell/events_after.h"
#include "shell/fltdeck.h"
#include "shell/missdebr.h"
#include "shell/postmsg.h"
#include "shell/roster.h"
#include "sound/snd_control.h"

namespace {

uint8_t se_hand(uint16_t at) { return ds_rd8(static_cast<uint16_t>(layout_var(G_sim_in) + at)); }
uint16_t se_res(uint16_t at) { return ds_rd16(static_cast<uint16_t>(layout_var(G_sim_out) + at)); }
uint16_t se_rd16(uint16_t at) { return ds_rd16(static_cast<uint16_t>(LM_PILOT + at)); }
uint8_t se_rd8(uint16_t at) { return ds_rd8(static_cast<uint16_t>(LM_PILOT + at)); }
void se_wr16(uint16_t at, uint16_t v) { ds_wr16(static_cast<uint16_t>(LM_PILOT + at), v); }
void se_wr8(uint16_t at, uint8_t v) { ds_wr8(static_cast<uint16_t>(LM_PILOT + at), v); }
void se_add16(uint16_t at, uint16_t v) { se_wr16(at, static_cast<uint16_t>(se_rd16(at) + v)); }
void se_both_days(uint16_t day) {
  se_wr16(PR_NEXT_DAY, day);
  se_wr16(PR_CUR_DAY, day);
}

// The career pilot from the roster slot the hand-off names. A slot past
// the roster (a stale or damaged hand-off file) would load a record from
// beyond it: the shell stops before the roster is touched.
void se_load_pilot() {
  const uint8_t slot = se_hand(SIN_CAREER_SLOT);
  const auto count = static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT));
  if (slot >= count || slot >= ROSTER_MAX)
    host_fatal("sim_end: the hand-off record names roster slot %d of %d pilots", slot, count);
  const far_ptr from = ro_slot(slot);
  for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i)
    ds_wr8(static_cast<uint16_t>(LM_PILOT + i), far_rd8(far_add(from, i)));
}

// A success when bit o - 1 of mission type t's mask byte is set (type 8's
// outcomes 9-16 use its second byte as 1-8). A type past 10 reads beyond
// the masks, as the DOS program did: the hand-off record's types are the
// generator's 0-10.
void se_count_success() {
  const uint8_t t = se_hand(SIN_TYPE);
  auto o = static_cast<int16_t>(se_res(RES_OUTCOME));
  uint16_t at = 0;
  if (t < SE_TYPE_TWO_MASKS) {
    at = static_cast<uint16_t>(LM_SE_SUCCESS_MASKS + t);
  } else if (t > SE_TYPE_TWO_MASKS) {
    at = static_cast<uint16_t>(LM_SE_SUCCESS_MASKS + t + 1);
  } else if (o <= SE_OUTCOMES_PER_MASK) {
    at = static_cast<uint16_t>(LM_SE_SUCCESS_MASKS + SE_TYPE_TWO_MASKS);
  } else {
    at = static_cast<uint16_t>(LM_SE_SUCCESS_MASKS + SE_TYPE_TWO_MASKS + 1);
    o = static_cast<int16_t>(o - SE_OUTCOMES_PER_MASK);
  }
  const int bit = o - 1;
  if (bit >= 0 && bit < SE_OUTCOMES_PER_MASK && ((ds_rd8(at) >> bit) & 1) != 0) se_add16(PR_SUCCESSES, 1);
}

// The flight's victories, points and score added to the career.
void se_add_result() {
  const uint16_t planes = se_res(RES_OWN_PLANES), ships = se_res(RES_OWN_SHIPS);
  se_add16(PR_OWN_PLANES, planes);
  se_add16(PR_OWN_SHIPS, ships);
  se_add16(PR_OWN_TARGETS, se_res(RES_OWN_TARGETS));
  se_add16(PR_DESTROYED, static_cast<uint16_t>(planes + ships));
  se_add16(PR_SIDE_PLANES, se_res(RES_FLT_PLANES));
  se_add16(PR_SIDE_SHIPS, se_res(RES_FLT_SHIPS));
  se_add16(PR_SIDE_TARGETS, se_res(RES_FLT_TARGETS));
  const uint16_t score_at = LM_PILOT + PR_SCORE;
  ds_wr32(score_at, static_cast<uint32_t>(static_cast<int32_t>(ds_rd32(score_at)) +
                                          static_cast<int16_t>(se_res(RES_SCORE))));
  se_add16(PR_PROMOTION, se_res(RES_KILL_POINTS));
}

// A career flight applied to the pilot; returns the no-mission-ahead mark.
uint8_t se_apply_career() {
  se_load_pilot();
  ds_wr16(LM_EV_DAY_NEXT, static_cast<uint16_t>(se_rd16(PR_CUR_DAY) + 1));
  const auto cset = static_cast<int16_t>(se_rd8(PR_CSET));
  campaign_load(cset);
  const uint16_t end = campaign_end(static_cast<int16_t>(se_rd16(PR_CAMPAIGN)));
  squad_open();

  const auto f = static_cast<uint8_t>(se_res(RES_FLAGS));
  if ((f & RF_FRIENDLY_FIRE) != 0) se_wr8(PR_INQUIRIES, static_cast<uint8_t>(se_rd8(PR_INQUIRIES) + 1));
  if ((f & RF_KILLED) != 0) {
    se_wr8(PR_STATUS, PS_KILLED);
  } else if ((f & RF_CAPTURED) != 0) {
    se_wr8(PR_STATUS, PS_OUT);
    se_both_days(enddate_get(cset, 1));
  } else if (se_rd8(PR_INQUIRIES) == PM_MAX_INQUIRIES) {
    se_wr8(PR_STATUS, PS_DISMISSED);
  }

  uint8_t no_mission = 0;
  if (se_rd8(PR_STATUS) != PS_ACTIVE) {
    no_mission = 1;
  } else {
    const auto squadron = static_cast<int16_t>(se_rd16(PR_SQUADRON));
    const uint16_t sched = LM_PILOT + PR_NEXT_DAY;
    const bool wounded = (f & RF_WOUNDED) != 0;
    if (wounded) squad_sched_init(squadron, sched, static_cast<uint16_t>(se_rd16(PR_CUR_DAY) + SE_WOUND_DAYS));
    if (squad_sched_next(squadron, sched) == 0) {
      no_mission = 1;
      se_wr16(PR_NEXT_DAY, se_rd16(PR_CUR_DAY));
    }
    if (!wounded && end < se_rd16(PR_CUR_DAY)) se_both_days(end);
    if (static_cast<int16_t>(se_res(RES_CAMPAIGN_OVER)) == SE_CAMPAIGN_OVER && se_rd16(PR_CUR_DAY) < end)
      se_both_days(end);
    se_add16(PR_MISSIONS, 1);
    se_count_success();
  }
  se_add_result();
  squad_close();
  pilot_store();
  campaign_close();
  return no_mission;
}

void se_shell_music_debrief() {
  snd_play(SE_MUSIC_SHELL);
  ds_wr8(LM_EV_MUSIC_STOPPED, 0);
  debrief_run(1);
}

uint8_t se_kind(uint16_t note) { return ds_rd8(static_cast<uint16_t>(note + NOTE_KIND)); }

// Notes and the debriefing: a killed pilot's notes come first; every other
// note follows the debriefing, without the shell's music.
void se_notes_and_debrief(uint16_t n) {
  if (n == 0) {
    se_shell_music_debrief();
    return;
  }
  if (se_kind(n) == NOTE_KILLED) {
    lm_strings_load_24e3(make_name(LM_SE_BEFORE_STR_BASE, -1, LM_SE_BEFORE_STR_EXT));
    while (n != 0 && se_kind(n) == NOTE_KILLED) {
      note_show(n);
      n = msg_next();
    }
    strings_free();
    if (n == 0) {
      se_shell_music_debrief();
      return;
    }
  }
  se_shell_music_debrief();
  snd_stop(SE_MUSIC_SHELL);
  ds_wr8(LM_EV_MUSIC_STOPPED, 1);
  lm_strings_load_24e3(make_name(LM_SE_AFTER_STR_BASE, -1, LM_SE_AFTER_STR_EXT));
  for (; n != 0; n = msg_next()) note_show(n);
  strings_free();
}

// The career goes on to its next mission's flight deck, which may fly at
// once (fly_mission closes the other tables itself).
void se_next_flight_deck() {
  module_set_active(se_rd8(PR_CSET));
  snd_stop(SE_STOP_ALL);
  snd_play(SE_MUSIC_CAREER);
  station_open();
  ord_open();
  squad_open();
  ace_open();
  air_open();
  flight_deck();
  if (ds_rd8(LM_CM_FLY_FLAG) != 0) {
    squad_close();
    fly_mission(CM_FLY_CAREER);
  }
  air_close();
  ace_close();
  squad_close();
  ord_close();
  station_close();
}

}  // namespace

void sim_end() {
  se_wr8(PR_STATUS, PS_ACTIVE);
  if (se_hand(SIN_LAUNCH) == SIN_KIND_CAREER) ds_wr8(LM_CAREER_DIRTY, 1);
  module_set_active(se_rd8(PR_CSET));
  sim_in_read();
  const uint8_t kind = se_hand(SIN_LAUNCH);
  if (kind == SE_KIND_NO_RESULT_A || kind == SE_KIND_NO_RESULT_B) {
    snd_play(SE_MUSIC_SHELL);
    return;
  }
  sim_out_read();
  if (se_res(RES_OUTCOME) == SE_OUTCOME_INVALID) assert_fail0(LM_MOD_SIMEND, SE_LINE_INVALID);
  const bool career = kind == SIN_KIND_CAREER;
  const uint8_t no_mission = career ? se_apply_career() : 0;

  const uint16_t first = msg_next();
  rng_seed_time();
  ds_wr16(LM_CM_SEED, rng_count());
  se_notes_and_debrief(first);
  if (!career) return;

  if (se_rd8(PR_STATUS) != PS_ACTIVE) {
    // The career has ended.
    if (ds_rd8(LM_EV_MUSIC_STOPPED) != 0) snd_play(SE_MUSIC_SHELL);
    best_career_insert();
    ds_wr8(LM_CAREER_DIRTY, 0);
    career_menu_run();
    return;
  }
  const uint8_t ready = career_after_mission(no_mission);
  ds_wr8(LM_CAREER_DIRTY, 0);
  if (ready != 0) {
    se_next_flight_deck();
  } else {
    if (ds_rd8(LM_EV_MUSIC_STOPPED) != 0) {
      snd_stop(SE_STOP_ALL);
      snd_play(SE_MUSIC_SHELL);
    }
    career_menu_run();
  }
  ds_wr8(LM_CAREER_DIRTY, 0);
}

namespace {

// The shell's main routine reaches sim_end through the services table.
[[maybe_unused]] const bool simend_services = [] {
  shell_services t = shell_services_set({});
  t.sim_end = sim_end;
  shell_services_set(t);
  return true;
}();

}  // namespace
