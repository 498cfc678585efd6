// Flashes, exhaust flames and smoke puffs at the parts of damaged ships
// and the engine zones of damaged planes, one-frame effects (the puffs
// drift on by their handler), animated through per-part frame counters in
// the damage states.
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "world/flight_services.h"
#include "world/frame_links.h"
#include "world/fx_pool.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/scene_effects.h"
#include "world/shape_access.h"
#include "world/vec_math.h"

namespace {

// Spawns flashes, flames and smoke puffs for the burning parts of each living mover. gun_flashes
// builds one template on the data-segment stack and goes through the mover list, handing each
// object to ship_flashes or plane_flashes. These choose shape, radius and handler part by part,
// place the template with place and spawn it, mostly through spawn_animated. The animation lasts
// between calls in the damage data: a frame counter per part in the state, and flag bits in the
// model's part records. As the template is shared, each part must set afresh what an earlier one
// may have changed.
int16_t rdi(uint16_t off) { return s16(ds_rd16(off)); }
far_ptr gf_at(far_ptr p, uint16_t field) { return make_far(far_seg(p), u16(far_off(p) + field)); }

// Object and damage records, as this routine reads them.
constexpr uint16_t OBJ_KIND = 24;
constexpr uint16_t OBJ_ORIENT = 32;
constexpr uint16_t OBJ_DMG_MODEL = 40;
constexpr uint16_t OBJ_DMG_STATE = 42;
constexpr uint16_t PLANE_SMOKE_A = 164;  // i16: the player's engine smoke, entry 0
constexpr uint16_t PLANE_SMOKE_B = 166;  // entry 1
constexpr uint16_t PLANE_VEL = 112;      // 3 x i16: world displacement per frame
constexpr uint16_t DM_PARTS_MASK = 0x000F;
constexpr uint16_t DM_SHIP_NO_MAIN = 0x8000;
constexpr uint16_t DM_ENGINES_MASK = 0x0F00;
constexpr uint16_t DM_ENGINES_TWO = 0x0200;
constexpr uint16_t DM_PUFF_RAISE = 14;   // i16 of the model
constexpr uint16_t DM_SHIP_PARTS = 4;    // 8 bytes each
constexpr uint16_t DM_SHIP_PART_BYTES = 8;
constexpr uint16_t SHIP_PART_FLAGS = 6;
constexpr uint16_t DM_PLANE_ZONES = 16;  // 10 bytes each
constexpr uint16_t DM_PLANE_ZONE_BYTES = 10;
constexpr uint16_t ZONE_COUNTDOWN = 6;
constexpr uint16_t ZONE_FLAGS = 8;
constexpr uint16_t DS_LEVEL = 0;
constexpr uint16_t DS_VALUES = 4;
constexpr uint16_t DS_COUNTERS = 6;
constexpr int16_t SHIP_SINKING_LEVEL = 0x0400;
constexpr int16_t VALUE_ACTIVE = 499;    // above: the part burns
constexpr int16_t VALUE_FLAME = 899;     // above: flames with the smoke
// A smoke value above this leaves the zone's own damage value in charge.
constexpr int16_t PLAYER_SMOKE_MAX = 523;
constexpr int16_t PLAYER_SMOKE_STRONG = 123;
constexpr int16_t PUFF_DROP = 256;
constexpr int16_t PUFF_DELAY = 200;
constexpr uint16_t PUFF_DELAY_MASK = 63;
constexpr int16_t FLAME_PITCH = 0x4000;
constexpr uint8_t FLAG_HIT_MAIN = 0x40;  // a hit flash shows its strong shape
constexpr uint8_t FLAG_FLAME_B = 0x80;   // a flame shows its second shape
constexpr uint8_t FLAG_PUFF_STARTED = 0x10;
// The handler's data starts at 32 with the object's offset; the velocity takes 34 to 39 and the
// word 40, which leaves the radius at 42 untouched.
constexpr uint16_t PUFF_VEL = 34;        // 3 x i16 of the puff's handler data
constexpr uint16_t PUFF_WORD = 40;

// The frame's template and what one entry builds in it.
struct flash_ctx {
  // Near offset of the 48-byte template; it is gone once gun_flashes restores dg_sp.
  uint16_t tmpl;
  uint16_t obj;
  uint16_t offset;   // svec scratch: the entry's offset
  uint16_t rotated;  // svec scratch
  uint16_t mat;
  int16_t base;
};

void set_shape(const flash_ctx& c, int16_t shape) { ds_wr16(u16(c.tmpl + FX_SHAPE), u16(shape)); }
int16_t gf_shape_of(const flash_ctx& c) { return rdi(u16(c.tmpl + FX_SHAPE)); }

// The template's position: the object's plus the entry's offset (raised
// by dy) turned by the object's matrix.
void place(const flash_ctx& c, uint16_t offset, int16_t dy) {
  // Copied to scratch first, so that the raise does not alter the offset kept in the model.
  for (uint16_t k = 0; k < SVEC_SIZE; ++k) ds_wr8(u16(c.offset + k), ds_rd8(u16(offset + k)));
  ds_wr16(u16(c.offset + SVEC_Y), u16(rdi(u16(c.offset + SVEC_Y)) + dy));
  vec_rotate(c.offset, c.mat, c.rotated);
  // The turned offset is widened with its sign before the 32-bit addition, so an offset of -5
  // moves the position back by 5.
  for (uint16_t k = 0; k < 3; ++k)
    ds_wr32(u16(c.tmpl + FX_POS + 4 * k),
            ds_rd32(u16(c.obj + FX_POS + 4 * k)) + static_cast<uint32_t>(int32_t{rdi(u16(c.rotated + 2 * k))}));
}

// The common spawn of a set-up effect: its frame counter advanced, the
// entry's flag bits and the shape stepped at the wrap.
void spawn_animated(const flash_ctx& c, uint16_t counter, uint16_t flags) {
  const uint16_t player = ds_rd16(FXS_PLAYER_PLANE);
  if (c.obj == player) {
    const int16_t v = fr_view_get();
    // For the player's own plane only view 1 and views above 5 go on. The return comes before the
    // counter is touched, so the animation stands still in the other views.
    if (v != 1 && v <= 5) return;
  }
  int16_t shape = gf_shape_of(c);
  auto frame = static_cast<uint8_t>(ds_rd8(counter) + 1);
  // Frames run from 0 to the variant count less one: with 4 variants, counter 3 steps to 4, wraps
  // to 0 and moves on to the next shape.
  if (frame > shape_nvariants(shape, 0) - 1) {
    frame = 0;
    // The flag outlives this frame: on later calls plane_flashes starts from the second flame
    // shape, and the flag below makes ship_flashes take the main shape. Both tests need the old
    // shape, so they come before it is stepped.
    if (shape == c.base + FLAME_SHAPE) ds_wr8(flags, ds_rd8(flags) | FLAG_FLAME_B);
    if (shape == c.base + FLASH_SHAPE_HIT) ds_wr8(flags, ds_rd8(flags) | FLAG_HIT_MAIN);
    shape = s16(shape + 1);
    set_shape(c, shape);
  }
  // Stored before the spawn, so the animation advances even when the effect is out of range or the
  // pool is full.
  ds_wr8(counter, frame);
  const far_ptr e = fx_spawn(c.tmpl);
  if (e == 0) return;
  far_wr16(gf_at(e, FX_DATA), c.obj);
  // Offset 18 is the second angle word; it is cleared in the spawned copy only, and the template
  // keeps its own.
  far_wr16(gf_at(e, 18), 0);
  far_wr8(gf_at(e, FX_STATE), frame);
  far_wr8(gf_at(e, u16(FX_STATE + 1)), 0);
}

void ship_flashes(const flash_ctx& c, uint16_t model, uint16_t state) {
  const uint16_t flags = ds_rd16(model);
  const int parts = flags & DM_PARTS_MASK;
  // Moves bits 8 and 9 down to a byte offset into the radius tables, in steps of 8: flags 0200h
  // give 16.
  const auto n = static_cast<uint16_t>((flags >> 5) & 0x18);
  const uint16_t values = ds_rd16(u16(state + DS_VALUES));
  const uint16_t counters = ds_rd16(u16(state + DS_COUNTERS));
  const bool sinking = rdi(u16(state + DS_LEVEL)) == SHIP_SINKING_LEVEL && (flags & DM_SHIP_NO_MAIN) == 0;
  // Drops the lowest bit of the part count, which makes the main part the middle one: 6 parts give
  // index 3, and 7 parts also 3.
  const int main_part = (flags >> 1) & 7;
  for (int i = 0; i < parts; ++i) {
    const uint16_t part = u16(model + DM_SHIP_PARTS + DM_SHIP_PART_BYTES * i);
    const uint16_t pflags = u16(part + SHIP_PART_FLAGS);
    // spawn_animated may have stepped the shape for the part before, so shape and angles start
    // again here.
    set_shape(c, 0);
    for (uint16_t k = 0; k < 6; ++k) ds_wr8(u16(c.tmpl + FX_ANGLES + k), ds_rd8(u16(ds_rd16(FXS_FLASH_ANGLES) + k)));
    // Without a handler the effect is freed by the next fx_run, so it has to be spawned again on
    // each call.
    ds_wr32(u16(c.tmpl + FX_HANDLER), 0);
    place(c, part, 0);
    if (sinking) {
      const bool is_main = i == main_part;
      set_shape(c, s16(c.base + (is_main ? FLASH_SHAPE_MAIN : FLASH_SHAPE_OTHER)));
      ds_wr16(u16(c.tmpl + FX_RADIUS), ds_rd16(u16((is_main ? FXS_FLASH_RADIUS_A : FXS_FLASH_RADIUS_B) + n)));
    } else {
      // Only a ship that is not sinking is judged part by part; a sinking one shows an effect at
      // every part, whatever the values say.
      if (rdi(u16(values + 2 * i)) <= VALUE_ACTIVE) continue;
      set_shape(c, s16(c.base + ((ds_rd8(pflags) & FLAG_HIT_MAIN) != 0 ? FLASH_SHAPE_MAIN : FLASH_SHAPE_HIT)));
      ds_wr16(u16(c.tmpl + FX_RADIUS), ds_rd16(u16(FXS_FLASH_RADIUS + n)));
    }
    spawn_animated(c, u16(counters + i), pflags);
  }
}

void plane_flashes(const flash_ctx& c, uint16_t model, uint16_t state) {
  const uint16_t flags = ds_rd16(model);
  const int parts = flags & DM_PARTS_MASK;
  const uint16_t values = ds_rd16(u16(state + DS_VALUES));
  const uint16_t counters = ds_rd16(u16(state + DS_COUNTERS));
  const bool player = c.obj == ds_rd16(FXS_PLAYER_PLANE);
  const int16_t raise = rdi(u16(model + DM_PUFF_RAISE));
  for (int i = 0; i < parts; ++i) {
    const uint16_t zone = u16(model + DM_PLANE_ZONES + DM_PLANE_ZONE_BYTES * i);
    const uint16_t zflags = u16(zone + ZONE_FLAGS);
    const uint16_t counter = u16(counters + i);
    set_shape(c, 0);
    for (uint16_t k = 0; k < 6; ++k) ds_wr8(u16(c.tmpl + FX_ANGLES + k), ds_rd8(u16(ds_rd16(FXS_FLASH_ANGLES) + k)));
    ds_wr32(u16(c.tmpl + FX_HANDLER), 0);

    int16_t value = rdi(u16(values + 2 * i));
    bool active = value > VALUE_ACTIVE, strong = active;
    // The player's engine 0 always has its own smoke value, engine 1 only when the model's engine
    // bits say two.
    const bool own_engine = player && (i == 0 || (i == 1 && (flags & DM_ENGINES_MASK) == DM_ENGINES_TWO));
    if (own_engine) {
      const int16_t smoke = rdi(u16(c.obj + (i == 0 ? PLANE_SMOKE_A : PLANE_SMOKE_B)));
      // Smoke of 100 makes the zone active but not strong, which leads to flames below; 300 is
      // strong but not above VALUE_FLAME, so it gives puffs alone.
      if (smoke <= PLAYER_SMOKE_MAX) {
        value = smoke;
        active = true;
        strong = smoke > PLAYER_SMOKE_STRONG;
      }
    }
    if (!active) continue;

    bool puff = false;
    if (timer16_dec(u16(zone + ZONE_COUNTDOWN)) == 0) {
      puff = true;
      set_shape(c, s16(c.base + PUFF_SHAPE));
      ds_wr16(u16(c.tmpl + FX_CLASS), PUFF_CLASS);
      // This handler lets the puff live on for as long as it answers nonzero, unlike the effects
      // spawned with handler 0.
      ds_wr32(u16(c.tmpl + FX_HANDLER), codeptr_far(PUFF_HANDLER));
      // The puff drifts at half the plane's velocity; the shift rounds down, so -3 becomes -2.
      for (uint16_t k = 0; k < 3; ++k)
        ds_wr16(u16(c.tmpl + PUFF_VEL + 2 * k), u16(rdi(u16(c.obj + PLANE_VEL + 2 * k)) >> 1));
      ds_wr16(u16(c.tmpl + PUFF_WORD), ds_rd16(FXS_PUFF_WORD));
      // The next puff is due after a count of 200 to 263, the random part keeping the zones out of
      // step.
      ds_wr16(u16(zone + ZONE_COUNTDOWN), u16(PUFF_DELAY + (fr_rng_next(FXS_RNG_FRAME) & PUFF_DELAY_MASK)));
      place(c, zone, raise);
    }
    if (value > VALUE_FLAME || !strong) {
      // When a flame follows, the puff must be spawned now, as the flame reuses the template. It
      // goes 256 lower than the flame and straight through fx_spawn, so the view test of
      // spawn_animated does not hide it.
      if (puff) {
        place(c, zone, s16(raise - PUFF_DROP));
        // Only the zone's first puff resets the counter; later ones pick up whatever frame the
        // flame has reached, cut to 0 to 3.
        if ((ds_rd8(zflags) & FLAG_PUFF_STARTED) == 0) {
          ds_wr8(counter, 0);
          ds_wr8(zflags, ds_rd8(zflags) | FLAG_PUFF_STARTED);
        }
        const far_ptr e = fx_spawn(c.tmpl);
        if (e != 0) {
          far_wr16(gf_at(e, FX_DATA), c.obj);
          far_wr8(gf_at(e, FX_STATE), ds_rd8(counter) & 3);
        }
      }
      set_shape(c, s16(c.base + FLAME_SHAPE + ((ds_rd8(zflags) & FLAG_FLAME_B) != 0 ? 1 : 0)));
      ds_wr16(u16(c.tmpl + FX_CLASS), PUFF_CLASS);
      for (uint16_t k = 0; k < 6; ++k) ds_wr8(u16(c.tmpl + FX_ANGLES + k), ds_rd8(u16(c.obj + FX_ANGLES + k)));
      // Flames follow the plane's angles, with the first turned back by 4000h, a quarter of the
      // 16-bit circle.
      ds_wr16(u16(c.tmpl + FX_ANGLES), u16(rdi(u16(c.obj + FX_ANGLES)) - FLAME_PITCH));
      place(c, zone, raise);
      spawn_animated(c, counter, zflags);
    } else if (puff) {
      // A puff alone steps the counter itself, and for the player's plane it is subject to the
      // view test.
      spawn_animated(c, counter, zflags);
    }
  }
}

}  // namespace

