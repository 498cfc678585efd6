// The world-position database (the shell's database module): loading a
// tagged chunk file into far objects with five dated lists each and a
// name list, the queries of the mission generator and the big map, and
// freeing it all again.
#include "campaign/world_positions.h"

#include <string>

#include "campaign/calendar.h"
#include "campaign/far_list.h"
#include "campaign/lm_stop.h"
#include "campaign/shell_far_heap.h"
#include "campaign/shell_util.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/chunk.h"
#include "dos/error_exits.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"

namespace {

// The module's assertion lines; its module text is not ported.
constexpr uint16_t LINE_NOT_OPENED = 316;
constexpr uint16_t LINE_POSITION = 604;
constexpr uint16_t LINE_POSITION_MID = 676;
constexpr uint16_t WP_LINE_SIDE = 759;
constexpr uint16_t WP_LINE_KIND = 836;
constexpr uint16_t LINE_RECORD_ID = 914;

// Stored bytes of one list entry after its day, and of an object's fixed
// part (its id and five counts), for checking counts against the chunk.
constexpr uint32_t STORED_PAIR = 4, STORED_VALUE = 2, STORED_OBJECT_MIN = 2 + 2 * WD_LISTS;
// The smallest stored name: its id and the terminator.
constexpr uint32_t STORED_NAME_MIN = 3;
// Room for one long date text while its length is measured.
constexpr uint16_t DATE_SCRATCH = 256;

std::string wp_ds_string(uint16_t off) {
  std::string s;
  for (uint16_t i = 0; i < 128; ++i) {
    const char c = static_cast<char>(ds_rd8(static_cast<uint16_t>(off + i)));
    if (c == 0) break;
    s += c;
  }
  return s;
}

far_ptr wp_next_of(far_ptr node) { return far_rd32(far_add(node, WDO_NEXT)); }
int16_t id_of(far_ptr node) { return static_cast<int16_t>(far_rd16(far_add(node, WDO_ID))); }
far_ptr list_head(far_ptr obj, int16_t k) { return far_rd32(far_add(obj, WDO_LISTS + 4u * static_cast<uint16_t>(k))); }
void set_list_head(far_ptr obj, int16_t k, far_ptr head) {
  far_wr32(far_add(obj, WDO_LISTS + 4u * static_cast<uint16_t>(k)), head);
}
uint16_t wp_day_of(far_ptr e) { return far_rd16(far_add(e, WDE_DAY)); }

far_ptr zeroed(uint16_t bytes) {
  const far_ptr p = far_alloc(bytes);
  fmemset(p, 0, bytes);
  return p;
}

// ---- Loading -----------------------------------------------------------------

// The body of the chunk the file is positioned at, read no further than
// its end; anything the body does not hold is a damaged file, reported
// with its name.
class ChunkBody {
 public:
  ChunkBody(uint16_t h, std::string file, const char* what)
      : h_(h), file_(std::move(file)), what_(what), left_(static_cast<uint32_t>(chunk_size(h))) {}

  [[noreturn]] void damaged(const std::string& fault) const {
    chunk_close(h_);
    host_fatal("wd_load_database: %s: %s", file_.c_str(), fault.c_str());
  }
  // Count items of at least `bytes` bytes each must fit in what is left.
  void need(uint32_t count, uint32_t bytes, const std::string& of) const {
    if (uint64_t{count} * bytes > left_)
      damaged(of + " counts " + std::to_string(count) + ", more than the " + what_ + " chunk holds");
  }
  // n bytes (at most 12) into the data-segment buffer buf.
  void read(uint16_t buf, uint16_t n) {
    if (n > left_) damaged(std::string("the ") + what_ + " chunk ends early");
    if (my_fread(buf, 1, n, h_) != n) damaged(std::string("the file ends inside its ") + what_ + " chunk");
    left_ -= n;
  }
  uint16_t word() {
    StackMark mark;
    const uint16_t b = stk_alloc(2);
    read(b, 2);
    return ds_rd16(b);
  }
  uint8_t byte() {
    StackMark mark;
    const uint16_t b = stk_alloc(1);
    read(b, 1);
    return ds_rd8(b);
  }
  uint32_t left() const { return left_; }

