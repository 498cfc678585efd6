// Aircraft types (module 4E9F:0000): the aircraft-type table and its
// accessors by id, and the three pick lists of aircraft types that the
// screens and the mission generator choose from.
#include "campaign/aircraft.h"

#include <cstdio>
#include <string>

#include "campaign/calendar.h"
#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/record_table_internal.h"
#include "campaign/service_side.h"
#include "campaign/stations.h"
#include "campaign/value_io.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "dos/volume.h"

namespace {

// Each of these numbers goes with LM_MOD_AIRCRAFT into the assert calls, so a stop tells which
// accessor was given the bad id. AIRC_LINE_NAME serves both ac_name and acl_name.
constexpr uint16_t AIRC_LINE_NOT_LOADED = 77;
constexpr uint16_t AIRC_LINE_NAME = 124;
constexpr uint16_t AIRC_LINE_SERVICE = 152;
constexpr uint16_t LINE_SIDE = 173;
constexpr uint16_t LINE_CLASS = 196;
constexpr uint16_t LINE_SELFID = 212;
constexpr uint16_t LINE_DATE = 228;
constexpr uint16_t LINE_ALT_BAND = 244;
constexpr uint16_t LINE_MULTISEAT = 260;
constexpr uint16_t LINE_B0B = 276;
constexpr uint16_t LINE_RANGE = 292;
constexpr uint16_t LINE_RANGE_EXT = 308;
constexpr uint16_t LINE_CRUISE_ALT = 324;

uint16_t airc_handle() { return ds_rd16(LM_AIR_HANDLE); }

far_ptr airc_rec_or_stop(int16_t id, uint16_t line) { return table_rec_or_assert(airc_handle(), id, LM_MOD_AIRCRAFT, line); }

uint8_t byte_at(int16_t id, uint16_t off, uint16_t line) { return far_rd8(far_add(airc_rec_or_stop(id, line), off)); }
int32_t s32_at(int16_t id, uint16_t off, uint16_t line) {
  return static_cast<int32_t>(far_rd32(far_add(airc_rec_or_stop(id, line), off)));
}

// The service is not checked and must be 0-10: entry 11 would start at 0x1E08 + 22 = 0x1E1E, which
// is LM_AIR_LOADED.
uint16_t service_bit(int16_t service) {
  return ds_rd16(static_cast<uint16_t>(LM_AIR_SERVICE_BITS + 2u * static_cast<uint16_t>(service)));
}

// The side of the first service 0-10 in the mask; 0 when it holds none.
uint8_t side_of_mask(uint16_t mask) {
  // The lowest-numbered service decides, so a type flown by both sides counts for one side only.
  for (int16_t s = 0; s < AIR_SERVICES; ++s)
    if ((mask & service_bit(s)) != 0) return service_side(static_cast<int8_t>(s));
  return 0;
}

// The string after the one at p (the plural after the name).
far_ptr next_string(far_ptr p) {
  if (p == 0) return 0;
  // The bound ends the walk when no terminator turns up. For a four-letter name p stops on the
  // zero at offset 4, and the step below puts it on the plural at offset 5.
  for (uint32_t n = 0; n < 0xFFFF && far_rd8(p) != 0; ++n) p = far_add(p, 1);
  return far_add(p, 1);
}

// Slots are 0-2. Slot 2 starts at 0x5AFC + 646 = 0x5D82 and ends right before LM_ACL_CURRENT, so
// slot 3 would overwrite the pick-list state.
uint16_t slot_at(int16_t slot) {
  return static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES * static_cast<uint16_t>(slot));
}
uint16_t airc_current_slot() { return slot_at(static_cast<int8_t>(ds_rd8(LM_ACL_CURRENT))); }

// More ids than a filtered pick list can count: the table is freed and the
// shell stops naming the module file whose records reach past the limit.
void refuse_too_many(uint16_t h, int16_t count) {
  char what[96];
  std::snprintf(what, sizeof what, AIR_MSG_TOO_MANY, count, AIR_MAX_IDS);
  // Ids start at 0, so count - 1 is the highest one.
  table_refuse_id(h, static_cast<int16_t>(count - 1), what);
}

}  // namespace

