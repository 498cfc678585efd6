// The roster's record operations: storing the current pilot, the backup
// copy of a career, the seen career events, the services and sides the
// installed data offers, and the deletion step of the roster screen.
//
// The seen-event lists lie back to back in slot order in the 512-byte
// block at DS:47CEh; every move below stays inside that block.
#include "shell/roster.h"

#include "campaign/roster_files.h"
#include "campaign/service_side.h"
#include "campaign/shell_data.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/error_exits.h"

namespace {

constexpr int ROPS_LIST_MAX = 255;  // ids a list's u8 length can count

int16_t rops_count() { return static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT)); }

int8_t rops_cur_slot() { return static_cast<int8_t>(ds_rd8(LM_PILOT + PR_SLOT)); }

// n bytes of the event block from index src to index dst (overlap safe),
// cut to the block.
void rops_block_move(int dst, int src, int n) {
  const int room = EVENT_BLOCK_BYTES - (dst > src ? dst : src);
  if (n > room) n = room;
  if (n <= 0 || dst < 0 || src < 0) return;
  if (dst < src) {
    for (int i = 0; i < n; ++i)
      ds_wr8(static_cast<uint16_t>(LM_EVENT_BLOCK + dst + i), ds_rd8(static_cast<uint16_t>(LM_EVENT_BLOCK + src + i)));
  } else {
    for (int i = n - 1; i >= 0; --i)
      ds_wr8(static_cast<uint16_t>(LM_EVENT_BLOCK + dst + i), ds_rd8(static_cast<uint16_t>(LM_EVENT_BLOCK + src + i)));
  }
}

void rops_pilot_to_slot(int slot) {
  const far_ptr to = ro_slot(slot);
  for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i) far_wr8(far_add(to, i), ds_rd8(static_cast<uint16_t>(LM_PILOT + i)));
}

void rops_slot_to_pilot(int slot) {
  const far_ptr from = ro_slot(slot);
  for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(LM_PILOT + i), far_rd8(far_add(from, i)));
}

void rops_slot_copy(int to, int from) {
  for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i) far_wr8(far_add(ro_slot(to), i), far_rd8(far_add(ro_slot(from), i)));
}

// A list holds 0 to 255 ids. (The DOS shell read the length as a signed
// byte, so a list of 128 or more moved the others the wrong way.)
int rops_list_len(far_ptr rec) { return far_rd8(far_add(rec, PR_EVENT_COUNT)); }

}  // namespace

void pilot_store() {
  const int8_t slot = rops_cur_slot();
  if (slot < 0 || slot >= ROSTER_MAX) return;
  rops_pilot_to_slot(slot);
}

void pilot_backup(uint16_t label) {
  const int16_t n = rops_count();
  if (n > ROSTER_MAX - 1) return;
  const int e = ds_rd16(LM_PILOT + PR_EVENT_OFF);
  int end = e;
  for (int s = static_cast<uint8_t>(rops_cur_slot()); s < n; ++s) end += rops_list_len(ro_slot(s));
  const int m = ds_rd8(LM_PILOT + PR_EVENT_COUNT);
  if (end + m > EVENT_BLOCK_BYTES) assert_fail0(LM_MOD_ROSTER, RO_LINE_BACKUP_FULL);
  // The copy's list at the end of the block.
  rops_block_move(end, e, m);
  const int old = rops_cur_slot();
  ds_wr8(LM_PILOT + PR_SLOT, static_cast<uint8_t>(n));
  ds_wr16(LM_PILOT + PR_EVENT_OFF, static_cast<uint16_t>(end));
  // The label, cut to the field (15 characters and the NUL).
  uint16_t i = 0;
  for (; i + 1 < 16 && ds_rd8(static_cast<uint16_t>(label + i)) != 0; ++i)
    ds_wr8(static_cast<uint16_t>(LM_PILOT + PR_LABEL + i), ds_rd8(static_cast<uint16_t>(label + i)));
  for (; i < 16; ++i) ds_wr8(static_cast<uint16_t>(LM_PILOT + PR_LABEL + i), 0);
  rops_pilot_to_slot(n);
  // The career goes on under the old slot's record.
  if (old >= 0 && old < ROSTER_MAX) rops_slot_to_pilot(old);
  ds_wr16(LM_ROSTER_COUNT, static_cast<uint16_t>(n + 1));
  for (int s = 0; s <= n; ++s)
    if (static_cast<int8_t>(far_rd8(far_add(ro_slot(s), PR_SLOT))) != s) assert_fail0(LM_MOD_ROSTER, RO_LINE_SLOTS);
  roster_write();
}

