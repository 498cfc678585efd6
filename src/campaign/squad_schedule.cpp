// The squadron's next mission day and the stepping of a pilot's schedule
// through the periods of the squadron's schedule list.
#include "campaign/squad_schedule.h"

#include "campaign/dated_list.h"
#include "campaign/squadrons.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"

namespace {

struct Lists {
  far_ptr status, schedule;
};

Lists lists_of(const char* routine, int16_t squadron) {
  const far_ptr r = squad_rec_checked(routine, squadron);
  return {far_add(r, SQ_STATUS), far_add(r, SQ_SCHEDULE)};
}

uint16_t sqs_day_of(far_ptr e) { return far_rd16(e); }
int8_t sqs_count_of(far_ptr e) { return static_cast<int8_t>(far_rd8(far_add(e, SQM_COUNT))); }
int16_t sqs_key_of(far_ptr e) { return static_cast<int16_t>(far_rd16(far_add(e, SQM_KEY))); }

// The status element in force on the day is there and says active; the
// status list's cursor is left on it.
bool active_on(far_ptr status, uint16_t day) {
  const far_ptr e = list_find_dated(status, day);
  return e != 0 && far_rd8(far_add(e, SQS_STATUS)) == 0;
}

// The first status element after the one in force on the day (0 when none
// is in force or none follows).
far_ptr status_change_after(far_ptr status, uint16_t day) {
  if (list_find_dated(status, day) == 0) return 0;
  return lm_list_next(status);
}

// The day of the last status element. Callers have found an element in
// force, so the list is not empty.
uint16_t last_status_day(const char* routine, far_ptr status) {
  const far_ptr e = list_last(status);
  if (e == 0) host_fatal("%s: the squadron's status list is empty", routine);
  return sqs_day_of(e);
}

// (span) / left in unsigned 16 bits, 0 when left is 0.
uint16_t interval_of(uint16_t span, int8_t left) {
  return left == 0 ? uint16_t{0} : div16u(span, static_cast<uint16_t>(int16_t{left}));
}

uint8_t sched_end(const Lists& l, uint16_t sched, uint16_t day) {
  ds_wr8(static_cast<uint16_t>(sched + SCH_LEFT), 0);
  ds_wr16(static_cast<uint16_t>(sched + SCH_CURRENT), day);
  const far_ptr change = status_change_after(l.status, day);
  ds_wr16(static_cast<uint16_t>(sched + SCH_NEXT),
          change != 0 ? sqs_day_of(change) : last_status_day("squad_sched_next", l.status));
  return 0;
}

}  // namespace

uint16_t squad_next_mission_date(int16_t squadron, uint16_t day, uint16_t last_day) {
  const Lists l = lists_of("squad_next_mission_date", squadron);
  if (active_on(l.status, day)) {
    const far_ptr e = list_find_dated(l.schedule, day);
    if (e != 0 && sqs_count_of(e) > 1) return day;
  }
  for (far_ptr e = list_first(l.schedule); e != 0; e = lm_list_next(l.schedule))
    if (day <= sqs_day_of(e) && sqs_day_of(e) <= last_day) return sqs_day_of(e);
  return 0;
}

void squad_sched_init(int16_t squadron, uint16_t sched, uint16_t day) {
  const Lists l = lists_of("squad_sched_init", squadron);
  ds_wr16(static_cast<uint16_t>(sched + SCH_CURRENT), day);
  ds_wr16(static_cast<uint16_t>(sched + SCH_NEXT), day);
  if (!active_on(l.status, day)) return;
  const far_ptr e =
      squad_find_mission(l.schedule, day, static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(sched + SCH_KEY))));
  if (e == 0) return;
  int8_t left = sqs_count_of(e);
  // The period ends at the next schedule element or an earlier status
  // change; after the last schedule element, at the last status element.
  uint16_t end = 0;
  const far_ptr next = lm_list_next(l.schedule);
  if (next != 0) {
    end = sqs_day_of(next);
    const far_ptr change = status_change_after(l.status, day);
    if (change != 0 && sqs_day_of(change) < end) end = sqs_day_of(change);
  } else {
    end = last_status_day("squad_sched_init", l.status);
  }
  if (end != sqs_day_of(e)) {
    // Started inside the period: its missions in proportion to the days
    // that are left of it.
    if (sqs_day_of(e) < day)
      left = s8(static_cast<uint32_t>(idiv32(imul16x16(left, s16(uint32_t{end} - day)), s16(uint32_t{end} - sqs_day_of(e)))));
    ds_wr16(static_cast<uint16_t>(sched + SCH_INTERVAL), interval_of(u16(uint32_t{end} - day), left));
  }
  if (left != 0) left = s8(static_cast<uint32_t>(left - 1));
  ds_wr8(static_cast<uint16_t>(sched + SCH_LEFT), static_cast<uint8_t>(left));
}

uint8_t squad_sched_next(int16_t squadron, uint16_t sched) {
  const Lists l = lists_of("squad_sched_next", squadron);
  uint16_t d = ds_rd16(static_cast<uint16_t>(sched + SCH_CURRENT));
  if (!active_on(l.status, d)) return 0;
  if (squad_find_mission(l.schedule, d, static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(sched + SCH_KEY)))) == 0)
    return 0;
  auto left = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(sched + SCH_LEFT)));
  // The period is used up: on to the next element that has missions.
  while (left < 1) {
    const far_ptr n = lm_list_next(l.schedule);
    if (n == 0) return sched_end(l, sched, d);
    d = sqs_day_of(n);
    left = sqs_count_of(n);
    ds_wr16(static_cast<uint16_t>(sched + SCH_KEY), static_cast<uint16_t>(sqs_key_of(n)));
    ds_wr8(static_cast<uint16_t>(sched + SCH_LEFT), static_cast<uint8_t>(left));
  }
  if (!active_on(l.status, d)) return sched_end(l, sched, d);
  const uint16_t next_day = ds_rd16(static_cast<uint16_t>(sched + SCH_NEXT));
  if (d <= next_day) {
    ds_wr16(static_cast<uint16_t>(sched + SCH_NEXT),
            u16(uint32_t{next_day} + ds_rd16(static_cast<uint16_t>(sched + SCH_INTERVAL))));
  } else {
    ds_wr16(static_cast<uint16_t>(sched + SCH_NEXT), d);
    uint16_t bound = 0;
    const far_ptr n = lm_list_next(l.schedule);
    if (n != 0) {
      // The status list's cursor is still on the element in force on d.
      const far_ptr change = lm_list_next(l.status);
      bound = change != 0 && sqs_day_of(change) < sqs_day_of(n) ? sqs_day_of(change) : sqs_day_of(n);
    } else {
      bound = last_status_day("squad_sched_next", l.status);
    }
    ds_wr16(static_cast<uint16_t>(sched + SCH_INTERVAL), interval_of(u16(uint32_t{bound} - d), left));
  }
  ds_wr16(static_cast<uint16_t>(sched + SCH_CURRENT), d);
  ds_wr8(static_cast<uint16_t>(sched + SCH_LEFT), static_cast<uint8_t>(s8(static_cast<uint32_t>(left - 1))));
  return 1;
}