 private:
  uint16_t h_;
  std::string file_;
  const char* what_;
  uint32_t left_;
};

// Appends an object with empty lists and makes it current.
far_ptr new_object(uint16_t id) {
  const far_ptr obj = zeroed(WDO_BYTES);
  far_wr16(far_add(obj, WDO_ID), id);
  ds_wr32(LM_WD_OBJECTS, flist_append(ds_rd32(LM_WD_OBJECTS), obj));
  ds_wr32(LM_WD_CUR_OBJECT, obj);
  return obj;
}

// Reads list k of the current object: entries inserted in day order, each
// the current entry when inserted. Entries are linked before their data
// are read, so a stop leaves nothing that wd_close does not find.
void read_list(ChunkBody& body, far_ptr obj, int16_t k) {
  ds_wr16(LM_WD_CUR_LIST, static_cast<uint16_t>(k));
  ds_wr32(LM_WD_CUR_ENTRY, 0);
  const uint16_t points = ds_rd16(LM_WD_POINTS);
  const uint16_t n = body.word();
  const uint32_t stored = 2 + (k == WD_LIST_POSITIONS ? uint32_t{points} * WD_POINT_BYTES
                                                      : (k == WD_LIST_PAIRS ? STORED_PAIR : STORED_VALUE));
  const std::string of = "list " + std::to_string(k) + " of object " + std::to_string(id_of(obj));
  body.need(n, stored, of);
  if (k == WD_LIST_POSITIONS && n > 0 && points == 0) body.damaged(of + " holds positions of no points");
  for (uint16_t i = 0; i < n; ++i) {
    const far_ptr e = zeroed(WDE_BYTES);
    far_wr16(far_add(e, WDE_DAY), body.word());
    set_list_head(obj, k, flist_insert_sorted(list_head(obj, k), e));
    ds_wr32(LM_WD_CUR_ENTRY, e);
    if (k == WD_LIST_POSITIONS) {
      const uint16_t bytes = static_cast<uint16_t>(points * WD_POINT_BYTES);
      const far_ptr block = far_alloc(bytes);
      far_wr32(far_add(e, WDE_POINTS), block);
      StackMark mark;
      const uint16_t buf = stk_alloc(WD_POINT_BYTES);
      for (uint16_t p = 0; p < points; ++p) {
        body.read(buf, WD_POINT_BYTES);
        fmemcpy(far_add(block, uint32_t{p} * WD_POINT_BYTES), make_far(cur_dgroup, buf), WD_POINT_BYTES);
      }
    } else if (k == WD_LIST_PAIRS) {
      far_wr16(far_add(e, WDE_A), body.word());
      far_wr16(far_add(e, WDE_B), body.word());
    } else {
      far_wr16(far_add(e, WDE_VALUE), body.word());
    }
  }
}

void read_objects(ChunkBody& body) {
  const uint16_t count = body.word();
  body.need(count, STORED_OBJECT_MIN, "the object chunk");
  for (uint16_t i = 0; i < count; ++i) {
    const far_ptr obj = new_object(body.word());
    for (int16_t k = 0; k < WD_LISTS; ++k) read_list(body, obj, k);
  }
}

// The first name node (after the anchor) whose name equals the near
// string, without regard to case; 0 when none.
far_ptr node_by_name(uint16_t name) {
  for (far_ptr p = wp_next_of(LM_WD_NAME_ANCHOR); p != 0; p = wp_next_of(p))
    if (rtl__fstricmp(far_add(p, WDN_NAME), make_far(cur_dgroup, name)) == 0) return p;
  return 0;
}

far_ptr node_by_id(int16_t id) {
  for (far_ptr p = wp_next_of(LM_WD_NAME_ANCHOR); p != 0; p = wp_next_of(p))
    if (id_of(p) == id) return p;
  return 0;
}

// One more than the highest id of the list, the anchor's included; at
// least 1.
int16_t next_name_id() {
  int16_t high = id_of(LM_WD_NAME_ANCHOR);
  for (far_ptr p = wp_next_of(LM_WD_NAME_ANCHOR); p != 0; p = wp_next_of(p))
    if (id_of(p) > high) high = id_of(p);
  const int16_t next = add16(high, 1);
  return next < 1 ? int16_t{1} : next;
}

void append_name(int16_t id, uint16_t name) {
  const far_ptr node = zeroed(WDN_BYTES);
  far_wr16(far_add(node, WDN_ID), static_cast<uint16_t>(id));
  rtl__fstrncpy(far_add(node, WDN_NAME), make_far(cur_dgroup, name), WD_NAME_MAX);
  far_ptr last = LM_WD_NAME_ANCHOR;
  while (wp_next_of(last) != 0) last = wp_next_of(last);
  far_wr32(far_add(last, WDN_NEXT), node);
}

// Names longer than a node holds are cut to its 30 characters.
void read_names(ChunkBody& body) {
  const uint16_t count = body.word();
  body.need(count, STORED_NAME_MIN, "the name chunk");
  StackMark mark;
  const uint16_t name = stk_alloc(WD_NAME_MAX + 1);
  for (uint16_t i = 0; i < count; ++i) {
    const auto id = static_cast<int16_t>(body.word());
    uint16_t len = 0;
    for (;;) {
      if (body.left() == 0) body.damaged("name " + std::to_string(i) + " has no end in the name chunk");
      const uint8_t c = body.byte();
      if (c == 0) break;
      if (len < WD_NAME_MAX) ds_wr8(static_cast<uint16_t>(name + len++), c);
    }
    ds_wr8(static_cast<uint16_t>(name + len), 0);
    if (len == 0) continue;
    const far_ptr known = node_by_name(name);
    if (known != 0) {
      if (id != 0) far_wr16(far_add(known, WDN_ID), static_cast<uint16_t>(id));
    } else {
      append_name(id != 0 ? id : next_name_id(), name);
    }
  }
}

// ---- Queries -----------------------------------------------------------------

// The object by id or by ordinal, made current; the asking routine's
// assertion when there is none.
far_ptr object_at(int16_t object, int16_t by_id, const char* routine, uint16_t line) {
  int16_t ordinal = 0;
  far_ptr p = ds_rd32(LM_WD_OBJECTS);
  for (; p != 0; p = wp_next_of(p), ordinal = add16(ordinal, 1))
    if (by_id != 0 ? id_of(p) == object : ordinal == object) break;
  if (p == 0) lm_stop_unported(routine, line);
  ds_wr32(LM_WD_CUR_OBJECT, p);
  return p;
}

// The entry of list k in force on the day: the last one whose day is not
// after it (of equal days the last inserted); 0 when none.
far_ptr wp_in_force(far_ptr obj, int16_t k, uint16_t day) {
  far_ptr found = 0;
  for (far_ptr e = list_head(obj, k); e != 0 && wp_day_of(e) <= day; e = wp_next_of(e)) found = e;
  return found;
}

int16_t value_of(far_ptr e) { return static_cast<int16_t>(far_rd16(far_add(e, WDE_VALUE))); }
far_ptr first_point(far_ptr e) { return far_rd32(far_add(e, WDE_POINTS)); }

void no_position(uint16_t out) {
  for (uint16_t i = 0; i < WD_POINT_BYTES; i = static_cast<uint16_t>(i + 2)) ds_wr16(static_cast<uint16_t>(out + i), 0xFFFF);
}

bool service_matches(int16_t value, int16_t service) {
  if (value == WD_ANY) return true;
  if (value <= WD_SERVICE_DIRECT) return value == service;
  const auto at = static_cast<uint16_t>(LM_WD_SERVICE_TABLE + WD_SERVICE_ROW * static_cast<uint16_t>(service) +
                                        static_cast<uint16_t>(value));
  return ds_rd8(at) != 0;
}

// The current object's current list, for the list operations.
far_ptr current_list(const char* routine) {
  const far_ptr obj = ds_rd32(LM_WD_CUR_OBJECT);
  if (obj == 0) host_fatal("%s: no current object (the assertion's line and module name are not ported)", routine);
  const auto k = static_cast<int16_t>(ds_rd16(LM_WD_CUR_LIST));
  if (k < 0 || k >= WD_LISTS) host_fatal("%s: the current list %d is no list of an object", routine, k);
  return list_head(obj, k);
}

}  // namespace

