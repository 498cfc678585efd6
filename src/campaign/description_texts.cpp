// The description texts of the vehicle viewer and the medal abbreviations:
// the ship table (module 4E85:0000), the aircraft description table (module
// 4E86:0000) and the medals' abbreviation text table.
#include "campaign/record_table.h"
#include "campaign/string_tables.h"
#include "campaign/text_table.h"
#include "campaign/value_io.h"
#include "dos/error_exits.h"

namespace {

// Keeps three text sources loaded between an open and a close: the medal abbreviations through a
// far pointer, the ship and aircraft tables through handles, all kept in data segment words. The
// getters read those words, so the matching open has to run first. A description is found in two
// steps: the record is fetched by id, then its first word goes to table_text together with the
// same id.
constexpr uint16_t SHIP_OPEN_LINE = 49, SHIP_NAME_LINE = 65, SHIP_TEXT_LINE = 98;
constexpr uint16_t PL_OPEN_LINE = 17, PL_TEXT_LINE = 42;
constexpr uint16_t DESC_ID_BLOCK = 15;
constexpr uint16_t DESC_LOADER_FLAGS = 18;  // far, all modules resident
constexpr uint16_t DESC_CONTENT = TC_RAW | TC_TEXTS;

uint16_t ship_handle() { return ds_rd16(LM_SHIPTXT_HANDLE); }
uint16_t pl_handle() { return ds_rd16(LM_PLTXT_HANDLE); }

}  // namespace

void medabbr_open() { ds_wr32(LM_MEDABBR, text_load(LM_MEDABBR_BASE, LM_MEDABBR_EXT, DESC_ID_BLOCK)); }

void medabbr_close() {
  text_free(ds_rd32(LM_MEDABBR));
  // Cleared after the free, so that the word does not go on pointing at released text.
  ds_wr32(LM_MEDABBR, 0);
}

far_ptr medabbr_text(int16_t medal) { return text_get(ds_rd32(LM_MEDABBR), medal); }

void shiptxt_open() {
  const uint16_t h = table_load(LM_SHIPTXT_BASE, LM_SHIPTXT_EXT, SHIP_REC_BYTES, DESC_ID_BLOCK, DESC_LOADER_FLAGS,
                                DESC_CONTENT, 0, 0, 0);
  // Tested before anything is stored: a failed load stops here and leaves the handle and count
  // words as they were.
  if (h == 0) assert_fail0(LM_MOD_SHIPTXT, SHIP_OPEN_LINE);
  ds_wr16(LM_SHIPTXT_HANDLE, h);
  ds_wr16(LM_SHIPTXT_COUNT, static_cast<uint16_t>(table_count(h)));
}

void shiptxt_close() { table_free(ship_handle()); }

int16_t shiptxt_count() { return static_cast<int16_t>(ds_rd16(LM_SHIPTXT_COUNT)); }

far_ptr shiptxt_name(int16_t id) {
  const far_ptr rec = table_rec(ship_handle(), id);
  if (rec == 0) assert_fail0(LM_MOD_SHIPTXT, SHIP_NAME_LINE);
  // The name lies inside the record at SHIP_NAME; the caller gets what strpool_copy returns, not
  // the record's own address.
  return strpool_copy(make_far(far_seg(rec), static_cast<uint16_t>(far_off(rec) + SHIP_NAME)));
}

// An id without a record answers 0 here, where shiptxt_name and shiptxt_text stop the program.
int16_t shiptxt_is_nation(int16_t id, uint8_t nation) {
  const far_ptr rec = table_rec(ship_handle(), id);
  return rec != 0 && far_rd8(make_far(far_seg(rec), static_cast<uint16_t>(far_off(rec) + SHIP_NATION))) == nation;
}

far_ptr shiptxt_text(int16_t id) {
  const far_ptr rec = table_rec(ship_handle(), id);
  if (rec == 0) assert_fail0(LM_MOD_SHIPTXT, SHIP_TEXT_LINE);
  return table_text(ship_handle(), id, far_rd16(rec));
}

void pltxt_open() {
  // A second open would overwrite the only stored handle of a table still loaded. pltxt_close
  // zeroes the word, which lets the next open pass.
  if (pl_handle() != 0) assert_fail0(LM_MOD_PLTXT, PL_OPEN_LINE);
  ds_wr16(LM_PLTXT_HANDLE, table_load(LM_PLTXT_BASE, LM_PLTXT_EXT, PLTXT_REC_BYTES, DESC_ID_BLOCK,
                                      DESC_LOADER_FLAGS, DESC_CONTENT, 0, 0, 0));
}

void pltxt_close() {
  table_free(pl_handle());
  ds_wr16(LM_PLTXT_HANDLE, 0);
}

far_ptr pltxt_text(int16_t aircraft_type) {
  const far_ptr rec = table_rec(pl_handle(), aircraft_type);
  if (rec == 0) assert_fail0(LM_MOD_PLTXT, PL_TEXT_LINE);
  return table_text(pl_handle(), aircraft_type, far_rd16(rec));
}
