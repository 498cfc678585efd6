/*
 * Serializes a shape definition into the BMD byte layout. bmd_data builds the shape data once, and
 * bmd_file and bmd_record put the same bytes behind either the chunk wrapping or the loaded-record
 * header. Offsets inside the data count from its own start, so they hold in both.
 */
#include "kit/kit_bmd.h"

#include <stdexcept>

#include "kit/kit_chunk.h"
#include "kit/kit_bytes.h"

namespace kit {

Bytes bmd_data(const BmdDef& d, BmdPlaces* places) {
  BmdPlaces pl;
  // The fixed head is 20 bytes: radius at 0, variant count at 2, pivot count at 18, the rest zero.
  Bytes b(20, 0);
  put16(b, 0, static_cast<uint16_t>(d.radius));
  b[2] = d.varcount;
  put16(b, 18, static_cast<uint32_t>(d.pivots.size()));
  for (const auto& p : d.pivots) {
    b.push_back(static_cast<uint8_t>(p[0]));
    b.push_back(static_cast<uint8_t>(p[1]));
  }
  // Lists written breadth first: the elevation list, then every azimuth
  // list, then every variant list; offsets patched once known.
  pl.elevation_list = static_cast<uint32_t>(b.size());
  push16(b, static_cast<uint32_t>(d.elevations.size()));
  for (const auto& e : d.elevations) {
    push16(b, static_cast<uint16_t>(e.elevation));
    push16(b, 0);
  }
  for (size_t i = 0; i < d.elevations.size(); ++i) {
    const uint32_t at = static_cast<uint32_t>(b.size());
    pl.azimuth_lists.push_back(at);
    // Entry i starts 2 bytes past the list's count and is 4 bytes long, its offset in the second
    // word. With one pivot and one elevation the list is at 22, so word 26 receives 28.
    put16(b, pl.elevation_list + 2 + 4 * i + 2, at);
    push16(b, static_cast<uint32_t>(d.elevations[i].azimuths.size()));
    for (const auto& a : d.elevations[i].azimuths) {
      push16(b, static_cast<uint16_t>(a.bearing));
      push16(b, 0);
    }
  }
  for (size_t i = 0; i < d.elevations.size(); ++i) {
    for (size_t j = 0; j < d.elevations[i].azimuths.size(); ++j) {
      const uint32_t at = static_cast<uint32_t>(b.size());
      pl.variant_lists.push_back(at);
      put16(b, pl.azimuth_lists[i] + 2 + 4 * j + 2, at);
      const auto& vars = d.elevations[i].azimuths[j].variants;
      push16(b, static_cast<uint32_t>(vars.size()));
      for (const auto& v : vars) {
        // Variants have no offsets of their own: finding the second means stepping over the
        // first's count and its 9-byte items.
        push16(b, static_cast<uint32_t>(v.size()));
        for (const auto& it : v) {
          pl.items.push_back(static_cast<uint32_t>(b.size()));
          b.push_back(static_cast<uint8_t>(it.frame));
          b.push_back(static_cast<uint8_t>(it.dx));
          b.push_back(static_cast<uint8_t>(it.dy));
          push16(b, it.wfactor);
          push16(b, it.hfactor);
          push16(b, static_cast<uint16_t>(it.angle));
        }
      }
    }
  }
  // Offsets are 16 bits wide. The check precedes the copy to places, so a throw leaves the
  // caller's value untouched.
  if (b.size() > 0xFFFF) throw std::runtime_error("bmd_data: over 64 KiB");
  if (places != nullptr) *places = pl;
  return b;
}

Bytes bmd_file(const BmdDef& d, const Bytes& data) {
  std::vector<Chunk> top;
  top.push_back(chunk_leaf(BMD_TAG_VERSION, Bytes{d.version, 0}));
  if (d.tilt) {
    Bytes t(4, 0);
    put16(t, 0, (*d.tilt)[0]);
    put16(t, 2, (*d.tilt)[1]);
    top.push_back(chunk_leaf(BMD_TAG_TILT, t));
  }
  Bytes body(8, 0);
  // Longer names are cut at 8 characters, and a full 8 has no terminating zero.
  for (size_t i = 0; i < d.name.size() && i < 8; ++i) body[i] = static_cast<uint8_t>(d.name[i]);
  body.insert(body.end(), data.begin(), data.end());
  top.push_back(chunk_leaf(BMD_TAG_DATA, body));
  return chunk_file(top);
}

Bytes bmd_record(const BmdDef& d, const Bytes& data, uint8_t cls, int16_t base) {
  Bytes r(30, 0);
  r[0] = 0x30;
  r[1] = cls;
  put16(r, 4, 1);
  // 32 is the 30-byte header plus 2, the place of the variant count in the data.
  put16(r, 6, 32);
  put16(r, 10, static_cast<uint16_t>(base));
  put16(r, 12, static_cast<uint16_t>(d.radius));
  // Without a tilt both words stay 0, the same bytes as a tilt of {0, 0}.
  if (d.tilt) {
    put16(r, 26, (*d.tilt)[0]);
    put16(r, 28, (*d.tilt)[1]);
  }
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

BmdDef bmd_simple(const std::vector<BmdItem>& items, int pivots) {
  BmdDef d;
  // The count is cast to size_t, so it must not be negative.
  d.pivots.assign(static_cast<size_t>(pivots), {0, 0});
  d.elevations = {BmdElevation{0, {BmdAzimuth{0, {items}}}}};
  return d;
}

}  // namespace kit