// ---- Load and close ----------------------------------------------------------

void wd_load_database(uint16_t name) {
  wd_close();
  const std::string file = wp_ds_string(name);
  const uint16_t h = chunk_open(name);
  if (h == 0) host_fatal("wd_load_database: assertion at line %u for %s (the module name is not ported)",
                         LINE_NOT_OPENED, file.c_str());
  if (chunk_find(h, LM_WD_TAG_HEADER, CHUNK_NEXT) < 0) {
    chunk_close(h);
    fatal_error(LM_WD_NO_HEADER_TEXT);
  }
  {
    ChunkBody header(h, file, "header");
    const uint16_t points = header.word();
    if (points > WD_MAX_POINTS)
      header.damaged("positions of " + std::to_string(points) + " points do not fit a block (at most " +
                     std::to_string(WD_MAX_POINTS) + ")");
    ds_wr16(LM_WD_POINTS, points);
  }
  if (chunk_find(h, LM_WD_TAG_OBJECTS, CHUNK_NEXT) >= 0) {
    ChunkBody objects(h, file, "object");
    read_objects(objects);
    if (chunk_find(h, LM_WD_TAG_NAMES, CHUNK_NEXT) >= 0) {
      ChunkBody names(h, file, "name");
      read_names(names);
    }
  }
  chunk_close(h);
}

