// Fuzz target: random tapes and tape list files through the tape list.
// The input is split at each 0xFF 0xFE pair: the first piece is a list
// file, every further piece a tape file named T0.TAP, T1.TAP, ... (a ninth
// and later piece gets a host name longer than a DOS name, which the
// directory search never gives).
//
// list_files writes one 32-byte entry per DOS-named tape and nothing else;
// validate_tape_list ends on the written list and on the raw list piece,
// never stops, leaves the file's length as it was, and writes only whole
// entries whose name ends within its 28 bytes; a tape counts exactly when
// it holds a whole header and module block of version 18 with bit 0 set.
// The demo list copy takes every whole unmarked entry, and reads of either
// list by index stay inside the file. No file stays open.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assert_stubs.h"
#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/dos_find.h"
#include "dos/res_name.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"
#include "flight/tape_format.h"
#include "flight/tape_list.h"
#include "program.h"
#include "read_fault_stubs.h"
#include "read_stop_stub.h"

namespace {

constexpr uint16_t VARS_AT = 0x9000;  // the layout's variables, 10h apart
constexpr size_t LONG_NAME_FROM = 8;  // pieces from here get long host names

struct FtlOpen {
  std::string name;
  int64_t pos = 0;
  bool writes = false;
};
std::map<std::string, std::string> ftl_files;
std::map<uint16_t, FtlOpen> ftl_open;
uint16_t ftl_next = 1;
// The directory search: the names left to hand out.
std::vector<std::string> ftl_found;

std::string ftl_str(uint16_t at) {
  std::string s;
  for (uint16_t i = 0; i < 128 && ds_rd8(static_cast<uint16_t>(at + i)) != 0; ++i)
    s += static_cast<char>(ds_rd8(static_cast<uint16_t>(at + i)));
  return s;
}

FtlOpen& ftl_of(uint16_t h) {
  const auto f = ftl_open.find(h);
  fuzz_check(f != ftl_open.end(), "a call on an open file");
  return f->second;
}

bool ftl_dos_name(const std::string& n) {
  const size_t dot = n.find('.');
  return dot != std::string::npos && dot >= 1 && dot <= 8 && n.size() - dot - 1 <= 3;
}

bool ftl_matches(const std::string& name, const std::string& pattern) {
  // The only pattern here is "*.EXT".
  const size_t dot = name.find('.');
  return pattern.size() > 2 && pattern[0] == '*' && dot != std::string::npos &&
         name.substr(dot) == pattern.substr(1);
}

int16_t ftl_next_found(uint16_t ffblk) {
  if (ftl_found.empty()) return -1;
  const std::string n = ftl_found.front();
  ftl_found.erase(ftl_found.begin());
  fuzz_check(n.size() < FIND_NAME_LEN, "a DOS name fits the search record");
  for (size_t i = 0; i < FIND_NAME_LEN; ++i)
    ds_wr8(static_cast<uint16_t>(ffblk + FIND_NAME + i), i < n.size() ? static_cast<uint8_t>(n[i]) : 0);
  return 0;
}

}  // namespace

