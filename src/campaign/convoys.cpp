// The convoy table, and the registration of the ship-area and formation
// tables' callbacks (one static initialiser for the three tables).
#include "campaign/convoys.h"

#include "campaign/formations.h"
#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/ship_areas.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"

namespace {

// The convoy routines' assertions: their module text is not ported.
constexpr uint16_t CONV_LINE_NOT_LOADED = 54;
constexpr uint16_t LINE_GET = 88;
constexpr uint16_t LINE_WEIGHT = 104;

// The handle is read afresh on each call, so convoy_open must have run first; routine and line
// only identify the caller in the report when the id has no record.
far_ptr conv_rec_or_stop(int16_t id, const char* routine, uint16_t line) {
  return table_rec_or_stop(ds_rd16(LM_CONVOY_HANDLE), id, routine, line);
}

// Initialising this constant runs the registration at program start, ahead of any table load that
// looks the callbacks up by address.
[[maybe_unused]] const int convoy_codeptrs_registered = convoy_codeptrs();

}  // namespace

int convoy_codeptrs() {
  codeptr_register(PROG_LM, FA_SHIP_READ_CB, codeptr_thunk<ship_read_cb>);
  codeptr_register(PROG_LM, FA_SHIP_FREE_CB, codeptr_thunk<ship_free_cb>);
  codeptr_register(PROG_LM, FA_FORM_POS_READ_CB, codeptr_thunk<form_pos_read_cb>);
  codeptr_register(PROG_LM, FA_FORM_EL_READ_CB, codeptr_thunk<form_el_read_cb>);
  codeptr_register(PROG_LM, FA_FORM_READ_CB, codeptr_thunk<form_read_cb>);
  codeptr_register(PROG_LM, FA_FORM_EL_FREE_CB, codeptr_thunk<form_el_free_cb>);
  codeptr_register(PROG_LM, FA_FORM_FREE_CB, codeptr_thunk<form_free_cb>);
  // Must equal the number of registrations above; nothing counts them.
  return 7;
}

// Repeated calls are harmless: once the flag is set, the loaded table is kept. The flag is written
// last, after handle and count are valid.
void convoy_open() {
  if (ds_rd8(LM_CONVOY_OPEN) != 0) return;
  // Raw records need no list header and no read or free callback, hence the three zeros.
  const uint16_t h = table_load(LM_CONVOY_BASE, LM_CONVOY_EXT, CONVOY_REC_BYTES, CONVOY_ID_BLOCK, TL_NEAR | TL_ALL,
                                TC_RAW, 0, 0, 0);
  if (h == 0) lm_stop_unported("convoy_open", CONV_LINE_NOT_LOADED);
  ds_wr16(LM_CONVOY_HANDLE, h);
  ds_wr16(LM_CONVOY_COUNT, static_cast<uint16_t>(table_count(h)));
  ds_wr8(LM_CONVOY_OPEN, 1);
}

// Only the flag is cleared, so a second close frees nothing; handle and count keep their old
// values.
void convoy_close() {
  if (ds_rd8(LM_CONVOY_OPEN) != 0) table_free(ds_rd16(LM_CONVOY_HANDLE));
  ds_wr8(LM_CONVOY_OPEN, 0);
}

int16_t convoy_count() { return static_cast<int16_t>(ds_rd16(LM_CONVOY_COUNT)); }

// dest needs room for all 13 bytes; pick_convoy passes a 14-byte stack block.
far_ptr convoy_get(far_ptr dest, int16_t id) {
  const far_ptr r = conv_rec_or_stop(id, "convoy_get", LINE_GET);
  for (uint16_t i = 0; i < CONVOY_REC_BYTES; ++i) far_wr8(far_add(dest, i), far_rd8(far_add(r, i)));
  return dest;
}

uint8_t convoy_weight(int16_t id) { return far_rd8(far_add(conv_rec_or_stop(id, "convoy_weight", LINE_WEIGHT), CV_WEIGHT)); }
