// The table of the shell's routines that later modules bring.
#include "shell/stand_ins.h"

#include "core/host/host.h"

namespace {

shell_stand_ins g_stand_ins;

}  // namespace

shell_stand_ins shell_stand_ins_set(const shell_stand_ins& table) {
  const shell_stand_ins old = g_stand_ins;
  g_stand_ins = table;
  return old;
}

void shell_snapshot() {
  if (!g_stand_ins.snapshot) host_fatal("snapshot is not ported");
  g_stand_ins.snapshot();
}

void pref_toggle(int16_t n) {
  if (!g_stand_ins.pref_toggle) host_fatal("pref_toggle is not ported");
  g_stand_ins.pref_toggle(n);
}

void flymenu_run() {
  if (!g_stand_ins.flymenu_run) host_fatal("flymenu_run is not ported");
  g_stand_ins.flymenu_run();
}

void career_menu_run() {
  if (!g_stand_ins.career_menu_run) host_fatal("career_menu_run is not ported");
  g_stand_ins.career_menu_run();
}

uint8_t fly_for_choose(int16_t kind) {
  if (!g_stand_ins.fly_for_choose) host_fatal("fly_for_choose is not ported");
  return g_stand_ins.fly_for_choose(kind);
}

void prefs_screen() {
  if (!g_stand_ins.prefs_screen) host_fatal("prefs_screen is not ported");
  g_stand_ins.prefs_screen();
}

void event_ttm_text_hook() {
  if (!g_stand_ins.event_ttm_text_hook) host_fatal("event_ttm_text_hook is not ported");
  g_stand_ins.event_ttm_text_hook();
}
