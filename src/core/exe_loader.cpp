// Reading the DOS programs' MZ executables and flattening the flight
// program's overlays.
//
// The flight program loaded its overlays on demand through stub segments
// (INT 3Fh and a table of entries). The system does not swap overlays: every
// overlay is appended to the load image once, at load, the stubs become
// direct far jumps and the far calls and far-pointer loads that aimed at a
// stub entry are pointed straight at the overlay code. What does not fit in
// `mem` below the program's data is kept in the overlay store, from where
// `code_rd8` and `code_rd16` read it.
//
// Everything read from a file is untrusted: every offset and length is
// checked in 64-bit arithmetic before it is used, and every count before
// anything is allocated from it.
#include "core/exe_loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/host/host.h"
#include "core/mem.h"

namespace {

// ---- MZ header -----------------------------------------------------------
constexpr size_t MZ_HEADER_MIN = 28;
constexpr uint32_t MZ_LAST_PAGE = 0x02;
constexpr uint32_t MZ_PAGES = 0x04;
constexpr uint32_t MZ_RELOC_COUNT = 0x06;
constexpr uint32_t MZ_HEADER_PARAS = 0x08;
constexpr uint32_t MZ_SS = 0x0E;
constexpr uint32_t MZ_SP = 0x10;
constexpr uint32_t MZ_IP = 0x14;
constexpr uint32_t MZ_CS = 0x16;
constexpr uint32_t MZ_RELOC_TABLE = 0x18;
constexpr uint32_t MZ_PAGE = 512;
constexpr uint32_t MZ_RELOC_SIZE = 4;

// ---- Overlay block ---------------------------------------------------------
constexpr uint32_t FBOV_HEADER = 16;
constexpr uint32_t FBOV_LENGTH = 4;
constexpr uint32_t FBOV_TABLE = 8;
constexpr uint32_t FBOV_COUNT = 12;
constexpr uint32_t FBOV_COUNT_MAX = 8192;
constexpr uint32_t SEG_ENTRY_SIZE = 8;
constexpr uint32_t SEG_ENTRY_KIND = 4;
constexpr uint16_t KIND_STUB = 3;

// Stub segment: INT 3Fh, the overlay's place in the file, its entries.
constexpr uint8_t INT_OPCODE = 0xCD;
constexpr uint8_t OVERLAY_INT = 0x3F;
constexpr uint32_t STUB_CODE_OFF = 4;
constexpr uint32_t STUB_CODE_SIZE = 8;
constexpr uint32_t STUB_FIXUP_SIZE = 10;
constexpr uint32_t STUB_ENTRY_COUNT = 12;
constexpr uint32_t STUB_ENTRIES = 32;
constexpr uint32_t STUB_ENTRY_SIZE = 5;
constexpr uint32_t ENTRY_TARGET = 2;  // entry point offset in CD 3F off 00

constexpr uint8_t FAR_JMP = 0xEA;
constexpr uint8_t FAR_CALL = 0x9A;
constexpr uint8_t MOV_REG16_IMM_FIRST = 0xB8;
constexpr uint8_t MOV_REG16_IMM_LAST = 0xBF;

constexpr uint16_t NO_STUB = 0xFFFF;  // overlay numbers stay below 8192
constexpr uint32_t PARA = 16;

// Run-time segments are 16 bits: an overlay placed so far up that its
// paragraph plus the load segment no longer fits in a segment word could
// neither be jumped to nor read.
constexpr uint32_t OVERLAY_PARA_MAX = 0xFFFFu - SEG_LOAD;

// ---- Placement -------------------------------------------------------------
constexpr uint32_t CLEAR_FROM = 0x01D00;
constexpr uint32_t CLEAR_END = 0xA0000;  // first byte not cleared
constexpr uint32_t LOAD_LIN = uint32_t{SEG_LOAD} * 16;
constexpr uint32_t LOAD_END = 0xA0000;

// Code of the flattened overlays is reached only through segments above the
// flight program's resident image; lower segments always mean `mem`.
constexpr uint16_t STORE_SEG_FLOOR = 0x47CB;

// The overlay store: flattened code beyond the original image.
std::vector<uint8_t> ovl_store;
uint32_t ovl_lin = 0;

struct overlay {
  uint16_t stub;  // paragraph of its stub segment in the load image
  uint32_t code_off;
  uint16_t code_size;
  uint16_t fixup_size;
  uint16_t entries;
  uint32_t para;  // paragraph in the flattened image
};

uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t* p) { return uint32_t{rd16(p)} | uint32_t{rd16(p + 2)} << 16; }
void wr16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
bool is_mov_reg16_imm(uint8_t b) { return b >= MOV_REG16_IMM_FIRST && b <= MOV_REG16_IMM_LAST; }
uint64_t paras_for(uint64_t bytes) { return (bytes + PARA - 1) / PARA; }

