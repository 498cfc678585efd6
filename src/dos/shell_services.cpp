// The table of the campaign database's and the mission shell's routines
// that the mains call.
#include "dos/shell_services.h"

#include "core/host/host.h"

namespace {

// Every wrapper below looks its routine up here at the moment of the call, so a new table takes
// effect from the next call on. The members start out null, and a wrapper called before anything
// is installed stops the game with its message.
shell_services g_table;

}  // namespace

// The whole table is replaced, not merged: a member left null in the new table is unavailable even
// if the old one had it. The old table is copied out before the assignment, because the return
// value would otherwise be the new one.
shell_services shell_services_set(const shell_services& table) {
  const shell_services old = g_table;
  g_table = table;
  return old;
}

void shell_data_load() {
  // The test comes before the call because calling a null function pointer is undefined; the fatal
  // message names the routine instead.
  if (!g_table.shell_data_load) host_fatal("shell_data_load is not ported");
  g_table.shell_data_load();
}

void shell_data_save() {
  if (!g_table.shell_data_save) host_fatal("shell_data_save is not ported");
  g_table.shell_data_save();
}

void sim_in_build_write() {
  if (!g_table.sim_in_build_write) host_fatal("sim_in_build_write is not ported");
  g_table.sim_in_build_write();
}

void script_write(uint16_t flag) {
  if (!g_table.script_write) host_fatal("script_write is not ported");
  g_table.script_write(flag);
}

void air_close() {
  if (!g_table.air_close) host_fatal("air_close is not ported");
  g_table.air_close();
}

void ace_close() {
  if (!g_table.ace_close) host_fatal("ace_close is not ported");
  g_table.ace_close();
}

void station_close() {
  if (!g_table.station_close) host_fatal("station_close is not ported");
  g_table.station_close();
}

void ord_close() {
  if (!g_table.ord_close) host_fatal("ord_close is not ported");
  g_table.ord_close();
}

void shell_main_menu() {
  // The message gives the table member's name, without the shell_ prefix, so a stop here reads
  // "main_menu is not ported".
  if (!g_table.main_menu) host_fatal("main_menu is not ported");
  g_table.main_menu();
}

void shell_sim_end() {
  if (!g_table.sim_end) host_fatal("sim_end is not ported");
  g_table.sim_end();
}

void shell_screens_load() {
  if (!g_table.screens_load) host_fatal("screens_load is not ported");
  g_table.screens_load();
}

void shell_lm_fonts_load() {
  if (!g_table.lm_fonts_load) host_fatal("lm_fonts_load is not ported");
  g_table.lm_fonts_load();
}

void shell_parts_load() {
  if (!g_table.parts_load) host_fatal("parts_load is not ported");
  g_table.parts_load();
}

void shell_scr_init() {
  if (!g_table.scr_init) host_fatal("scr_init is not ported");
  g_table.scr_init();
}

void shell_pref_apply_all() {
  if (!g_table.pref_apply_all) host_fatal("pref_apply_all is not ported");
  g_table.pref_apply_all();
}

void plate_buf_alloc() {
  if (!g_table.plate_buf_alloc) host_fatal("plate_buf_alloc is not ported");
  g_table.plate_buf_alloc();
}

void plate_buf_free() {
  if (!g_table.plate_buf_free) host_fatal("plate_buf_free is not ported");
  g_table.plate_buf_free();
}

void shell_dialogs_init() {
  if (!g_table.dialogs_init) host_fatal("dialogs_init is not ported");
  g_table.dialogs_init();
}

void shell_best_career_insert() {
  if (!g_table.best_career_insert) host_fatal("best_career_insert is not ported");
  g_table.best_career_insert();
}

void shell_pilot_store() {
  if (!g_table.pilot_store) host_fatal("pilot_store is not ported");
  g_table.pilot_store();
}

void shell_please_wait() {
  if (!g_table.please_wait) host_fatal("please_wait is not ported");
  g_table.please_wait();
}

void shell_screen_show(int16_t number, int16_t a, int16_t b) {
  if (!g_table.screen_show) host_fatal("screen_show is not ported");
  g_table.screen_show(number, a, b);
}

void shell_real_apply_preset(uint16_t dst, int16_t index) {
  // realism_load comes here with index 0 when its file yields no bytes, so this member must be
  // installed before a realism file that may be missing is loaded.
  if (!g_table.real_apply_preset) host_fatal("real_apply_preset is not ported");
  g_table.real_apply_preset(dst, index);
}
