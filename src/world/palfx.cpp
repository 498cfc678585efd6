// The per-frame palette effects of the flight program.
#include "world/palfx.h"

#include "core/host/host.h"
#include "core/layout.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "gfx/pal_fx.h"
#include "world/fixed_math.h"
#include "world/horizon.h"
#include "world/palfx_test.h"
#include "world/sky_clock.h"
#include "world/sky_draw.h"

// Turns the state of the flight into palette effect levels once per frame. paltrick_load creates
// the effects and fills them from a file, palette_effects_init sets their first levels and the
// remembered values, and palfx_frame then reads altitude, weather, cloud and glare, sets the
// effects and calls update. The PFX_LAST_ values in the data segment hold what was last applied,
// so unchanged inputs cause no new set. Effect calls go through the palfx_seam table of functions,
// which can be replaced.
palfx_seams palfx_real_seams() {
  return {pal_fx_create, pal_fx_add,    pal_fx_set,   pal_fx_reset_levels,
          pal_fx_update, darkness_lerp, sun_in_cloud, kv_sun_glare_6964};
}
palfx_seams palfx_seam = palfx_real_seams();

namespace {

void set(uint16_t i, uint8_t enable, int16_t target) { palfx_seam.set(i, enable, target); }

[[noreturn]] void paltrick_failed(uint16_t name) {
  host_fatal("paltrick_load: assertion at line %u for %s (the module name is not ported)", PALTRICK_LINE,
             dos_path_copy(name).c_str());
}

int32_t eye_altitude() {
  // Two near pointers are followed: the view record holds the offset of the eye record, which
  // holds the 32-bit altitude.
  const uint16_t view = ds_rd16(KV_VIEW);
  const uint16_t eye = ds_rd16(static_cast<uint16_t>(view + VIEW_EYE));
  return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(eye + EYE_ALTITUDE)));
}

void sky_args_clear() {
  ds_wr8(DECK_BELOW_MID, 0);
  ds_wr16(DECK_SKY_ARG1, SKY_ARG_LIGHT);
  ds_wr16(DECK_SKY_ARG2, SKY_ARG_GROUND);
  ds_wr16(SKY_BANDS_ON, 1);
}

void darkness_effects() {
  const int16_t d = palfx_seam.darkness_lerp(0, PFX_DARK_FULL);
  // A remembered FFFFh reads as -1, which no level from 0 to PFX_DARK_FULL equals, so storing it
  // forces the work below.
  if (d == static_cast<int16_t>(ds_rd16(PFX_LAST_DARKNESS))) return;
  // Rescales darkness to the PFX_FULL range: half of PFX_DARK_FULL gives half of PFX_FULL. The day
  // level below is the remainder, held at 0 or more.
  const int16_t f = ldiv_sat(int32_t{d} * PFX_FULL, PFX_DARK_FULL);
  set(PFX_DARK, 1, d);
  set(PFX_DARK_HALF, 1, static_cast<int16_t>(d >> 1));
  const int32_t day = int32_t{PFX_FULL} - f;
  const auto day_level = static_cast<int16_t>(day < 0 ? 0 : day);
  set(PFX_DAY_A, 1, day_level);
  set(PFX_DAY_B, 1, day_level);
  // Each branch also switches off the effects of the other, so none stays on when the weather
  // changes.
  if (overcast()) {
    set(PFX_DARK_OVERCAST_F, 1, f);
    set(PFX_DARK_OVERCAST_D, 1, d);
    set(PFX_DARK_CLEAR, 0, 0);
  } else {
    set(PFX_DARK_CLEAR, 1, f);
    set(PFX_DARK_OVERCAST_F, 0, 0);
    set(PFX_DARK_OVERCAST_D, 0, 0);
  }
  ds_wr16(PFX_LAST_DARKNESS, static_cast<uint16_t>(d));
}

}  // namespace

int16_t overcast() { return ds_rd8(KV_OVERCAST) != 0 && ds_rd8(KV_REALISM_WEATHER) != 0 ? 1 : 0; }

void paltrick_load() {
  palfx_seam.create(PALFX_COUNT, ds_rd32(KV_BASE_PAL));
  // res_name and the file buffer take space below this mark; restoring dg_sp at the end releases
  // it. The failure path never returns and needs no restore.
  const uint16_t saved = dg_sp;
  const uint16_t name = res_name(layout_var(G_paltrick_name), layout_var(G_paltrick_kind));
  const uint16_t h = my_fopen(name, KV_READ_MODE);
  if (h == 0) paltrick_failed(name);
  const uint16_t temp = stk_alloc(PALTRICK_BYTES);
  // A short file stops as a missing one does: nothing of the temporary
  // that the file did not fill reaches the effects.
  if (my_fread(temp, PALETTE_EFFECT_BYTES, PALFX_COUNT, h) != PALFX_COUNT) {
    my_fclose(h);
    paltrick_failed(name);
  }
  for (uint16_t i = 0; i < PALFX_COUNT; ++i)
    palfx_seam.add(static_cast<uint16_t>(temp + PALETTE_EFFECT_BYTES * i), i);
  my_fclose(h);
  dg_sp = saved;
}