void air_open() {
  if (ds_rd8(LM_AIR_LOADED) != 0) return;
  const uint16_t h = table_load(LM_AIR_BASE, LM_AIR_EXT, ACT_REC_BYTES, ACT_ID_BLOCK, TL_FAR | TL_ALL,
                                TC_RAW | TC_TEXTS, 0, 0, 0);
  if (h == 0) assert_fail0(LM_MOD_AIRCRAFT, AIRC_LINE_NOT_LOADED);
  const int16_t count = table_count(h);
  // Checked before any state is written, so a refused table is never marked as loaded. 128 ids
  // pass, since the last is 127 and still fits a signed byte.
  if (count > AIR_MAX_IDS) refuse_too_many(h, count);
  ds_wr16(LM_AIR_HANDLE, h);
  ds_wr16(LM_AIR_COUNT, static_cast<uint16_t>(count));
  ds_wr8(LM_AIR_LOADED, 1);
}

namespace {

// air_close is the mains' entry of the service table: handed down here.
void air_close_table() {
  if (ds_rd8(LM_AIR_LOADED) != 0) table_free(airc_handle());
  // Only the flag is cleared. LM_AIR_HANDLE and LM_AIR_COUNT keep their old values, so the
  // accessors must not be used until air_open has run again.
  ds_wr8(LM_AIR_LOADED, 0);
}

// Runs during static initialisation. The table is taken out by setting an empty one, then put back
// with only air_close changed, so entries registered elsewhere survive.
[[maybe_unused]] const bool air_services = [] {
  shell_services t = shell_services_set({});
  t.air_close = air_close_table;
  shell_services_set(t);
  return true;
}();

}  // namespace

int16_t ac_exists(int16_t id) { return table_rec(airc_handle(), id) != 0 ? 1 : 0; }

// Counts ids, not records: an id below the count can still have no record, which ac_exists tells.
int16_t ac_count() { return static_cast<int16_t>(ds_rd16(LM_AIR_COUNT)); }

far_ptr ac_name(int16_t id) { return table_text(airc_handle(), id, far_rd16(far_add(airc_rec_or_stop(id, AIRC_LINE_NAME), ACT_NAME))); }

far_ptr ac_plural(int16_t id) { return next_string(ac_name(id)); }

int16_t ac_has_service(int16_t id, int16_t service) {
  const uint16_t mask = far_rd16(far_add(airc_rec_or_stop(id, AIRC_LINE_SERVICE), ACT_SERVICES));
  return (mask & service_bit(service)) != 0 ? 1 : 0;
}

uint8_t ac_side(int16_t id) { return side_of_mask(far_rd16(far_add(airc_rec_or_stop(id, LINE_SIDE), ACT_SERVICES))); }

uint8_t ac_class(int16_t id) { return byte_at(id, ACT_CLASS, LINE_CLASS); }
uint8_t ac_selfid(int16_t id) { return byte_at(id, ACT_SELFID, LINE_SELFID); }
uint8_t ac_alt_band(int16_t id) { return byte_at(id, ACT_ALT_BAND, LINE_ALT_BAND); }
uint8_t ac_multiseat(int16_t id) { return byte_at(id, ACT_MULTISEAT, LINE_MULTISEAT); }
uint8_t ac_b0b(int16_t id) { return byte_at(id, ACT_B0B, LINE_B0B); }

uint16_t ac_date(int16_t id) { return date_make(far_add(airc_rec_or_stop(id, LINE_DATE), ACT_DATE)); }

int32_t ac_range(int16_t id) { return s32_at(id, ACT_RANGE, LINE_RANGE); }
int32_t ac_range_ext(int16_t id) { return s32_at(id, ACT_RANGE_EXT, LINE_RANGE_EXT); }

