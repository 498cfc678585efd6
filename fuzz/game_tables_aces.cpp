// Fuzz kind "aces": the input is the ace table's module file, loaded by
// ace_open through its read callback after a fixed ace file (two entries
// in the posting table). A load either stops with a report (the driver
// catches it) or gives a table of at most 127 ids and 66 aces a side; then
// every accessor runs over every id and a sweep of days, and the pick
// lists are built for every service, slot and flag and walked.
#include <cstdint>
#include <string>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/record_table.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "game_tables.h"
#include "kit/kit_lm_aces.h"

namespace {

constexpr uint16_t FGA_QS_CMP = 0x7F00, FGA_QS_WIDTH = 0x7F04;
constexpr uint16_t FGA_DAY_STEP = 97;

void fga_put_str(uint16_t off, const char* s) {
  for (uint16_t i = 0;; ++i) {
    ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
    if (s[i] == 0) break;
  }
}

// The pick lists sort with the DOS library's qsort, whose two variables
// the shell's layout does not place: a layout of this kind's own.
const layout_table* fga_layout() {
  static layout_table t = [] {
    layout_table l{};
    l.name = "lm";
    l.var_off[G_Uqs_cmp] = FGA_QS_CMP;
    l.var_known[G_Uqs_cmp] = true;
    l.var_off[G_Uqs_width] = FGA_QS_WIDTH;
    l.var_known[G_Uqs_width] = true;
    return l;
  }();
  return &t;
}

struct FgaLayout {
  const layout_table* saved = prog_layout;
  FgaLayout() { prog_layout = fga_layout(); }
  ~FgaLayout() { prog_layout = saved; }
};

void fga_texts(far_ptr p) {
  if (p != 0) fuzz_check(fuzz_game_tables_in_block(p, 1), "a name inside its text block");
}

void fga_lists() {
  for (int16_t service = -1; service <= 11; ++service)
    for (int16_t slot = 0; slot < ACELIST_SLOTS; ++slot)
      for (uint8_t fixed = 0; fixed <= 1; ++fixed)
        for (uint8_t exact = 0; exact <= 1; ++exact) {
          acelist_build(service, slot, fixed, exact);
          acelist_select(slot);
          const auto rows = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_ACELIST_COUNTS + 2 * slot)));
          fuzz_check(rows >= 0 && rows <= ACELIST_ROWS, "a pick list of at most 70 rows");
          for (int16_t r = 0; r < rows; ++r) {
            const int16_t id = acelist_id(r);
            if (fixed == 0 || r >= ACELIST_FIXED_ROWS) fuzz_check(ace_valid(id) == 1, "a listed ace has a record");
          }
          const int16_t enabled = acelist_enabled_count();
          for (int16_t n = 0; n < enabled; ++n) acelist_code(n);
          if (rows > ACELIST_FIXED_ROWS) acelist_disable(static_cast<int16_t>(acelist_id(rows - 1) + 4), slot);
        }
}

}  // namespace

void fuzz_game_tables_aces(const uint8_t* data, size_t n) {
  FgaLayout layout;
  fuzz_game_tables_file(data, n);
  fga_put_str(LM_ACE_BASE, "ACE");
  fga_put_str(LM_ACE_EXT, "DAT");
  fga_put_str(LM_ACEFILE_BASE, "ACEF");
  fga_put_str(LM_ACEFILE_EXT, "DAT");
  fuzz_game_tables_named_file("ACEF.DAT", kit::ace_file(kit::LMA_SPARE_COUNT, kit::lma_posting_table()));
  ds_wr8(LM_ACES_LOADED, 0);
  // A table whose loader fails is ace_open's own report (line 318), which
  // the driver does not take from a kind: such a load is found first with
  // the same arguments (the file keeps its name for the second load).
  const uint16_t probe = table_load(LM_ACE_BASE, LM_ACE_EXT, ACE_REC_BYTES, ACE_ID_BLOCK, TL_FAR | TL_ALL,
                                    TC_LIST | TC_TEXTS, make_far(cur_dgroup, LM_ACE_LIST),
                                    codeptr_far(FA_ACE_READ_CB), codeptr_far(FA_ACE_FREE_CB));
  if (probe == 0) return;
  table_free(probe);
  ace_open();
  const int16_t count = ace_count();
  fuzz_check(count <= ACE_MAX_IDS, "at most 127 ids");
  fga_lists();
  for (int16_t id = 0; id < count; ++id) {
    if (ace_valid(id) == 0) continue;
    fga_texts(ace_name(id));
    fga_texts(ace_short_name(id));
    ace_link(id);
    ace_has_successor(id);
    ace_kills(id);
    ace_service(id);
    ace_duel_player_type(id);
    ace_duel_date(id);
    for (uint32_t day = 0; day <= 0xFFFF; day += FGA_DAY_STEP) {
      const auto d = static_cast<uint16_t>(day);
      const int16_t status = ace_status(id, d);
      const int16_t squadron = ace_squadron(id, d);
      if (status != 0) fuzz_check(squadron == -1, "a squadron only with status 0");
      // An index beyond the posting table is the dated lists' report.
      if (status == 1) {
        ace_posting_station(id, d);
        ace_posting_aircraft(id, d);
      }
      const uint16_t first = ace_first_posting_date(id, d, static_cast<uint16_t>(d + FGA_DAY_STEP));
      if (first != 0) fuzz_check(first >= d, "a first posting inside the range");
    }
  }
  ace_close();
}

void fuzz_game_tables_aces_seeds(const std::string& dir) {
  const auto aces = kit::lma_aces();
  fuzz_write_seed(dir, "aces_mini", "", kit::ace_module_file(aces[0]));
  fuzz_write_seed(dir, "aces_module2", "", kit::ace_module_file(aces[2]));
  fuzz_write_seed(dir, "aces_empty", "", kit::ace_module_file({}));
}
