// The notes after a flight: the queue built from the result, the medal and
// promotion rules, and each note's presentation.
#include "shell/postmsg.h"

#include "campaign/medals.h"
#include "campaign/pilot_rec.h"
#include "campaign/ranks.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/rtl_stdio.h"
#include "dos/shell_files.h"
#include "shell/missdebr.h"
#include "shell/newpilot.h"
#include "shell/roster.h"
#include "shell/textbox.h"
#include "sound/snd_control.h"

namespace {

uint8_t pm_hand(uint16_t at) { return ds_rd8(static_cast<uint16_t>(layout_var(G_sim_in) + at)); }
uint16_t pm_res(uint16_t at) { return ds_rd16(static_cast<uint16_t>(layout_var(G_sim_out) + at)); }
uint16_t pm_pilot_u16(uint16_t at) { return ds_rd16(static_cast<uint16_t>(LM_PILOT + at)); }
uint8_t pm_pilot_u8(uint16_t at) { return ds_rd8(static_cast<uint16_t>(LM_PILOT + at)); }

// The pilot's performance value, in 16 bits: +107 + (+109 + +111) / 2,
// the division truncating towards zero.
int16_t pm_performance() {
  const auto pair = static_cast<int16_t>(pm_pilot_u16(PR_OWN_SHIPS) + pm_pilot_u16(PR_OWN_TARGETS));
  return static_cast<int16_t>(pm_pilot_u16(PR_OWN_PLANES) + static_cast<uint16_t>(pair / 2));
}

// The first, second or third text from `first` by the performance value.
int16_t pm_by_performance(int16_t first) {
  const int16_t p = pm_performance();
  if (p <= PM_PERF_LOW) return first;
  return static_cast<int16_t>(p > PM_PERF_HIGH ? first + 2 : first + 1);
}

void pm_append(uint16_t q, uint8_t kind, int16_t text) { q_append(q, note_new(kind, text)); }

// The first medal the flight earns, or -1. First pass: a wound medal for a
// wounded pilot, else a medal whose career total +62 has been reached;
// second pass: a single-mission threshold on result +22, +16 or +20. Held
// medals and medals not for the service are passed over. Only medals of
// the loaded table are tried (a short table has no medals past its end).
int16_t pm_find_medal(bool wounded) {
  const StackMark mark;
  const uint16_t req = stk_alloc(2 * MEDAL_REQ_WORDS);
  const auto rq = [req](int k) { return ds_rd16(static_cast<uint16_t>(req + 2 * k)); };
  const auto service = static_cast<int16_t>(pm_pilot_u8(PR_SERVICE));
  const auto count = static_cast<int16_t>(ds_rd16(LM_MEDAL_COUNT));
  const int16_t n = count < PM_MEDALS ? count : PM_MEDALS;
  const auto held = [](int16_t i) { return pm_pilot_u8(static_cast<uint16_t>(PR_MEDALS + i)) != 0; };
  for (int16_t i = 0; i < n; ++i) {
    if (held(i) || medal_for_service(i, service) == 0) continue;
    medal_req(i, req);
    if (rq(0) == PM_REQ_NONE) {
      if (wounded && medal_is_wound(i) != 0) return i;
    } else if (pm_pilot_u16(PR_DESTROYED) >= rq(0)) {
      // The requirement is an unsigned word: the total compares unsigned.
      return i;
    }
  }
  for (int16_t i = 0; i < n; ++i) {
    if (held(i)) continue;
    medal_req(i, req);
    if (rq(0) == PM_REQ_NONE) continue;
    const bool earned =
        pm_res(RES_OWN_PLANES) >= rq(1) || pm_res(RES_OWN_TARGETS) >= rq(2) || pm_res(RES_OWN_SHIPS) >= rq(3);
    if (earned && medal_for_service(i, service) != 0) return i;
  }
  return -1;
}

void pm_medal_step(uint16_t q, bool wounded) {
  ds_wr8(LM_PM_MEDAL, 0xFF);
  medals_open();
  const int16_t m = pm_find_medal(wounded);
  if (m >= 0) {
    ds_wr8(LM_PM_MEDAL, static_cast<uint8_t>(m));
    ds_wr8(static_cast<uint16_t>(LM_PILOT + PR_MEDALS + m), 1);
  }
  medals_close();
  if (m >= 0) pm_append(q, NOTE_MEDAL, static_cast<int16_t>(PM_TEXT_MEDAL + m));
}

// The highest rank above the pilot's of his service whose points he has;
// one note however many ranks he climbs.
void pm_promotion_step(uint16_t q) {
  ds_wr8(LM_PM_RANK, 0xFF);
  ranks_load();
  const uint8_t service = pm_pilot_u8(PR_SERVICE);
  const auto points = static_cast<int16_t>(pm_pilot_u16(PR_PROMOTION));
  const int16_t last = rank_last(service);
  for (int16_t r = static_cast<int16_t>(pm_pilot_u8(PR_RANK) + 1); r <= last; ++r) {
    const auto rank = static_cast<int8_t>(r);
    if (rank_service(rank) == service && static_cast<int16_t>(rank_points(rank)) <= points)
      ds_wr8(LM_PM_RANK, static_cast<uint8_t>(r));
  }
  ranks_free();
  const auto reached = static_cast<int8_t>(ds_rd8(LM_PM_RANK));
  if (reached >= 0) {
    ds_wr8(LM_PILOT + PR_RANK, static_cast<uint8_t>(reached));
    pm_append(q, NOTE_PROMOTED, PM_TEXT_PROMOTED);
  }
}

// The notes of the flight, appended to q.
void pm_build(uint16_t q) {
  const uint8_t f = static_cast<uint8_t>(pm_res(RES_FLAGS));
  const bool career = pm_hand(SIN_LAUNCH) == SIN_KIND_CAREER;
  const uint8_t inquiries = pm_pilot_u8(PR_INQUIRIES);
  const auto inquiry_text = static_cast<int16_t>(PM_TEXT_INQUIRY + inquiries);
  if ((f & RF_KILLED) != 0) {
    pm_append(q, NOTE_KILLED, career ? pm_by_performance(PM_TEXT_KILLED) : PM_TEXT_KILLED_OTHER);
    return;
  }
  if (!career) {
    if ((f & RF_FRIENDLY_FIRE) != 0) pm_append(q, NOTE_INQUIRY, PM_TEXT_INQUIRY);
    return;
  }
  if ((f & RF_CAPTURED) != 0) {
    pm_append(q, NOTE_CAPTURED, pm_by_performance(PM_TEXT_CAPTURED));
    return;
  }
  if ((f & RF_WOUNDED) != 0) {
    pm_append(q, NOTE_WOUNDED, PM_TEXT_WOUNDED);
    if ((f & RF_FRIENDLY_FIRE) != 0) pm_append(q, NOTE_INQUIRY, inquiry_text);
    if (inquiries == PM_MAX_INQUIRIES) return;
  } else if ((f & RF_FRIENDLY_FIRE) != 0) {
    pm_append(q, NOTE_INQUIRY, inquiry_text);
    if (inquiries == PM_MAX_INQUIRIES) return;
  }
  pm_medal_step(q, (f & RF_WOUNDED) != 0);
  pm_promotion_step(q);
}

}  // namespace

