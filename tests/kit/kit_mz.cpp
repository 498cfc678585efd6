/*
 * Describes a DOS MZ program with FBOV overlays, writes it as a file, and works out independently
 * what a loader or flattener should make of it. A program description is filled by the put and add
 * helpers or generated from a shape and a seed. The load image, with its overlay stubs written in,
 * is derived from that description once and serves both the file builder and the expected result,
 * so the two start from the same bytes. Table indices returned by the add helpers are what overlay
 * fix-up words refer to. Inputs that break the size or layout checks are refused with an
 * exception.
 */
#include "kit/kit_mz.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace kit {

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

namespace {
// The segment is the last word of the instruction, at +3; mz_put_far relies on that.
Bytes op_off_seg(uint8_t op, uint16_t off, uint16_t seg) {
  return {op, static_cast<uint8_t>(off), static_cast<uint8_t>(off >> 8), static_cast<uint8_t>(seg),
          static_cast<uint8_t>(seg >> 8)};
}
}  // namespace

Bytes x86_far_call(uint16_t off, uint16_t seg) { return op_off_seg(0x9A, off, seg); }
Bytes x86_far_jmp(uint16_t off, uint16_t seg) { return op_off_seg(0xEA, off, seg); }
// Two MOV register, immediate word instructions, B8h plus the register number, masked to 0..7. The
// offset word is at +1 and the segment word at +4, again the last two bytes.
Bytes x86_mov_pair(uint16_t off, uint16_t seg, uint8_t r_off, uint8_t r_seg) {
  return {static_cast<uint8_t>(0xB8 + (r_off & 7)), static_cast<uint8_t>(off), static_cast<uint8_t>(off >> 8),
          static_cast<uint8_t>(0xB8 + (r_seg & 7)), static_cast<uint8_t>(seg), static_cast<uint8_t>(seg >> 8)};
}

// Grows the image with zeros when the bytes reach past its end and otherwise overwrites in place;
// it never shrinks it.
void mz_put(MzProgram& s, uint32_t pos, const Bytes& bytes) {
  if (s.image.size() < pos + bytes.size()) s.image.resize(pos + bytes.size());
  std::copy(bytes.begin(), bytes.end(), s.image.begin() + pos);
}

// Position 12345h becomes 1234h:0005h. The segment field has 16 bits, so positions must lie below
// 1 MiB.
void mz_reloc_at(MzProgram& s, uint32_t pos) {
  // Segment and offset as a linker would write them: the segment of the
  // paragraph, the rest as offset.
  s.relocs.push_back({static_cast<uint16_t>(pos % 16), static_cast<uint16_t>(pos / 16)});
}

// The relocation goes on the final word of the instruction: a far call at 100h is relocated at
// 103h, a register pair at 104h. An instruction that does not end in its segment would get a wrong
// entry.
void mz_put_far(MzProgram& s, uint32_t pos, const Bytes& insn) {
  mz_put(s, pos, insn);
  mz_reloc_at(s, pos + static_cast<uint32_t>(insn.size()) - 2);
}

// The result is the entry's index in the segment table, and entries are only appended, so an index
// stays valid.
uint32_t mz_add_segment(MzProgram& s, uint16_t seg, uint16_t kind) {
  s.table.push_back({seg, kind});
  return static_cast<uint32_t>(s.table.size() - 1);
}

uint32_t mz_add_overlay(MzProgram& s, MzOverlay ov) {
  s.fbov = true;
  // Taken before ov is moved into the list, after which ov is not used again.
  const uint16_t stub = ov.stub;
  s.overlays.push_back(std::move(ov));
  return mz_add_segment(s, stub, MZ_KIND_STUB);
}

