/*
 * Builds a small world for the radio code by writing records into the data segment of a running
 * flight program and pointing the program's own variables at them. The constructor loads the
 * string pool, starts the radio and messages and plants empty lists; plane, place and ship then
 * add records and republish the lists. Order matters after that: flight links planes that exist,
 * player copies the flight a plane has at that moment, and spot needs the seen plane in the list.
 * The text methods move strings in and out of the program's memory.
 */
#include "kit/kit_radio.h"

#include <stdexcept>

#include "core/layout.h"
#include "core/mem.h"
#include "flight/messages.h"
#include "flight/radio.h"
#include "kit/kit_synth.h"

namespace kit {

namespace {

// Offsets of the records, from their layouts.
constexpr uint16_t KR_KIND = 24, KR_TYPE = 25, KR_FLAGS27 = 27, KR_SIDE = 38, KR_FLIGHT = 52, KR_SPOTTED = 195,
                   KR_SEQ = 201, KR_PARTNER = 221, KR_HEADING = 20, KR_POS = 4;
constexpr uint16_t KR_PLANE_BYTES = 264, KR_SHIP_BYTES = 136, KR_FLIGHT_BYTES = 86, KR_PLACE_BYTES = 32;
constexpr uint16_t KR_F_SIDE = 66, KR_F_COUNT = 6, KR_F_LIST = 8;
constexpr uint16_t KR_PLACE_KIND = 28, KR_PLACE_COUNTRY = 29;
constexpr uint16_t KR_SHIP_REC_BYTES = 154, KR_SHIP_CLASS = 108, KR_SHIP_STRAFE = 109;
constexpr uint16_t KR_AC_CLASS = 56, KR_AC_NAME = 10;
// Data-segment places of the flight program.
constexpr uint16_t KR_PLAYER_FLIGHT = 0x3B07, KR_PLAYER_PLANE = 0x3B09, KR_PLANE_LIST = 0x475B, KR_PLANE_COUNT = 0x4776,
                   KR_PLACE_COUNT = 0x476E, KR_SHIP_COUNT = 0x4774, KR_SHIP_SLOT = 0x555B, KR_SHIP_RECS = 0x55D0,
                   KR_CLASS_ORDER = 0x18EC, KR_TITLE_FONT = 0x3F30, KR_MSG_FONT = 0x3F2E;
// The list arrays are planted once at these sizes, and plane(), place() and ship() throw rather
// than write past them. The plane limit also fits the spotted bits: 48 planes take six bytes, 195
// to 200, ending just before the byte at 201.
constexpr size_t KR_MAX_PLANES = 48, KR_MAX_PLACES = 16, KR_MAX_SHIPS = 32, KR_SHIP_TYPES = 16;
constexpr int KR_GROUPS = 10, KR_ENTRIES = 100;

void kr_put32(uint16_t at, int32_t v) { ds_wr32(at, static_cast<uint32_t>(v)); }
uint16_t kr_at(uint16_t base, size_t off) { return static_cast<uint16_t>(base + off); }

}  // namespace

std::string radio_default_text(int group, int index) { return "g" + std::to_string(group) + "." + std::to_string(index); }

RadioWorld::RadioWorld(const std::map<std::pair<int, int>, std::string>& texts)
    : g_(MsgGameSpec{.heap_at = SYNTH_BUSY_HEAP_AT}) {
  std::vector<std::vector<std::string>> groups(KR_GROUPS);
  for (int g = 0; g < KR_GROUPS; ++g)
    for (int i = 0; i < KR_ENTRIES; ++i) groups[static_cast<size_t>(g)].push_back(radio_default_text(g, i));
  // radio_init takes its two special characters from these entries, so they must be in the pool
  // before it runs.
  groups[5][0] = std::string(1, RADIO_ESC_CHAR);
  groups[5][30] = std::string(1, RADIO_QUOTE_CHAR);
  // Applied last, so a test can replace any entry, the two special ones included. A group outside
  // 0 to 9 or an index outside 0 to 99 makes at() throw.
  for (const auto& [key, text] : texts) groups.at(static_cast<size_t>(key.first)).at(static_cast<size_t>(key.second)) = text;
  g_.load_pool(groups);
  ds_wr16(KR_TITLE_FONT, ds_rd16(KR_MSG_FONT));
  // The table and its radio defaults, which radio_init replaces, come
  // back with radio_kept_.
  radio_init();
  msg_init();
  // Planted at full capacity so that the arrays never move as the world grows; later calls only
  // fill the next slot and raise the count.
  plane_list_ = f().plant(std::vector<uint8_t>(2 * KR_MAX_PLANES, 0));
  place_array_ = f().plant(std::vector<uint8_t>(KR_PLACE_BYTES * KR_MAX_PLACES, 0));
  ship_list_ = f().plant(std::vector<uint8_t>(2 * KR_MAX_SHIPS, 0));
  ship_recs_ = f().plant(std::vector<uint8_t>(2 * KR_SHIP_TYPES, 0));
  ds_wr16(KR_SHIP_RECS, ship_recs_);
  lists();
}

RadioWorld::~RadioWorld() = default;

// Publishes the array offsets and current counts together. The constructor calls it too, so the
// program sees valid empty lists before anything is added.
void RadioWorld::lists() {
  ds_wr16(KR_PLANE_LIST, plane_list_);
  ds_wr16(KR_PLANE_COUNT, static_cast<uint16_t>(planes_.size()));
  ds_wr16(layout_var(G_places), place_array_);
  ds_wr16(KR_PLACE_COUNT, static_cast<uint16_t>(places_.size()));
  ds_wr16(layout_var(G_ship_list), ship_list_);
  ds_wr16(KR_SHIP_COUNT, static_cast<uint16_t>(ships_.size()));
}

uint16_t RadioWorld::plane(const RadioPlane& p) {
  if (planes_.size() >= KR_MAX_PLANES) throw std::length_error("RadioWorld: planes");
  const uint16_t o = f().plant(std::vector<uint8_t>(KR_PLANE_BYTES, 0));
  // Kind 0 marks a plane; ship() writes 1 at the same offset.
  ds_wr8(kr_at(o, KR_KIND), 0);
  ds_wr8(kr_at(o, KR_TYPE), p.type);
  ds_wr8(kr_at(o, KR_SIDE), p.side);
  ds_wr8(kr_at(o, KR_FLAGS27), p.flags27);
  ds_wr8(kr_at(o, KR_SEQ), p.seq);
  ds_wr16(kr_at(o, KR_PARTNER), p.partner);
  ds_wr16(kr_at(o, KR_HEADING), static_cast<uint16_t>(p.heading));
  kr_put32(kr_at(o, KR_POS), p.x);
  kr_put32(kr_at(o, KR_POS + 4), p.y);
  kr_put32(kr_at(o, KR_POS + 8), p.alt);
  // The slot is written before push_back, while size() is still the new plane's index.
  ds_wr16(kr_at(plane_list_, 2 * planes_.size()), o);
  planes_.push_back(o);
  lists();
  return o;
}

// Links both ways: the flight gets a planted list of member offsets, low byte first, and each
// member gets the flight's offset. Putting a plane in a second flight overwrites its own link but
// leaves it in the first flight's list. Without members the count and the list offset are both 0.
uint16_t RadioWorld::flight(const std::vector<uint16_t>& members, uint8_t side) {
  const uint16_t fl = f().plant(std::vector<uint8_t>(KR_FLIGHT_BYTES, 0));
  std::vector<uint8_t> list;
  for (uint16_t m : members) {
    list.push_back(static_cast<uint8_t>(m));
    list.push_back(static_cast<uint8_t>(m >> 8));
    ds_wr16(kr_at(m, KR_FLIGHT), fl);
  }
  ds_wr8(kr_at(fl, KR_F_SIDE), side);
  ds_wr16(kr_at(fl, KR_F_COUNT), static_cast<uint16_t>(members.size()));
  ds_wr16(kr_at(fl, KR_F_LIST), list.empty() ? 0 : f().plant(list));
  return fl;
}

// Reads the plane's flight word now, so call it after flight(); a plane in no flight gives 0.
void RadioWorld::player(uint16_t plane) {
  ds_wr16(KR_PLAYER_PLANE, plane);
  ds_wr16(KR_PLAYER_FLIGHT, ds_rd16(kr_at(plane, KR_FLIGHT)));
}

void RadioWorld::spot(uint16_t viewer, uint16_t seen) {
  for (size_t i = 0; i < planes_.size(); ++i) {
    if (planes_[i] != seen) continue;
    // The bit number is the plane's position in the list, not its offset: the plane at index 10 is
    // bit 2 of the byte at viewer + 196. The OR keeps planes spotted earlier.
    const uint16_t byte = kr_at(viewer, KR_SPOTTED + i / 8);
    ds_wr8(byte, static_cast<uint8_t>(ds_rd8(byte) | (1u << (i % 8))));
    return;
  }
  throw std::invalid_argument("RadioWorld::spot: not a plane of the list");
}

void RadioWorld::aircraft_type(uint8_t type, uint8_t slot, uint8_t cls, const std::string& name) {
  f().set_aircraft_type(type, 0, slot);
  const uint16_t rec = f().aircraft_rec(slot);
  ds_wr8(kr_at(rec, KR_AC_CLASS), cls);
  if (name.size() > 25) throw std::invalid_argument("RadioWorld: aircraft name too long");
  f().prog().put_str(kr_at(rec, KR_AC_NAME), name);
}

uint16_t RadioWorld::place(uint8_t kind, uint8_t country, int32_t x, int32_t y) {
  if (places_.size() >= KR_MAX_PLACES) throw std::length_error("RadioWorld: places");
  // Places sit side by side in the array itself, unlike planes and ships, whose lists hold
  // offsets: the third place starts 64 bytes in.
  const uint16_t p = kr_at(place_array_, KR_PLACE_BYTES * places_.size());
  ds_wr8(kr_at(p, KR_PLACE_KIND), kind);
  ds_wr8(kr_at(p, KR_PLACE_COUNTRY), country);
  kr_put32(kr_at(p, KR_POS), x);
  kr_put32(kr_at(p, KR_POS + 4), y);
  places_.push_back(p);
  lists();
  return p;
}

uint16_t RadioWorld::ship(uint8_t type, uint8_t cls, uint8_t strafe, uint8_t side, int32_t x, int32_t y) {
  if (ships_.size() >= KR_MAX_SHIPS || type >= KR_SHIP_TYPES) throw std::length_error("RadioWorld: ships");
  // Ships of one type share a record, planted when the type is first used. A later ship of that
  // type therefore changes the class and strafe bytes for the earlier ones as well.
  uint16_t rec = ds_rd16(kr_at(ship_recs_, 2u * type));
  if (rec == 0) {
    rec = f().plant(std::vector<uint8_t>(KR_SHIP_REC_BYTES, 0));
    ds_wr16(kr_at(ship_recs_, 2u * type), rec);
  }
  ds_wr8(kr_at(rec, KR_SHIP_CLASS), cls);
  ds_wr8(kr_at(rec, KR_SHIP_STRAFE), strafe);
  // Each type gets its own number as slot, so the slot leads to the entry just filled in
  // ship_recs_.
  ds_wr8(kr_at(KR_SHIP_SLOT, type), type);
  const uint16_t s = f().plant(std::vector<uint8_t>(KR_SHIP_BYTES, 0));
  ds_wr8(kr_at(s, KR_KIND), 1);
  ds_wr8(kr_at(s, KR_TYPE), type);
  ds_wr8(kr_at(s, KR_SIDE), side);
  kr_put32(kr_at(s, KR_POS), x);
  kr_put32(kr_at(s, KR_POS + 4), y);
  ds_wr16(kr_at(ship_list_, 2 * ships_.size()), s);
  ships_.push_back(s);
  lists();
  return s;
}

// Writes all nine words whatever the length: {3, 1} gives 3, 1 and seven times -1, and entries
// past the ninth are ignored.
void RadioWorld::class_order(const std::vector<int16_t>& classes) {
  for (size_t k = 0; k < 9; ++k)
    ds_wr16(kr_at(KR_CLASS_ORDER, 2 * k), static_cast<uint16_t>(k < classes.size() ? classes[k] : -1));
}

std::string RadioWorld::bottom_text() const {
  // The priority is read as signed, and zero or less counts as an empty slot, whatever its text
  // pointer still holds.
  if (static_cast<int16_t>(ds_rd16(KV_MSG_BOTTOM + MSG_PRIO)) <= 0) return "";
  const far_ptr p = ds_rd32(KV_MSG_BOTTOM + MSG_TEXT);
  std::string s;
  // The limit of 400 ends the loop even when the text has no terminator.
  for (uint32_t i = 0; i < 400 && far_rd8(far_add(p, i)) != 0; ++i) s += static_cast<char>(far_rd8(far_add(p, i)));
  return s;
}

uint16_t RadioWorld::text_buffer(const std::string& s) {
  std::vector<uint8_t> b(RADIO_TEXT_BYTES, 0);
  // Stops one byte short of the buffer, so a long s is cut and the last zero stays as terminator.
  for (size_t i = 0; i < s.size() && i + 1 < b.size(); ++i) b[i] = static_cast<uint8_t>(s[i]);
  return f().plant(b);
}

std::string RadioWorld::near_text(uint16_t at) const {
  std::string s;
  for (uint16_t i = 0; i < 400 && ds_rd8(kr_at(at, i)) != 0; ++i) s += static_cast<char>(ds_rd8(kr_at(at, i)));
  return s;
}

uint16_t RadioWorld::record() { return f().plant(std::vector<uint8_t>(RREC_SIZE, 0)); }

}  // namespace kit
