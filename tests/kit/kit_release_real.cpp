// The synthetic release with the programs' own routines (see
// kit_release_real.h).
#include "kit/kit_release_real.h"

#include <stdexcept>

#include "core/layout.h"
#include "core/prog.h"
#include "dos/lm_main.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_intro.h"
#include "kit/kit_release_shell.h"
#include "kit/kit_release_sound.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_shell_start.h"
#include "kit/kit_snd_prog.h"
#include "shell/screen.h"

namespace kit {

namespace {

// The intro's sound resource: a sound file without records.
constexpr char RLR_INTRO_RESOURCE[] = "KIT.SND";
// The shell's: SND.SX (LM_SND_RES_BASE and _EXT as the mains kit plants them).
constexpr char RLR_SHELL_RESOURCE[] = "SND.SX";

std::string rlr_text(const Bytes& b) { return {b.begin(), b.end()}; }

// The programs' own sound start, then the timer slot it registered at the
// release's address registered at the running layout's too
// (timer_slot_register_here, kit_snd_prog.h).
decltype(main_devices::snd_init) g_rlr_snd_init = nullptr;
int16_t rlr_snd_init(int16_t driver, uint16_t file) {
  const int16_t started = g_rlr_snd_init(driver, file);
  timer_slot_register_here();
  return started;
}

}  // namespace

ReleaseRealTables release_real_tables() { return {release_real_shell_services(), main_devs, platform_devs}; }

ReleaseReal::ReleaseReal(ReleaseGame& g, const ReleaseRealTables& real, const ReleaseRealSpec& setup)
    : g_(g), setup_(setup) {
  if (setup.sound && !setup.player) throw std::invalid_argument("release real: the sound needs the player");
  release_use_real(real.shell, {&shell_services::shell_data_load, &shell_services::shell_data_save,
                                &shell_services::main_menu});
  shell_services presets = shell_services_set({});
  presets.real_apply_preset = real.shell.real_apply_preset;
  shell_services_set(presets);
  if (setup.start_up) release_use_real(real.shell, RELEASE_SHELL_START_UP);
  if (setup.player) {
    std::vector<std::pair<std::string, Bytes>> sound;
    if (setup.sound) sound = {{RELEASE_SOUND_FILE, release_sound_file(0)}, {RLR_INTRO_RESOURCE, release_sound_file(0)}};
    release_write_intro_volume(g.dir(), sound);
    const main_devices& d = real.devs;
    main_devs.gfx_init = d.gfx_init;
    main_devs.gfx_flip = d.gfx_flip;
    main_devs.upd_flush = d.upd_flush;
    main_devs.ttm_init = d.ttm_init;
    main_devs.ttm_load = d.ttm_load;
    main_devs.ttm_index = d.ttm_index;
    main_devs.ttm_free = d.ttm_free;
    main_devs.ttm_shutdown = d.ttm_shutdown;
    main_devs.ttm_run = d.ttm_run;
    platform_devs.gfx_restore_text = real.platform.gfx_restore_text;
    g.on_intro_start = [this] {
      intro_ = std::make_unique<ReleaseIntro>(g_.dir());
      if (setup_.sound) intro_sound_ = std::make_unique<ReleaseSound>(intro_->prog(), PROG_INTRO, RELEASE_SOUND_FILE);
    };
  }
  if (setup.sound) {
    g_rlr_snd_init = real.devs.snd_init;
    main_devs.snd_init = rlr_snd_init;
    main_devs.snd_load_resource = real.devs.snd_load_resource;
    main_devs.snd_play = real.devs.snd_play;
    main_devs.snd_disable = real.devs.snd_disable;
    platform_devs = real.platform;
  }
}

ReleaseReal::~ReleaseReal() = default;

std::string ReleaseReal::realism() {
  std::string b;
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<char>(0x30 + 3 * i));
  return b;
}

void ReleaseReal::shell_start(ShellRig& rig, const ShellLook& look) {
  plant_shell_start_names(rig.lm());
  write_shell_look_files(rig.lm(), look);
  const std::string only = std::string(RELEASE_VOLUME_ONLY) + "/";
  rig.dir().write(only + "REALDEF.DAT", realism());
  if (setup_.sound) {
    if (shell_sound_) {
      // A shell started again (after the flight): the earlier start's
      // sound goes first, and the layout it puts back belongs to the shell
      // that ended, so the running shell's stays in force.
      const layout_table* running = prog_layout;
      shell_sound_.reset();
      prog_layout = running;
    }
    shell_sound_ = std::make_unique<ReleaseSound>(rig.prog(), PROG_LM, RELEASE_SOUND_FILE);
    rig.dir().write(only + RLR_SHELL_RESOURCE, rlr_text(release_sound_file(LM_START_SOUND)));
  }
  rig.dir().write("PAL/P" + std::to_string(SCR_FIXED_PAL1_SCREEN) + ".PAL",
                  rlr_text(pal_file(MainMenuKit::palette(), {})));
  packed_ = release_pack_volume(g_.dir(), RELEASE_SHELL_VOLUME, release_shell_data_folders());
  release_clear_start_up_cells();
}

}  // namespace kit
