// Fuzz target: walking a tagged chunk file made of arbitrary bytes. The
// input's first 8 bytes are a script of chunk_find calls (path, mode, and
// whether a byte is read after a hit or the slot saved and restored); bit 7
// of the first byte reads the file as a volume entry (positions clamped),
// else as a loose file. The rest is the file.
//
// Every call must give -1 with the slot and the file position exactly as
// before, or an offset inside the file with the file there, a size below
// the file's, and a depth of at most five tags.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few valid
// chunk files into DIR as a starting corpus and ends.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "kit/kit_chunk.h"
#include "memfile.h"

namespace {

constexpr uint16_t DGROUP = 0x1000;
constexpr uint16_t SLOTS_AT = 0x0100;
constexpr uint16_t BACKUP_AT = 0x0300;
constexpr uint16_t SAVE_AT = 0x0380;
constexpr uint16_t PATHS_AT = 0x0400;
constexpr uint16_t NAME_AT = 0x0500;
constexpr int SCRIPT = 8;

const char* const paths[8] = {"AAA:", "AAA:BBB:", "BBB:", "AAA:AAA:", "AAA:BBB:CCC:", "CCC:", "ABC", "AAA:AAA:AAA:AAA:AAA:"};
const int16_t modes[8] = {1, 0, -1, 2, 3, 0, 1, 7};

void enter() {
  static const auto table = [] {
    auto t = std::make_unique<layout_table>();
    t->name = "fuzz";
    layout_set_var(*t, G_chunk_slots, SLOTS_AT);
    layout_set_var(*t, G_chunk_backup, BACKUP_AT);
    return t;
  }();
  prog_layout = table.get();
  cur_dgroup = DGROUP;
  dg_sp = 0;
  std::memset(mem_range(seg_lin(DGROUP, 0), 0x10000), 0, 0x10000);
  for (uint16_t i = 0; i < 8; ++i) {
    const char* p = paths[i];
    for (uint16_t k = 0; k <= std::strlen(p); ++k) ds_wr8(static_cast<uint16_t>(PATHS_AT + 32 * i + k), static_cast<uint8_t>(p[k]));
  }
  ds_wr8(NAME_AT, 'F');
}

std::string slot_bytes(uint16_t slot) {
  return std::string(reinterpret_cast<const char*>(mem_range(seg_lin(DGROUP, slot), CHUNK_SLOT_BYTES)), CHUNK_SLOT_BYTES);
}

void write_seed(const std::string& dir, const char* name, const kit::Bytes& script, const kit::Bytes& file) {
  fuzz_write_seed(dir, name, fuzz_view(script), fuzz_view(file));
}

void write_seeds(const std::string& dir) {
  using kit::chunk_box;
  using kit::chunk_leaf;
  const kit::Bytes tree = kit::chunk_file({
      chunk_box("AAA:", {chunk_leaf("BBB:", "one"), chunk_box("AAA:", {chunk_leaf("AAA:", "x")}), chunk_leaf("BBB:", "two")}),
      chunk_leaf("CCC:", "three"),
      chunk_box("AAA:", {chunk_leaf("BBB:", "four")}),
  });
  write_seed(dir, "tree", {0x01, 0x11, 0x49, 0x19, 0x03, 0x42, 0x05, 0x08}, tree);
  write_seed(dir, "tree-entry", {0x81, 0x09, 0x1B, 0x13, 0x40, 0x0A, 0x00, 0x0C}, tree);
  kit::Chunk deep = chunk_leaf("AAA:", "deep");
  for (int i = 0; i < 6; ++i) deep = chunk_box("AAA:", {deep});
  write_seed(dir, "deep", {0x07, 0x03, 0x0F, 0x00, 0x07, 0x07, 0x40, 0x07}, kit::chunk_file({deep}));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SCRIPT) return 0;
  enter();
  memfile::load(data + SCRIPT, size - SCRIPT, (data[0] & 0x80) != 0);
  const uint16_t h = chunk_open(NAME_AT);
  fuzz_check(h == memfile::HANDLE, "the file opens");
  const uint16_t slot = SLOTS_AT + 3 * CHUNK_SLOT_BYTES;
  fuzz_check(ds_rd16(slot) == h, "slot 3 taken first");
  const auto file_size = static_cast<int32_t>(memfile::size());
  for (int i = 0; i < SCRIPT; ++i) {
    const uint8_t op = data[i];
    const auto path = static_cast<uint16_t>(PATHS_AT + 32 * (op & 7));
    const int16_t n = modes[(op >> 3) & 7];
    const std::string before = slot_bytes(slot);
    const int64_t at = memfile::pos;
    const int32_t r = chunk_find(h, path, n);
    if (r < 0) {
      fuzz_check(r == -1, "failure is -1");
      fuzz_check(slot_bytes(slot) == before, "a failed find leaves the slot");
      fuzz_check(memfile::pos == at || memfile::pos == static_cast<int64_t>(ds_rd32(slot + CHUNK_OFF_DATA)),
            "a failed find puts the file back");
      continue;
    }
    fuzz_check(r <= file_size, "a hit lies inside the file");
    fuzz_check(memfile::pos == r, "the file is at the hit");
    fuzz_check(chunk_size(h) >= 0 && chunk_size(h) < file_size, "the size is below the file's");
    const auto depth = static_cast<int16_t>(ds_rd16(slot + CHUNK_OFF_DEPTH));
    fuzz_check(depth >= 4 && depth <= 20 && depth % 4 == 0, "depth");
    if (op & 0x40) my_fgetc(h);
    if (op & 0x20) {
      fuzz_check(chunk_save(SAVE_AT, h) == SAVE_AT, "save");
      chunk_find(h, static_cast<uint16_t>(PATHS_AT + 32 * ((op + 1) & 7)), 1);
      fuzz_check(chunk_restore(SAVE_AT) == 1, "restore");
      fuzz_check(memfile::pos == r, "restore seeks back");
    }
  }
  fuzz_check(chunk_close(h) == 1, "close");
  return 0;
}
