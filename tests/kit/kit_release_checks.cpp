// The career and flight file checks of kit_release_checks.h.
#include "kit/kit_release_checks.h"

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "campaign/mission_model.h"
#include "kit/kit.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_mz.h"
#include "kit/kit_results.h"
#include "kit/kit_roster.h"
#include "kit/kit_simend.h"
#include "kit/kit_tape.h"

namespace kit {

namespace {

// Turns a value into the text of a difference line. Strings are quoted, so an empty one shows as
// "" rather than as a gap; anything else goes through std::to_string, which prints a uint8_t as a
// number, not a character.
template <typename T>
std::string rck_text(const T& v) {
  if constexpr (std::is_same_v<T, std::string>)
    return "\"" + v + "\"";
  else
    return std::to_string(v);
}

// Being a non-template, this overload is chosen over the template for Bytes. Bytes 1 and 7 give
// "{1, 7}", an empty list "{}".
std::string rck_text(const Bytes& b) {
  std::string s = "{";
  for (size_t i = 0; i < b.size(); ++i) s += (i ? ", " : "") + std::to_string(b[i]);
  return s + "}";
}

// One line when `got` is not `want`.
template <typename T>
void rck_same(std::vector<std::string>& out, const std::string& what, const T& got, const T& want) {
  if (!(got == want)) out.push_back(what + " " + rck_text(got) + ", want " + rck_text(want));
}
// The form for a field a test may leave unset: an empty `want` adds no line. Callers write
// rck_same<int> where the stored and wanted types may differ in width, since T can't be deduced
// from two different types.
template <typename T>
void rck_same(std::vector<std::string>& out, const std::string& what, const T& got, const std::optional<T>& want) {
  if (want) rck_same(out, what, got, *want);
}

// A missing file and an empty one both come back as "".
std::string rck_read(const TempDir& dir, const char* rel) {
  return has_file(dir, rel) ? as_string(file_bytes(dir, rel)) : std::string();
}

Bytes rck_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

// The order must follow CareerFiles' members: all three are strings, so a swap would still
// compile.
CareerFiles career_files(const TempDir& dir) {
  return {rck_read(dir, LMK_ROSTER_FILE), rck_read(dir, LMK_CAREERS_FILE), rck_read(dir, LMK_MISSIONS_FILE)};
}

// Collects every difference it can reach instead of stopping at the first. Only an unreadable
// roster or a missing flying pilot ends it early, because the later checks compare against that
// pilot.
std::vector<std::string> career_differences(const CareerFiles& files, const CareerWant& want) {
  std::vector<std::string> out;
  std::string fault;
  const std::optional<LmRoster> saved = read_roster_file(rck_bytes(files.roster), &fault);
  if (!saved) return {"roster: does not read: " + fault};
  rck_same(out, "roster: pilots", saved->pilots.size(), want.pilots);
  // Slots count from 0, so in a two-pilot roster slot 2 is already out of range.
  if (want.slot >= saved->pilots.size()) {
    out.push_back("roster: no pilot in slot " + std::to_string(want.slot));
    return out;
  }
  const LmPilot& p = saved->pilots[want.slot];
  const std::string at = "roster: pilot " + std::to_string(want.slot) + " ";
  rck_same(out, at + "name", p.name, want.name);
  rck_same<int>(out, at + "status", p.status, want.status);
  rck_same<int>(out, at + "service", p.service, want.service);
  rck_same<int>(out, at + "set", p.cset, want.cset);
  rck_same<int>(out, at + "rank", p.rank, want.rank);
  rck_same<int>(out, at + "campaign", p.campaign, want.campaign);
  rck_same<int>(out, at + "squadron", p.squadron, want.squadron);
  rck_same<int>(out, at + "station", p.station, want.station);
  rck_same<int>(out, at + "missions", p.missions, want.missions);
  rck_same<int>(out, at + "successes", p.successes, want.successes);
  rck_same<int>(out, at + "own planes", p.own_planes, want.own_planes);
  // Only the sign is tested here; the exact score matters below, where the best mission must
  // repeat it.
  if (want.scored && p.score <= 0) out.push_back(at + "score " + std::to_string(p.score) + ", want above 0");
  for (const auto& [medal, count] : want.medals)
    rck_same<int>(out, at + "medal " + std::to_string(medal), p.medals.at(medal), count);
  rck_same<int>(out, at + "next day", p.next_day, want.next_day);
  rck_same<int>(out, at + "day", p.cur_day, want.cur_day);
  // Strictly later: with day_after 10, a current day of 10 gives a line and 11 passes.
  if (want.day_after && p.cur_day <= *want.day_after)
    out.push_back(at + "day " + std::to_string(p.cur_day) + ", want after " + std::to_string(*want.day_after));
  // A missing slot here skips only its own entry, so the remaining names are still checked.
  for (const auto& [slot, name] : want.names) {
    if (slot >= saved->pilots.size()) {
      out.push_back("roster: no pilot in slot " + std::to_string(slot));
      continue;
    }
    rck_same(out, "roster: pilot " + std::to_string(slot) + " name", saved->pilots[slot].name, name);
  }
  for (const auto& [slot, list] : want.seen) {
    if (slot >= saved->pilots.size()) {
      out.push_back("roster: no pilot in slot " + std::to_string(slot));
      continue;
    }
    // The pilots' lists share the one events block, each cut out by offset and count: offset 3
    // with count 2 takes bytes 3 and 4.
    const LmPilot& q = saved->pilots[slot];
    // read_roster_file has checked that every list lies in the block.
    const Bytes got(saved->events.begin() + q.event_off, saved->events.begin() + q.event_off + q.event_count);
    rck_same(out, "roster: pilot " + std::to_string(slot) + " seen", got, list);
  }

  if (want.best) {
    const auto best = read_best_missions_file(rck_bytes(files.missions));
    if (!best) {
      out.push_back("best missions: does not read");
    } else if (best->size() != 1) {
      out.push_back("best missions: holds " + std::to_string(best->size()) + ", want 1");
    } else {
      const LmBestMission& b = best->front();
      // Name and score are compared with the roster's pilot, not with `want`, so the two files
      // must agree and a test needn't know the score in advance.
      rck_same(out, "best missions: name", b.name, p.name);
      rck_same<int32_t>(out, "best missions: score", b.score, p.score);
      rck_same<int>(out, "best missions: own planes", b.own[3], want.best->own_planes);
      rck_same<int>(out, "best missions: type", b.type, want.best->type);
      rck_same<int>(out, "best missions: service", b.service, want.best->service);
    }
  }
  if (want.careers_empty) {
    const auto careers = read_best_careers_file(rck_bytes(files.careers));
    if (!careers)
      out.push_back("best careers: does not read");
    else if (!careers->empty())
      out.push_back("best careers: holds " + std::to_string(careers->size()) + ", want none");
  }
  return out;
}

// Fields left unset here, such as service, set and station, go unchecked by career_differences.
CareerWant patrol_career_after_flight(uint8_t slot, const std::string& name, uint8_t event, uint8_t rank) {
  CareerWant w;
  w.pilots = 2;
  w.slot = slot;
  w.name = name;
  w.status = 0;
  w.campaign = 0;
  w.squadron = LMQM_SQ_A_FIGHTERS;
  w.missions = 1;
  w.successes = 1;
  w.own_planes = 2;
  w.scored = true;
  w.medals = {{SEK_MEDAL_A_ONLY, 1}};
  w.rank = rank;
  w.next_day = lmqm_day();
  w.cur_day = static_cast<uint16_t>(lmqm_day() + FLTDECK_CAREER_PERIOD / FLTDECK_CAREER_MISSIONS);
  // The other pilot's slot follows from the flyer's: slot 0 gives 1, and slot 1 gives 0. This
  // holds only for the two-pilot roster set above.
  w.seen = {{slot, {event}}, {static_cast<uint8_t>(slot == 0 ? 1 : 0), {1}}};
  w.best = BestMissionWant{.own_planes = 2, .type = MT_PATROL, .service = std::nullopt};
  w.careers_empty = true;
  return w;
}

// The result and the tape are judged independently, so a bad result record doesn't hide tape
// differences. An absent or unreadable tape ends the check, as nothing further can be compared.
std::vector<std::string> flight_differences(const Bytes& result, const Bytes& tape, const FlightWant& want) {
  std::vector<std::string> out;
  // The length is tested first, so read_sim_out is only given a record of 36 bytes.
  if (result.size() != 36) {
    out.push_back("result: " + std::to_string(result.size()) + " bytes, want 36");
  } else {
    const SimOut so = read_sim_out(result);
    rck_same<int>(out, "result: aircraft lost", so.aircraft_lost, want.aircraft_lost);
    rck_same<int>(out, "result: fate", so.fate, want.fate);
    for (size_t k = 0; k < so.unused.size(); ++k)
      rck_same<int>(out, "result: unused word " + std::to_string(k), so.unused[k], -1);
  }

  if (tape.empty()) {
    out.push_back("tape: none");
    return out;
  }
  // Declared outside the try block because the checks after it use the tape.
  TapeRead t;
  try {
    t = read_tape(as_string(tape));
  } catch (const std::exception& e) {
    out.push_back(std::string("tape: does not read: ") + e.what());
    return out;
  }
  // Not a return: the records read before the data ran out are still compared.
  if (t.ended_by_data) out.push_back("tape: the data ran out before the end record");
  rck_same<uint32_t>(out, "tape: header frames", t.tape.header.frames, static_cast<uint32_t>(want.frames));
  // Reported without the contents, unlike rck_same, which would print both scripts in full.
  if (t.tape.script != as_string(want.script)) out.push_back("tape: the script differs from the mission's");
  const auto n = static_cast<size_t>(want.frames);
  // One record a frame plus the end record: 3 frames want 4 records.
  rck_same(out, "tape: records", t.tape.records.size(), n + 1);
  // The bound n leaves out the end record, and the size bound keeps a short tape from being read
  // past its end.
  if (want.controls_only)
    for (size_t i = 0; i < n && i < t.tape.records.size(); ++i)
      rck_same<int>(out, "tape: record " + std::to_string(i) + " type", t.tape.records[i].type, 0);
  // Looks at the actual last record even when the count is wrong, so a tape cut short can give
  // both lines.
  if (!t.tape.records.empty()) rck_same<int>(out, "tape: last record type", t.tape.records.back().type, 4);
  return out;
}

}  // namespace kit
