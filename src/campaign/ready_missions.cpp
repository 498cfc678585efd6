// Ready-made missions, the loading side: the whole file read into one near
// block, the reading stream over it, the two passes of the parse, the copy
// of the loaded bytes as the mission script, and freeing the bytes.
#include "campaign/ready_missions.h"

#include <string>

#include "campaign/lm_stop.h"
#include "campaign/mission_model.h"
#include "campaign/shell_util.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/lib_calls.h"
#include "dos/rtl_file.h"
#include "dos/volume.h"

namespace {

uint16_t plus(uint16_t p, uint32_t n) { return static_cast<uint16_t>(p + n); }

// The file being parsed and the current section's count, for the reports of
// a record cut off by the end of the file.
uint16_t rm_file_name = 0;
uint16_t rm_section_count = 0;

std::string rm_name_text(uint16_t name) { return name ? dos_path_copy(name) : std::string("(no name)"); }

[[noreturn]] void rm_stop(const char* routine, uint16_t line) { lm_stop_unported(routine, line); }

// The record the stream stands at does not fit the bytes left. The DOS shell
// went on with the record buffer's previous contents; we stop.
[[noreturn]] void rm_cut_off() {
  const uint16_t left = ds_rd16(LM_RM_RECS_LEFT);
  host_fatal("lm_mission_load: %s: record %u of section %u is cut off by the end of the file",
             rm_name_text(rm_file_name).c_str(), static_cast<unsigned>(rm_section_count - left),
             ds_rd16(LM_RM_SECTION));
}

int16_t ms_left() { return static_cast<int16_t>(ds_rd16(LM_RM_MS_LEFT)); }
bool ms_holds(uint16_t n) { return ms_left() >= 0 && static_cast<uint16_t>(ms_left()) >= n; }

// Reads one record of n bytes into buf, stopping when it is cut off.
void rm_read_record(uint16_t buf, uint16_t n) {
  if (ms_read(buf, n, 1) != 1) rm_cut_off();
}
void rm_skip_record(uint16_t n) {
  if (!ms_holds(n)) rm_cut_off();
  ms_skip(n);
}

uint16_t rm_size_of(uint16_t type) { return ds_rd16(plus(LM_RM_SIZES, 2u * type)); }

void count_up(uint16_t off) { ds_wr16(off, static_cast<uint16_t>(ds_rd16(off) + 1)); }

// A per-kind counter: the first record of a kind adds one to the distinct
// count.
void count_kind(uint16_t off) {
  if (ds_rd16(off) == 0) count_up(LM_RM_DISTINCT);
  count_up(off);
}

// Reads a section header; false at the end of the sections.
bool rm_section_header(uint16_t tmp) {
  if (ms_left() < 2) return false;
  ms_read(tmp, 2, 1);
  const uint16_t type = ds_rd16(tmp);
  if (ms_left() < 2) rm_stop("lm_mission_load", RM_LINE_NO_COUNT);
  ms_read(tmp, 2, 1);
  ds_wr16(LM_RM_SECTION, type);
  ds_wr16(LM_RM_RECS_LEFT, ds_rd16(tmp));
  rm_section_count = ds_rd16(tmp);
  return true;
}

void check_type(uint16_t type, uint16_t line) {
  if (type > 9 || type == 6) rm_stop("lm_mission_load", line);
}

// Steps over the 2-byte head and the data of a waypoint record whose head
// is at tmp after reading it; returns the kind.
uint8_t rm_waypoint_head(uint16_t tmp) {
  rm_read_record(tmp, 2);
  const uint8_t kind = ds_rd8(tmp);
  if (kind > 5) rm_stop("lm_mission_load", RM_LINE_WP_KIND_LOAD);
  return kind;
}

void first_pass(uint16_t tmp) {
  ds_wr16(LM_RM_DISTINCT, 2);
  while (rm_section_header(tmp)) {
    const uint16_t type = ds_rd16(LM_RM_SECTION);
    for (; ds_rd16(LM_RM_RECS_LEFT) != 0; ds_wr16(LM_RM_RECS_LEFT, static_cast<uint16_t>(ds_rd16(LM_RM_RECS_LEFT) - 1))) {
      check_type(type, RM_LINE_TYPE_PASS1);
      switch (type) {
        case 0:
          rm_read_record(LM_RM_HEADER_COPY, MISSION_HEADER_BYTES);
          break;
        case 1: {
          rm_read_record(tmp, RM_AIRCRAFT_BYTES);
          const uint8_t a = ds_rd8(plus(tmp, RA_TYPE));
          if (a >= RM_AIRCRAFT_TYPES) rm_stop("lm_mission_load", RM_LINE_AIRCRAFT);
          count_kind(plus(LM_RM_PER_TYPE, 2u * a));
          count_up(LM_RM_N_AIRCRAFT);
          break;
        }
        case 2: {
          rm_read_record(tmp, RM_SHIP_BYTES);
          const uint8_t c = ds_rd8(plus(tmp, RS_CLASS));
          if (c >= RM_SHIP_CLASSES) rm_stop("lm_mission_load", RM_LINE_SHIP_CLASS);
          count_kind(plus(LM_RM_PER_CLASS, 2u * c));
          count_up(LM_RM_N_SHIPS);
          break;
        }
        case 3:
          count_up(LM_RM_N_OBJ3);
          rm_skip_record(RM_OBJ3_BYTES);
          break;
        case 4:
          count_up(LM_RM_N_PLACES);
          mr_skip();
          break;
        case 5: {
          rm_read_record(tmp, RM_GROUP_BYTES);
          const uint8_t kind = ds_rd8(plus(tmp, RG_KIND));
          if (kind > 1) rm_stop("lm_mission_load", RM_LINE_GROUP_KIND);
          count_up(LM_RM_N_GROUPS);
          if (kind == 1) {
            // The flight program gives every ship group a lead ship of class
            // 0. The lead marks class 0 as used but is no distinct class of
            // the file's records: class 0 gets no shape table, and the flight
            // program's scan counts its type slots (4513h) by the same rule
            // (scan_walk), so a later ship record of class 0 is no first use
            // in either.
            count_up(LM_RM_N_SHIPS);
            if (ds_rd16(LM_RM_PER_CLASS) == 0) ds_wr16(LM_RM_PER_CLASS, 1);
          }
          break;
        }
        case 7: {
          const uint8_t kind = rm_waypoint_head(tmp);
          rm_skip_record(kind == 0 ? 12 : 4);
          ds_wr16(LM_RM_WP_BYTES, static_cast<uint16_t>(ds_rd16(LM_RM_WP_BYTES) + (kind == 0 ? 14 : 4)));
          count_up(LM_RM_WP_COUNT);
          break;
        }
        default:  // 8, 9
          mr_skip();
          break;
      }
    }
  }
}

// A far copy of the rest of the current section (n bytes), once per file.
void copy_rest(uint16_t slot, uint32_t n) {
  if (ds_rd32(slot) != 0 || n == 0) return;
  if (ms_left() < 0 || n > static_cast<uint32_t>(ms_left())) rm_cut_off();
  const far_ptr dst = xfarmalloc(n);
  const uint16_t src = ds_rd16(LM_RM_MS_PTR);
  for (uint32_t i = 0; i < n; ++i) far_wr8(far_add(dst, i), ds_rd8(plus(src, i)));
  ds_wr32(slot, dst);
}

void second_pass(uint16_t tmp) {
  while (rm_section_header(tmp)) {
    const uint16_t type = ds_rd16(LM_RM_SECTION);
    for (; ds_rd16(LM_RM_RECS_LEFT) != 0; ds_wr16(LM_RM_RECS_LEFT, static_cast<uint16_t>(ds_rd16(LM_RM_RECS_LEFT) - 1))) {
      check_type(type, RM_LINE_TYPE_PASS2);
      switch (type) {
        case 0:
          rm_read_record(LM_MISSION_HEADER, MISSION_HEADER_BYTES);
          break;
        case 1:
          rm_read_record(tmp, RM_AIRCRAFT_BYTES);
          load_add_aircraft(tmp);
          break;
        case 2:
          rm_read_record(tmp, RM_SHIP_BYTES);
          load_add_ship(tmp);
          break;
        case 3:
          rm_read_record(tmp, RM_OBJ3_BYTES);
          load_add3(tmp);
          break;
        case 4:
          rm_read_record(tmp, RM_PLACE_BYTES);
          load_add_place(tmp);
          break;
        case 5:
          rm_read_record(tmp, RM_GROUP_BYTES);
          load_add_group(tmp);
          break;
        case 7: {
          for (uint16_t i = 0; i < RM_WP_SLOT_BYTES; ++i) ds_wr8(plus(tmp, i), 0);
          const uint8_t kind = rm_waypoint_head(tmp);
          rm_read_record(plus(tmp, RW_DATA), kind == 0 ? 12 : 4);
          load_add_waypoint(tmp);
          break;
        }
        case 8:
          copy_rest(LM_RM_TEXT_OFFSETS, 2u * ds_rd16(LM_RM_RECS_LEFT));
          mr_skip();
          break;
        default:  // 9
          copy_rest(LM_RM_TEXTS, ds_rd16(LM_RM_RECS_LEFT));
          mr_skip();
          break;
      }
    }
  }
}

}  // namespace