namespace {

constexpr uint32_t MZ_HEADER_FIELDS = 0x1C;  // the relocation table follows
constexpr uint32_t FBOV_HEADER = 16;

// Offset of each overlay's code from the first byte after the overlay
// block's header: code and fix-up list, one overlay after the other.
std::vector<uint32_t> code_offsets(const MzProgram& s) {
  // Must follow the same order and packing as the writing loop in mz_build, which adds no padding:
  // 100 code bytes with 3 fix-ups put the next overlay at 106.
  std::vector<uint32_t> offs;
  uint32_t at = 0;
  for (const MzOverlay& ov : s.overlays) {
    offs.push_back(at);
    at += static_cast<uint32_t>(ov.code.size() + 2 * ov.fixups.size());
  }
  return offs;
}

const MzOverlay& overlay_at(const MzProgram& s, uint16_t stub) {
  for (const MzOverlay& ov : s.overlays)
    if (ov.stub == stub) return ov;
  throw std::invalid_argument("kind-3 table entry without an overlay at its stub");
}

}  // namespace

// Works on a copy, so the description keeps its image without stubs and can be built again.
Bytes mz_load_image(const MzProgram& s) {
  Bytes img = s.image;
  const std::vector<uint32_t> offs = code_offsets(s);
  for (size_t k = 0; k < s.overlays.size(); ++k) {
    const MzOverlay& ov = s.overlays[k];
    // Two overlays at one stub would overwrite each other's header and entries.
    for (size_t j = 0; j < k; ++j)
      if (s.overlays[j].stub == ov.stub) throw std::invalid_argument("two overlays at one stub");
    // The fix-up field counts bytes, two per fix-up, hence the doubling before the test.
    if (ov.code.size() > 0xFFFF || ov.fixups.size() * 2 > 0xFFFF || ov.entries.size() > 0xFFFF)
      throw std::invalid_argument("overlay too large for its stub fields");
    const uint32_t at = uint32_t{ov.stub} * 16;
    // The image is not extended here; room for each stub has to be in it beforehand.
    if (at + mz_stub_size(static_cast<uint32_t>(ov.entries.size())) > img.size())
      throw std::invalid_argument("stub past the end of the image");
    // Clears whatever the image held, so header fields not written below are zero.
    std::fill(img.begin() + at, img.begin() + at + MZ_STUB_HEADER, uint8_t{0});
    // CD 3F is the instruction INT 3Fh; every entry below starts with it too.
    img[at] = 0xCD;
    img[at + 1] = 0x3F;
    put32(img, at + STUB_F_CODE_OFF, offs[k]);
    put16(img, at + STUB_F_CODE_SIZE, static_cast<uint16_t>(ov.code.size()));
    put16(img, at + STUB_F_FIXUP_SIZE, static_cast<uint16_t>(ov.fixups.size() * 2));
    put16(img, at + STUB_F_COUNT, static_cast<uint16_t>(ov.entries.size()));
    // An entry takes five bytes: the interrupt, the offset in the overlay's code and a zero. A
    // direct far jump is just as long, which lets mz_expect replace it in place.
    for (size_t i = 0; i < ov.entries.size(); ++i) {
      const size_t e = at + mz_stub_entry(static_cast<uint32_t>(i));
      img[e] = 0xCD;
      img[e + 1] = 0x3F;
      put16(img, e + 2, ov.entries[i]);
      img[e + 4] = 0;
    }
  }
  return img;
}