void gun_flashes() {
  const uint16_t saved = dg_sp;
  flash_ctx c{};
  c.tmpl = stk_alloc(FX_REC_SIZE);
  // The stack space holds old data, and fx_spawn copies all 48 bytes, so every field needs a known
  // value.
  for (uint16_t i = 0; i < FX_REC_SIZE; ++i) ds_wr8(u16(c.tmpl + i), 0);
  ds_wr16(u16(c.tmpl + FX_CLASS), FIRE_CLASS);
  ds_wr16(u16(c.tmpl + FX_RANGE), FX_RANGE_NEAR);
  c.offset = stk_alloc(SVEC_SIZE);
  c.rotated = stk_alloc(SVEC_SIZE);
  c.base = rdi(FXS_EFFECT_BASE);
  const uint16_t list = ds_rd16(FXS_MOVERS);
  const int16_t count = rdi(FXS_MOVER_COUNT);
  for (int16_t i = 0; i < count; ++i) {
    const uint16_t obj = ds_rd16(u16(list + 2 * i));
    if (fr_obj_alive(obj) == 0) continue;
    const uint16_t model = ds_rd16(u16(obj + OBJ_DMG_MODEL));
    // Tested before the state and matrix are fetched, so an object whose model has no parts costs
    // nothing more.
    if ((ds_rd16(model) & DM_PARTS_MASK) == 0) continue;
    const uint16_t state = ds_rd16(u16(obj + OBJ_DMG_STATE));
    c.obj = obj;
    c.mat = obj_matrix(ds_rd16(u16(obj + OBJ_ORIENT)));
    if (ds_rd8(u16(obj + OBJ_KIND)) != 0)
      ship_flashes(c, model, state);
    else
      plane_flashes(c, model, state);
  }
  dg_sp = saved;
}