// Per object its lists (with the point blocks) and the name node of its
// id, then the object; then the names left. The anchor stays, its link
// cleared.
void wd_close() {
  far_ptr obj = ds_rd32(LM_WD_OBJECTS);
  while (obj != 0) {
    for (int16_t k = 0; k < WD_LISTS; ++k) {
      far_ptr e = list_head(obj, k);
      while (e != 0) {
        const far_ptr next = wp_next_of(e);
        if (k == WD_LIST_POSITIONS && first_point(e) != 0) far_free(first_point(e));
        far_free(e);
        e = next;
      }
    }
    const far_ptr named = node_by_id(id_of(obj));
    if (named != 0) {
      far_ptr p = LM_WD_NAME_ANCHOR;
      while (wp_next_of(p) != named) p = wp_next_of(p);
      far_wr32(far_add(p, WDN_NEXT), wp_next_of(named));
      far_free(named);
    }
    const far_ptr next = wp_next_of(obj);
    far_free(obj);
    obj = next;
  }
  far_ptr n = wp_next_of(LM_WD_NAME_ANCHOR);
  while (n != 0) {
    const far_ptr next = wp_next_of(n);
    far_free(n);
    n = next;
  }
  far_wr32(far_add(LM_WD_NAME_ANCHOR, WDN_NEXT), 0);
  ds_wr32(LM_WD_OBJECTS, 0);
  ds_wr16(LM_WD_POINTS, 0);
  ds_wr32(LM_WD_CUR_OBJECT, 0);
  ds_wr32(LM_WD_CUR_ENTRY, 0);
  ds_wr16(LM_WD_CUR_LIST, 0);
}

// ---- Objects -----------------------------------------------------------------

int16_t wd_count() { return flist_count(ds_rd32(LM_WD_OBJECTS)); }

int16_t wd_record_id(int16_t n) { return id_of(object_at(n, 0, "wd_record_id", LINE_RECORD_ID)); }

void wd_position(int16_t object, uint16_t day, uint16_t out, int16_t by_id) {
  const far_ptr e = wp_in_force(object_at(object, by_id, "wd_position", LINE_POSITION), WD_LIST_POSITIONS, day);
  if (e == 0) return no_position(out);
  fmemcpy(make_far(cur_dgroup, out), first_point(e), WD_POINT_BYTES);
}

// Halfway between the first points of the entry in force and the next
// one, each coordinate (a + b) >> 1 in 32 bits; the last entry's own point.
void wd_position_mid(int16_t object, uint16_t day, uint16_t out, int16_t by_id) {
  const far_ptr e = wp_in_force(object_at(object, by_id, "wd_position_mid", LINE_POSITION_MID), WD_LIST_POSITIONS, day);
  if (e == 0) return no_position(out);
  const far_ptr a = first_point(e);
  const far_ptr later = wp_next_of(e);
  if (later == 0) return fmemcpy(make_far(cur_dgroup, out), a, WD_POINT_BYTES);
  const far_ptr b = first_point(later);
  for (uint16_t c = 0; c < WD_POINT_BYTES; c = static_cast<uint16_t>(c + 4)) {
    const auto va = static_cast<int32_t>(far_rd32(far_add(a, c)));
    const auto vb = static_cast<int32_t>(far_rd32(far_add(b, c)));
    ds_wr32(static_cast<uint16_t>(out + c), static_cast<uint32_t>(sar32(add32(va, vb), 1)));
  }
}

// With the any-rule a kind of 99 is 0 (bases may be of any kind); without
// it, 99 is no kind.
int16_t wd_kind(int16_t object, uint16_t day, int16_t any_rule, int16_t by_id) {
  const far_ptr e = wp_in_force(object_at(object, by_id, "wd_kind", WP_LINE_KIND), WD_LIST_KIND, day);
  if (e == 0) return -1;
  const int16_t v = value_of(e);
  if (v == WD_ANY) return any_rule != 0 ? int16_t{0} : int16_t{-1};
  return v;
}

