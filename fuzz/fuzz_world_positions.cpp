// Fuzz target: world-position databases of arbitrary chunk bodies through
// wd_load_database, then every query over a sweep of days, then wd_close.
// The input starts with 5 bytes of settings, the rest are the bodies:
//   byte 0   bit 0: no header chunk, bit 1: no object chunk, bit 2: no
//            name chunk
//   byte 1-2 the header chunk's body (P as stored; empty with bit 3 set)
//   byte 3-4 L: the object chunk's body is the next L bytes (at most what
//            is left), the name chunk's body the rest
//
// The target's own reading of the format says whether the file is whole:
// P at most 5461, then the object count and per object its id and five
// counted lists inside the object chunk (list 0 entries a day and P points
// of 12 bytes, P not 0 when there are any; list 1 a day and two words;
// lists 2-4 a day and a word), and the name count and per name its id and
// a terminated text inside the name chunk. A whole file loads (no header:
// the fatal error), giving its objects in file order; any other stops with
// a report naming the file. Either way the chunk file is closed, and
// wd_close (as the next load calls it) gives back every far block. The
// queries stay inside their outputs: a point is 12 bytes, a name at most
// 30 characters, the arrays as long as the database.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "lib_file_stubs.h"
#include "memfile.h"
#include "program.h"
#include "campaign/calendar.h"
#include "campaign/shell_far_heap.h"
#include "campaign/shell_util.h"
#include "campaign/world_positions.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/error_exits.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_bytes.h"
#include "kit/kit_chunk.h"
#include "kit/kit_lm_worldpos.h"

namespace {

constexpr size_t SETTINGS = 5;
constexpr uint16_t ARRAYS_AT = 0x3000;
constexpr uint16_t NAME_AT = 0x0400;
constexpr uint16_t OUT_AT = 0x0500;
constexpr uint16_t NEAR_HEAP_AT = 0x6000, NEAR_HEAP_END = 0xE000;
constexpr uint16_t PROG_END = 0x5000;  // the program block holds the names' anchor at 4E8C:000C
constexpr uint8_t GUARD = 0xA5;
constexpr char FILE_NAME[] = "WORLD5.WPD";

struct no_header {};

// The near blocks of xmalloc: a bump allocator whose live blocks are known.
std::map<uint16_t, uint16_t> near_live;
uint16_t near_top = NEAR_HEAP_AT;

struct Parsed {
  bool whole = false;
  std::vector<uint16_t> ids;
};

struct Cursor {
  const uint8_t* p;
  size_t n, at = 0;
  bool take(size_t k) {
    if (n - at < k) return false;
    at += k;
    return true;
  }
  bool word(uint16_t* v) {
    if (n - at < 2) return false;
    *v = kit::get16(p + at);
    at += 2;
    return true;
  }
};

Parsed parse(bool header, const std::vector<uint8_t>& hdr, bool objects, const std::vector<uint8_t>& obj,
             bool names, const std::vector<uint8_t>& nam) {
  Parsed r;
  if (!header) return r;
  if (hdr.size() < 2) return r;
  const uint16_t points = kit::get16(hdr.data());
  if (points > 5461) return r;
  if (!objects) {
    r.whole = true;
    return r;
  }
  Cursor c{obj.data(), obj.size()};
  uint16_t count = 0;
  if (!c.word(&count)) return r;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t id = 0;
    if (!c.word(&id)) return r;
    r.ids.push_back(id);
    for (int k = 0; k < WD_LISTS; ++k) {
      uint16_t entries = 0;
      if (!c.word(&entries)) return r;
      if (k == 0 && entries > 0 && points == 0) return r;
      const size_t bytes = 2 + (k == 0 ? size_t{points} * 12 : k == 1 ? 4 : 2);
      if (!c.take(bytes * entries)) return r;
    }
  }
  if (names) {
    Cursor d{nam.data(), nam.size()};
    uint16_t k = 0;
    if (!d.word(&k)) return r;
    for (uint16_t i = 0; i < k; ++i) {
      uint16_t id = 0;
      if (!d.word(&id)) return r;
      const void* end = d.n > d.at ? std::memchr(d.p + d.at, 0, d.n - d.at) : nullptr;
      if (end == nullptr) return r;
      d.at = static_cast<size_t>(static_cast<const uint8_t*>(end) - d.p) + 1;
    }
  }
  r.whole = true;
  return r;
}

void put_ds(uint16_t at, const char* s) {
  for (uint16_t i = 0;; ++i) {
    ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
    if (s[i] == 0) break;
  }
}

uint32_t far_strlen(far_ptr p) {
  uint32_t n = 0;
  while (n < 0x10000 && lin_rd8(far_lin(p) + n) != 0) ++n;
  return n;
}

// Far pool blocks in use.
bool pools_free() {
  for (int k = 0; k < LM_POOL_COUNT; ++k)
    if (ds_rd32(static_cast<uint16_t>(LM_POOL_BLOCK + 4 * k)) != 0) return false;
  return true;
}