// ---- The reading stream ------------------------------------------------------

void ms_open(uint16_t p, uint16_t length) {
  ds_wr16(LM_RM_MS_LEFT, length);
  ds_wr16(LM_RM_MS_PTR, p);
}

void ms_skip(uint16_t n) {
  ds_wr16(LM_RM_MS_LEFT, static_cast<uint16_t>(ds_rd16(LM_RM_MS_LEFT) - n));
  ds_wr16(LM_RM_MS_PTR, static_cast<uint16_t>(ds_rd16(LM_RM_MS_PTR) + n));
}

uint16_t ms_read(uint16_t buf, uint16_t size, uint16_t count) {
  if (size == 0 || ms_left() <= 0) return 0;
  const uint16_t whole = static_cast<uint16_t>(static_cast<uint16_t>(ms_left()) / size);
  const uint16_t n = whole < count ? whole : count;
  const uint16_t src = ds_rd16(LM_RM_MS_PTR);
  const uint32_t bytes = uint32_t{n} * size;
  for (uint32_t i = 0; i < bytes; ++i) ds_wr8(plus(buf, i), ds_rd8(plus(src, i)));
  ms_skip(static_cast<uint16_t>(bytes));
  return n;
}

uint16_t ms_tell() { return ds_rd16(LM_RM_MS_PTR); }

