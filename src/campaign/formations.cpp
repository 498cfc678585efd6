// The formation table: its three-level reader (record, layout element,
// plane position), the names, and the layout of one plane.
#include "campaign/formations.h"

#include <string>

#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/lm_stop.h"
#include "campaign/record_table.h"
#include "campaign/record_table_internal.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/mem.h"

namespace {

// The formation routines' assertions: their module text is not ported.
constexpr uint16_t FORM_LINE_NOT_LOADED = 148;
constexpr uint16_t FORM_LINE_NAME = 183;
constexpr uint16_t LINE_LAYOUT = 204;

uint16_t form_handle() { return ds_rd16(LM_FORM_HANDLE); }

far_ptr form_rec_or_stop(int16_t formation, const char* routine, uint16_t line) {
  return table_rec_or_stop(form_handle(), formation, routine, line);
}

// The preflight screen takes a layout's positions into a 256-byte buffer
// and their count into a byte: a longer layout is refused with its file
// once the table is read.
void form_refuse_long_layouts(uint16_t h) {
  const int16_t count = table_count(h);
  for (int16_t id = 0; id < count; ++id) {
    const far_ptr r = table_rec(h, id);
    if (r == 0) continue;
    const far_ptr layouts = far_add(r, FMR_LAYOUTS);
    const uint16_t n = far_rd16(far_add(layouts, DL_COUNT));
    const far_ptr elems = far_rd32(far_add(layouts, DL_ELEMS));
    for (uint16_t i = 0; i < n; ++i) {
      const far_ptr e = far_add(elems, uint32_t{i} * FORM_LAYOUT_BYTES);
      const uint16_t m = far_rd16(far_add(e, FML_POSITIONS + DL_COUNT));
      if (m <= FORM_MAX_POSITIONS) continue;
      const std::string kind = std::to_string(far_rd8(far_add(e, FML_KIND)));
      table_refuse_id(h, id,
                      "formation " + std::to_string(id) + " has a layout of kind " + kind + " with " + std::to_string(m) +
                          " positions (at most " + std::to_string(FORM_MAX_POSITIONS) + ")");
    }
  }
}

}  // namespace

void form_pos_read_cb(far_ptr position) { far_wr8(position, emd_read_u8()); }

// Stored: the kind byte, then the positions as a count and one byte each.
void form_el_read_cb(far_ptr element) {
  far_wr8(far_add(element, FML_KIND), emd_read_u8());
  list_read(far_add(element, FML_POSITIONS), 1, codeptr_far(FA_FORM_POS_READ_CB));
}

// Stored: the i16 text offset, then the layouts as a count and elements.
void form_read_cb(far_ptr record) {
  StackMark mark;
  const uint16_t word = stk_alloc(2);
  emd_read(word, 2, 1);
  far_wr16(far_add(record, FMR_TEXT), ds_rd16(word));
  list_read(far_add(record, FMR_LAYOUTS), FORM_LAYOUT_BYTES, codeptr_far(FA_FORM_EL_READ_CB));
}

void form_el_free_cb(far_ptr element) { list_free(far_add(element, FML_POSITIONS), 0); }

void form_free_cb(far_ptr record) { list_free(far_add(record, FMR_LAYOUTS), codeptr_far(FA_FORM_EL_FREE_CB)); }

void form_open() {
  if (ds_rd8(LM_FORM_OPEN) != 0) return;
  const uint16_t h = table_load(LM_FORM_BASE, LM_FORM_EXT, FORMATION_REC_BYTES, FORMATION_ID_BLOCK, TL_FAR | TL_ALL,
                                TC_LIST | TC_TEXTS, make_far(cur_dgroup, LM_FORM_LIST), codeptr_far(FA_FORM_READ_CB),
                                codeptr_far(FA_FORM_FREE_CB));
  if (h == 0) lm_stop_unported("form_open", FORM_LINE_NOT_LOADED);
  form_refuse_long_layouts(h);
  ds_wr16(LM_FORM_HANDLE, h);
  ds_wr8(LM_FORM_OPEN, 1);
}

void form_close() {
  if (ds_rd8(LM_FORM_OPEN) != 0) table_free(form_handle());
  ds_wr8(LM_FORM_OPEN, 0);
}

int16_t form_count() { return table_count(form_handle()); }

far_ptr form_name(int16_t formation) {
  const far_ptr r = form_rec_or_stop(formation, "form_name", FORM_LINE_NAME);
  return table_text(form_handle(), formation, far_rd16(far_add(r, FMR_TEXT)));
}

void form_layout(int16_t formation, uint8_t kind, uint16_t positions_out, uint16_t count_out) {
  const far_ptr layouts = far_add(form_rec_or_stop(formation, "form_layout", LINE_LAYOUT), FMR_LAYOUTS);
  const int16_t n = list_count(layouts);
  far_ptr e = list_first(layouts);
  for (int16_t i = 0; i < n && e != 0; ++i, e = lm_list_next(layouts)) {
    if (far_rd8(far_add(e, FML_KIND)) != kind) continue;
    const far_ptr positions = far_add(e, FML_POSITIONS);
    const int16_t m = list_count(positions);
    far_ptr p = list_first(positions);
    for (int16_t j = 0; j < m && p != 0; ++j, p = lm_list_next(positions))
      ds_wr8(static_cast<uint16_t>(positions_out + static_cast<uint16_t>(j)), far_rd8(p));
    ds_wr8(count_out, static_cast<uint8_t>(m));
    return;
  }
}
