// Career progress after a mission: the squadron change when the pilot's
// squadron has nothing ahead, the walk over the days up to the next
// mission with its events and squadron news, the end of a campaign with
// the player's decision, and the exit hook that leaves the pilot's
// campaign, squadron and schedule consistent when the shell is quit
// half-way.
#include "shell/events_after.h"

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/campaigns.h"
#include "campaign/data_files.h"
#include "campaign/pilot_rec.h"
#include "campaign/shell_rng.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/lm_main.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "shell/best.h"
#include "shell/bigmap.h"
#include "shell/campsel.h"
#include "shell/campset.h"
#include "shell/decision.h"
#include "shell/events.h"
#include "shell/missdebr.h"
#include "shell/roster.h"
#include "shell/squadinf.h"
#include "shell/textbox.h"
#include "shell/view.h"
#include "sound/snd_control.h"

namespace {

uint16_t ca_field(uint16_t off) { return static_cast<uint16_t>(LM_PILOT + off); }
uint8_t ca_u8(uint16_t off) { return ds_rd8(ca_field(off)); }
uint16_t ca_u16(uint16_t off) { return ds_rd16(ca_field(off)); }
int16_t ca_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(ca_field(off))); }
void ca_set8(uint16_t off, uint8_t v) { ds_wr8(ca_field(off), v); }
void ca_set16(uint16_t off, uint16_t v) { ds_wr16(ca_field(off), v); }
void ca_set_i16(uint16_t off, int16_t v) { ds_wr16(ca_field(off), static_cast<uint16_t>(v)); }

int16_t ca_module() { return static_cast<int16_t>(ca_u8(PR_CSET)); }
int16_t ca_service() { return static_cast<int16_t>(ca_u8(PR_SERVICE)); }

// The squadron table, opened on the career code's behalf when nobody
// else has it open; the mark says it is ours to close.
void ca_squads_open() {
  if (ds_rd8(LM_SQ_OPEN) != 0) return;
  squad_open();
  ds_wr8(LM_EV_SQUADS_OPEN, 1);
}

void ca_squads_close_ours() {
  if (ds_rd8(LM_EV_SQUADS_OPEN) == 0) return;
  squad_close();
  ds_wr8(LM_EV_SQUADS_OPEN, 0);
}

uint8_t ca_result_flags() { return ds_rd8(static_cast<uint16_t>(layout_var(G_sim_out) + RES_FLAGS)); }
int16_t ca_result_word14() {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(layout_var(G_sim_out) + CA_RESULT_WORD14)));
}
bool ca_wounded() { return (ca_result_flags() & CA_FLAG_WOUNDED) != 0; }

// The kept station name: a station's name, at most 79 characters, into
// the 80-byte buffer; and the comparison with a station's name.
void ca_keep_name(uint16_t buf, far_ptr name) {
  uint16_t i = 0;
  for (; i + 1 < CA_STATION_NAME_BYTES && name != 0; ++i) {
    const uint8_t ch = far_rd8(far_add(name, i));
    if (ch == 0) break;
    ds_wr8(static_cast<uint16_t>(buf + i), ch);
  }
  ds_wr8(static_cast<uint16_t>(buf + i), 0);
}

bool ca_same_name(uint16_t buf, far_ptr name) {
  // The kept copy holds at most 79 characters: a longer name that agrees
  // that far is the same station's.
  for (uint16_t i = 0; i + 1 < CA_STATION_NAME_BYTES; ++i) {
    const uint8_t a = ds_rd8(static_cast<uint16_t>(buf + i));
    const uint8_t b = name != 0 ? far_rd8(far_add(name, i)) : uint8_t{0};
    if (a != b) return false;
    if (a == 0) return true;
  }
  return true;
}

void ca_news_music() {
  snd_stop(0);
  snd_play(CA_MUSIC_NEWS);
  ds_wr8(LM_EV_MUSIC_STOPPED, 1);
}

// Leaving: the pilot stored, the exit hook removed.
uint8_t ca_leave(uint8_t result) {
  pilot_store();
  clear_exit_hook();
  return result;
}

uint8_t ca_end_career() {
  ca_set8(PR_STATUS, 1);
  best_career_insert();
  ca_set_i16(PR_CAMPAIGN, -1);
  return ca_leave(0);
}

