// The once-only set-up of the mission shell: the default realism settings
// into the realism block, then every screen's initialiser in the order the
// screens depend on (the dialogs first, whose hotspot tables the later
// screens reuse).
#include "shell/once.h"

#include "dos/shell_files.h"
#include "shell/lm_start.h"

namespace {

shell_once_inits g_once_inits;

void once_run(void (*f)()) {
  if (f != nullptr) f();
}

}  // namespace

shell_once_inits shell_once_inits_set(const shell_once_inits& table) {
  const shell_once_inits old = g_once_inits;
  g_once_inits = table;
  return old;
}

shell_once_inits shell_once_inits_get() { return g_once_inits; }

void dialogs_init() {
  realism_load(LM_REAL_DEFAULT_NAME, LM_REAL_SINGLE);
  const shell_once_inits& t = g_once_inits;
  once_run(t.choose_init);
  once_run(t.entry_init);
  once_run(t.lbox_init);
  once_run(t.pick_init);
  once_run(t.camp_init);
  once_run(t.aw_load_ttms);
  once_run(t.mm_init);
  once_run(t.career_init);
  once_run(t.nw_init);
  once_run(t.pr_init);
  once_run(t.best_init);
  once_run(t.events_init_fonts);
  once_run(t.fm2_links_init);
  once_run(t.brief_init);
  once_run(t.bm_init);
  once_run(t.pf_init);
  once_run(t.fd_init);
}