void guard_out() {
  for (uint16_t i = 0; i < 32; ++i) ds_wr8(static_cast<uint16_t>(OUT_AT + i), GUARD);
}
bool out_kept() {
  for (uint16_t i = WD_POINT_BYTES; i < 32; ++i)
    if (ds_rd8(static_cast<uint16_t>(OUT_AT + i)) != GUARD) return false;
  return true;
}

// Every query over every object and a sweep of days.
void query_all(int16_t count) {
  static constexpr uint16_t days[] = {0, 1, 99, 100, 101, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
  for (int16_t i = 0; i < count; ++i) {
    const int16_t id = wd_record_id(i);
    for (const uint16_t day : days) {
      for (int16_t by_id = 0; by_id < 2; ++by_id) {
        const int16_t obj = by_id != 0 ? id : i;
        guard_out();
        wd_position(obj, day, OUT_AT, by_id);
        wd_position_mid(obj, day, OUT_AT, by_id);
        fuzz_check(out_kept(), "a position fills 12 bytes");
        const int16_t k = wd_kind(obj, day, 1, by_id);
        fuzz_check(k != WD_ANY, "the any-kind is 0 with the rule");
        fuzz_check(wd_kind(obj, day, 0, by_id) != WD_ANY, "the any-kind is -1 without the rule");
        const int16_t s = wd_side_matches(obj, day, static_cast<int16_t>(day & 3), by_id);
        fuzz_check(s == 0 || s == 1, "a side matches or not");
      }
    }
    const far_ptr name = wd_name_by_id(id);
    if (name != 0) fuzz_check(far_strlen(name) <= WD_NAME_MAX, "a name of at most 30 characters");
    for (int16_t list = 0; list < WD_LISTS; ++list) {
      ds_wr16(LM_WD_CUR_LIST, static_cast<uint16_t>(list));
      const int16_t n = wd_list_length();
      const uint16_t b = wd_date_strings();
      for (int16_t e = 0; e < n; ++e) {
        const uint16_t t = ds_rd16(static_cast<uint16_t>(b + 2 * e));
        fuzz_check(t != 0 && near_live.count(b) && t < b + near_live[b], "a date text inside its block");
      }
      fuzz_check(ds_rd16(static_cast<uint16_t>(b + 2 * n)) == 0, "the pointers end with 0");
    }
  }
  for (const uint16_t day : days)
    for (int16_t service = 0; service <= 21; ++service)
      for (int16_t n = 0;; ++n) {
        const int16_t id = wd_find_for_service(day, service, n);
        if (id == -1) break;
        fuzz_check(n < count, "at most one match per object");
      }
  const uint16_t a = wd_name_array();
  fuzz_check(near_live.count(a) && near_live[a] == 4 * (count + 1), "one name pointer per object and a 0");
  fuzz_check(ds_rd32(static_cast<uint16_t>(a + 4 * count)) == 0, "the name array ends with 0");
}

}  // namespace

// What the database uses of its neighbours.
far_ptr date_text(uint16_t day, uint16_t buf) {
  char t[16];
  std::snprintf(t, sizeof t, "DAY %u", day);
  put_ds(buf, t);
  return make_far(cur_dgroup, buf);
}
void fmemset(far_ptr p, uint8_t value, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) fp_wr8(far_seg(p), static_cast<uint16_t>(far_off(p) + i), value);
}
void fmemcpy(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i)
    fp_wr8(far_seg(dst), static_cast<uint16_t>(far_off(dst) + i), fp_rd8(far_seg(src), static_cast<uint16_t>(far_off(src) + i)));
}
uint16_t xmalloc(uint16_t n) {
  fuzz_check(n != 0, "no empty near block");
  if (uint32_t{near_top} + n > NEAR_HEAP_END) throw fuzz_fatal{"xmalloc: near heap full"};
  const uint16_t p = near_top;
  near_live[p] = n;
  near_top = static_cast<uint16_t>(near_top + n);
  return p;
}
void xfree(uint16_t p) {
  fuzz_check(near_live.erase(p) == 1, "xfree of a live block");
}
uint16_t rtl__fstrlen(far_ptr s) { return static_cast<uint16_t>(far_strlen(s)); }
int16_t rtl__fstricmp(far_ptr a, far_ptr b) {
  for (uint16_t i = 0;; ++i) {
    const int ca = std::toupper(fp_rd8(far_seg(a), static_cast<uint16_t>(far_off(a) + i)));
    const int cb = std::toupper(fp_rd8(far_seg(b), static_cast<uint16_t>(far_off(b) + i)));
    if (ca != cb) return static_cast<int16_t>(ca - cb);
    if (ca == 0) return 0;
  }
}
far_ptr rtl__fstrncpy(far_ptr dst, far_ptr src, uint16_t n) {
  bool ended = false;
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t c = ended ? 0 : fp_rd8(far_seg(src), static_cast<uint16_t>(far_off(src) + i));
    ended = ended || c == 0;
    fp_wr8(far_seg(dst), static_cast<uint16_t>(far_off(dst) + i), c);
  }
  return dst;
}
void fatal_error(uint16_t format, const dos_args&) {
  fuzz_check(format == LM_WD_NO_HEADER_TEXT, "the missing header's fatal error");
  throw no_header{};
}