// Formats a failure into the caller's buffer; always false.
__attribute__((format(printf, 3, 4))) bool fail(char* msg, size_t msg_size, const char* fmt, ...) {
  if (msg && msg_size) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msg, msg_size, fmt, ap);
    va_end(ap);
  }
  return false;
}

uint32_t count_marks(const std::vector<uint8_t>& map) {
  return static_cast<uint32_t>(std::count(map.begin(), map.end(), uint8_t{1}));
}

// The file's bytes and where its overlay block lies.
struct exe_file {
  const uint8_t* data;
  uint64_t size;
  uint64_t fbov_start;  // F: first byte after the overlay block's header
  uint32_t table_off;
  uint32_t table_count;
};

uint16_t table_segment(const exe_file& f, uint32_t index) {
  return rd16(f.data + f.table_off + uint64_t{index} * SEG_ENTRY_SIZE);
}

// Reads the overlay block's segment table and checks every stub it names;
// fills the overlays in table order and the stub index (paragraph ->
// overlay number).
bool read_stubs(const exe_file& f, const std::vector<uint8_t>& image, std::vector<overlay>& ovls,
                std::vector<uint16_t>& stub_index, char* msg, size_t msg_size) {
  const uint64_t len = image.size();
  for (uint32_t k = 0; k < f.table_count; ++k) {
    const uint8_t* e = f.data + f.table_off + uint64_t{k} * SEG_ENTRY_SIZE;
    if (rd16(e + SEG_ENTRY_KIND) != KIND_STUB) continue;
    const uint16_t q = rd16(e);
    if (stub_index[q] == NO_STUB) {
      // A stub named twice was checked the first time; its bytes are the same.
      const uint64_t base = uint64_t{q} * PARA;
      if (base + STUB_ENTRIES > len || image[base] != INT_OPCODE || image[base + 1] != OVERLAY_INT)
        return fail(msg, msg_size, "bad stub %04X", q);
      const uint8_t* s = image.data() + base;
      const uint64_t code_end = f.fbov_start + uint64_t{rd32(s + STUB_CODE_OFF)} + rd16(s + STUB_CODE_SIZE) +
                                rd16(s + STUB_FIXUP_SIZE);
      const uint16_t n = rd16(s + STUB_ENTRY_COUNT);
      if (code_end > f.size || base + STUB_ENTRIES + uint64_t{STUB_ENTRY_SIZE} * n > len)
        return fail(msg, msg_size, "overlay %04X out of range", q);
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* en = s + STUB_ENTRIES + STUB_ENTRY_SIZE * i;
        if (en[0] != INT_OPCODE || en[1] != OVERLAY_INT || en[4] != 0)
          return fail(msg, msg_size, "bad stub entry %04X:%04X", q, STUB_ENTRIES + STUB_ENTRY_SIZE * i);
      }
    }
    const uint8_t* s = image.data() + uint64_t{q} * PARA;
    ovls.push_back({q, rd32(s + STUB_CODE_OFF), rd16(s + STUB_CODE_SIZE), rd16(s + STUB_FIXUP_SIZE),
                    rd16(s + STUB_ENTRY_COUNT), 0});
    stub_index[q] = static_cast<uint16_t>(ovls.size() - 1);
  }
  return true;
}