// ---- The file layer, the directory search and the DOS services ----------------------------
uint16_t my_fopen(uint16_t name, uint16_t mode) {
  const std::string n = ftl_str(name), m = ftl_str(mode);
  const bool writes = m.find_first_of("wa+") != std::string::npos;
  if (m.find('w') != std::string::npos) {
    ftl_files[n].clear();
  } else if (ftl_files.count(n) == 0) {
    return 0;
  }
  fuzz_check(ftl_open.size() < 4, "files are closed again");
  const uint16_t h = ftl_next++;
  ftl_open[h] = {n, 0, writes};
  return h;
}
int16_t my_fclose(uint16_t h) {
  ftl_of(h);
  ftl_open.erase(h);
  return 0;
}
uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  FtlOpen& f = ftl_of(h);
  fuzz_check(uint32_t{buf} + uint32_t{size} * count <= 0x10000, "a read within the data segment");
  const std::string& b = ftl_files[f.name];
  if (size == 0) return 0;
  const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(b.size()) - f.pos);
  const auto n = static_cast<uint16_t>(std::min<int64_t>(count, left / size));
  fuzz_ds_write(buf, b.data() + f.pos, uint32_t{n} * size);
  f.pos += int64_t{n} * size;
  return n;
}
uint16_t my_fwrite(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  FtlOpen& f = ftl_of(h);
  fuzz_check(f.writes, "a write on a stream opened for writing");
  std::string& b = ftl_files[f.name];
  const size_t n = size_t{size} * count;
  if (b.size() < static_cast<size_t>(f.pos) + n) b.resize(static_cast<size_t>(f.pos) + n, '\0');
  for (size_t i = 0; i < n; ++i) b[static_cast<size_t>(f.pos) + i] = static_cast<char>(ds_rd8(static_cast<uint16_t>(buf + i)));
  f.pos += static_cast<int64_t>(n);
  return count;
}
int16_t my_fseek(uint16_t h, int32_t offset, uint16_t whence) {
  FtlOpen& f = ftl_of(h);
  int64_t to = offset;
  if (whence == 1) to += f.pos;
  if (whence == 2) to += static_cast<int64_t>(ftl_files[f.name].size());
  if (to < 0) return -1;
  f.pos = to;
  return 0;
}
int16_t rtl_findfirst(uint16_t path, uint16_t ffblk, uint16_t) {
  ftl_found.clear();
  const std::string pattern = ftl_str(path);
  for (const auto& [n, b] : ftl_files)
    if (ftl_dos_name(n) && ftl_matches(n, pattern)) ftl_found.push_back(n);
  return ftl_next_found(ffblk);
}
int16_t rtl_findnext(uint16_t ffblk) { return ftl_next_found(ffblk); }
int dos_rename(uint16_t, uint16_t, uint16_t*) { return 0; }
int dos_unlink(uint16_t, uint16_t*) { return 0; }
uint16_t lit(const char* s) {
  const size_t n = std::strlen(s);
  const uint16_t p = stk_alloc(static_cast<uint32_t>(n + 1));
  for (size_t i = 0; i <= n; ++i) ds_wr8(static_cast<uint16_t>(p + i), static_cast<uint8_t>(s[i]));
  return p;
}
far_ptr codeptr_far(uint32_t file_addr) { return file_addr; }

