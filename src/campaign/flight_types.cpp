// Flight types: the flight file's list of one element per service with its
// plane counts and formations by aircraft class and day, and the code
// pointers of its read and free callbacks (static initialiser
// aircraft_codeptrs).
#include "campaign/flight_types.h"

#include "campaign/counted_stream.h"
#include "campaign/data_files.h"
#include "campaign/dated_list.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_files.h"

namespace {

far_ptr header() { return make_far(cur_dgroup, LM_FLIGHT_LIST); }

// The element in force for the class on the day in one of the service's
// two lists. A service whose list is empty has none: the DOS routine read
// its byte through a null pointer; here the shell stops and says so.
far_ptr in_force(const char* routine, int16_t service, uint16_t list_off, uint16_t key_off, uint8_t aircraft_class,
                 uint16_t day) {
  const far_ptr list = far_add(list_at(header(), service), list_off);
  int16_t found = 0;
  const far_ptr e = keyed_lookup(list, key_off, aircraft_class, day, ds_rd16(LM_FLIGHT_END_DAY), found);
  if (e == 0) host_fatal("%s: the flight file gives service %d no elements to look up", routine, service);
  return e;
}

[[maybe_unused]] const int aircraft_codeptrs_registered = aircraft_codeptrs();

}  // namespace

int aircraft_codeptrs() {
  codeptr_register(PROG_LM, FA_FLIGHT_READ_CB, codeptr_thunk<flight_read_cb>);
  codeptr_register(PROG_LM, FA_FLIGHT_FREE_CB, codeptr_thunk<flight_free_cb>);
  return 2;
}

// In the file: the first byte, then the plane counts and the formations,
// each a u16 count and dated elements.
void flight_read_cb(far_ptr element) {
  far_wr8(far_add(element, FTYPE_B0), emd_read_u8());
  list_read(far_add(element, FTYPE_PLANES), FTP_BYTES, list_dated_marker_far());
  list_read(far_add(element, FTYPE_FORMATIONS), FTF_BYTES, list_dated_marker_far());
}

void flight_free_cb(far_ptr element) {
  list_free(far_add(element, FTYPE_PLANES), 0);
  list_free(far_add(element, FTYPE_FORMATIONS), 0);
}

// Loads the active module's list once; every call takes the module's end
// day again.
void flight_open() {
  const uint8_t module = module_active();
  if (ds_rd8(LM_FLIGHT_LOADED) == 0) {
    emd_open(make_name(LM_FLIGHT_BASE, module, LM_FLIGHT_EXT));
    list_read(header(), FTYPE_REC_BYTES, codeptr_far(FA_FLIGHT_READ_CB));
    // Bytes after the list are read into a block nothing uses: the DOS
    // routine dropped it; here it is given back.
    const far_ptr rest = emd_close_rest_far();
    if (rest != 0) xfarfree(rest);
    ds_wr8(LM_FLIGHT_LOADED, 1);
  }
  ds_wr16(LM_FLIGHT_END_DAY, enddate_get(module, 1));
}

void flight_close() {
  if (ds_rd8(LM_FLIGHT_LOADED) == 0) return;
  list_free(header(), codeptr_far(FA_FLIGHT_FREE_CB));
  ds_wr8(LM_FLIGHT_LOADED, 0);
}

uint8_t flight_planes(int16_t service, uint8_t aircraft_class, uint16_t day) {
  return far_rd8(far_add(in_force("flight_planes", service, FTYPE_PLANES, FTP_CLASS, aircraft_class, day), FTP_PLANES));
}

uint8_t flight_formation(int16_t service, uint8_t aircraft_class, uint16_t day) {
  return far_rd8(
      far_add(in_force("flight_formation", service, FTYPE_FORMATIONS, FTF_CLASS, aircraft_class, day), FTF_FORMATION));
}

int16_t flight_formations(int16_t service, uint8_t aircraft_class, uint16_t day, uint16_t out) {
  const far_ptr list = far_add(list_at(header(), service), FTYPE_FORMATIONS);
  const auto slot = [out](int16_t i) { return static_cast<uint16_t>(out + static_cast<uint16_t>(i)); };
  int16_t n = 0;
  uint16_t m = 0;  // the day of the last element taken
  for (far_ptr e = list_first(list); e != 0; e = lm_list_next(list)) {
    if (far_rd8(far_add(e, FTF_CLASS)) != aircraft_class) continue;
    const uint16_t d = far_rd16(far_add(e, FTF_DAY));
    if (d > day) break;
    // The code listed: 0 for 14 and 15, f - 8 for 8-13 and 16 on.
    const uint8_t f = far_rd8(far_add(e, FTF_FORMATION));
    const uint8_t g = f == 14 || f == 15 ? 0 : f >= 8 ? static_cast<uint8_t>(f - 8) : f;
    if (n > 0 && d > m) {
      const uint8_t first = ds_rd8(out);
      if (g != first) {
        ds_wr8(out, g);
        int16_t i = 1;
        while (i < n && ds_rd8(slot(i)) != g) ++i;
        ds_wr8(slot(i), first);
        if (i == n) ++n;
      }
    } else {
      ds_wr8(slot(n), g);
      ++n;
    }
    m = d;
  }
  return n;
}
