// The game's table of the routines the flight program's run time calls
// elsewhere: each routine under its own name, and for the routines not
// built yet a stand-in that stops the game naming the routine.
#include "flight/kv_seam.h"

#include "core/host/host.h"
#include "core/prog.h"
#include "dos/flight_input.h"
#include "dos/kv_main.h"
#include "dos/kv_memory.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/res_name.h"
#include "dos/res_screen.h"
#include "dos/timer.h"
#include "flight/advice.h"
#include "flight/controls_map.h"
#include "flight/data_files.h"
#include "flight/dialog_kit.h"
#include "flight/director.h"
#include "flight/flight_camera.h"
#include "flight/flight_loop.h"
#include "flight/frame_draw.h"
#include "flight/input_devices.h"
#include "flight/input_poll.h"
#include "flight/mission_goals.h"
#include "flight/messages.h"
#include "flight/mission_outcome.h"
#include "flight/quit_prompt.h"
#include "flight/realism_percent.h"
#include "flight/result_record.h"
#include "flight/score_credit.h"
#include "flight/sim_runtime.h"
#include "flight/sim_step.h"
#include "flight/sliders.h"
#include "flight/str_pool.h"
#include "flight/tape_files.h"
#include "flight/tape_reader.h"
#include "flight/tape_writer.h"
#include "flight/time_base.h"
#include "flight/vcr_frame.h"
#include "flight/vcr_play.h"
#include "flight/vcr_tape_ops.h"
#include "flight/vcr_trace.h"
#include "flight/vcr_world.h"
#include "flight/view_input.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/pages.h"
#include "gfx/pal.h"
#include "gfx/pal_fx.h"
#include "sim/attack_data.h"
#include "sim/attack_plan.h"
#include "sim/bombs.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/bullets.h"
#include "sim/clouds.h"
#include "sim/damage_apply.h"
#include "sim/damage_load.h"
#include "sim/damage_zones.h"
#include "sim/death.h"
#include "sim/dogfight_states.h"
#include "sim/drop_tanks.h"
#include "sim/elements.h"
#include "sim/flak.h"
#include "sim/flight_tasks.h"
#include "sim/formations.h"
#include "sim/g_load.h"
#include "sim/game_rng.h"
#include "sim/gunnery.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/impact_effects.h"
#include "sim/landing_guidance.h"
#include "sim/manoeuvres.h"
#include "sim/near_grid.h"
#include "sim/objects.h"
#include "sim/ordnance.h"
#include "sim/parachutes.h"
#include "sim/plane_fly.h"
#include "sim/range.h"
#include "sim/recorder_services.h"
#include "sim/rockets.h"
#include "sim/scenario_build.h"
#include "sim/scenario_scan.h"
#include "sim/ship_brains.h"
#include "sim/surface_impacts.h"
#include "sim/tactics.h"
#include "sim/targets.h"
#include "sim/torpedoes.h"
#include "sim/waypoints.h"
#include "sound/sx_manager.h"
#include "world/area_file.h"
#include "world/fx_pool.h"
#include "world/ground.h"
#include "world/horizon.h"
#include "world/macros.h"
#include "world/orient.h"
#include "world/palfx.h"
#include "world/recorder_services.h"
#include "world/render_scene.h"
#include "world/render_view.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "world/shape_access.h"
#include "world/sky_clock.h"
#include "world/sprite_set.h"

namespace {
// Builds one table of function pointers from the entries in kv_seam.def and serves it to callers
// through a single live copy. The list is expanded at compile time into a constant, which then
// initialises both the changeable table and the read-only default. Callers fetch the live table by
// reference, so an entry replaced there takes effect for every later call through it, until a
// reset copies the default back over it.
template <class... T>
constexpr void unused(const T&...) {}

constexpr kv_seam_t seam_table = {
#define KV_SEAM(name, R, P, A) &::name,
#define KV_SEAM_TODO(name, R, P, A) [] P -> R {    \
    unused A;                                                      \
    host_fatal("%s is not ported", #name);                         \
  },
#include "flight/kv_seam.def"
#undef KV_SEAM
#undef KV_SEAM_TODO
};

// constinit makes the compiler reject any run-time initialisation, so the table is already filled
// when start-up initialisers in other files run.
constinit kv_seam_t g_seam = seam_table;
}  // namespace

// A const at namespace scope would be private to this file; the extern declaration in the header
// gives it external linkage.
const kv_seam_t kv_seam_default = seam_table;

// The reference stays valid across a reset, because only the contents of the table change.
kv_seam_t& kv_seam() { return g_seam; }
// Copies the whole struct, so it undoes every replaced entry at once, not just the latest.
void kv_seam_reset() { g_seam = kv_seam_default; }
