// The scoring world, the result record's reader and the generator seeds of
// kit_results.h.
#include "kit/kit_results.h"

#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_mains_kv.h"

namespace kit {

namespace {

// Places of the world (the image's, written out here).
constexpr uint16_t RSK_PLAYER_PLANE_AT = 0x3B09, RSK_PLAYER_FLIGHT_AT = 0x3B07;
constexpr uint16_t RSK_PLANE_LIST_AT = 0x475B, RSK_PLANE_COUNT_AT = 0x4776, RSK_SHIP_COUNT_AT = 0x4774;
constexpr uint16_t RSK_OBJECT_COUNT_AT = 0x4778;
constexpr uint16_t RSK_AIRCRAFT_SLOT_AT = 0x54BC, RSK_AIRCRAFT_RECS_AT = 0x55D2;
constexpr uint16_t RSK_SHIP_SLOT_AT = 0x555B, RSK_SHIP_RECS_AT = 0x55D0, RSK_PROFILES_AT = 0x55CE;
constexpr uint16_t RSK_OBJ_LIST_AT = 0x06F3, RSK_GROUPS_END_AT = 0x512E, RSK_FIRST_GROUP_AT = 0x5130;
// A far address, segment in the high word and offset in the low one: 3A94:0000.
constexpr uint32_t RSK_MODULE_ADDR = 0x3A94'0000;
// Each object list has room for 40 near pointers and each type table for 16. plane() and ship()
// append without a bounds check, so a world takes at most 40 of either, and types must lie in
// 1..16.
constexpr int RSK_ROOM = 40, RSK_SLOTS = 16, RSK_PILOT_SLOTS = 194;
// Record sizes and fields written here.
constexpr uint16_t RSK_PLANE_BYTES = 264, RSK_SHIP_BYTES = 136, RSK_FLIGHT_BYTES = 86;
constexpr uint16_t RSK_AIRCRAFT_BYTES = 160, RSK_SHIP_TYPE_BYTES = 154, RSK_FMD_BYTES = 160;
constexpr uint16_t RSK_PROFILE_BYTES = 112;

// These writers cut the value to the field's width, so callers can pass plain ints and sums.
void rsk_w8(uint16_t a, uint32_t v) { ds_wr8(a, static_cast<uint8_t>(v)); }
void rsk_w16(uint16_t a, uint32_t v) { ds_wr16(a, static_cast<uint16_t>(v)); }
void rsk_w32(uint16_t a, uint32_t v) { ds_wr32(a, v); }
// The sum is cut to 16 bits, as an offset within one segment is.
uint16_t rsk_plus(uint16_t a, uint32_t off) { return static_cast<uint16_t>(a + off); }

// Three 32-bit coordinates back to back, at +4, +8 and +12 of a plane or ship.
void rsk_put_pos(uint16_t obj, const std::array<int32_t, 3>& pos) {
  for (int k = 0; k < 3; ++k) rsk_w32(rsk_plus(obj, 4 + 4 * k), static_cast<uint32_t>(pos[k]));
}

}  // namespace

// The order counts: the pointer tables are planted and their addresses stored first, because
// aircraft_type(), ship_type() and profile() write through them. The calls at the end give type 1
// of both kinds a default record, so a default RsPlane or RsShip can be planted at once.
ResultsWorld::ResultsWorld() {
  SynthFlight& fl = f();
  for (int i = 0; i < 4; ++i) rsk_w16(rsk_plus(RSK_SKILL_BONUS_AT, 2 * i), static_cast<uint16_t>(RSK_SKILL[i]));
  rsk_w16(RSK_CLASS_BULLET_AT, RSK_BULLET);
  rsk_w16(RSK_CLASS_BOMB_AT, RSK_BOMB);
  rsk_w16(RSK_CLASS_ROCKET_AT, RSK_ROCKET);
  rsk_w16(RSK_CLASS_TORPEDO_AT, RSK_TORPEDO);
  for (int i = 0; i < 4; ++i) rsk_w8(rsk_plus(RSK_DAMAGE_BYTES_AT, i), 0);
  put_kv_text(RSK_FILE_NAME_AT, RSK_FILE);
  put_kv_text(RSK_FILE_MODE_AT, "wb");
  put_kv_far_text(RSK_MODULE_ADDR, RSK_MODULE_NAME);
  // Clears 76 bytes, among them the 36 from 5CA3h on that sim_out_in_ds() reads, so a test starts
  // from an all-zero record.
  for (uint16_t a = RSK_RESULTS_AT; a <= 0x5CD9; ++a) rsk_w8(a, 0);
  rsk_w8(RSK_MISSION_KIND_AT, 1);
  rsk_w8(RSK_MISSION_TYPE_AT, 0);
  rsk_w16(RSK_FACTOR_AT, 50);
  planes_ = fl.plant(Bytes(2 * RSK_ROOM, 0));
  ships_ = fl.plant(Bytes(2 * RSK_ROOM, 0));
  rsk_w16(RSK_PLANE_LIST_AT, planes_);
  rsk_w16(layout_var(G_ship_list), ships_);
  rsk_w16(RSK_PLANE_COUNT_AT, 0);
  rsk_w16(RSK_SHIP_COUNT_AT, 0);
  rsk_w16(RSK_OBJECT_COUNT_AT, 0);
  aircraft_recs_ = fl.plant(Bytes(2 * RSK_SLOTS, 0));
  ship_recs_ = fl.plant(Bytes(2 * RSK_SLOTS, 0));
  profiles_ = fl.plant(Bytes(2 * RSK_PILOT_SLOTS, 0));
  rsk_w16(RSK_AIRCRAFT_RECS_AT, aircraft_recs_);
  rsk_w16(RSK_SHIP_RECS_AT, ship_recs_);
  rsk_w16(RSK_PROFILES_AT, profiles_);
  // All 194 pilot slots share this one zeroed record, so each pointer leads somewhere. profile()
  // gives a slot a record of its own instead of writing into the shared one.
  const uint16_t blank = fl.plant(Bytes(RSK_PROFILE_BYTES, 0));
  for (int s = 0; s < RSK_PILOT_SLOTS; ++s) rsk_w16(rsk_plus(profiles_, 2 * s), blank);
  aircraft_type(1, {});
  ship_type(1, {});
  ground({});
  realism({}, {}, {}, 1);
}

// Type t uses slot t - 1, and a second call for a type points its slot at a new record. Planes
// already planted keep the old flight-model data, since plane() copies that pointer, so set a type
// up before its planes.
void ResultsWorld::aircraft_type(uint8_t type, const RsAircraftType& t) {
  const uint8_t slot = static_cast<uint8_t>(type - 1);
  Bytes rec(RSK_AIRCRAFT_BYTES, 0);
  put16(rec, 125, t.kill_value);
  // The zero fill ends the name. It may have 25 characters at most, because the pointer at +36 is
  // written over whatever reaches that far.
  for (size_t i = 0; i < t.name.size(); ++i) rec[10 + i] = static_cast<uint8_t>(t.name[i]);
  Bytes fmd(RSK_FMD_BYTES, 0);
  put16(fmd, 144, static_cast<uint16_t>(t.engines));
  put16(fmd, 152, static_cast<uint16_t>(t.gear));
  const uint16_t r = f().plant(rec);
  rsk_w16(rsk_plus(r, 36), f().plant(fmd));  // the record's near copy of its flight-model data
  rsk_w8(rsk_plus(RSK_AIRCRAFT_SLOT_AT, type), slot);
  rsk_w16(rsk_plus(aircraft_recs_, 2 * slot), r);
}

// Ships store only their type number, so unlike a plane's flight-model pointer, nothing in a ship
// planted earlier goes stale when its type is set again.
void ResultsWorld::ship_type(uint8_t type, const RsShipType& t) {
  const uint8_t slot = static_cast<uint8_t>(type - 1);
  Bytes rec(RSK_SHIP_TYPE_BYTES, 0);
  rec[108] = t.cls;
  put16(rec, 152, static_cast<uint16_t>(t.value));
  rsk_w8(rsk_plus(RSK_SHIP_SLOT_AT, type), slot);
  rsk_w16(rsk_plus(ship_recs_, 2 * slot), f().plant(rec));
}

// The slot must be below 194. The name starts at +88 of 112 bytes, which leaves 23 characters and
// the ending NUL.
uint16_t ResultsWorld::profile(uint8_t slot, uint8_t named, const std::string& name) {
  Bytes rec(RSK_PROFILE_BYTES, 0);
  rec[65] = named;
  for (size_t i = 0; i < name.size(); ++i) rec[88 + i] = static_cast<uint8_t>(name[i]);
  const uint16_t p = f().plant(rec);
  rsk_w16(rsk_plus(profiles_, 2 * slot), p);
  return p;
}

// Returns the near offset of the new object, which flight(), player(), set8() and or8() take as
// their handle.
uint16_t ResultsWorld::plane(const RsPlane& p) {
  const uint16_t o = f().plant(Bytes(RSK_PLANE_BYTES, 0));
  // The damage state is a block of its own that the object points to from +42. It is one word, low
  // byte first: 0x0102 is planted as 02 01.
  const uint16_t dmg = f().plant({static_cast<uint8_t>(p.damage), static_cast<uint8_t>(p.damage >> 8)});
  rsk_w16(rsk_plus(o, 0), 0x8803);
  rsk_put_pos(o, p.pos);
  rsk_w8(rsk_plus(o, 24), 0);
  rsk_w8(rsk_plus(o, 25), p.type);
  rsk_w8(rsk_plus(o, 38), p.side);
  rsk_w16(rsk_plus(o, 42), dmg);
  // Goes from type to slot to record through the planted tables, so the type must have been set
  // up. Type 3 reads its slot, 2, from the byte at 54BFh and then takes the word at +4 of the
  // record table.
  const uint16_t rec = ds_rd16(rsk_plus(ds_rd16(RSK_AIRCRAFT_RECS_AT), 2 * ds_rd8(rsk_plus(RSK_AIRCRAFT_SLOT_AT, p.type))));
  rsk_w16(rsk_plus(o, 102), ds_rd16(rsk_plus(rec, 36)));  // fm_state +2: the flight-model data
  rsk_w16(rsk_plus(o, 184), static_cast<uint16_t>(p.ground));
  rsk_w8(rsk_plus(o, 187), p.pilot);
  rsk_w16(rsk_plus(planes_, 2 * nplanes_), o);
  ++nplanes_;
  rsk_w16(RSK_PLANE_COUNT_AT, static_cast<uint16_t>(nplanes_));
  // The object count is the sum of both lists, so plane() and ship() each have to write it again.
  rsk_w16(RSK_OBJECT_COUNT_AT, static_cast<uint16_t>(nplanes_ + nships_));
  return o;
}

// Built like a plane, but with 1 in byte +24, a shorter record and no flight-model or pilot
// fields.
uint16_t ResultsWorld::ship(const RsShip& s) {
  const uint16_t o = f().plant(Bytes(RSK_SHIP_BYTES, 0));
  const uint16_t dmg = f().plant({static_cast<uint8_t>(s.damage), static_cast<uint8_t>(s.damage >> 8)});
  rsk_w16(rsk_plus(o, 0), 0x8804);
  rsk_put_pos(o, s.pos);
  rsk_w8(rsk_plus(o, 24), 1);
  rsk_w8(rsk_plus(o, 25), s.type);
  rsk_w8(rsk_plus(o, 38), s.side);
  rsk_w16(rsk_plus(o, 42), dmg);
  rsk_w16(rsk_plus(ships_, 2 * nships_), o);
  ++nships_;
  rsk_w16(RSK_SHIP_COUNT_AT, static_cast<uint16_t>(nships_));
  rsk_w16(RSK_OBJECT_COUNT_AT, static_cast<uint16_t>(nplanes_ + nships_));
  return o;
}

// Members are offsets returned by plane(). Their order in the list is the order given.
uint16_t ResultsWorld::flight(const std::vector<uint16_t>& members, uint8_t base_kind, uint16_t base) {
  Bytes list;
  for (uint16_t m : members) push16(list, m);
  // A flight without members still gets a planted word, so its list pointer at +8 is valid while
  // the count is 0.
  const uint16_t l = f().plant(list.empty() ? Bytes{0, 0} : list);
  const uint16_t fl = f().plant(Bytes(RSK_FLIGHT_BYTES, 0));
  rsk_w8(rsk_plus(fl, 3), base_kind);
  rsk_w16(rsk_plus(fl, 4), base);
  rsk_w16(rsk_plus(fl, 6), static_cast<uint16_t>(members.size()));
  rsk_w16(rsk_plus(fl, 8), l);
  // The member count stands at +6 and again at +64; both start out equal.
  rsk_w16(rsk_plus(fl, 64), static_cast<uint16_t>(members.size()));
  // The link back from member to flight. A plane put in two flights names the later one.
  for (uint16_t m : members) rsk_w16(rsk_plus(m, 52), fl);
  return fl;
}

// Replaces the pilot slot the plane was created with, so the player's name comes from
// profile(RSK_PLAYER_SLOT, ...). The flight is stored as given, without a check that the plane
// belongs to it.
void ResultsWorld::player(uint16_t plane, uint16_t flight) {
  rsk_w16(RSK_PLAYER_PLANE_AT, plane);
  rsk_w16(RSK_PLAYER_FLIGHT_AT, flight);
  rsk_w8(rsk_plus(plane, 187), RSK_PLAYER_SLOT);
}

// Each call plants a new list and replaces the earlier one. Two objects give three far pointers, a
// zero one and then the objects, with first group 1 and end 3; the end is exclusive. With no
// objects both are 1, an empty range.
void ResultsWorld::ground(const std::vector<RsGround>& objects) {
  Bytes list(4 * (objects.size() + 1), 0);
  for (size_t i = 0; i < objects.size(); ++i) {
    Bytes rec(26, 0);
    put16(rec, 0, objects[i].cls);
    for (int k = 0; k < 3; ++k) put32(rec, 4 + 4 * k, static_cast<uint32_t>(objects[i].pos[k]));
    put32(list, 4 * i, make_far(cur_dgroup, f().plant(rec)));
  }
  // One leading entry that is not a group: the list's groups start at 1.
  Bytes shifted(4, 0);
  // Drops the spare last entry of the list, which also keeps end() - 4 valid when there are no
  // objects.
  shifted.insert(shifted.end(), list.begin(), list.end() - 4);
  rsk_w32(RSK_OBJ_LIST_AT, make_far(cur_dgroup, f().plant(shifted)));
  rsk_w16(RSK_FIRST_GROUP_AT, 1);
  rsk_w16(RSK_GROUPS_END_AT, static_cast<uint16_t>(1 + objects.size()));
}

// Signed settings keep their bit pattern: a weight of -1 is stored as FFh.
void ResultsWorld::realism(const std::array<int8_t, 16>& block, const std::array<int8_t, 16>& credited,
                           const std::array<int8_t, 16>& weights, int32_t grace) {
  for (int i = 0; i < 16; ++i) {
    rsk_w8(rsk_plus(RSK_REALISM_AT, i), static_cast<uint8_t>(block[i]));
    rsk_w8(rsk_plus(RSK_CREDITED_AT, i), static_cast<uint8_t>(credited[i]));
    rsk_w8(rsk_plus(RSK_WEIGHTS_AT, i), static_cast<uint8_t>(weights[i]));
  }
  rsk_w32(RSK_GRACE_AT, static_cast<uint32_t>(grace));
}

void ResultsWorld::set8(uint16_t obj, uint16_t off, uint8_t v) { rsk_w8(rsk_plus(obj, off), v); }
// Adds bits and keeps those already set: 01h with 80h gives 81h.
void ResultsWorld::or8(uint16_t obj, uint16_t off, uint8_t bits) {
  rsk_w8(rsk_plus(obj, off), static_cast<uint8_t>(ds_rd8(rsk_plus(obj, off)) | bits));
}

// Takes exactly 36 bytes and throws on any other size. All fields are signed words except the two
// bytes at +2 and +3.
SimOut read_sim_out(const Bytes& rec) {
  if (rec.size() != 36) throw std::runtime_error("a result record is 36 bytes");
  const auto i16 = [&](size_t at) { return static_cast<int16_t>(get16(rec, at)); };
  SimOut o;
  o.outcome = i16(0);
  o.fate = rec[2];
  o.zero3 = rec[3];
  o.aircraft_lost = i16(4);
  for (size_t k = 0; k < 4; ++k) o.unused[k] = i16(6 + 2 * k);
  o.carrier_gone = i16(14);
  o.own_targets = i16(16);
  o.own_ship_hits = i16(18);
  o.own_ships_sunk = i16(20);
  o.own_planes = i16(22);
  o.flt_targets = i16(24);
  o.flt_ship_hits = i16(26);
  o.flt_ships_sunk = i16(28);
  o.flt_planes = i16(30);
  o.target_points = i16(32);
  o.score = i16(34);
  return o;
}

SimOut sim_out_in_ds() {
  Bytes rec(36);
  for (uint16_t i = 0; i < 36; ++i) rec[i] = ds_rd8(static_cast<uint16_t>(0x5CA3 + i));
  return read_sim_out(rec);
}

// Tries the seeds upwards from 0 and throws when none fits, as for a draw above 32767.
uint16_t rtl_seed_for(const std::function<bool(uint16_t)>& want) {
  // The counter is wider than the seed; a 16-bit one would wrap after FFFFh and the loop would not
  // end.
  for (uint32_t s = 0; s <= 0xFFFF; ++s) {
    // The product wraps at 32 bits, as the generator needs. Seed 0 gives 1 and so draw 0; seed 1
    // gives 22695478 and so draw 346.
    const uint32_t next = s * 22695477u + 1u;
    if (want(static_cast<uint16_t>((next >> 16) & 0x7FFF))) return static_cast<uint16_t>(s);
  }
  throw std::runtime_error("no seed gives that draw");
}

}  // namespace kit