int16_t wd_side_matches(int16_t object, uint16_t day, int16_t side, int16_t by_id) {
  const far_ptr e = wp_in_force(object_at(object, by_id, "wd_side_matches", WP_LINE_SIDE), WD_LIST_SIDE, day);
  if (e == 0) return 0;
  return value_of(e) == side || value_of(e) == WD_ANY ? 1 : 0;
}

int16_t wd_find_for_service(uint16_t day, int16_t service, int16_t n) {
  int16_t seen = 0;
  for (far_ptr obj = ds_rd32(LM_WD_OBJECTS); obj != 0; obj = wp_next_of(obj)) {
    const far_ptr e = wp_in_force(obj, WD_LIST_SERVICE, day);
    if (e == 0 || !service_matches(value_of(e), service)) continue;
    if (seen == n) return id_of(obj);
    seen = add16(seen, 1);
  }
  return -1;
}

// ---- Names -------------------------------------------------------------------

int16_t wd_id_by_name(uint16_t name) {
  const far_ptr p = node_by_name(name);
  return p != 0 ? id_of(p) : int16_t{0};
}

far_ptr wd_name_by_id(int16_t id) {
  const far_ptr p = node_by_id(id);
  return p != 0 ? far_add(p, WDN_NAME) : 0;
}

uint16_t wd_name_array() {
  if (ds_rd16(LM_WD_NAME_ARRAY) != 0) xfree(ds_rd16(LM_WD_NAME_ARRAY));
  ds_wr16(LM_WD_NAME_ARRAY, 0);
  const uint32_t bytes = (uint32_t{static_cast<uint16_t>(wd_count())} + 1) * 4;
  if (bytes > 0xFFFF) host_fatal("wd_name_array: %u objects do not fit a near array", static_cast<unsigned>(bytes / 4 - 1));
  const uint16_t a = xmalloc(static_cast<uint16_t>(bytes));
  uint16_t at = a;
  for (far_ptr obj = ds_rd32(LM_WD_OBJECTS); obj != 0; obj = wp_next_of(obj), at = static_cast<uint16_t>(at + 4))
    ds_wr32(at, wd_name_by_id(id_of(obj)));
  ds_wr32(at, 0);
  ds_wr16(LM_WD_NAME_ARRAY, a);
  return a;
}

// ---- The current list ----------------------------------------------------------

int16_t wd_list_length() { return flist_count(current_list("wd_list_length")); }

// The near pointers, a 0, then the texts, each as long as it is: a long
// date does not fit the ten bytes per text the DOS block gave it, so its
// texts ran into each other and past the block.
uint16_t wd_date_strings() {
  const far_ptr head = current_list("wd_date_strings");
  if (ds_rd16(LM_WD_DATE_STRINGS) != 0) xfree(ds_rd16(LM_WD_DATE_STRINGS));
  ds_wr16(LM_WD_DATE_STRINGS, 0);
  uint32_t n = 0, bytes = 2;
  {
    StackMark mark;
    const uint16_t scratch = stk_alloc(DATE_SCRATCH);
    for (far_ptr e = head; e != 0; e = wp_next_of(e)) {
      date_text(wp_day_of(e), scratch);
      bytes += 2 + rtl__fstrlen(make_far(cur_dgroup, scratch)) + 1u;
      ++n;
    }
  }
  if (bytes > 0xFFFF) host_fatal("wd_date_strings: the dates of %u entries do not fit a near block", static_cast<unsigned>(n));
  const uint16_t block = xmalloc(static_cast<uint16_t>(bytes));
  auto text = static_cast<uint16_t>(block + 2 * (n + 1));
  uint16_t slot = block;
  for (far_ptr e = head; e != 0; e = wp_next_of(e), slot = static_cast<uint16_t>(slot + 2)) {
    ds_wr16(slot, text);
    date_text(wp_day_of(e), text);
    text = static_cast<uint16_t>(text + rtl__fstrlen(make_far(cur_dgroup, text)) + 1);
  }
  ds_wr16(slot, 0);
  ds_wr16(LM_WD_DATE_STRINGS, block);
  return block;
}

uint16_t wd_points_per_pos() { return ds_rd16(LM_WD_POINTS); }

int16_t wd_current_list() { return static_cast<int16_t>(ds_rd16(LM_WD_CUR_LIST)); }

int16_t wd_find_near() { return 0; }