// The campaign goes on: a new squadron when g is not -1; the events of
// the days up to the current one unless the pilot was wounded.
uint8_t ca_goes_on(int16_t g) {
  const bool wounded = ca_wounded();
  const StackMark mark;
  const uint16_t buf = stk_alloc(CA_STATION_NAME_BYTES);
  stattxt_open();
  ca_keep_name(buf, station_name(ca_i16(PR_STATION)));
  stattxt_close();
  ds_wr16(LM_CA_STATION_NAME, buf);
  campaign_close();
  ds_wr8(LM_CA_CAMPAIGN_LOADED, 0);

  if (g == -1) {
    if (!wounded) events_run(ds_rd16(LM_EV_DAY_NEXT), ca_u16(PR_CUR_DAY), 1);
  } else {
    ca_set_i16(PR_SQUADRON, -1);
    if (!wounded) events_run(ds_rd16(LM_EV_DAY_NEXT), ca_u16(PR_CUR_DAY), 0);
    ca_set_i16(PR_SQUADRON, g);
    ca_squads_open();
    air_open();
    ace_open();
    station_open();
    squadinf(SI_MODE_SHOW_MSG);
    bigmap_show();
    air_close();
    ace_close();
    station_close();
  }
  ca_squads_close_ours();
  return ca_leave(1);
}

// The campaign ends: its period's events, its end text, the decision.
uint8_t ca_campaign_ends(uint16_t end_day) {
  ca_squads_close_ours();
  ca_set16(PR_CAMPAIGNS, static_cast<uint16_t>(ca_u16(PR_CAMPAIGNS) + 1));
  if (ca_u16(PR_NEXT_DAY) < end_day) {
    ca_set16(PR_NEXT_DAY, end_day);
    ca_set16(PR_CUR_DAY, end_day);
  }
  const int16_t squadron = ca_i16(PR_SQUADRON);
  ca_set_i16(PR_SQUADRON, -1);
  if (ca_result_word14() != CA_RESULT_ENDS_CAMPAIGN && !ca_wounded())
    events_run(ds_rd16(LM_EV_DAY_NEXT), ca_u16(PR_NEXT_DAY), 0);
  ca_set_i16(PR_SQUADRON, squadron);

  lm_strings_load_24e3(make_name(LM_CA_END_STR_BASE, -1, LM_CA_END_STR_EXT));
  tbox_end_of_campaign(strings_get(CA_END_STR_GROUP, 0));
  strings_free();
  cmptext_open();
  campsel_show_text(cmptext_end(ca_i16(PR_CAMPAIGN)));

  const uint16_t next_day = ca_u16(PR_NEXT_DAY);
  const int16_t avail = campaign_available_after(next_day, ca_service());
  if (avail == 0) {
    const uint16_t d = enddate_get(ca_module(), 1);
    events_run(next_day < d ? next_day : d, d, 0);
  }
  cmptext_close();
  campaign_close();

  const uint8_t set_available = cset_scan(ca_service(), ca_u16(PR_NEXT_DAY), ca_u8(PR_CSET));
  uint8_t choice = career_decision(avail == 0 ? 1 : 0, set_available);
  if (choice == DEC_ANOTHER_SET) {
    const uint8_t set = cset_choose(0);
    ca_set8(PR_CSET, set);
    choice = set == CSET_NONE ? DEC_END_CAREER : DEC_ANOTHER_CAMPAIGN;
  }
  if (choice != DEC_ANOTHER_CAMPAIGN) return ca_end_career();
  const uint8_t chosen = campsel_run(0);
  ds_wr8(LM_CA_CAMPAIGN_LOADED, 0);
  if (chosen != 0) return ca_leave(chosen);
  ca_set_i16(PR_CAMPAIGN, -1);
  return ca_leave(0);
}

}  // namespace

uint8_t career_after_mission(uint8_t no_mission_ahead) {
  set_exit_hook(codeptr_far(FA_CAREER_EXIT_HOOK));
  campaign_load(ca_module());
  ds_wr8(LM_CA_CAMPAIGN_LOADED, 1);
  const uint16_t end_day = campaign_end(ca_i16(PR_CAMPAIGN));
  if (ca_u16(PR_NEXT_DAY) < end_day) {
    int16_t g = -1;
    if (no_mission_ahead != 0) g = career_pick_squadron(end_day);
    if (g >= 0 || no_mission_ahead == 0) return ca_goes_on(g);
  }
  return ca_campaign_ends(end_day);
}

