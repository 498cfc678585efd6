/*
 * Builds the simulated shell's memory and files for each start of a career trip, drives the trip
 * by scripted input, and records what the return shows. ReleaseCareerStarts hooks the game's shell
 * start: its first run makes the continued or new pilot's kits, and later runs replace them with
 * the return's. The queued steps and the pump watcher both recognise screens from shared shell
 * memory, chiefly the current hotspot table and screen number. Both also look at `back`, so they
 * can tell the return from the first visit.
 */
#include "kit/kit_release_career_starts.h"

#include <cstdio>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/handoff_files.h"
#include "campaign/shell_data.h"
#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_release_career.h"
#include "kit/kit_release_new_career.h"
#include "kit/kit_simend.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/brief.h"
#include "shell/careermenu.h"
#include "shell/dialogs.h"
#include "shell/events.h"
#include "shell/fltdeck.h"
#include "shell/mainmenu.h"
#include "shell/newpilot.h"
#include "shell/preflight.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/textbox.h"

namespace kit {

namespace {

bool rcs_table_is(far_ptr table) { return ds_rd32(LM_HS_TABLE) == table; }

// The table alone is not enough: the flight deck's table may stand while the hub byte is still
// zero, and that does not count.
bool rcs_in_deck() { return rcs_table_is(LM_FD_TABLE) && ds_rd8(RELEASE_CAREER_IN_DECK_AT) != 0; }

// The name of the career event record at `playing`.
std::string rcs_event_script(far_ptr playing) {
  std::string name;
  // The field need not end in a zero byte: a name that fills all CE_SCRIPT_BYTES stops at the
  // field's end.
  for (uint32_t i = 0; i < CE_SCRIPT_BYTES && far_rd8(far_add(playing, CE_SCRIPT + i)) != 0; ++i)
    name += static_cast<char>(far_rd8(far_add(playing, CE_SCRIPT + i)));
  return name;
}

}  // namespace

void release_career_data_names(LmGame& g) {
  plant_release_shell_data(g, "rank");
  // The zero byte is added by hand so that the planted text carries its own terminator. Reading
  // and writing get the same name, so both reach one file.
  g.put(LM_SIM_IN_READ_NAME, std::string(KVK_SIM_IN) + '\0');
  g.put(LM_SIM_IN_WRITE_NAME, std::string(KVK_SIM_IN) + '\0');
}

void release_career_data_files(const TempDir& dir, const LmRoster& roster, const ReleaseCareerStartSetup& setup) {
  if (setup.files_in_game_folder) {
    put_roster_in_mem(roster);
    put_file(dir, RELEASE_ROSTER_FILE, roster_file(roster));
    put_file(dir, RELEASE_CAREERS_FILE, best_list_file(0, {}));
    put_file(dir, RELEASE_MISSIONS_FILE, best_list_file(0, {}));
  } else {
    put_roster(dir, roster);
    put_file(dir, LMK_CAREERS_FILE, best_list_file(0, {}));
    put_file(dir, LMK_MISSIONS_FILE, best_list_file(0, {}));
  }
}

ReleaseCareerFirstStart::ReleaseCareerFirstStart(const TempDir& dir, const ReleaseCareerStartSetup& setup)
    : rig(dir), prefs(setup.prefs ? std::make_unique<PrefsKit>(rig) : nullptr) {
  fltdeck_patrol_career(rig.lm(), mc, RELEASE_CAREER_SEED);
  map = std::make_unique<FltMapScreenKit>(rig, LMC_AREA + 1);
  scene.aircraft_files(3, 80);
  deck = std::make_unique<FltDeckKit>(rig, BriefScreenKit::SCREEN, static_cast<uint8_t>(LMC_SERVICE_A));
  career_init();
  plant_roster_module_text();
  ds_wr16(LM_BR_SELECTOR, 0xFFFF);
  release_career_data_names(rig.lm());
  const Bytes pal = pal_file(MainMenuKit::palette(), {});
  rig.dir().write("PAL/P37.PAL", as_string(pal));
  const Bytes pic = scr_plane_file(320, 200, MainMenuKit::background(), HiPlane::Vga);
  rig.dir().write("SCR/P37.SCR", as_string(pic));
  plant_shell_mouse_on();

  // HERO is a copy of the pilot the world planted, so this must come after fltdeck_patrol_career.
  // The copy's event offset and count belong to the world, so they are replaced with those
  // roster_of laid out for entry 1 before the copy overwrites that entry. Index 1 here must stay
  // equal to RELEASE_CAREER_HERO_SLOT.
  LmPilot hero = current_pilot();
  hero.name = "HERO";
  hero.status = 0;
  LmRoster r = roster_of({{"ANN", {1}}, {"HERO", {}}});
  hero.slot = RELEASE_CAREER_HERO_SLOT;
  hero.event_off = r.pilots[1].event_off;
  hero.event_count = r.pilots[1].event_count;
  r.pilots[1] = hero;
  release_career_data_files(rig.dir(), r, setup);
}

ReleaseCareerReturnStart::ReleaseCareerReturnStart(const TempDir& dir, const ReleaseCareerStartSetup& setup)
    : rig(dir), prefs(setup.prefs ? std::make_unique<PrefsKit>(rig) : nullptr) {
  fltdeck_patrol_career(rig.lm(), mc, RELEASE_CAREER_SEED);
  // The ceremony's kit plants a calendar of its own; the image holds the
  // world's, under which the pilot's days are counted.
  const auto epoch = static_cast<int32_t>(ds_rd32(LM_DATE_EPOCH));
  tb = std::make_unique<TextBoxKit>(rig);
  np = std::make_unique<NewPilotKit>(rig, roster.look);
  debrief = std::make_unique<DebriefKit>(rig);
  req = std::make_unique<RequesterKit>(rig, roster.look);
  // Makes BEST_MSG_PLACE the last valid index, with "Q" in any entries added before it; entries
  // beyond it would be dropped. The strings are written only after the real text is set.
  req->strings.resize(BEST_MSG_PLACE + 1, "Q");
  req->strings[BEST_MSG_PLACE] = "PLACE";
  req->write_strings(rig);
  plant_sim_end_data(rig.lm(), RELEASE_CAREER_MASKS);
  rig.dir().write("SCD/S56.SCD", lm_scd_file({"T0", "KIA", "INQUIRY", "MOVE"}));
  ds_wr16(LM_TB_WAIT, 2);
  ev = std::make_unique<EventsKit>(rig, roster.look);
  plant_lm_epoch(epoch);
  // The debriefing's kit stages its table over the deck's: the deck after it.
  deck = std::make_unique<FltDeckKit>(rig, BriefScreenKit::SCREEN, static_cast<uint8_t>(LMC_SERVICE_A));
  plant_roster_module_text();
  release_career_data_names(rig.lm());
  plant_shell_mouse_on();

  CareerEventFile file;
  CareerEvent e;
  e.kind = CE_DATED;
  // The event refers to its script by name, so this must match the script written below.
  e.script = "NEWS";
  e.id = RELEASE_CAREER_EVENT_ID;
  e.first_day = static_cast<uint16_t>(lmqm_day() + 1);
  file.events = {e};
  ev->script("NEWS");
  ev->file(2, file);
}

void release_career_chain_begin(ReleaseGame& g) {
  g.plant_intro_skipped();
  g.dir().write("DAT/MOD2.DAT", "m");
  g.set_pump_limit(6000);
}

shell_services release_career_trip_services(const shell_services& fakes, const shell_services& real) {
  // Starts from the career set and then overrides eight entries, so the assignments below win over
  // whatever release_career_services chose.
  shell_services t = release_career_services(fakes, real);
  t.sim_in_build_write = real.sim_in_build_write;
  t.script_write = real.script_write;
  t.air_close = real.air_close;
  t.ace_close = real.ace_close;
  t.station_close = real.station_close;
  t.ord_close = real.ord_close;
  t.sim_end = real.sim_end;
  t.real_apply_preset = real.real_apply_preset;
  return t;
}

LmResult release_career_stand_in_result() {
  LmResult res;
  res.outcome = 3;
  // The same two aircraft are entered in the pilot's own counts and in the side's, so the two
  // agree.
  res.own = {0, 0, 0, 2};
  res.side = {0, 0, 0, 2};
  res.kill_points = 40;
  res.score = 60;
  return res;
}

ReleaseCareerStarts::ReleaseCareerStarts(ReleaseGame& g, bool new_pilot, const ReleaseCareerStartSetup& setup)
    : new_pilot_(new_pilot) {
  // The hook keeps `this` and a reference to the game, so this object must stay in place and
  // outlive any shell start; `setup` is copied because the default argument is a temporary. Having
  // none of the three starts is what marks a first start, so a shell started after give_back()
  // counts as the first again.
  g.on_shell_start = [this, &g, setup] {
    if (!first && !made && !back) {
      if (new_pilot_)
        made = std::make_unique<ReleaseCareerNewStart>(g.dir());
      else
        first = std::make_unique<ReleaseCareerFirstStart>(g.dir(), setup);
    } else {
      first.reset();
      made.reset();
      // Emptied before the assignment below, since make_unique would otherwise build the new kits
      // while the old return's still stood.
      back.reset();
      back = std::make_unique<ReleaseCareerReturnStart>(g.dir(), setup);
    }
    if (then) then();
  };
}

ReleaseCareerStarts::~ReleaseCareerStarts() { give_back(); }

// Resetting an empty pointer does nothing, so the destructor may run this again after an explicit
// call.
void ReleaseCareerStarts::give_back() {
  back.reset();
  made.reset();
  first.reset();
}

void ReleaseCareerStarts::steps(ReleaseGame& g) const {
  // Makes a test that is evaluated later, when the step is waiting, and not while the steps are
  // being queued.
  const auto in_shell = [](far_ptr table) { return [table] { return rcs_table_is(table); }; };
  g.step({"main menu", PROG_LM, in_shell(LM_MM_TABLE), [] { return samples_after(8, MainMenuKit::click(MM_CAREER)); }});
  if (new_pilot_) {
    // `made` is handed over as the pointer itself, which may still be empty here: the start's hook
    // fills it.
    release_career_new_pilot_steps(g, made);
  } else {
    g.step({"career menu", PROG_LM, in_shell(LM_CM_TABLE),
            [] { return samples_after(8, CareerMenuKit::click(CM_CONTINUE)); }});
    g.step({"roster", PROG_LM, in_shell(LM_RO_TABLE), [] {
              // Two clicks in one script, the pilot's row first and then the select button, with
              // the idle pumps only before the first.
              std::vector<ShellSample> s = RosterScreenKit::click(RosterScreenKit::row(RELEASE_CAREER_HERO_SLOT));
              for (const ShellSample& k : RosterScreenKit::click(RosterScreenKit::button(RO_SELECT, true)))
                s.push_back(k);
              return samples_after(8, s);
            }});
  }
  g.step({"flight deck", PROG_LM, in_shell(LM_FD_TABLE), [] { return samples_after(8, FltDeckKit::click(FD_NEXT)); }});
  g.step({"briefing", PROG_LM, in_shell(LM_BR_TABLE),
          [] { return samples_after(8, BriefScreenKit::click(BR_PREFLIGHT)); }});
  g.step({"preflight", PROG_LM, in_shell(LM_PF_TABLE),
          [] { return samples_after(8, PreflightScreenKit::click(PF_FLY)); }});
  // The requester's table can serve other messages, so the message number is checked too, and
  // `back` keeps the step from matching before the return start exists.
  g.step({"best missions", PROG_LM,
          [this] { return back && rcs_table_is(LM_REQ_TABLE) && ds_rd16(LM_REQ_MSG) == BEST_MSG_PLACE; },
          [] { return samples_after(2, {key_tap(kit::SC_ESC)}); }});
  g.step({"debriefing", PROG_LM, [] { return ds_rd16(LM_SCR_CURRENT) == RELEASE_CAREER_SCREEN_DEBRIEF; },
          [] { return DebriefKit::click_continue(); }});
  g.step({"next flight deck", PROG_LM, rcs_in_deck, [] { return samples_after(8, {key_tap(kit::SC_ESC), idle()}); }});
  // Same test as the first step; only its place in the queue tells this visit from that one.
  g.step({"main menu again", PROG_LM, in_shell(LM_MM_TABLE), [] { return samples_after(8, alt_q_then_yes()); }});
}

void release_career_watch(ReleaseGame& g, const ReleaseCareerStarts& starts, ReleaseCareerSeen& seen,
                          std::function<void(unsigned pump)> also) {
  struct Last {
    far_ptr ceremony_text = 0, event = 0;
    std::string place;
  };
  // `last` lives inside the mutable closure and so carries over from pump to pump. `starts` and
  // `seen` are held by reference and must outlive the hook.
  g.at_pump = [&starts, &seen, also = std::move(also), last = Last{}](unsigned n) mutable {
    // A reference to the pointer, not to the kits: it is empty when the watch is set and is seen
    // filled once the return start is made.
    const std::unique_ptr<ReleaseCareerReturnStart>& back = starts.back;
    if (prog_current_id() != PROG_LM || !back) return;
    if (also) also(n);
    const auto screen = static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT));
    char place[32];
    // For example, screen 22 with table 0x12345678 at pump 310 enters the trail as
    // "310:22/12345678".
    std::snprintf(place, sizeof place, "%d/%08X", screen, static_cast<unsigned>(ds_rd32(LM_HS_TABLE)));
    if (place != last.place) {
      last.place = place;
      seen.trail.push_back(std::to_string(n) + ":" + last.place);
    }
    // The first matching branch names the pump, so the requester's place message wins over the
    // screen beneath it. An empty `what` means nothing to record.
    std::string what;
    if (rcs_table_is(LM_REQ_TABLE) && ds_rd16(LM_REQ_MSG) == BEST_MSG_PLACE)
      what = "best missions:" + std::to_string(ds_rd8(LM_BEST_PLACE));
    else if (screen == RELEASE_CAREER_SCREEN_BOX && ds_rd16(LM_TB_BODY) != 0)
      what = "box:" + back->rig.prog().str_at(ds_rd16(LM_TB_BODY));
    else if (screen == RELEASE_CAREER_SCREEN_CEREMONY && rcs_table_is(LM_AW_HS_TABLE)) {
      // Each text once; an event may play while the ceremony's table stands.
      if (ds_rd32(LM_AW_TEXT) != last.ceremony_text) {
        last.ceremony_text = ds_rd32(LM_AW_TEXT);
        what = "ceremony:" + far_cstr(last.ceremony_text);
      }
    } else if (screen == RELEASE_CAREER_SCREEN_DEBRIEF)
      what = "debrief";
    else if (rcs_in_deck())
      what = "deck";
    else if (rcs_table_is(LM_MM_TABLE))
      what = "main menu";
    const far_ptr playing = ds_rd32(LM_EV_PLAYING);
    // A newly playing event replaces the screen's label for this pump. `last.event` is kept while
    // nothing plays, so the same record is not entered again unless another played in between.
    if (playing != 0 && playing != last.event) {
      last.event = playing;
      // The id is written in decimal with its high bit kept: 0x87 becomes 135.
      what = "event:" + rcs_event_script(playing) + ":" + std::to_string(far_rd8(far_add(playing, CE_ID)));
    }
    // Only neighbouring repeats are dropped: a deck held for 40 pumps is one entry, but deck,
    // event, deck gives three.
    if (what.empty() || (!seen.shown.empty() && seen.shown.back() == what)) return;
    seen.shown.push_back(what);
  };
}

}  // namespace kit