uint16_t msg_next() {
  uint16_t q = ds_rd16(LM_PM_QUEUE);
  if (q == 0) {
    lm_strings_load_24e3(make_name(LM_PM_STR_BASE, -1, LM_PM_STR_EXT));
    q = q_new();
    ds_wr16(LM_PM_QUEUE, q);
    pm_build(q);
    strings_free();
    q_rewind(q);
  }
  if (q_at_end(q) != 0) {
    q_delete(q);
    ds_wr16(LM_PM_QUEUE, 0);
    return 0;
  }
  return q_next(q);
}

uint16_t note_new(uint8_t kind, int16_t text) {
  const uint16_t note = xmalloc(NOTE_BYTES);
  ds_wr8(static_cast<uint16_t>(note + NOTE_KIND), kind);
  const far_ptr s = strings_get(PM_GROUP, text);
  far_ptr copy = 0;
  if (s != 0) {
    copy = xfarmalloc(static_cast<uint32_t>(rtl__fstrlen(s)) + 1);
    if (copy != 0) rtl__fstrcpy(copy, s);
  }
  ds_wr32(static_cast<uint16_t>(note + NOTE_TEXT), copy);
  return note;
}

void note_show(uint16_t note) {
  const far_ptr text = ds_rd32(static_cast<uint16_t>(note + NOTE_TEXT));
  const auto side = static_cast<int8_t>(pm_pilot_u8(PR_SIDE));
  switch (ds_rd8(static_cast<uint16_t>(note + NOTE_KIND))) {
    case NOTE_KILLED:
      snd_play(PM_MUSIC_KIA);
      tbox_kia(text);
      snd_stop(PM_MUSIC_KIA);
      break;
    case NOTE_CAPTURED:
      award_ceremony(side, AW_CAPTURED, text);
      break;
    case NOTE_WOUNDED:
      award_ceremony(side, AW_WOUNDED, text);
      break;
    case NOTE_INQUIRY:
      snd_play(PM_MUSIC_INQUIRY);
      tbox_inquiry(text);
      snd_stop(PM_MUSIC_INQUIRY);
      break;
    case NOTE_MEDAL:
      medabbr_open();
      medals_open();
      award_ceremony(side, AW_MEDAL, text);
      medals_close();
      medabbr_close();
      break;
    case NOTE_PROMOTED:
      ranks_load();
      award_ceremony(side, AW_PROMOTED, text);
      ranks_free();
      break;
    default:
      break;
  }
  if (text != 0) xfarfree(text);
  xfree(note);
}
