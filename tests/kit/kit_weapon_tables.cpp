/*
 * Writes the bomb, rocket and torpedo table files as byte strings: a count word, then fixed-size
 * records with their fields in file order.
 */
#include "kit/kit_weapon_tables.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

void push16s(std::string& b, int16_t v) { push16(b, static_cast<uint16_t>(v)); }

}  // namespace

std::string bomb_table_file(const std::vector<BombRec>& recs) {
  std::string b;
  push16(b, static_cast<uint16_t>(recs.size()));
  for (const BombRec& r : recs) {
    push16s(b, r.shape);
    push16(b, r.weight);
    push16s(b, r.damage);
    push16s(b, r.blast);
    push16s(b, r.radius);
  }
  return b;
}

std::string rocket_table_file(const std::vector<RocketRec>& recs, int count) {
  std::string b;
  // Any negative count means the real number of records. A given one is written unchanged, so two
  // records with count 5 make a file that promises more than it holds.
  push16(b, static_cast<uint16_t>(count < 0 ? static_cast<int>(recs.size()) : count));
  for (const RocketRec& r : recs) {
    push16s(b, r.shape);
    push16(b, r.evict);
    push16s(b, r.damage);
    push16s(b, r.top_speed);
    push16s(b, r.motor);
  }
  return b;
}

std::string torp_table_file(const std::vector<TorpRow>& rows, int count) {
  std::string b;
  push16(b, static_cast<uint16_t>(count < 0 ? static_cast<int>(rows.size()) : count));
  // The order in the braces is the file order: nine words, 18 bytes a row.
  for (const TorpRow& r : rows)
    for (int16_t v : {r.shape, r.evict, r.weight, r.damage, r.drop_speed, r.drop_alt, r.run_speed, r.arm_dist,
                      r.run_time})
      push16s(b, v);
  return b;
}

}  // namespace kit