void fuzz_write_seeds(const std::string& dir) {
  auto seed = [&](const char* name, const kit::WpFile& f) {
    std::vector<uint8_t> s = {0};
    kit::push16(s, f.points);
    const kit::Bytes obj = kit::wp_object_body(f.objects), nam = kit::wp_name_body(f.names);
    kit::push16(s, static_cast<uint32_t>(obj.size()));
    s.insert(s.end(), obj.begin(), obj.end());
    s.insert(s.end(), nam.begin(), nam.end());
    fuzz_write_seed(dir, name, "", fuzz_view(s));
  };
  seed("land", kit::lmw_land());
  seed("carriers", kit::lmw_carriers());
  seed("empty", kit::WpFile{});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SETTINGS) return 0;
  const uint8_t flags = data[0];
  const bool header = !(flags & 1), objects = !(flags & 2), names = !(flags & 4);
  const std::vector<uint8_t> hdr = flags & 8 ? std::vector<uint8_t>{} : std::vector<uint8_t>(data + 1, data + 3);
  const size_t rest = size - SETTINGS;
  const size_t obj_len = std::min<size_t>(kit::get16(data + 3), rest);
  const std::vector<uint8_t> obj(data + SETTINGS, data + SETTINGS + obj_len);
  const std::vector<uint8_t> nam(data + SETTINGS + obj_len, data + size);
  const Parsed want = parse(header, hdr, objects, obj, names, nam);

  std::vector<kit::Chunk> top;
  if (header) top.push_back(kit::chunk_leaf(kit::LMW_TAG_HEADER, hdr));
  if (objects) top.push_back(kit::chunk_leaf(kit::LMW_TAG_OBJECTS, obj));
  if (names) top.push_back(kit::chunk_leaf(kit::LMW_TAG_NAMES, nam));
  const kit::Bytes file = kit::chunk_file(top);

  fuzz_enter_program([](layout_table& t) {
    for (const auto& [index, off] : kit::chunk_var_places(ARRAYS_AT)) layout_set_var(t, index, off);
  });
  dos_arena_reset(SEG_PSP, PROG_END, "FUZZ");
  memfile::load(file.data(), file.size(), false);
  near_live.clear();
  near_top = NEAR_HEAP_AT;
  // Service matches for values above 19, up to the tags after the table.
  for (uint16_t v = 20; LM_WD_SERVICE_TABLE + v < LM_WD_TAG_HEADER; ++v)
    ds_wr8(static_cast<uint16_t>(LM_WD_SERVICE_TABLE + v), static_cast<uint8_t>(v & 1));
  put_ds(NAME_AT, FILE_NAME);
  put_ds(LM_WD_TAG_HEADER, kit::LMW_TAG_HEADER);
  put_ds(LM_WD_TAG_OBJECTS, kit::LMW_TAG_OBJECTS);
  put_ds(LM_WD_TAG_NAMES, kit::LMW_TAG_NAMES);
  for (uint32_t i = 0; i < WDN_BYTES; ++i) lin_wr8(far_lin(LM_WD_NAME_ANCHOR) + i, 0);
  const fuzz_memory_state before = fuzz_memory();

  fuzz_fatal_throws = true;
  bool loaded = false;
  try {
    wd_load_database(NAME_AT);
    loaded = true;
  } catch (const no_header&) {
    fuzz_check(!header, "the fatal error only without a header chunk");
  } catch (const fuzz_fatal& f) {
    fuzz_check(f.message.rfind(std::string("wd_load_database: ") + FILE_NAME + ": ", 0) == 0,
               "a refusal names the file");
    fuzz_check(!want.whole, "a whole file is not refused");
  }
  fuzz_fatal_throws = false;
  fuzz_check(!memfile::is_open && fuzz_no_chunk_open(), "the file is closed");
  if (loaded) {
    fuzz_check(want.whole, "a damaged file is refused");
    const int16_t count = wd_count();
    fuzz_check(count == static_cast<int16_t>(want.ids.size()), "the file's objects");
    for (int16_t i = 0; i < count; ++i)
      fuzz_check(static_cast<uint16_t>(wd_record_id(i)) == want.ids[static_cast<size_t>(i)], "in file order");
    try {
      query_all(count);
    } catch (const fuzz_fatal&) {
      // The near heap of this target is smaller than the shell's.
    }
    if (ds_rd16(LM_WD_NAME_ARRAY) != 0) xfree(ds_rd16(LM_WD_NAME_ARRAY));
    if (ds_rd16(LM_WD_DATE_STRINGS) != 0) xfree(ds_rd16(LM_WD_DATE_STRINGS));
  }
  wd_close();
  fuzz_check(fuzz_memory() == before && pools_free(), "wd_close gives back every far block");
  fuzz_check(near_live.empty(), "no near block left");
  fuzz_check(far_rd32(LM_WD_NAME_ANCHOR) == 0 && wd_count() == 0, "nothing left linked");
  return 0;
}