int32_t ac_cruise_alt(int16_t id) {
  // The record holds a quarter of the altitude: 5000 stored gives 20000. Multiplying unsigned
  // avoids signed overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(s32_at(id, ACT_CRUISE_ALT, LINE_CRUISE_ALT)) * 4u);
}

// Fills one slot and leaves it current, so acl_count, acl_id and acl_name read this list until
// another build or acl_select.
void acl_build(int8_t service, uint8_t mask, int16_t slot, uint8_t droptank) {
  ds_wr8(LM_ACL_CURRENT, static_cast<uint8_t>(slot));
  ds_wr8(LM_ACL_DROPTANK, droptank);
  const uint16_t at = slot_at(slot);
  for (uint16_t i = 0; i < ACL_SLOT_BYTES; ++i) ds_wr8(static_cast<uint16_t>(at + i), 0);
  ds_wr16(static_cast<uint16_t>(at + ACL_SERVICE), static_cast<uint16_t>(int16_t{service}));
  ds_wr8(static_cast<uint16_t>(at + ACL_MASK), mask);
  uint16_t n = 0;
  // No bounds check here: the slot has room for 159 ids and the table gives at most 128.
  const auto append = [&](int16_t id) {
    ds_wr16(static_cast<uint16_t>(at + ACL_IDS + 2u * n), static_cast<uint16_t>(id));
    ++n;
  };
  // The table holds at most AIR_MAX_IDS ids (air_open refuses more), so
  // the DOS signed-byte counter of the filtered walk never wraps here.
  const int16_t count = ac_count();
  for (int16_t i = 0; i < count; ++i) {
    // Mask 0 turns off every filter, the drop-tank one included, and lists ids without a record
    // too.
    if (mask == 0) {
      append(i);
      continue;
    }
    const far_ptr r = table_rec(airc_handle(), i);
    if (r == 0) continue;
    if (droptank != 0 && ord_any_droptank(i) == 0) continue;
    const uint16_t services = far_rd16(far_add(r, ACT_SERVICES));
    // ACL_ANY_SERVICE wins over ACL_OWN_SERVICE. With neither set, the type must belong to the
    // side of the given service.
    if ((mask & ACL_ANY_SERVICE) == 0) {
      if ((mask & ACL_OWN_SERVICE) != 0) {
        if ((services & service_bit(service)) == 0) continue;
      } else if (side_of_mask(services) != service_side(service)) {
        continue;
      }
    }
    const auto cls = static_cast<int8_t>(far_rd8(far_add(r, ACT_CLASS)));
    const uint8_t class_bits = ds_rd8(static_cast<uint16_t>(LM_CLASS_BITS + static_cast<uint16_t>(int16_t{cls})));
    // The service filter alone is not enough: mask 5 asks for the own service and also needs a bit
    // shared with the class byte, normally class bit 4.
    if ((class_bits & mask) != 0) append(i);
  }
  ds_wr16(static_cast<uint16_t>(at + ACL_COUNT), n);
}

// The plural flag affects only acl_name, and acl_build leaves it as the last select set it.
void acl_select(int16_t slot, uint8_t plural) {
  ds_wr8(LM_ACL_CURRENT, static_cast<uint8_t>(slot));
  ds_wr8(LM_ACL_PLURAL, plural);
}

int16_t acl_count() { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(airc_current_slot() + ACL_COUNT))); }

// n is not checked. Between the count and 158 it reads the zeros left by acl_build, which look
// like aircraft 0.
int16_t acl_id(int16_t n) {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(airc_current_slot() + ACL_IDS + 2u * static_cast<uint16_t>(n))));
}

far_ptr acl_name(int16_t n) {
  const int16_t id = acl_id(n);
  // Called only for its stop on an id without a record, which a list built with mask 0 can hold.
  airc_rec_or_stop(id, AIRC_LINE_NAME);
  return strpool_copy(ds_rd8(LM_ACL_PLURAL) != 0 ? ac_plural(id) : ac_name(id));
}
