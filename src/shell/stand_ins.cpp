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

void flymenu_run() {
  if (!g_stand_ins.flymenu_run) host_fatal("flymenu_run is not ported");
  g_stand_ins.flymenu_run();
}

void career_menu_run() {
  if (!g_stand_ins.career_menu_run) host_fatal("career_menu_run is not ported");
  g_stand_ins.career_menu_run();
}

int16_t vwhich_run() {
  if (!g_stand_ins.vwhich_run) host_fatal("vwhich_run is not ported");
  return g_stand_ins.vwhich_run();
}

void view_vehicle(int16_t type, uint8_t service, uint8_t note) {
  if (!g_stand_ins.view_vehicle) host_fatal("view_vehicle is not ported");
  g_stand_ins.view_vehicle(type, service, note);
}

void view_ship(uint8_t side) {
  if (!g_stand_ins.view_ship) host_fatal("view_ship is not ported");
  g_stand_ins.view_ship(side);
}

void event_ttm_text_hook() {
  if (!g_stand_ins.event_ttm_text_hook) host_fatal("event_ttm_text_hook is not ported");
  g_stand_ins.event_ttm_text_hook();
}

uint8_t cset_scan(int16_t service, uint16_t day, uint8_t module) {
  if (!g_stand_ins.cset_scan) host_fatal("cset_scan is not ported");
  return g_stand_ins.cset_scan(service, day, module);
}

uint8_t cset_choose(uint8_t flag) {
  if (!g_stand_ins.cset_choose) host_fatal("cset_choose is not ported");
  return g_stand_ins.cset_choose(flag);
}
