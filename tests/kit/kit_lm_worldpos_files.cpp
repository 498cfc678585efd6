// The world-position chunk files as stored: the kit's own writer, on the
// chunk writer of kit_chunk, and the mini campaign's two files (plain
// code: the fuzz target uses it too).
#include <cstdint>
#include <string>
#include <vector>

#include "campaign/world_positions.h"
#include "kit/kit_bytes.h"
#include "kit/kit_chunk.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_worldpos.h"

namespace kit {

namespace {

// One list of (day, value) entries: a count word, then two words per entry. A negative value is
// stored as its 16-bit two's complement, so -1 becomes FFFFh.
void lmw_values(Bytes& b, const std::vector<WpValue>& vs) {
  push16(b, static_cast<uint32_t>(vs.size()));
  for (const WpValue& v : vs) {
    push16(b, v.day);
    push16(b, static_cast<uint16_t>(v.value));
  }
}

}  // namespace

Bytes wp_header_body(uint16_t points) {
  Bytes b;
  push16(b, points);
  return b;
}

// Per object: its id, then list 0 (day, P points of three i32), list 1
// (day, a, b) and lists 2-4 (day, value), each after its count.
Bytes wp_object_body(const std::vector<WpObject>& objects) {
  Bytes b;
  push16(b, static_cast<uint32_t>(objects.size()));
  for (const WpObject& o : objects) {
    push16(b, o.id);
    push16(b, static_cast<uint32_t>(o.positions.size()));
    for (const WpPos& p : o.positions) {
      push16(b, p.day);
      // No point count is stored with a position. P stands only in the header chunk, so a position
      // with another number of points shifts everything after it for a reader.
      for (const WpPoint& q : p.points) {
        push32(b, static_cast<uint32_t>(q.x));
        push32(b, static_cast<uint32_t>(q.y));
        push32(b, static_cast<uint32_t>(q.alt));
      }
    }
    push16(b, static_cast<uint32_t>(o.pairs.size()));
    for (const WpPair& p : o.pairs) {
      push16(b, p.day);
      push16(b, p.a);
      push16(b, p.b);
    }
    lmw_values(b, o.kinds);
    lmw_values(b, o.sides);
    lmw_values(b, o.services);
  }
  return b;
}

// A count word, then for each name its id, its characters and a NUL. An empty name still takes
// three bytes.
Bytes wp_name_body(const std::vector<WpName>& names) {
  Bytes b;
  push16(b, static_cast<uint32_t>(names.size()));
  for (const WpName& n : names) {
    push16(b, n.id);
    b.insert(b.end(), n.name.begin(), n.name.end());
    b.push_back(0);
  }
  return b;
}

Bytes worldpos_file(const WpFile& f) {
  std::vector<Chunk> top;
  // A cleared flag leaves the whole chunk out. An empty list with its flag set still gives a
  // chunk, whose body is just a zero count.
  if (f.header) top.push_back(chunk_leaf(LMW_TAG_HEADER, wp_header_body(f.points)));
  if (f.object_chunk) top.push_back(chunk_leaf(LMW_TAG_OBJECTS, wp_object_body(f.objects)));
  if (f.name_chunk) top.push_back(chunk_leaf(LMW_TAG_NAMES, wp_name_body(f.names)));
  return chunk_file(top);
}

// The tags and the order of the chunks stay regular, so the damage is confined to the bodies.
Bytes worldpos_file_raw(const Bytes& header, const Bytes& objects, const Bytes& names) {
  return chunk_file({chunk_leaf(LMW_TAG_HEADER, header), chunk_leaf(LMW_TAG_OBJECTS, objects),
                     chunk_leaf(LMW_TAG_NAMES, names)});
}

// ---- The mini campaign ----------------------------------------------------------

WpFile lmw_land() {
  WpFile f;
  // Every position below therefore lists two points, even where the second is all zero.
  f.points = 2;
  WpObject base;
  base.id = static_cast<uint16_t>(LMS_PLACE);
  base.positions = {{100, {{1000, 2000, 0}, {1100, 2100, 0}}}};
  base.kinds = {{0, 1}};
  base.sides = {{0, 1}};
  base.services = {{0, LMC_SERVICE_A}};
  WpObject any;
  any.id = 41;
  any.positions = {{50, {{-5000, 7000, 30}, {-5000, 7100, 30}}}};
  any.kinds = {{0, WD_ANY}};
  any.sides = {{0, WD_ANY}};
  any.services = {{0, WD_ANY}};
  WpObject target;
  target.id = 42;
  target.positions = {{100, {{300, 400, 8}, {0, 0, 0}}}, {200, {{500, 600, 8}, {0, 0, 0}}}};
  target.pairs = {{100, 3, 4}};
  target.kinds = {{100, 7}};
  target.sides = {{100, 0}};
  // The target's list of services was left empty, so the file holds a bare zero count for it.
  f.objects = {base, any, target};
  // The third name goes with id 0 and not with the target's 42, so no name entry matches that
  // object.
  f.names = {{static_cast<uint16_t>(LMS_PLACE), "North Field"}, {41, "Any Field"}, {0, "Target Hill"}};
  return f;
}

WpFile lmw_carriers() {
  WpFile f;
  f.points = 1;
  WpObject carrier;
  carrier.id = static_cast<uint16_t>(LMS_PLACE);
  // The carrier moves 10000 along x every ten days and y stays 0, so x alone tells which position
  // was picked.
  carrier.positions = {{100, {{10000, 0, 0}}}, {110, {{20000, 0, 0}}}, {120, {{30000, 0, 0}}}};
  carrier.kinds = {{0, 3}};
  carrier.sides = {{0, 0}};
  carrier.services = {{0, LMC_SERVICE_B}};
  f.objects = {carrier};
  f.names = {{static_cast<uint16_t>(LMS_PLACE), "Carrier One"}};
  return f;
}

}  // namespace kit