// Appends every overlay to the image, applies their fix-ups, turns the
// stubs into far jumps and retargets far calls and far-pointer loads that
// aim at stub entries.
bool flatten(const exe_file& f, exe_image& r, char* msg, size_t msg_size) {
  std::vector<overlay> ovls;
  std::vector<uint16_t> stub_index(0x10000, NO_STUB);
  if (!read_stubs(f, r.image, ovls, stub_index, msg, msg_size)) return false;

  // Placement, checked before anything is allocated from it.
  uint64_t para = paras_for(r.image.size());
  for (overlay& o : ovls) {
    if (para > OVERLAY_PARA_MAX) return fail(msg, msg_size, "overlay %04X out of range", o.stub);
    o.para = static_cast<uint32_t>(para);
    para += paras_for(o.code_size);
  }
  const uint64_t new_len = para * PARA;

  // The stub entries are read from the original image: the new one gets
  // rewritten as we go.
  const std::vector<uint8_t>& old = r.image;
  std::vector<uint8_t> img(new_len, 0);
  std::vector<uint8_t> map(new_len, 0);
  std::copy(old.begin(), old.end(), img.begin());
  std::copy(r.reloc_map.begin(), r.reloc_map.end(), map.begin());
  auto entry_target = [&](const overlay& o, uint32_t i) {
    return rd16(old.data() + uint64_t{o.stub} * PARA + STUB_ENTRIES + STUB_ENTRY_SIZE * i + ENTRY_TARGET);
  };

  for (const overlay& o : ovls) {
    const uint64_t at = uint64_t{o.para} * PARA;
    const uint8_t* code = f.data + f.fbov_start + o.code_off;
    std::memcpy(img.data() + at, code, o.code_size);
    const uint8_t* fixups = code + o.code_size;
    for (uint32_t j = 0; j < o.fixup_size / 2u; ++j) {
      const uint16_t off = rd16(fixups + 2 * j);
      if (uint32_t{off} + 2 > o.code_size) {
        ++r.skipped_relocs;
        continue;
      }
      const uint16_t w = rd16(img.data() + at + off);
      if (w % SEG_ENTRY_SIZE != 0 || w / SEG_ENTRY_SIZE >= f.table_count) {
        ++r.skipped_relocs;
        continue;
      }
      wr16(img.data() + at + off, table_segment(f, w / SEG_ENTRY_SIZE));
      map[at + off] = 1;
    }
  }

  for (uint32_t k = 0; k < ovls.size(); ++k) {
    const overlay& o = ovls[k];
    r.stub_entries += o.entries;
    // A stub named again later is rewritten by its last overlay, over the
    // same bytes.
    if (stub_index[o.stub] != k) continue;
    for (uint32_t i = 0; i < o.entries; ++i) {
      const uint64_t at = uint64_t{o.stub} * PARA + STUB_ENTRIES + STUB_ENTRY_SIZE * i;
      img[at] = FAR_JMP;
      wr16(img.data() + at + 1, entry_target(o, i));
      wr16(img.data() + at + 3, static_cast<uint16_t>(o.para));
      map[at + 3] = 1;
    }
  }

  // Relocated segment words that name a stub: a far CALL (9A off seg) or a
  // pair of register loads (B8+r off, B8+r seg) aimed at an entry goes
  // straight to the overlay code. Far jumps stay on the stub, which now
  // jumps on by itself.
  for (uint64_t p = 3; p + 2 <= new_len; ++p) {
    const void* next = std::memchr(map.data() + p, 1, new_len - 1 - p);
    if (!next) break;
    p = static_cast<uint64_t>(static_cast<const uint8_t*>(next) - map.data());
    const uint16_t k = stub_index[rd16(img.data() + p)];
    if (k == NO_STUB) continue;
    const uint64_t s = p - 3;
    uint64_t off_at;
    if (img[s] == FAR_CALL)
      off_at = s + 1;
    else if (p > 3 && is_mov_reg16_imm(img[s - 1]) && is_mov_reg16_imm(img[s + 2]))
      off_at = s;
    else
      continue;
    const overlay& o = ovls[k];
    const uint16_t v = rd16(img.data() + off_at);
    if (v < STUB_ENTRIES || (v - STUB_ENTRIES) % STUB_ENTRY_SIZE != 0 ||
        (v - STUB_ENTRIES) / STUB_ENTRY_SIZE >= o.entries)
      continue;
    wr16(img.data() + off_at, entry_target(o, (v - STUB_ENTRIES) / STUB_ENTRY_SIZE));
    wr16(img.data() + s + 3, static_cast<uint16_t>(o.para));
  }

  r.orig_len = r.image_len;
  r.overlay_segments = static_cast<uint32_t>(ovls.size());
  r.image = std::move(img);
  r.reloc_map = std::move(map);
  r.image_len = static_cast<uint32_t>(new_len);
  r.reloc_count = count_marks(r.reloc_map);
  return true;
}

