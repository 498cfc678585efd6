// The mission shell's game folder for the fuzz targets: several files held
// in memory by name, opened by make_name's names, each open file behind a
// handle of its own; and a code-pointer table for the shell's registered
// routines. Any other handle, or an unregistered pointer, is a finding.
// Included by one source file of a target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_files.h"
#include "dos/volume.h"

namespace shellfiles {

struct open_file {
  std::string name;
  size_t pos = 0;
};
inline std::map<std::string, std::vector<uint8_t>> files;
inline std::map<uint16_t, open_file> opened;
// A file without a name: the first open of a name the folder lacks finds
// it (a target's one module file, whatever name its table asks for).
inline std::vector<uint8_t> pending;
inline bool has_pending = false;
constexpr uint16_t HANDLE_0 = 0x0800;  // handle of open file k: HANDLE_0 + 2 k

struct code_entry {
  uint32_t file_addr;
  codeptr_fn fn;
};
inline std::vector<code_entry> code_table;

inline std::string ds_str(uint16_t off) {
  std::string s;
  for (uint16_t a = off; ds_rd8(a) != 0 && s.size() < 200; ++a) s += static_cast<char>(ds_rd8(a));
  return s;
}

inline open_file& want(uint16_t h) {
  const auto it = opened.find(h);
  if (it == opened.end()) {
    fuzz_check(false, "a handle of an open file");
    std::abort();
  }
  return it->second;
}

inline void reset() {
  files.clear();
  opened.clear();
  pending.clear();
  has_pending = false;
}

// Whole items of size bytes from the open file, at most count: how many.
inline uint16_t items(open_file& f, uint32_t size, uint16_t count) {
  const std::vector<uint8_t>& b = files[f.name];
  if (size == 0) return 0;
  const size_t left = f.pos < b.size() ? b.size() - f.pos : 0;
  return static_cast<uint16_t>(std::min<size_t>(count, left / size));
}

}  // namespace shellfiles

uint16_t make_name(uint16_t base, int16_t n, uint16_t ext) {
  const std::string s =
      shellfiles::ds_str(base) + (n >= 0 ? std::to_string(n) : std::string()) + "." + shellfiles::ds_str(ext);
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(LM_NAME_BUF + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  return LM_NAME_BUF;
}

uint16_t my_fopen(uint16_t name, uint16_t) {
  using namespace shellfiles;
  const std::string n = ds_str(name);
  if (!files.count(n)) {
    if (!has_pending) return 0;
    files[n] = pending;
    has_pending = false;
  }
  for (uint16_t k = 0; k < 32; ++k) {
    const auto h = static_cast<uint16_t>(HANDLE_0 + 2 * k);
    if (!opened.count(h)) {
      opened[h] = {n, 0};
      return h;
    }
  }
  fuzz_check(false, "at most 32 files open");
  return 0;
}
int16_t my_fclose(uint16_t h) {
  shellfiles::want(h);
  shellfiles::opened.erase(h);
  return 0;
}
uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h) {
  shellfiles::open_file& f = shellfiles::want(h);
  const uint16_t n = shellfiles::items(f, size, count);
  const size_t bytes = size_t{n} * size;
  const std::vector<uint8_t>& b = shellfiles::files[f.name];
  fuzz_ds_write(buf, b.data() + f.pos, static_cast<uint32_t>(bytes));
  f.pos += bytes;
  return n;
}
int32_t my_filelength(uint16_t h) { return static_cast<int32_t>(shellfiles::files[shellfiles::want(h).name].size()); }

void codeptr_register(int prog_id, uint32_t file_addr, codeptr_fn fn) {
  if (prog_id == PROG_LM) shellfiles::code_table.push_back({file_addr, fn});
}
far_ptr codeptr_far(uint32_t file_addr) {
  return make_far(static_cast<uint16_t>(far_seg(file_addr) + SEG_LOAD), far_off(file_addr));
}
codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  const uint32_t file = make_far(static_cast<uint16_t>(far_seg(p) - SEG_LOAD), far_off(p));
  for (const auto& e : shellfiles::code_table)
    if (e.file_addr == file) return e.fn;
  fuzz_check(false, "a registered code pointer");
  return nullptr;
}