MzFile mz_build(const MzProgram& s) {
  MzFile f;
  const Bytes img = mz_load_image(s);
  // 10 relocations need 28 + 40 = 68 bytes, so the header takes 5 paragraphs, or 80 bytes. A size
  // given by the caller may be larger but not smaller.
  const uint32_t need = MZ_HEADER_FIELDS + 4 * static_cast<uint32_t>(s.relocs.size());
  uint32_t paras = s.header_paras ? s.header_paras : (need + 15) / 16;
  if (paras * 16 < need) throw std::invalid_argument("header too small for the relocations");
  f.header_bytes = paras * 16;
  f.end = f.header_bytes + static_cast<uint32_t>(img.size());
  if ((f.end + 511) / 512 > 0xFFFF) throw std::invalid_argument("load module too large for an MZ header");

  Bytes& b = f.bytes;
  b.assign(f.header_bytes, 0);
  b[0] = 'M';
  b[1] = 'Z';
  // Header and load module only; the overlay block lies beyond the size DOS reads. For an end at
  // 1300 the fields are 276 bytes in the last of 3 pages, and 0 in the first field means that the
  // last page is full.
  put16(b, MZ_F_LAST_PAGE, static_cast<uint16_t>(f.end % 512));
  put16(b, MZ_F_PAGES, static_cast<uint16_t>((f.end + 511) / 512));
  put16(b, MZ_F_RELOCS, static_cast<uint16_t>(s.relocs.size()));
  put16(b, MZ_F_HEADER, static_cast<uint16_t>(paras));
  put16(b, 0x0C, 0xFFFF);  // most memory wanted
  put16(b, MZ_F_SS, s.ss);
  put16(b, MZ_F_SP, s.sp);
  put16(b, MZ_F_IP, s.ip);
  put16(b, MZ_F_CS, s.cs);
  put16(b, MZ_F_RELOC_TABLE, static_cast<uint16_t>(MZ_HEADER_FIELDS));
  for (size_t k = 0; k < s.relocs.size(); ++k) {
    put16(b, MZ_HEADER_FIELDS + 4 * k, s.relocs[k].off);
    put16(b, MZ_HEADER_FIELDS + 4 * k + 2, s.relocs[k].seg);
  }
  b.insert(b.end(), img.begin(), img.end());

  if (s.fbov) {
    b.insert(b.end(), {'F', 'B', 'O', 'V'});
    // Room for three dwords that are filled in at the end, when the table's place and the final
    // length are known.
    b.resize(b.size() + 12);
    for (const MzOverlay& ov : s.overlays) {
      // Counted from the start of the file, unlike the offset in the stub, which counts from the
      // end of the FBOV header.
      f.code_off.push_back(static_cast<uint32_t>(b.size()));
      b.insert(b.end(), ov.code.begin(), ov.code.end());
      for (uint16_t o : ov.fixups) b.insert(b.end(), {static_cast<uint8_t>(o), static_cast<uint8_t>(o >> 8)});
    }
    f.table_off = static_cast<uint32_t>(b.size());
    for (const MzSegment& e : s.table) {
      // Eight bytes per entry with the segment at +0 and the kind at +4; the other bytes remain
      // zero from the resize.
      b.resize(b.size() + 8);
      put16(b, b.size() - 8, e.seg);
      put16(b, b.size() - 4, e.kind);
    }
  }
  // Padding comes before the length is written below, so the block's length covers the padding as
  // well.
  if (s.file_size) {
    if (s.file_size < b.size()) throw std::invalid_argument("file_size below the built size");
    b.resize(s.file_size);
  }
  if (s.fbov) {
    put32(b, f.end + FBOV_F_LENGTH, static_cast<uint32_t>(b.size() - (f.end + FBOV_HEADER)));
    put32(b, f.end + FBOV_F_TABLE, f.table_off);
    put32(b, f.end + FBOV_F_COUNT, static_cast<uint32_t>(s.table.size()));
  }
  return f;
}