bool read_exe(const uint8_t* data, uint64_t size, const char* name, bool flat, exe_image& r, char* msg,
              size_t msg_size) {
  if (size < MZ_HEADER_MIN || data[0] != 'M' || data[1] != 'Z')
    return fail(msg, msg_size, "%s is not a DOS executable", name);
  const uint16_t last_field = rd16(data + MZ_LAST_PAGE);
  const int64_t last = last_field ? last_field : MZ_PAGE;
  const int64_t end = int64_t{rd16(data + MZ_PAGES)} * MZ_PAGE + last - MZ_PAGE;
  const int64_t header = int64_t{rd16(data + MZ_HEADER_PARAS)} * PARA;
  const uint16_t nrelocs = rd16(data + MZ_RELOC_COUNT);
  const uint32_t reloc_table = rd16(data + MZ_RELOC_TABLE);
  if (end > static_cast<int64_t>(size) || header >= end || reloc_table + uint64_t{nrelocs} * MZ_RELOC_SIZE > size)
    return fail(msg, msg_size, "%s: bad MZ header", name);

  r.image.assign(data + header, data + end);
  r.image_len = static_cast<uint32_t>(r.image.size());
  r.reloc_map.assign(r.image.size(), 0);
  for (uint32_t k = 0; k < nrelocs; ++k) {
    const uint8_t* e = data + reloc_table + MZ_RELOC_SIZE * k;
    const uint32_t pos = uint32_t{rd16(e + 2)} * PARA + rd16(e);
    if (uint64_t{pos} + 2 <= r.image_len) r.reloc_map[pos] = 1;
  }
  r.ss = rd16(data + MZ_SS);
  r.sp = rd16(data + MZ_SP);
  r.ip = rd16(data + MZ_IP);
  r.cs = rd16(data + MZ_CS);
  r.orig_len = r.image_len;
  if (!flat) {
    r.reloc_count = count_marks(r.reloc_map);
    return true;
  }

  const auto fbov = static_cast<uint64_t>(end);
  exe_file f{data, size, fbov + FBOV_HEADER, 0, 0};
  if (size < f.fbov_start || std::memcmp(data + fbov, "FBOV", 4) != 0)
    return fail(msg, msg_size, "no FBOV overlay block");
  f.table_off = rd32(data + fbov + FBOV_TABLE);
  f.table_count = rd32(data + fbov + FBOV_COUNT);
  if (rd32(data + fbov + FBOV_LENGTH) != size - f.fbov_start || f.table_count < 1 ||
      f.table_count > FBOV_COUNT_MAX || f.table_off + uint64_t{f.table_count} * SEG_ENTRY_SIZE > size)
    return fail(msg, msg_size, "bad FBOV header");
  return flatten(f, r, msg, msg_size);
}

}  // namespace

bool mem_read_exe_bytes(const uint8_t* data, size_t size, const char* name, bool flatten_overlays, exe_image* out,
                        char* msg, size_t msg_size) {
  exe_image r;
  bool ok;
  try {
    ok = read_exe(data, size, name, flatten_overlays, r, msg, msg_size);
  } catch (const std::bad_alloc&) {
    ok = fail(msg, msg_size, "out of memory");
  }
  *out = ok ? std::move(r) : exe_image{};
  return ok;
}

bool mem_read_exe(const char* path, bool flatten_overlays, exe_image* out, char* msg, size_t msg_size) {
  *out = exe_image{};
  std::vector<uint8_t> bytes;
  int err = 0;
  if (FILE* fp = std::fopen(path, "rb")) {
    uint8_t chunk[1 << 16];
    try {
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
      if (std::ferror(fp)) err = errno ? errno : EIO;
    } catch (const std::bad_alloc&) {
      err = ENOMEM;
    }
    std::fclose(fp);
  } else {
    err = errno;
  }
  if (err) return fail(msg, msg_size, "cannot read %s: %s", path, std::strerror(err));
  return mem_read_exe_bytes(bytes.data(), bytes.size(), path, flatten_overlays, out, msg, msg_size);
}

void mem_free_exe(exe_image* img) { *img = exe_image{}; }

void mem_place_image(const exe_image& img) {
  std::memset(mem_range(CLEAR_FROM, CLEAR_END - CLEAR_FROM), 0, CLEAR_END - CLEAR_FROM);
  std::vector<uint8_t>().swap(ovl_store);
  ovl_lin = 0;

  if (uint64_t{img.orig_len} + LOAD_LIN > LOAD_END) host_fatal("load image too large");
  try {
    const size_t len = std::min<size_t>(img.image_len, img.image.size());
    std::vector<uint8_t> work(img.image.begin(), img.image.begin() + static_cast<std::ptrdiff_t>(len));
    const size_t marks = std::min(len, img.reloc_map.size());
    for (size_t p = 0; p + 2 <= len && p < marks; ++p)
      if (img.reloc_map[p]) wr16(work.data() + p, static_cast<uint16_t>(rd16(work.data() + p) + SEG_LOAD));
    const auto resident = static_cast<uint32_t>(std::min<size_t>(img.orig_len, len));
    std::memcpy(mem_range(LOAD_LIN, resident), work.data(), resident);
    if (len > resident) {
      ovl_store.assign(work.begin() + resident, work.end());
      ovl_lin = LOAD_LIN + resident;
    }
  } catch (const std::bad_alloc&) {
    host_fatal("out of memory");
  }
}

uint8_t code_rd8(uint16_t seg, uint16_t off) {
  const uint32_t a = seg_lin(seg, off);
  if (seg > STORE_SEG_FLOOR && !ovl_store.empty() && a >= ovl_lin && a - ovl_lin < ovl_store.size())
    return ovl_store[a - ovl_lin];
  return lin_rd8(a);
}

uint16_t code_rd16(uint16_t seg, uint16_t off) {
  return static_cast<uint16_t>(code_rd8(seg, off) | code_rd8(seg, static_cast<uint16_t>(off + 1)) << 8);
}