// ---- Seeds ------------------------------------------------------------------------------------
namespace {

std::string ftl_tape(uint16_t flags, uint16_t version, size_t cut = 0) {
  std::string b(TAPE_HEADER_SIZE + MODULE_BLOCK_SIZE + 40, '\0');
  b[0] = static_cast<char>(flags);
  b[2] = static_cast<char>(version);
  if (cut != 0) b.resize(cut);
  return b;
}

const std::string FTL_SEP = "\xFF\xFE";

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  std::string entry(32, '\0');
  std::memcpy(&entry[0], "T0", 2);
  std::memcpy(&entry[28], "TAP", 3);
  std::string marked = entry;
  marked[0] = '*';
  const std::string all = entry + marked + std::string(31, 'Z') + FTL_SEP + ftl_tape(1, 18) + FTL_SEP +
                          ftl_tape(1, 17) + FTL_SEP + ftl_tape(0, 18) + FTL_SEP + ftl_tape(1, 18, 100);
  fuzz_write_seed(dir, "mixed", "", all);
  fuzz_write_seed(dir, "empty", "", FTL_SEP);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_enter_program([](layout_table& t) {
    for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) layout_set_var(t, i, VARS_AT + 0x10u * static_cast<unsigned>(i));
  });
  ftl_files.clear();
  ftl_open.clear();
  ftl_next = 1;
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  for (size_t at = 0;;) {
    const size_t sep = in.find(FTL_SEP, at);
    pieces.push_back(in.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
    if (sep == std::string::npos) break;
    at = sep + FTL_SEP.size();
  }
  auto put = [](uint16_t at, const char* s) {
    for (size_t i = 0; i <= std::strlen(s); ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(s[i]));
  };
  put(KV_INSTALL_DIR, "");
  put(KV_TAPE_DIR, "");
  put(KV_TAPE_EXT, "TAP");
  put(KV_EXT_SEPARATOR, ".");
  put(KV_TAPE_LIST_NAME, "TAPES.LST");
  put(KV_TAPE_LIST_WMODE, "wb");
  put(KV_TAPE_LIST_RWMODE, "r+b");
  put(KV_TAPE_OPEN_MODE, "rb");
  put(KV_READ_MODE, "rb");
  put(KV_TAPE_PATTERN, "*.TAP");
  put(KV_DEMO_LIST_NAME, "DEMO.LST");
  put(KV_VCR_TAPE_NAME, "T1.TAP");
  const uint16_t sp = dg_sp;

  int playable = 0, listed = 0;
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::string name = (i - 1 < LONG_NAME_FROM ? "T" : "LONG_HOST_NAME_") + std::to_string(i - 1) + ".TAP";
    ftl_files[name] = pieces[i];
    if (i - 1 >= LONG_NAME_FROM) continue;
    ++listed;
    const std::string& t = pieces[i];
    if (t.size() >= TAPE_HEADER_SIZE + MODULE_BLOCK_SIZE && (static_cast<uint8_t>(t[0]) & 1) != 0 &&
        static_cast<uint8_t>(t[2]) == 18 && t[3] == 0)
      ++playable;
  }

  // The list of every tape, then the list without the player's tape.
  fuzz_check(list_files_all(KV_TAPE_PATTERN) == listed, "one entry per DOS-named tape");
  fuzz_check(ftl_files["TAPES.LST"].size() == size_t(listed) * TLE_SIZE, "entries of 32 bytes");
  fuzz_check(validate_tape_list() == playable, "the playable tapes are counted");
  fuzz_check(ftl_files["TAPES.LST"].size() == size_t(listed) * TLE_SIZE, "validation keeps the length");
  const int others = list_other_tapes(KV_TAPE_PATTERN);
  fuzz_check(others == listed - (listed > 1 ? 1 : 0), "the player's tape is left out");

  // A raw list file: validation ends and keeps its length; the demo copy
  // takes the whole unmarked entries.
  ftl_files["TAPES.LST"] = pieces[0];
  const int counted = validate_tape_list();
  const std::string after = ftl_files["TAPES.LST"];
  fuzz_check(after.size() == pieces[0].size(), "validation keeps a foreign list's length");
  int unmarked = 0;
  for (size_t at = 0; at + TLE_SIZE <= after.size(); at += TLE_SIZE) {
    if (after[at] == '*') {
      fuzz_check(after.substr(at, TLE_SIZE) == pieces[0].substr(at, TLE_SIZE) || after[at + TLE_NAME_BYTES - 1] == 0,
                 "a marked entry's name ends within its bytes");
    } else {
      ++unmarked;
    }
  }
  fuzz_check(counted <= unmarked, "only unmarked entries count");
  const int copied = demo_list_copy();
  fuzz_check(copied == unmarked, "the demo list holds the unmarked entries");
  fuzz_check(ftl_files["DEMO.LST"].size() == size_t(copied) * TLE_SIZE, "demo entries of 32 bytes");
  const uint16_t e = stk_alloc(TLE_SIZE + 8);
  for (int i = -1; i <= copied; ++i) {
    ds_wr8(static_cast<uint16_t>(e + TLE_SIZE), 0xA5);
    fuzz_check(demo_list_read(static_cast<int16_t>(i), e) == (i >= 0 && i < copied ? 1 : 0), "demo reads by index");
    fuzz_check(list_read_entry(static_cast<int16_t>(i), e) ==
                   (i >= 0 && size_t(i + 1) * TLE_SIZE <= after.size() ? 1 : 0),
               "list reads by index");
    fuzz_check(ds_rd8(static_cast<uint16_t>(e + TLE_SIZE)) == 0xA5, "a read stays in its entry");
  }
  dg_sp = sp;
  fuzz_check(ftl_open.empty(), "no file stays open");
  return 0;
}
