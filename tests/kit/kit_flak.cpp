// Kit for the anti-aircraft fire.
#include "kit/kit_flak.h"

#include "kit/kit_bytes.h"

#include "core/layout.h"
#include "kit/kit_brains.h"
#include "kit/kit_guns.h"
#include "kit/kit_scene.h"
#include "kit/kit_shape_table_file.h"
#include "sim/flak.h"
#include "sim/game_rng.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/pilots.h"
#include "world/orient.h"
#include "world/scene_effects.h"

namespace kit {

namespace {

// The sum is cut to 16 bits, so it wraps inside the same segment and never carries into the next:
// offset 0xFFF0 plus 0x20 gives 0x0010.
far_ptr fat(far_ptr p, uint32_t o) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + o)); }
constexpr uint8_t PROFILES = 8;

SceneWorld flak_scene() {
  SceneWorld w;
  for (int i = 0; i < FLAK_SHAPES; ++i) {
    ShapeDef s = scene_shape(static_cast<int16_t>(50 + i));
    s.variant_counts = {FLAK_VARIANTS};
    w.shapes.push_back(s);
  }
  return w;
}

// Gives the object a zeroed orientation block that holds the near address of the object's angles,
// not a copy of them. Angles written to the object later are therefore seen through the block, and
// plane() relies on this when it sets pitch and heading afterwards.
uint16_t orient_for(SynthFlight& f, uint16_t obj) {
  const uint16_t o = f.plant(std::vector<uint8_t>(ORIENT_SIZE, 0));
  ds_wr16(near_at(o, ORIENT_ANGLES), near_at(obj, OBJ_ANGLES));
  ds_wr16(near_at(obj, OBJ_ORIENT), o);
  return o;
}

}  // namespace

// Signed values go in as their bit patterns, so -2 is stored as 0xFFFE. Ceiling and reach have
// four 32-bit rows, 4 bytes apart; the other tables have three 16-bit rows, 2 bytes apart.
void plant_flak_tables(const FlakTables& t) {
  for (uint16_t i = 0; i < 3; ++i) {
    ds_wr16(near_at(KV_FLAK_SPREAD, 2u * i), static_cast<uint16_t>(t.spread[i]));
    ds_wr16(near_at(KV_FLAK_LEAD, 2u * i), static_cast<uint16_t>(t.lead[i]));
    ds_wr16(near_at(KV_FLAK_LIGHT_BASE, 2u * i), static_cast<uint16_t>(t.light_base[i]));
    ds_wr16(near_at(KV_FLAK_LIGHT_LEAST, 2u * i), static_cast<uint16_t>(t.light_least[i]));
    ds_wr16(near_at(KV_FLAK_SHOT, 2u * i), static_cast<uint16_t>(t.shot[i]));
  }
  ds_wr16(KV_FLAK_DAMAGE, static_cast<uint16_t>(t.damage));
  for (uint16_t k = 0; k < 4; ++k) {
    ds_wr32(near_at(KV_FLAK_CEILING, 4u * k), static_cast<uint32_t>(t.ceiling[k]));
    ds_wr32(near_at(KV_FLAK_REACH, 4u * k), static_cast<uint32_t>(t.reach[k]));
  }
}

// The frame game must come first, since f() and the later writes need its memory. flak_reset()
// runs last, when the tables, the profiles and the empty site and ship counts are already in
// place.
FlakWorld::FlakWorld(const FlakTables& t) : g_(std::make_unique<FrameGame>(flak_scene())) {
  SynthFlight& fl = f();
  ds_wr16(FXS_EFFECT_BASE, 0);
  weapons_init(ORD_MISSION_N);
  flak_register();
  plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
  // Bullet type 0 of the light guns: refire 512, muzzle speed 1000.
  plant_bullet_table(fl, {{.evict = 1, .damage = 5, .refire = 512, .speed = 1000, .life = 12 * 256, .range = 3600}});
  set_bullet_use(0, 1, 0);
  ds_wr32(KV_SIM_TIME, 100000);
  plant_flak_tables(t);
  // Pilot index of 194 words, profiles for the first slots.
  const uint16_t block = fl.plant(std::vector<uint8_t>(PILOT_INDEX_BYTES + PROFILES * PILOT_PROFILE_SIZE, 0));
  ds_wr16(KV_PILOT_BLOCK, block);
  profiles_ = near_at(block, PILOT_INDEX_BYTES);
  // Each index word holds the near address of its slot's profile: slot 2's word, at block + 4,
  // points two profiles past profiles_. Only slots 0 to 7 are filled; the words from slot 8 on
  // stay zero, so a plane's pilot must be below 8 to have a profile.
  for (uint16_t s = 0; s < PROFILES; ++s) ds_wr16(near_at(block, 2u * s), near_at(profiles_, s * PILOT_PROFILE_SIZE));
  ds_wr32(KV_AA_TABLE, 0);
  ds_wr16(KV_AA_COUNT, 0);
  ds_wr16(KV_SHIP_COUNT, 0);
  flak_reset();
}

// The destructor body runs before g_ is destroyed, so the ordnance is freed while the game's
// memory still exists.
FlakWorld::~FlakWorld() { weapons_free(); }