// Computes the image and the map of relocated words, where a 1 marks the low byte of a word that
// needs the load segment added. Without flattening that is the load image with its own
// relocations. With flattening the steps depend on their order: overlays are placed, fix-up words
// become segments, stub entries become jumps, and only then are references to stubs redirected.
MzExpected mz_expect(const MzProgram& s, bool flatten) {
  MzExpected x;
  x.image = mz_load_image(s);
  x.map.assign(x.image.size(), 0);
  const size_t len = x.image.size();
  for (const MzReloc& r : s.relocs) {
    const size_t pos = size_t{r.seg} * 16 + r.off;
    // A relocation whose word does not fit in the image is left out. Since the map holds flags, a
    // position listed twice counts once.
    if (pos + 2 <= len) x.map[pos] = 1;
  }
  x.orig_len = static_cast<uint32_t>(len);

  if (flatten) {
    // The overlays to flatten, in table order, each at its paragraph.
    struct placed {
      const MzOverlay* ov;
      uint32_t para;
    };
    std::vector<placed> list;
    // Rounded up to the first free paragraph: a length of 105h puts the first overlay at paragraph
    // 11h.
    uint32_t para = static_cast<uint32_t>((len + 15) / 16);
    for (const MzSegment& e : s.table) {
      // Placement follows the segment table, not the overlay list, and plain segments take no
      // room.
      if (e.kind != MZ_KIND_STUB) continue;
      const MzOverlay& ov = overlay_at(s, e.seg);
      list.push_back({&ov, para});
      x.para.push_back(para);
      para += static_cast<uint32_t>((ov.code.size() + 15) / 16);
    }
    x.overlay_segments = static_cast<uint32_t>(list.size());
    x.image.resize(size_t{para} * 16, 0);
    x.map.resize(size_t{para} * 16, 0);

    // Overlay code, with each fix-up word turned into its table entry's segment.
    for (const placed& p : list) {
      const size_t at = size_t{p.para} * 16;
      std::copy(p.ov->code.begin(), p.ov->code.end(), x.image.begin() + at);
      for (uint16_t o : p.ov->fixups) {
        // The fix-up's word must lie wholly inside the code; one that starts on the last byte is
        // counted as skipped.
        if (o + 2u > p.ov->code.size()) {
          ++x.skipped_relocs;
          continue;
        }
        const uint16_t w = get16(x.image, at + o);
        // A fix-up word is a byte offset into the table of 8-byte entries: 24 means entry 3, while
        // 25 or an offset past the table is skipped and the word stays as it is.
        if (w % 8 != 0 || w / 8 >= s.table.size()) {
          ++x.skipped_relocs;
          continue;
        }
        // For an overlay this is still the stub's segment. The last pass finds it through the map
        // and turns it into the overlay's paragraph where it can.
        put16(x.image, at + o, s.table[w / 8].seg);
        x.map[at + o] = 1;
      }
    }
    // Stub entries become far jumps into the overlay.
    for (const placed& p : list) {
      for (size_t i = 0; i < p.ov->entries.size(); ++i) {
        const size_t e = size_t{p.ov->stub} * 16 + mz_stub_entry(static_cast<uint32_t>(i));
        x.image[e] = 0xEA;
        put16(x.image, e + 1, p.ov->entries[i]);
        put16(x.image, e + 3, static_cast<uint16_t>(p.para));
        // The jump's segment word is new, so it needs a relocation that the interrupt form did not
        // have.
        x.map[e + 3] = 1;
        ++x.stub_entries;
      }
    }
    // Far calls and register-pair loads of stub entries go to the overlay.
    auto stub_of = [&](uint16_t seg) -> const placed* {
      const placed* found = nullptr;
      for (const placed& p : list)
        if (p.ov->stub == seg) found = &p;  // the last one flattened
      return found;
    };
    const size_t n = x.image.size();
    // Starts at 3 because the opcode of a far call lies three bytes before its segment word.
    for (size_t p = 3; p + 2 <= n; ++p) {
      if (!x.map[p]) continue;
      const placed* target = stub_of(get16(x.image, p));
      if (!target) continue;
      const size_t start = p - 3;
      const auto is_mov = [](uint8_t op) { return op >= 0xB8 && op <= 0xBF; };
      size_t off_at;
      // In a far call the offset follows the opcode, at p - 2. In a register pair the segment is
      // at +4 of the pair, so the opcodes are at p - 4 and p - 1 and the offset at p - 3. A far
      // jump matches neither form and keeps going to the stub, whose entry is by now a jump
      // itself.
      if (x.image[start] == 0x9A)
        off_at = start + 1;
      else if (p > 3 && is_mov(x.image[start - 1]) && is_mov(x.image[start + 2]))
        off_at = start;
      else
        continue;
      const uint16_t v = get16(x.image, off_at);
      // Only an offset exactly on an entry is redirected; one inside the header or in the middle
      // of an entry is left pointing to the stub.
      if (v < MZ_STUB_HEADER || (v - MZ_STUB_HEADER) % MZ_STUB_ENTRY != 0) continue;
      const size_t i = (v - MZ_STUB_HEADER) / MZ_STUB_ENTRY;
      // An offset just past the last entry passes the test above and is stopped here.
      if (i >= target->ov->entries.size()) continue;
      put16(x.image, off_at, target->ov->entries[i]);
      // The map needs no change, as the same word is still a segment to relocate.
      put16(x.image, p, static_cast<uint16_t>(target->para));
    }
  }
  x.reloc_count = static_cast<uint32_t>(std::count(x.map.begin(), x.map.end(), uint8_t{1}));
  return x;
}