int16_t career_pick_squadron(uint16_t end_day) {
  ca_squads_open();
  const int16_t old = ca_i16(PR_SQUADRON);
  const int16_t count = squad_count();
  if (count <= 0) return -1;
  int16_t best = old;
  uint16_t best_day = 0;
  const int16_t campaign = ca_i16(PR_CAMPAIGN);
  const auto from = static_cast<uint16_t>(ca_u16(PR_NEXT_DAY) + 1);
  for (int16_t i = 0; i < count; ++i) {
    if (campaign_has_squad(campaign, i) == 0) continue;
    const uint16_t d = squad_next_mission_date(i, from, end_day);
    if (d == 0) continue;
    // The first candidate is taken at once; each later one replaces it
    // with a chance of one half.
    if (best == old || rng_below(2) != 0) {
      best = i;
      best_day = d;
    }
  }
  if (best == old) return -1;
  squad_sched_init(best, ca_field(PR_NEXT_DAY), best_day);
  const uint16_t day = ca_u16(PR_NEXT_DAY);
  ca_set16(PR_AIRCRAFT, squad_aircraft(best, day));
  ca_set16(PR_STATION, squad_station(best, day));
  return best;
}

void career_squadron_day() {
  const uint16_t t = ds_rd16(LM_EV_DAY_NEXT);
  ca_squads_open();
  const int16_t squadron = ca_i16(PR_SQUADRON);
  if (squad_status(squadron, t) != 0) return;

  const uint16_t s = squad_station(squadron, t);
  if (s != ca_u16(PR_STATION)) {
    ca_set16(PR_STATION, s);
    // The big map opens the station texts itself: the name is compared
    // and kept first, the texts closed before the news.
    const uint16_t kept = ds_rd16(LM_CA_STATION_NAME);
    stattxt_open();
    const far_ptr name = station_name(static_cast<int16_t>(s));
    const bool moved = !ca_same_name(kept, name);
    if (moved) ca_keep_name(kept, name);
    stattxt_close();
    if (moved) {
      ca_news_music();
      lm_strings_load_24e3(LM_CA_MOVE_STR_NAME);
      tbox_squadron_move(strings_get(CA_MOVE_STR_GROUP, 0));
      strings_free();
      station_open();
      bigmap_show();
      station_close();
    }
  }

  const uint16_t a = squad_aircraft(squadron, t);
  if (a != ca_u16(PR_AIRCRAFT)) {
    ca_set16(PR_AIRCRAFT, a);
    ca_news_music();
    lm_strings_load_24e3(LM_CA_AIRCRAFT_STR_NAME);
    air_open();
    view_vehicle(static_cast<int16_t>(a), ca_u8(PR_SERVICE), 1);
    air_close();
    strings_free();
  }
}

void career_exit_hook() {
  if (ca_i16(PR_CAMPAIGN) < 0) return;
  const uint8_t loaded = campaign_loaded();
  ds_wr8(LM_CA_CAMPAIGN_LOADED, loaded);
  if (loaded == 0) campaign_load(ca_module());
  if (ds_rd8(LM_EV_SQUADS_OPEN) == 0) squad_open();
  const uint16_t end_day = campaign_end(ca_i16(PR_CAMPAIGN));
  if (ca_u16(PR_NEXT_DAY) < end_day) {
    const int16_t squadron = ca_i16(PR_SQUADRON);
    if (squadron == -1 || squad_status(squadron, ca_u16(PR_NEXT_DAY)) != 0) {
      const int16_t picked = career_pick_squadron(end_day);
      ca_set_i16(PR_SQUADRON, picked);
      if (picked == -1) {
        ca_set_i16(PR_CAMPAIGN, -1);
        pilot_store();
      } else {
        squad_sched_init(picked, ca_field(PR_NEXT_DAY), ca_u16(PR_NEXT_DAY));
      }
    }
    // Without a squadron there is no aircraft or station to take.
    const int16_t now = ca_i16(PR_SQUADRON);
    if (now != -1) {
      const uint16_t day = ca_u16(PR_NEXT_DAY);
      ca_set16(PR_AIRCRAFT, squad_aircraft(now, day));
      ca_set16(PR_STATION, squad_station(now, day));
    }
  } else {
    ca_set_i16(PR_CAMPAIGN, -1);
  }
  pilot_store();
}

int events_after_codeptrs() {
  codeptr_register(PROG_LM, FA_CAREER_EXIT_HOOK, codeptr_thunk<career_exit_hook>);
  return 1;
}

namespace {

[[maybe_unused]] const int events_after_codeptrs_registered = events_after_codeptrs();

}  // namespace