void palette_effects_init() {
  set(PFX_DARK, 0, 0);
  set(PFX_DAY_A, 1, PFX_FULL);
  set(PFX_DAY_B, 1, PFX_DAY_B_START);
  set(PFX_IN_DECK, 0, 0);
  set(PFX_IN_CLOUD, 0, PFX_KEEP_TARGET);
  set(PFX_SUN_HIDDEN, 0, PFX_KEEP_TARGET);
  set(PFX_GLARE, 0, 0);
  set(PFX_GLOAD, 0, 0);
  set(PFX_UNUSED, 0, PFX_KEEP_TARGET);
  palfx_seam.reset_levels();
  sky_args_clear();
  ds_wr16(DECK_POSITION, 2);
  ds_wr16(PFX_SUN_LEVEL, 0);
  ds_wr8(PFX_LAST_SUN_HIDDEN, 0);
  ds_wr8(PFX_LAST_IN_CLOUD, 0);
  ds_wr8(KV_IN_CLOUD, 0);
  // FFh here and FFFFh below are values the first frame should not meet, so it treats weather and
  // darkness as changed.
  ds_wr8(PFX_LAST_WEATHER, 0xFF);
  ds_wr16(PFX_LAST_DARKNESS, 0xFFFF);
  ds_wr16(KV_GLOAD_LEVEL, 0);
}

void palfx_frame() {
  const int32_t alt = eye_altitude();
  set(PFX_GLOAD, 1, static_cast<int16_t>(ds_rd16(KV_GLOAD_LEVEL)));

  const uint8_t weather = ds_rd8(KV_REALISM_WEATHER);
  if (weather != ds_rd8(PFX_LAST_WEATHER)) {
    ds_wr8(PFX_LAST_WEATHER, weather);
    if (weather == 0) {
      // With weather off, overcast() is 0 and the deck branch no longer runs, so its sky arguments
      // and effect are reset here.
      sky_args_clear();
      set(PFX_IN_DECK, 0, 0);
    }
    // Must precede darkness_effects: its choice between overcast and clear depends on the weather
    // setting, yet it returns early while the darkness is the same.
    ds_wr16(PFX_LAST_DARKNESS, 0xFFFF);
  }

  darkness_effects();

  int16_t sun_hidden = 0, glare = 0;
  if (overcast()) {
    // Position 0 is below the deck, 1 inside and 2 above.
    int16_t position = 2, w = 0;
    if (alt <= DECK_BOTTOM - 1) {
      position = 0;
    } else if (alt <= DECK_TOP) {
      position = 1;
      const int32_t off = alt < DECK_MIDDLE ? DECK_MIDDLE - alt : alt - DECK_MIDDLE;
      // The effect grows by 8 for each altitude unit in from the edge: 10 units give 80, unless
      // PFX_DECK_MAX caps it. At off = DECK_HALF it is 0.
      const int32_t level = 8 * (DECK_HALF - off);
      w = static_cast<int16_t>(level > PFX_DECK_MAX ? PFX_DECK_MAX : level);
    }
    ds_wr16(DECK_POSITION, static_cast<uint16_t>(position));
    ds_wr8(DECK_BELOW_MID, alt < DECK_MIDDLE ? 1 : 0);
    ds_wr16(DECK_SKY_ARG2, SKY_ARG_GROUND);
    ds_wr16(DECK_SKY_ARG1, SKY_ARG_LIGHT);
    ds_wr16(SKY_BANDS_ON, 1);
    // The defaults just written hold for neither half in full: below the middle the first argument
    // turns dark and the bands go off, from the middle up the second turns light.
    if (alt < DECK_MIDDLE) {
      ds_wr16(DECK_SKY_ARG1, SKY_ARG_DARK);
      ds_wr16(SKY_BANDS_ON, 0);
    } else {
      ds_wr16(DECK_SKY_ARG2, SKY_ARG_LIGHT);
    }
    set(PFX_IN_DECK, position == 1 ? 1 : 0, w);
    sun_hidden = palfx_seam.sun_in_cloud(SUN_CLOUD_RANGE);
    glare = palfx_seam.sun_glare();
    // From under the deck the sun causes no glare.
    if (alt <= DECK_BOTTOM - 1) glare = 0;
    if (position == 1) {
      set(PFX_GLARE, 1, 0);
      // Inside the deck the frame ends here with glare at 0. The sun-hidden state is left as
      // remembered and compared again once the eye is out.
      palfx_seam.update(0);
      return;
    }
  } else {
    const uint8_t in_cloud = ds_rd8(KV_IN_CLOUD);
    // Set on a change alone; PFX_KEEP_TARGET is passed in place of a level.
    if (in_cloud != ds_rd8(PFX_LAST_IN_CLOUD)) {
      set(PFX_IN_CLOUD, in_cloud, PFX_KEEP_TARGET);
      ds_wr8(PFX_LAST_IN_CLOUD, in_cloud);
    }
    sun_hidden = palfx_seam.sun_in_cloud(SUN_CLOUD_RANGE);
    glare = palfx_seam.sun_glare();
  }

  const auto hidden = static_cast<uint8_t>(sun_hidden != 0 ? 1 : 0);
  if (static_cast<uint8_t>(sun_hidden) != ds_rd8(PFX_LAST_SUN_HIDDEN)) {
    const int16_t level = hidden ? PFX_SUN_HIDDEN_LEVEL : 0;
    set(PFX_SUN_HIDDEN, hidden, level);
    ds_wr16(PFX_SUN_LEVEL, static_cast<uint16_t>(level));
    ds_wr8(PFX_LAST_SUN_HIDDEN, static_cast<uint8_t>(sun_hidden));
  }
  // Glare stays enabled with target 0 when it is turned off in the settings or the sun is hidden.
  if (ds_rd8(KV_REALISM_GLARE) == 0 || hidden)
    set(PFX_GLARE, 1, 0);
  else
    set(PFX_GLARE, 1, glare);
  // Comes last so that the update sees all levels set in this frame.
  palfx_seam.update(0);
}

// For changes that leave the darkness equal, such as a new KV_OVERCAST: the next frame sets the
// darkness effects again.
void palfx_force() { ds_wr16(PFX_LAST_DARKNESS, 0xFFFF); }

void palfx_delta_table_body(int16_t level) { pal_fx_build_delta(level); }
