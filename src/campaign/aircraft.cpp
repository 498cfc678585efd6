// The aircraft-type table: the class of a type (the rest of the table comes
// with its own reader).
#include "campaign/aircraft.h"

#include "campaign/record_table.h"
#include "core/mem.h"
#include "dos/error_exits.h"

uint8_t ac_class(int16_t id) {
  const far_ptr r = table_rec(ds_rd16(LM_AIR_HANDLE), id);
  if (r == 0) assert_fail0(LM_MOD_AIRCRAFT, 196);
  return far_rd8(make_far(far_seg(r), static_cast<uint16_t>(far_off(r) + AC_CLASS)));
}
