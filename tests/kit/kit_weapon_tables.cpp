#include "kit/kit_weapon_tables.h"

namespace kit {

namespace {

void put16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}
void put16s(std::string& b, int16_t v) { put16(b, static_cast<uint16_t>(v)); }

}  // namespace

std::string bomb_table_file(const std::vector<BombRec>& recs) {
  std::string b;
  put16(b, static_cast<uint16_t>(recs.size()));
  for (const BombRec& r : recs) {
    put16s(b, r.shape);
    put16(b, r.weight);
    put16s(b, r.damage);
    put16s(b, r.blast);
    put16s(b, r.radius);
  }
  return b;
}

std::string rocket_table_file(const std::vector<RocketRec>& recs, int count) {
  std::string b;
  put16(b, static_cast<uint16_t>(count < 0 ? static_cast<int>(recs.size()) : count));
  for (const RocketRec& r : recs) {
    put16s(b, r.shape);
    put16(b, r.evict);
    put16s(b, r.damage);
    put16s(b, r.top_speed);
    put16s(b, r.motor);
  }
  return b;
}

std::string torp_table_file(const std::vector<TorpRow>& rows, int count) {
  std::string b;
  put16(b, static_cast<uint16_t>(count < 0 ? static_cast<int>(rows.size()) : count));
  for (const TorpRow& r : rows)
    for (int16_t v : {r.shape, r.evict, r.weight, r.damage, r.drop_speed, r.drop_alt, r.run_speed, r.arm_dist,
                      r.run_time})
      put16s(b, v);
  return b;
}

}  // namespace kit