uint16_t FlakWorld::plane(const FlakPlane& p) {
  const uint16_t obj = g_->add_plane(p.pos, 0);
  orient_for(f(), obj);
  ds_wr8(near_at(obj, OBJ_SIDE), p.side);
  ds_wr8(near_at(obj, PLANE_PILOT), p.pilot);
  ds_wr16(near_at(obj, OBJ_PITCH), static_cast<uint16_t>(p.pitch));
  ds_wr16(near_at(obj, OBJ_HEADING), static_cast<uint16_t>(p.heading));
  // The + 2 selects the second word of the body displacement as the forward one; the other two
  // words are left as add_plane() made them.
  ds_wr16(near_at(obj, PLANE_FM + FM_BODY_DISP + 2), static_cast<uint16_t>(p.forward));
  for (uint16_t k = 0; k < 3; ++k)
    ds_wr16(near_at(obj, PLANE_FM + FM_WORLD_DISP + 2u * k), static_cast<uint16_t>(p.velocity[k]));
  return obj;
}

void FlakWorld::publish() { g_->publish_lists(); }

// The slot is not checked: 8 or more gives an address past the planted block.
uint16_t FlakWorld::profile(uint8_t s) const { return near_at(profiles_, uint32_t{s} * PILOT_PROFILE_SIZE); }

// Every call builds a new table and points the game at it, replacing the sites of an earlier call.
// The extra byte keeps the block from being empty when no sites are given. sites_ must be set
// before the loop because site() computes from it.
void FlakWorld::sites(const std::vector<Site>& s) {
  sites_ = g_->far_block(static_cast<uint16_t>(s.size() * FGUN_SIZE + 1));
  for (size_t i = 0; i < s.size(); ++i) {
    const far_ptr e = site(i);
    // Each site has its own small carrier: 12 of the 16 bytes are the three 32-bit coordinates.
    // Side and kind go into the site's entry instead.
    const far_ptr carrier = g_->far_block(16);
    for (uint16_t k = 0; k < 3; ++k) far_wr32(fat(carrier, OBJ_POS + 4u * k), static_cast<uint32_t>(s[i].pos[k]));
    far_wr32(fat(e, FGUN_CARRIER), carrier);
    far_wr16(fat(e, FGUN_SLOTS), static_cast<uint16_t>(s[i].slots));
    far_wr8(fat(e, FGUN_SIDE), s[i].side);
    far_wr8(fat(e, FGUN_KIND), s[i].kind);
  }
  ds_wr32(KV_AA_TABLE, sites_);
  ds_wr16(KV_AA_COUNT, static_cast<uint16_t>(s.size()));
}

far_ptr FlakWorld::site(size_t i) const { return fat(sites_, static_cast<uint32_t>(i * FGUN_SIZE)); }

// Builds two parallel arrays: record k of the gun list describes the mount, and entry k of the gun
// state belongs to the same gun. The type word goes into both, as the entry's slots. The ship
// enters the planted list only at the next ships() call.
uint16_t FlakWorld::ship(V3 pos, uint8_t side, const std::vector<ShipGun>& guns) {
  const uint16_t s = g_->add_ship(pos, 0);
  orient_for(f(), s);
  ds_wr8(near_at(s, OBJ_SIDE), side);
  const auto n = static_cast<uint16_t>(guns.size());
  const uint16_t list = f().plant(std::vector<uint8_t>(GUNS_RECORDS + n * SGUN_REC_SIZE, 0));
  const uint16_t state = f().plant(std::vector<uint8_t>(n * FGUN_SIZE + 1, 0));
  ds_wr16(near_at(list, GUNS_COUNT), n);
  for (uint16_t k = 0; k < n; ++k) {
    const uint16_t r = near_at(list, GUNS_RECORDS + k * SGUN_REC_SIZE), e = near_at(state, k * FGUN_SIZE);
    ds_wr8(near_at(r, SGUN_KIND), guns[k].kind);
    ds_wr16(near_at(r, SGUN_TYPE), guns[k].type);
    for (uint16_t c = 0; c < 3; ++c) ds_wr16(near_at(r, SGUN_POS + 2u * c), static_cast<uint16_t>(guns[k].at[c]));
    // The entry's carrier is a far pointer, as for ground sites, so the ship's near offset is
    // joined with the data segment.
    ds_wr32(near_at(e, FGUN_CARRIER), make_far(cur_dgroup, s));
    ds_wr16(near_at(e, FGUN_SLOTS), guns[k].type);
    ds_wr8(near_at(e, FGUN_SIDE), side);
    ds_wr8(near_at(e, FGUN_KIND), guns[k].kind);
  }
  ds_wr16(near_at(s, OBJ_GUN_LIST), list);
  ds_wr16(near_at(s, OBJ_GUN_STATE), state);
  ships_.push_back(s);
  return s;
}

// Plants a new list of all ships made so far, low byte first: a ship at 0x1234 becomes 34h, 12h.
void FlakWorld::ships() {
  std::vector<uint8_t> words;
  for (uint16_t s : ships_) {
    words.push_back(static_cast<uint8_t>(s));
    words.push_back(static_cast<uint8_t>(s >> 8));
  }
  // Adds a zero word after the last ship, so with no ships the list is still one zero word.
  words.resize(words.size() + 2, 0);
  ds_wr16(layout_var(G_ship_list), f().plant(words));
  ds_wr16(KV_SHIP_COUNT, static_cast<uint16_t>(ships_.size()));
}

// Finds the entries through the ship's own state pointer, so no FlakWorld is needed; k is not
// checked against the gun count.
uint16_t FlakWorld::ship_entry(uint16_t ship, int k) {
  return near_at(ds_rd16(near_at(ship, OBJ_GUN_STATE)), static_cast<uint32_t>(k) * FGUN_SIZE);
}

}  // namespace kit
