// What the mains of the intro and the mission shell call of the campaign
// database and the mission shell's screens. Those groups live above the
// platform: they hand their routines down through this table when they are
// built in; until then each routine stops the game with "... is not
// ported". Tests put recording fakes in the same way.
#pragma once

#include <cstdint>

struct shell_services {
  // Campaign database and mission generator.
  void (*shell_data_load)() = nullptr;
  void (*shell_data_save)() = nullptr;
  void (*sim_in_build_write)() = nullptr;
  void (*script_write)(uint16_t flag) = nullptr;
  void (*air_close)() = nullptr;
  void (*ace_close)() = nullptr;
  void (*station_close)() = nullptr;
  void (*ord_close)() = nullptr;
  // Mission shell.
  void (*main_menu)() = nullptr;
  void (*sim_end)() = nullptr;
  void (*screens_load)() = nullptr;
  void (*lm_fonts_load)() = nullptr;
  void (*parts_load)() = nullptr;
  void (*scr_init)() = nullptr;
  void (*pref_apply_all)() = nullptr;
  void (*plate_buf_alloc)() = nullptr;
  void (*plate_buf_free)() = nullptr;
  void (*dialogs_init)() = nullptr;
  void (*best_career_insert)() = nullptr;
  void (*pilot_store)() = nullptr;
  void (*please_wait)() = nullptr;
  void (*screen_show)(int16_t number, int16_t a, int16_t b) = nullptr;
  void (*real_apply_preset)(uint16_t dst, int16_t index) = nullptr;
};

// The shell's screens_load, scr_init, screen_show, lm_fonts_load,
// parts_load, pref_apply_all, dialogs_init, please_wait, main_menu,
// sim_end, pilot_store, best_career_insert and real_apply_preset keep their DOS
// names in the shell's own folder; the mains and the platform reach them
// through the same names with the prefix shell_ (shell_screens_load ...
// shell_best_career_insert, shell_real_apply_preset).

// Installs the table (a null member stops with "<name> is not ported" when
// called); returns the table it replaced, for putting back.
shell_services shell_services_set(const shell_services& table);

void shell_data_load();
void shell_data_save();
void sim_in_build_write();
void script_write(uint16_t flag);
void air_close();
void ace_close();
void station_close();
void ord_close();
void shell_main_menu();
void shell_sim_end();
void shell_screens_load();
void shell_lm_fonts_load();
void shell_parts_load();
void shell_scr_init();
void shell_pref_apply_all();
void plate_buf_alloc();
void plate_buf_free();
void shell_dialogs_init();
void shell_best_career_insert();
void shell_pilot_store();
void shell_please_wait();
void shell_screen_show(int16_t number, int16_t a, int16_t b);
void shell_real_apply_preset(uint16_t dst, int16_t index);
