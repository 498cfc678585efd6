// Fuzz target: reading (and flattening) a DOS executable from arbitrary
// bytes, then placing what was read. The first input byte chooses: bit 0
// flattening, bit 1 placement.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few valid
// synthetic programs into DIR as a starting corpus and ends.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common.h"
#include "core/exe_loader.h"
#include "core/mem.h"
#include "kit/kit_mz.h"

namespace {

void write_seed(const std::string& dir, const char* name, uint8_t mode, const kit::Bytes& file) {
  fuzz_write_seed(dir, name, std::string(1, static_cast<char>(mode)), fuzz_view(file));
}

void write_seeds(const std::string& dir) {
  kit::MzProgram s;
  s.image.assign(0x1F3, 0x90);
  kit::mz_add_segment(s, 0x05, 1);
  kit::MzOverlay a;
  a.stub = 0x10;
  a.code.assign(0x25, 0xCC);
  a.entries = {0x0000, 0x0010, 0x0020};
  const kit::Bytes call = kit::x86_far_call(kit::mz_stub_entry(1), kit::mz_table_ref(2));
  std::copy(call.begin(), call.end(), a.code.begin());
  a.fixups = {0x03, 0x24};
  kit::mz_add_overlay(s, a);
  kit::MzOverlay b;
  b.stub = 0x18;
  b.code.assign(16, 0xC3);
  b.entries = {0x0004, 0x0008};
  kit::mz_add_overlay(s, b);
  kit::mz_put_far(s, 0x10, kit::x86_far_call(kit::mz_stub_entry(1), 0x10));
  kit::mz_put_far(s, 0x20, kit::x86_mov_pair(kit::mz_stub_entry(0), 0x18));
  kit::mz_put_far(s, 0x30, kit::x86_far_jmp(kit::mz_stub_entry(0), 0x10));
  kit::mz_reloc_at(s, 0x1F1);
  const kit::Bytes overlaid = kit::mz_build(s).bytes;
  write_seed(dir, "overlaid-flat", 1, overlaid);
  write_seed(dir, "overlaid-flat-placed", 3, overlaid);
  write_seed(dir, "overlaid-plain", 2, overlaid);

  kit::MzShape sh;
  sh.image_len = 0x800;
  sh.flat_len = 0xC00;
  sh.stub_first = 0x40;
  sh.stub_last = 0x70;
  sh.overlays = 4;
  sh.entries = 3;
  sh.resident_refs = 40;
  sh.overlay_refs = 4;
  write_seed(dir, "shaped-flat", 3, kit::mz_build(kit::mz_overlaid_program(sh)).bytes);
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) { write_seeds(dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool flatten = data[0] & 1;
  const bool place = data[0] & 2;
  exe_image img;
  char msg[128] = "";
  const bool ok = mem_read_exe_bytes(data + 1, size - 1, "FUZZ.EXE", flatten, &img, msg, sizeof msg);
  if (!ok) {
    fuzz_check(msg[0] != '\0', "a failure names its reason");
    fuzz_check(img.image.empty() && img.reloc_map.empty() && img.image_len == 0, "a failure leaves the record empty");
    return 0;
  }
  fuzz_check(img.image.size() == img.image_len && img.reloc_map.size() == img.image_len, "buffer lengths");
  fuzz_check(img.orig_len <= img.image_len, "flattening only appends");
  fuzz_check(flatten || (img.orig_len == img.image_len && img.overlay_segments == 0), "no flattening, no overlays");
  uint32_t marks = 0;
  for (uint32_t p = 0; p < img.image_len; ++p) {
    fuzz_check(img.reloc_map[p] <= 1, "map bytes are 0 or 1");
    if (img.reloc_map[p]) {
      fuzz_check(p + 2 <= img.image_len, "a marked word lies inside the image");
      ++marks;
    }
  }
  fuzz_check(marks == img.reloc_count, "reloc_count counts the map");

  if (place && uint64_t{img.orig_len} + 0x2000 <= 0xA0000) {
    mem_place_image(img);
    // The image reads back relocated through the code reader: the resident
    // part from mem, the rest from the store for segments above 47CBh.
    const kit::Bytes want = kit::mz_relocate(img.image, img.reloc_map, 0x0200);
    for (uint32_t p = 0; p < img.image_len; p += 7) {
      const uint32_t lin = 0x2000 + p;
      const auto seg = static_cast<uint16_t>(lin >> 4);
      if (lin >= 0x10FFF0 || (p >= img.orig_len && seg <= 0x47CB)) continue;
      fuzz_check(code_rd8(seg, static_cast<uint16_t>(lin & 15)) == want[p], "code reads give the placed image");
    }
  }
  mem_free_exe(&img);
  return 0;
}
