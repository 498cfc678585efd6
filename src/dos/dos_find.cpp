// DOS directory searches.
#include "dos/dos_find.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/dos_time.h"

namespace fs = std::filesystem;

namespace {

// Answers DOS findfirst and findnext from the host's game folder. dos_findfirst reads the whole
// directory at once, keeps the filtered and sorted names in a slot and hands out the first through
// find_fill; dos_findnext takes the slot number from the caller's record and hands out the next.
// The record is thus the only link between the calls, and its reserved bytes must survive from one
// to the next. A slot is freed when its list runs out or when the round robin reaches it again.
struct find_name {
  std::string name;  // upper-case 8.3
  uint32_t size;
  uint16_t time, date;
};

struct find_slot {
  uint8_t in_use;
  int32_t next;
  std::vector<find_name> names;
};

find_slot finds[DOS_FIND_SLOTS];
// The slot the next search takes, busy or not: a ninth search replaces the one started eight
// searches earlier, even if that one is unfinished.
int find_rr = 0;

constexpr size_t FIND_FIRST_ROOM = 16;

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Base of 1-8 characters, optionally '.' and an extension of at most 3,
// one '.' at most, only characters 21h-7Eh.
bool valid_83(const std::string& n) {
  for (char c : n)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
  const size_t dot = n.find('.');
  const size_t base = dot == std::string::npos ? n.size() : dot;
  // ".CFG" fails here with an empty base, while "A." passes with an empty extension.
  if (base < 1 || base > 8) return false;
  if (dot == std::string::npos) return true;
  const std::string ext = n.substr(dot + 1);
  return ext.size() <= 3 && ext.find('.') == std::string::npos;
}

bool match_part(const std::string& pat, const std::string& s) {
  size_t i = 0;
  for (char p : pat) {
    if (p == '*') return true;
    if (p == '?') {
      if (i < s.size()) ++i;  // at the end '?' matches nothing
      continue;
    }
    if (i >= s.size() || s[i] != p) return false;
    ++i;
  }
  return i == s.size();
}

void split(const std::string& s, std::string* base, std::string* ext, bool* has_dot) {
  const size_t dot = s.find('.');
  *has_dot = dot != std::string::npos;
  *base = s.substr(0, dot);
  *ext = *has_dot ? s.substr(dot + 1) : std::string();
}

void datetime_of(const fs::directory_entry& e, uint16_t* time, uint16_t* date) {
  *time = *date = 0;
  std::error_code ec;
  const auto ft = e.last_write_time(ec);
  if (ec) return;
  using namespace std::chrono;
  // The file clock may count from another epoch, so it is converted to the system clock first;
  // floor also rounds moments before 1970 down to the earlier second.
  const int64_t t = floor<seconds>(file_clock::to_sys(ft)).time_since_epoch().count();
  dos_local_tm tm{};
  if (dos_local_time(t, &tm)) dos_pack_datetime(tm, time, date);
}

void free_slot(int slot) { finds[slot] = find_slot{}; }

}  // namespace

bool find_match(const char* pattern, const char* name) {
  std::string pbase, pext, nbase, next;
  bool pdot = false, ndot = false;
  split(pattern, &pbase, &pext, &pdot);
  split(name, &nbase, &next, &ndot);
  if (!match_part(pbase, nbase)) return false;
  const bool has_ext = ndot && !next.empty();
  // A pattern without a dot matches names without an extension, unless its base ends in '*': "*"
  // lists "A.TXT", "A" does not.
  if (!pdot) return !has_ext || (!pbase.empty() && pbase.back() == '*');
  // For a name without an extension, "*.*" and "*." match "README", but "*.TXT" does not.
  if (!has_ext) return pext.empty() || match_part(pext, "");
  return match_part(pext, next);
}

int find_fill(int slot, uint16_t rec, uint16_t* result) {
  find_slot& f = finds[slot];
  if (f.next >= static_cast<int32_t>(f.names.size())) {
    // Clears in_use too, so a further dos_findnext with this record reports no more files instead
    // of reading past the list.
    free_slot(slot);
    *result = DOSERR_NO_MORE_FILES;
    return 0;
  }
  const find_name& n = f.names[static_cast<size_t>(f.next++)];
  // Field offsets wrap at 16 bits, as near offsets in the data segment do.
  auto at = [rec](uint16_t field) { return static_cast<uint16_t>(rec + field); };
  ds_wr8(at(FIND_MARKER), FIND_MARK);
  ds_wr8(at(FIND_SLOT), static_cast<uint8_t>(slot));
  ds_wr8(at(FIND_ATTRIB), DOS_ATTR_ARCHIVE);
  ds_wr16(at(FIND_TIME), n.time);
  ds_wr16(at(FIND_DATE), n.date);
  ds_wr32(at(FIND_SIZE), n.size);
  // An 8.3 name has at most 12 characters, so the 13-byte field ends in a zero, and the rest of a
  // longer earlier name is wiped.
  for (uint16_t i = 0; i < FIND_NAME_LEN; ++i)
    ds_wr8(at(static_cast<uint16_t>(FIND_NAME + i)), i < n.name.size() ? static_cast<uint8_t>(n.name[i]) : 0);
  *result = 0;
  return 1;
}

