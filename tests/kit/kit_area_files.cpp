/*
 * Builds the bytes of world, detail and ground grid files from plain structs, appending field by
 * field to a byte vector. World and grid data are then wrapped in tagged chunks, while the detail
 * file is bare records. Counts, offsets and chunk lengths can be overridden or cut short through
 * the structs, and the writers do not check them against the records, so a test can also produce
 * inconsistent files.
 */
#include "kit/kit_area_files.h"

#include <algorithm>

#include "kit/kit_chunk.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

void put_lvec(Bytes& s, const Lvec& v) {
  for (int32_t c : v) push32(s, static_cast<uint32_t>(c));
}

// Each level of a tag path takes four characters, colon included: level 1 of "WLD:HDR:" is "HDR:".
std::string tag_at(const char* path, size_t level) { return std::string(path).substr(4 * level, 4); }

}  // namespace

std::array<uint16_t, 256> world_counts(unsigned statics, unsigned groups, unsigned fields) {
  std::array<uint16_t, 256> c{};
  c[0] = static_cast<uint16_t>(statics);
  c[254] = static_cast<uint16_t>(groups);
  c[255] = static_cast<uint16_t>(fields);
  return c;
}

// The fields add up to 2 + 2 + 12 + 6 + 4 = 26 bytes, the record's fixed size.
Bytes world_object_record(const WorldObject& o) {
  Bytes s;
  push16(s, static_cast<uint16_t>(o.word0));
  push16(s, o.id);
  put_lvec(s, o.pos);
  push16(s, static_cast<uint16_t>(o.pitch));
  push16(s, static_cast<uint16_t>(o.roll));
  push16(s, static_cast<uint16_t>(o.heading));
  push32(s, 0xA5A5A5A5);  // not read
  return s;
}

Bytes world_file(const WorldFile& w) {
  std::vector<Chunk> kids;
  if (w.header) {
    Bytes h;
    h.push_back(static_cast<uint8_t>(w.skipped.size() / 2));
    // An odd last byte is dropped to match the count just written: 5 skipped bytes give n = 2 and
    // 4 bytes copied.
    h.insert(h.end(), w.skipped.begin(), w.skipped.begin() + static_cast<long>(w.skipped.size() / 2 * 2));
    for (uint16_t c : w.counts) push16(h, c);
    // The cut is limited to the chunk's size, so that the unsigned subtraction cannot wrap; too
    // large a cut leaves an empty chunk.
    h.resize(h.size() - std::min(h.size(), w.header_cut));
    kids.push_back(chunk_leaf(tag_at(WORLD_HEADER_PATH, 1), h));
  }
  for (size_t d = 0; d < w.objects.size(); ++d) {
    // An unset list writes no chunk at all, whereas a set but empty list writes a chunk without
    // records.
    if (!w.objects[d]) continue;
    Bytes b;
    for (const WorldObject& o : *w.objects[d]) {
      const Bytes r = world_object_record(o);
      b.insert(b.end(), r.begin(), r.end());
    }
    std::string tag = tag_at(WORLD_OBJECT_PATH, 1);
    tag[2] = static_cast<char>('0' + d);
    kids.push_back(chunk_leaf(tag, b));
  }
  if (w.groups) {
    Bytes b;
    // Any announced count from 0 up is written as given, even when it disagrees with the records
    // that follow; a negative one means the real number.
    push16(b, static_cast<uint16_t>(w.announced_groups < 0 ? w.groups->size() : size_t(w.announced_groups)));
    for (const WorldGroup& g : *w.groups) {
      push16(b, 0);
      push16(b, g.id);
      put_lvec(b, g.pos);
      // The id decides the record's length: 22 bytes for an ordinary group, 40 for a field group
      // with its two vectors.
      if (g.id >= 0xC000) {
        put_lvec(b, g.lead_in);
        put_lvec(b, g.extent);
      } else {
        push16(b, static_cast<uint16_t>(g.heading));
        push32(b, 0x5A5A5A5A);
      }
    }
    b.resize(b.size() - std::min(b.size(), w.group_chunk_cut));
    kids.push_back(chunk_leaf(tag_at(WORLD_GROUP_PATH, 1), b));
  }
  return chunk_file({chunk_box(tag_at(WORLD_HEADER_PATH, 0), kids)});
}

