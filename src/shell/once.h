// The once-only set-up of the mission shell's screens (module once):
// dialogs_init runs each screen's initialiser in a fixed order after the
// default realism settings are read. The screens that bring those
// initialisers are built in later modules; until then each is an empty
// entry of this table, which does nothing when called. A module that
// builds one installs it; tests put recording fakes in the same way.
#pragma once

#include <cstdint>

struct shell_once_inits {
  void (*choose_init)() = nullptr;
  void (*entry_init)() = nullptr;
  void (*lbox_init)() = nullptr;
  void (*pick_init)() = nullptr;
  void (*camp_init)() = nullptr;
  void (*aw_load_ttms)() = nullptr;
  void (*mm_init)() = nullptr;
  void (*career_init)() = nullptr;
  void (*nw_init)() = nullptr;
  void (*pr_init)() = nullptr;
  void (*best_init)() = nullptr;
  void (*events_init_fonts)() = nullptr;
  void (*fm2_links_init)() = nullptr;
  void (*brief_init)() = nullptr;
  void (*bm_init)() = nullptr;
  void (*pf_init)() = nullptr;
  void (*fd_init)() = nullptr;
};

// Installs the table (a null member does nothing when called); returns the
// table it replaced, for putting back.
shell_once_inits shell_once_inits_set(const shell_once_inits& table);
shell_once_inits shell_once_inits_get();