int dos_findfirst(uint16_t pattern, uint16_t /*attributes*/, uint16_t rec, uint16_t* result) {
  std::string p = dos_path_copy(pattern);
  for (char& c : p)
    if (c == '/') c = '\\';
  const size_t cut = p.rfind('\\');
  std::string dir_part, name_part;
  if (cut == std::string::npos) {
    // Without a backslash a drive can still precede the name: "C:*.DAT" leaves "*.DAT".
    const bool drive = p.size() >= 2 && p[1] == ':';
    name_part = p.substr(drive ? 2 : 0);
  } else {
    dir_part = p.substr(0, cut);
    name_part = p.substr(cut + 1);
  }
  name_part = upper(name_part.substr(0, FIND_NAME_PART_MAX));

  // The directory: the game folder when no component is left (an empty
  // part, a drive, the install directory), else an existing folder in it.
  std::string comps[DOS_MAX_COMPONENTS];
  const int n = dos_components(dir_part.c_str(), comps);
  std::string dir = host_game_dir();
  // dos_host_path gives none for a path without components, so the game folder itself has to
  // bypass it.
  if (n != 0) {
    const auto host = dos_host_path(dir_part.c_str(), false);
    std::error_code ec;
    if (n < 0 || !host || !fs::is_directory(*host, ec)) {
      *result = DOSERR_PATH_NOT_FOUND;
      return 0;
    }
    dir = *host;
  }

  // The slot is taken only once the directory is known to exist, so a bad path costs no other
  // search its slot.
  const int slot = find_rr;
  find_rr = (find_rr + 1) % DOS_FIND_SLOTS;
  free_slot(slot);
  find_slot& f = finds[slot];
  f.in_use = 1;

  // Candidates with their host spelling: of names equal but for case the
  // one that the path mapping opens is listed (exact spelling, else the
  // byte-wise smallest).
  struct candidate {
    std::string dos, host;
    find_name rec;
  };
  std::vector<candidate> found;
  found.reserve(FIND_FIRST_ROOM);
  std::error_code ec;
  // The error_code forms keep host errors from throwing; a failure midway ends the loop, and the
  // names gathered so far are still listed.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string host_name = it->path().filename().string();
    const std::string name = upper(host_name);
    std::error_code sec;
    if (!valid_83(name) || !it->is_regular_file(sec) || !find_match(name_part.c_str(), name.c_str())) continue;
    candidate c{name, host_name, {name, 0, 0, 0}};
    const uintmax_t size = it->file_size(sec);
    // A size that cannot be read becomes 0, and one beyond 32 bits is capped, not wrapped.
    c.rec.size = sec ? 0 : static_cast<uint32_t>(std::min<uintmax_t>(size, UINT32_MAX));
    datetime_of(*it, &c.rec.time, &c.rec.date);
    found.push_back(std::move(c));
  }
  // Equal DOS names become neighbours, with false sorting before true: "SAVE.DAT" comes ahead of
  // "Save.dat", and that ahead of "save.dat". The loop below keeps the first of each group, so it
  // depends on this order.
  std::sort(found.begin(), found.end(), [](const candidate& a, const candidate& b) {
    return std::make_tuple(a.dos, a.host != a.dos, a.host) < std::make_tuple(b.dos, b.host != b.dos, b.host);
  });
  f.names.reserve(found.size());
  for (const candidate& c : found)
    if (f.names.empty() || f.names.back().name != c.dos) f.names.push_back(c.rec);

  if (f.names.empty()) {
    free_slot(slot);
    *result = DOSERR_NO_MORE_FILES;
    return 0;
  }
  return find_fill(slot, rec, result);
}

int dos_findnext(uint16_t rec, uint16_t* result) {
  const uint8_t slot = ds_rd8(static_cast<uint16_t>(rec + FIND_SLOT));
  // The record lies in program memory and may hold anything, so marker and range are checked
  // before the slot number is used as an index.
  if (ds_rd8(static_cast<uint16_t>(rec + FIND_MARKER)) != FIND_MARK || slot >= DOS_FIND_SLOTS || !finds[slot].in_use) {
    *result = DOSERR_NO_MORE_FILES;
    return 0;
  }
  return find_fill(slot, rec, result);
}