Bytes detail_file(const std::vector<DetailRecord>& records) {
  Bytes s;
  for (const DetailRecord& r : records) {
    push16(s, static_cast<uint16_t>(r.cls));
    push16(s, static_cast<uint16_t>(r.threshold));
    s.push_back(r.mode);
    s.push_back(r.unused);
    for (int16_t v : {r.key0, r.key255, r.dist0, r.dist255, r.high0, r.high255, r.third0, r.third255, r.density0})
      push16(s, static_cast<uint16_t>(v));
  }
  return s;
}

Bytes gid_body(const std::vector<GidShape>& shapes) {
  Bytes s((shapes.size() + 1) * 4, 0);
  for (size_t k = 0; k < shapes.size(); ++k) {
    const GidShape& g = shapes[k];
    // Pads to the next multiple of 16, since the table can only name whole paragraphs. With one
    // shape the table takes 8 bytes, so the shape starts at 16, paragraph 1.
    s.resize((s.size() + 15) / 16 * 16, 0);
    const size_t base = s.size();
    put16(s, 4 * k + 2, static_cast<uint16_t>(base / 16));  // entry: paragraph << 16
    const bool sloped = (g.flags & 2) != 0;
    // A sloped region record has 4 more bytes: the slope's offset at +6 and two bytes left 0.
    const size_t stride = sloped ? 10 : 6;
    // Descriptor, region records, then each region's edges and slope.
    Bytes d;
    push16(d, static_cast<uint16_t>(g.half_x));
    push16(d, static_cast<uint16_t>(g.half_y));
    d.push_back(g.flags);
    d.push_back(static_cast<uint8_t>(g.regions.size()));
    push16(d, static_cast<uint16_t>(g.regions.empty() ? 0 : 8));
    const size_t regions_at = 8;
    // Room for all region records is reserved first, because edges and slopes are appended behind
    // them and their offsets filled in afterwards. Two sloped regions end at 8 + 20 = 28, where
    // the first edge list starts; with two 6-byte edges its slope record lies at 40.
    d.resize(regions_at + stride * g.regions.size(), 0);
    for (size_t r = 0; r < g.regions.size(); ++r) {
      const GidRegion& reg = g.regions[r];
      const size_t rec = regions_at + stride * r;
      const size_t edges_at = d.size();
      for (const GidEdge& e : reg.edges) {
        d.push_back(static_cast<uint8_t>(e.a));
        d.push_back(static_cast<uint8_t>(e.b));
        push16(d, static_cast<uint16_t>(e.px));
        push16(d, static_cast<uint16_t>(e.py));
      }
      put16(d, rec + 0, static_cast<uint16_t>(reg.edges_at < 0 ? edges_at : size_t(reg.edges_at)));
      d[rec + 2] = static_cast<uint8_t>(reg.announced < 0 ? reg.edges.size() : size_t(reg.announced));
      d[rec + 3] = reg.scale;
      put16(d, rec + 4, static_cast<uint16_t>(reg.height));
      if (sloped) {
        put16(d, rec + 6, static_cast<uint16_t>(d.size()));
        d.push_back(static_cast<uint8_t>(reg.slope.a));
        d.push_back(static_cast<uint8_t>(reg.slope.b));
        push16(d, static_cast<uint16_t>(reg.slope.px));
        push16(d, static_cast<uint16_t>(reg.slope.py));
      }
    }
    // The shape was built in its own vector, so its offsets already count from its paragraph and
    // need no adjusting here.
    s.insert(s.end(), d.begin(), d.end());
  }
  return s;
}

Bytes gid_file(const Bytes& body) { return chunk_file({chunk_leaf(GID_PATH, body)}); }

}  // namespace kit