uint8_t pilot_event_seen(uint8_t id) {
  const int n = ds_rd8(LM_PILOT + PR_EVENT_COUNT);
  const int off = ds_rd16(LM_PILOT + PR_EVENT_OFF);
  for (int i = 0; i < n && off + i < EVENT_BLOCK_BYTES; ++i)
    if (ds_rd8(static_cast<uint16_t>(LM_EVENT_BLOCK + off + i)) == id) return 1;
  return 0;
}

void pilot_event_add(uint8_t id) {
  // The length byte cannot count a 256th id: the id is left out (that
  // event may show again) rather than the length wrapping to 0 and the
  // list's ids dropping out of the roster, as in the DOS shell.
  if (ds_rd8(LM_PILOT + PR_EVENT_COUNT) == ROPS_LIST_MAX) {
    host_tracef("[roster] event %u not kept: the pilot's seen-event list is full\n", unsigned{id});
    pilot_store();
    return;
  }
  // The lists from the current pilot's on move up one byte; their
  // offsets in the roster copy rise with them (the current slot's own is
  // put back by the store below).
  int sum = 0;
  const int16_t n = rops_count();
  for (int s = static_cast<uint8_t>(rops_cur_slot()); s < n && s < ROSTER_MAX; ++s) {
    const far_ptr off = far_add(ro_slot(s), PR_EVENT_OFF);
    far_wr16(off, static_cast<uint16_t>(far_rd16(off) + 1));
    sum += rops_list_len(ro_slot(s));
  }
  const int e = ds_rd16(LM_PILOT + PR_EVENT_OFF);
  if (e + sum > EVENT_BLOCK_ADD_MAX) assert_fail0(LM_MOD_ROSTER, RO_LINE_EVENT_FULL);
  rops_block_move(e + 1, e, sum);
  ds_wr8(static_cast<uint16_t>(LM_EVENT_BLOCK + e), id);
  ds_wr8(LM_PILOT + PR_EVENT_COUNT, static_cast<uint8_t>(ds_rd8(LM_PILOT + PR_EVENT_COUNT) + 1));
  pilot_store();
}

uint8_t service_available(int8_t code) {
  const auto want = static_cast<uint16_t>(static_cast<int16_t>(code));
  for (int i = 0; i < SERVICE_ID_COUNT; ++i)
    if (ds_rd16(static_cast<uint16_t>(LM_SERVICE_IDS + 2 * i)) == want) return 1;
  return 0;
}

uint8_t nation_available(uint8_t side) {
  for (int i = 0; i < SERVICE_ID_COUNT; ++i) {
    const uint16_t code = ds_rd16(static_cast<uint16_t>(LM_SERVICE_IDS + 2 * i));
    if (code == 0xFFFF) return 0;
    if (service_side(static_cast<int8_t>(code)) == side) return 1;
  }
  return 0;
}

void roster_delete(int16_t s) {
  const int16_t n = rops_count();
  const int e = far_rd16(far_add(ro_slot(s), PR_EVENT_OFF));
  const int c = rops_list_len(ro_slot(s));
  int sum = 0;
  for (int j = s + 1; j < n && j < ROSTER_MAX; ++j) {
    // Each moved pilot's list moves down by the deleted list's length.
    const auto off = static_cast<uint16_t>(far_rd16(far_add(ro_slot(j), PR_EVENT_OFF)) - c);
    rops_slot_copy(j - 1, j);
    const far_ptr to = ro_slot(j - 1);
    far_wr16(far_add(to, PR_EVENT_OFF), off);
    far_wr8(far_add(to, PR_SLOT), static_cast<uint8_t>(far_rd8(far_add(to, PR_SLOT)) - 1));
    sum += rops_list_len(to);
  }
  if (c != 0) rops_block_move(e, e + c, sum);
  ds_wr16(LM_ROSTER_COUNT, static_cast<uint16_t>(n - 1));
  const auto cur = static_cast<int8_t>(ds_rd8(LM_RO_CURRENT));
  if (cur != RO_NO_PILOT && s < cur) ds_wr8(LM_RO_CURRENT, static_cast<uint8_t>(cur - 1));
}