void mr_skip() {
  const uint16_t type = ds_rd16(LM_RM_SECTION);
  if (type > 9) rm_stop("mr_skip", RM_LINE_SKIP_TYPE);
  if (type == 6) rm_stop("mr_skip", RM_LINE_SKIP_6);
  if (type == 7) {
    if (!ms_holds(1)) rm_cut_off();
    const uint8_t kind = ds_rd8(ds_rd16(LM_RM_MS_PTR));
    rm_skip_record(kind == 0 ? 14 : 6);
    return;
  }
  rm_skip_record(rm_size_of(type));
}

// ---- Loading --------------------------------------------------------------------

void lm_mission_load(uint16_t name, int16_t parse) {
  const uint16_t h = my_fopen(name, LM_RM_READ_MODE);
  if (h == 0) host_fatal("lm_mission_load: %s: assertion at line %u (the module name is not ported)",
                         rm_name_text(name).c_str(), RM_LINE_OPEN);
  for (uint16_t i = 0; i < LM_RM_CLEAR_BYTES; ++i) ds_wr8(plus(LM_RM_CLEAR_FROM, i), 0);
  const int32_t length = my_filelength(h);
  const uint16_t p = length > 0 && length <= 0xFFFF ? lib_realloc(static_cast<uint16_t>(length)) : 0;
  if (p == 0) {
    my_fclose(h);
    rm_stop("lm_mission_load", RM_LINE_NO_MEMORY);
  }
  const auto size = static_cast<uint16_t>(length);
  if (my_fread(p, 1, size, h) != size) {
    my_fclose(h);
    lib_free(p);
    rm_stop("lm_mission_load", RM_LINE_READ);
  }
  my_fclose(h);
  ds_wr16(LM_RM_FILE_SIZE, size);
  ds_wr16(LM_RM_FILE_PTR, p);
  if (parse == 0) return;

  rm_file_name = name;
  ds_wr32(LM_RM_TEXT_OFFSETS, 0);
  ds_wr32(LM_RM_TEXTS, 0);
  for (uint16_t i = 0; i < MISSION_HEADER_BYTES; ++i) ds_wr8(plus(LM_RM_HEADER_COPY, i), 0);
  // A file too short for its version word is refused like a wrong version.
  if (size < 2 || ds_rd16(p) != 4) rm_stop("lm_mission_load", RM_LINE_VERSION);

  // The five counts of the first pass lie outside the block cleared above;
  // left as they were, every load would add its records to the last one's
  // and size the arrays ever larger until the near heap runs out.
  for (uint16_t at : {LM_RM_N_GROUPS, LM_RM_N_PLACES, LM_RM_N_OBJ3, LM_RM_N_SHIPS, LM_RM_N_AIRCRAFT}) ds_wr16(at, 0);
  StackMark mark;
  const uint16_t tmp = stk_alloc(RM_GROUP_BYTES + 32);
  ms_open(plus(p, 2), static_cast<uint16_t>(size - 2));
  first_pass(tmp);
  load_alloc(ds_rd16(LM_RM_N_OBJ3), ds_rd16(LM_RM_N_GROUPS), ds_rd16(LM_RM_WP_COUNT), ds_rd16(LM_RM_N_PLACES),
             ds_rd16(LM_RM_N_SHIPS), ds_rd16(LM_RM_N_AIRCRAFT));
  ms_open(plus(p, 2), static_cast<uint16_t>(size - 2));
  second_pass(tmp);
  load_finish(name);
}

void mission_write_script() {
  const uint16_t name = LM_RM_SCRIPT_NAME;
  // Through a temporary that takes SCRIPT.DAT's place only once it is
  // whole: the DOS shell opened SCRIPT.DAT itself and checked neither the
  // write nor the close, so a short copy left a damaged script for the
  // flight program and any failure took the previous mission's script.
  const uint16_t size = ds_rd16(LM_RM_FILE_SIZE);
  const file_replace_result r = file_replace_write(name, LM_RM_SCRIPT_MODE, {{ds_rd16(LM_RM_FILE_PTR), size}});
  if (r == file_replace_result::not_opened)
    host_fatal("mission_write_script: %s: assertion at line %u (the module name is not ported)",
               rm_name_text(LM_RM_SCRIPT_NOTE).c_str(), RM_LINE_WRITE_OPEN);
  if (r == file_replace_result::failed) host_fatal(RM_MSG_NOT_SAVED, rm_name_text(name).c_str());
}

void lm_mission_free_1f06() {
  const uint16_t p = ds_rd16(LM_RM_FILE_PTR);
  if (p != 0) lib_free(p);
  ds_wr16(LM_RM_FILE_PTR, 0);
}