// Does what a loader does at segment seg, with sums that wrap at 16 bits. The map must be as long
// as the image, apart from its last byte; a shorter one makes at() throw.
Bytes mz_relocate(const Bytes& image, const Bytes& map, uint16_t seg) {
  Bytes out = image;
  for (size_t p = 0; p + 2 <= out.size(); ++p)
    if (map.at(p)) put16(out, p, static_cast<uint16_t>(get16(out, p) + seg));
  return out;
}

std::string mz_diff(const Bytes& want, const Bytes& got) {
  const size_t n = std::min(want.size(), got.size());
  // Contents are compared before lengths, so a differing byte is reported even when the sizes
  // differ too. An empty result means equal.
  for (size_t i = 0; i < n; ++i)
    if (want[i] != got[i]) {
      char m[96];
      std::snprintf(m, sizeof m, "first difference at %05zX: want %02X, got %02X", i, want[i], got[i]);
      return m;
    }
  if (want.size() != got.size()) {
    char m[96];
    std::snprintf(m, sizeof m, "length: want %zu, got %zu", want.size(), got.size());
    return m;
  }
  return "";
}

// Generates a program that depends only on the shape and its seed. All random values come from one
// generator, so adding, dropping or moving a draw changes everything generated after it.
MzProgram mz_overlaid_program(const MzShape& sh) {
  // A single overlay needs equal first and last stubs, because there is no second one to reach the
  // end of the range. The order test also keeps the unsigned subtraction below from wrapping.
  if (sh.overlays == 0 || sh.stub_last < sh.stub_first || (sh.overlays == 1 && sh.stub_first != sh.stub_last))
    throw std::invalid_argument("stub range does not fit the overlay count");
  const uint32_t stub_paras = (mz_stub_size(sh.entries) + 15) / 16;
  const uint32_t span = sh.stub_last - sh.stub_first;
  if (sh.overlays > 1 && span / (sh.overlays - 1) < stub_paras)
    throw std::invalid_argument("stubs too close together");
  if (uint32_t{sh.stub_last} * 16 + mz_stub_size(sh.entries) > sh.image_len)
    throw std::invalid_argument("last stub past the image");
  const uint32_t first_para = (sh.image_len + 15) / 16;
  // Each overlay needs at least one paragraph of its own after the image.
  if (sh.flat_len % 16 != 0 || sh.flat_len / 16 < first_para + sh.overlays)
    throw std::invalid_argument("flat_len leaves no room for the overlays");

  std::mt19937 rng(sh.seed);
  // The remainder is used instead of a library distribution, whose results may differ between
  // standard libraries. A bound of 0 returns 0 without drawing.
  auto rnd = [&](uint32_t n) { return n ? static_cast<uint32_t>(rng() % n) : 0u; };
  MzProgram s;
  s.image.assign(sh.image_len, 0);
  // Random bytes end where the first stub begins; the rest of the image stays zero apart from the
  // stubs.
  const uint32_t code_end = uint32_t{sh.stub_first} * 16;
  for (uint32_t i = 0; i < code_end; ++i) s.image[i] = static_cast<uint8_t>(rng());
  s.cs = 0;
  s.ip = 0;

  // Stubs, evenly spread, and a plain segment table entry after every
  // second one (resident segments that the overlays call).
  std::vector<uint16_t> stubs;
  const uint32_t total_paras = sh.flat_len / 16 - first_para;
  for (uint32_t k = 0; k < sh.overlays; ++k) {
    // Multiplied before dividing, so the last stub falls exactly on stub_last: three overlays over
    // a span of 20 sit at +0, +10 and +20.
    const auto stub = static_cast<uint16_t>(sh.overlays > 1 ? sh.stub_first + span * k / (sh.overlays - 1)
                                                            : sh.stub_first);
    stubs.push_back(stub);
    // The remainder goes to the first overlays: 10 paragraphs among 3 become 4, 3 and 3, so the
    // flattened image comes to flat_len exactly.
    const uint32_t paras = total_paras / sh.overlays + (k < total_paras % sh.overlays ? 1 : 0);
    if (paras * 16 > 0xFFFF + 15) throw std::invalid_argument("overlay code above 64 KiB");
    MzOverlay ov;
    ov.stub = stub;
    // Code sizes that are not whole paragraphs, rounding up to the same count.
    ov.code.resize(std::min<uint32_t>(paras * 16 - rnd(16), 0xFFFF));
    for (uint8_t& c : ov.code) c = static_cast<uint8_t>(rng());
    // Entries are spread evenly from offset 0, and each lies inside the code.
    for (uint32_t i = 0; i < sh.entries; ++i)
      ov.entries.push_back(static_cast<uint16_t>(ov.code.size() * i / sh.entries));
    mz_add_overlay(s, std::move(ov));
    if (k % 2 == 1) mz_add_segment(s, static_cast<uint16_t>(rnd(sh.stub_first)), 1);
  }
  // Far calls between overlays and into resident segments, through fix-ups.
  for (MzOverlay& ov : s.overlays) {
    if (ov.code.size() < 16 || sh.overlay_refs == 0) continue;
    const uint32_t stride = static_cast<uint32_t>(ov.code.size()) / (sh.overlay_refs + 1);
    // A call starts at +2 of its stride and takes 5 bytes, so a stride of 8 keeps neighbouring
    // calls apart and the last one inside the code.
    if (stride < 8) continue;
    for (uint32_t j = 0; j < sh.overlay_refs; ++j) {
      const uint32_t at = stride * j + 2;
      // Drawn from the whole table, so a call may go to an overlay's stub or to a plain segment.
      const uint32_t k = rnd(static_cast<uint32_t>(s.table.size()));
      const Bytes call = x86_far_call(mz_stub_entry(rnd(sh.entries + 1)), mz_table_ref(k));
      std::copy(call.begin(), call.end(), ov.code.begin() + at);
      // The fix-up points at the segment word, past the opcode and the offset.
      ov.fixups.push_back(static_cast<uint16_t>(at + 3));
    }
  }
  // Resident code: far calls, jumps and register-pair loads of stub entries
  // (some at offsets that are no entry), and calls of resident segments.
  if (sh.resident_refs) {
    const uint32_t stride = code_end / sh.resident_refs;
    // The longest instruction placed below is 6 bytes from +1, which still fits in a stride of 8.
    if (stride < 8) throw std::invalid_argument("too many resident references");
    for (uint32_t j = 0; j < sh.resident_refs; ++j) {
      const uint32_t at = stride * j + 1;
      const uint16_t stub = stubs[rnd(sh.overlays)];
      // The extra value makes an offset one past the last entry, which mz_expect must leave alone.
      const uint16_t entry = mz_stub_entry(rnd(sh.entries + 1));
      switch (rnd(4)) {
        case 0: mz_put_far(s, at, x86_far_call(entry, stub)); break;
        case 1: {
          const auto r_off = static_cast<uint8_t>(rnd(8)), r_seg = static_cast<uint8_t>(rnd(8));
          mz_put_far(s, at, x86_mov_pair(entry, stub, r_off, r_seg));
          break;
        }
        case 2: mz_put_far(s, at, x86_far_jmp(entry, stub)); break;
        default: {
          // Drawn in separate statements because C++ does not fix the order in which call
          // arguments are evaluated, and the order of draws shapes the result.
          const auto off = static_cast<uint16_t>(rng());
          const auto seg = static_cast<uint16_t>(rnd(sh.stub_first));
          mz_put_far(s, at, x86_far_call(off, seg));
          break;
        }
      }
    }
  }
  s.file_size = sh.file_size;
  return s;
}

// With these sizes 11247 paragraphs are shared by 60 overlays, 188 for the first 27 and 187 for
// the others. The 3000 resident references lie 82 bytes apart.
MzShape mz_flight_shape() {
  MzShape sh;
  sh.image_len = 0x46A00;
  sh.flat_len = 0x728F0;
  sh.stub_first = 0x3C59;
  sh.stub_last = 0x3EA0;
  sh.overlays = 60;
  sh.resident_refs = 3000;
  sh.file_size = 494032;
  return sh;
}

}  // namespace kit
