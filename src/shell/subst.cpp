// The texts of the "%" letters of flowed text: the current pilot's name,
// the game day, strings of group 0 chosen by the pilot's service, and the
// names of the medal, rank, ace, squadron, campaign, aircraft and station
// of the moment. Names that come from a table opened only for the lookup
// are copied into the shell's substitution buffer, cut to fit it (its 30
// bytes end at the next cell, DS:4418h).
#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/calendar.h"
#include "campaign/campaigns.h"
#include "campaign/medals.h"
#include "campaign/ranks.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "dos/shell_services.h"
#include "shell/lm_start.h"

namespace {

far_ptr subst_ds(uint16_t off) { return make_far(cur_dgroup, off); }
// A near name of the data segment; a null one stays null.
far_ptr subst_near(uint16_t off) { return off != 0 ? subst_ds(off) : 0; }

int16_t subst_byte(uint16_t cell) { return static_cast<int16_t>(ds_rd8(cell)); }
int16_t subst_word(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }

// The name copied into the buffer: at most 29 characters and a NUL. A null
// name gives an empty text.
far_ptr subst_copy(far_ptr name) {
  uint16_t n = 0;
  if (name != 0)
    for (; n + 1 < LM_SUBST_BUF_BYTES; ++n) {
      const uint8_t c = far_rd8(far_add(name, n));
      if (c == 0) break;
      ds_wr8(static_cast<uint16_t>(LM_SUBST_BUF + n), c);
    }
  ds_wr8(static_cast<uint16_t>(LM_SUBST_BUF + n), 0);
  return subst_ds(LM_SUBST_BUF);
}

far_ptr subst_string(int16_t i) { return strings_get(0, i); }

}  // namespace

far_ptr display_subst(int16_t letter) {
  far_ptr r = 0;
  switch (letter) {
    case 'a': r = subst_ds(LM_PILOT_NAME); break;
    case 'b': r = date_text(ds_rd16(LM_SUBST_DAY), LM_SUBST_BUF); break;
    case 'e': r = subst_string(subst_byte(LM_SUBST_SERVICE)); break;
    case 'f': {
      const uint8_t f = ds_rd8(LM_SUBST_F_FLAGS);
      r = subst_string((f & SUBST_F_BIT_A) != 0   ? SUBST_F_STR_A
                       : (f & SUBST_F_BIT_B) != 0 ? SUBST_F_STR_B
                                                  : SUBST_F_STR_ELSE);
      break;
    }
    case 'g': r = subst_string(static_cast<int16_t>(subst_byte(LM_SUBST_G_INDEX) + SUBST_G_BASE)); break;
    case 'h': r = subst_near(medal_name(subst_byte(LM_SUBST_MEDAL))); break;
    case 'i': r = subst_near(rank_name(static_cast<int8_t>(ds_rd8(LM_SUBST_RANK)))); break;
    case 'j':
      ace_open();
      r = subst_copy(ace_name(subst_byte(LM_SUBST_ACE)));
      ace_close();
      break;
    case 'p': r = squad_name(subst_word(LM_SUBST_SQUAD)); break;
    case 'q': r = campaign_name(subst_word(LM_SUBST_CAMPAIGN)); break;
    case 'u': r = ac_name(subst_word(LM_SUBST_AIRCRAFT)); break;
    case 'v': r = subst_string(static_cast<int16_t>(subst_byte(LM_SUBST_SERVICE) + SUBST_V_BASE)); break;
    case 'w':
      stattxt_open();
      r = subst_copy(station_name(subst_word(LM_SUBST_STATION)));
      stattxt_close();
      break;
    case 'x': r = subst_string(static_cast<int16_t>(subst_byte(LM_SUBST_ACE) + SUBST_X_BASE)); break;
    default: break;
  }
  // A lookup that found nothing gives the unknown letter's text, never null.
  return r != 0 ? r : subst_ds(LM_SUBST_DEFAULT);
}
