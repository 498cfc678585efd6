// Release identification of the game folder and the check report.
#include "core/release.h"

#include <cstdio>
#include <cstring>

#include "core/gamever.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"

namespace {

constexpr size_t READ_MSG_SIZE = 1024;
constexpr size_t DIAGNOSIS_SIZE = 768;

// Reads every program once; at the first that does not check out, msg holds
// why: which release the folder holds when all three files exist and their
// sizes say so, else the reader's own message.
bool first_pass(char* msg, size_t msg_size) {
  for (int id = 1; id <= PROG_COUNT; ++id) {
    exe_image img;
    char why[READ_MSG_SIZE];
    if (read_program(*prog_desc(id), &img, why, sizeof why)) {
      mem_free_exe(&img);
      continue;
    }
    long sizes[GAMEVER_FILES];
    bool all_exist = true;
    for (int f = 0; f < GAMEVER_FILES; ++f) {
      sizes[f] = static_cast<long>(host_game_file_size(prog_desc(f + 1)->exe_name));
      all_exist = all_exist && sizes[f] >= 0;
    }
    char diagnosis[DIAGNOSIS_SIZE];
    if (all_exist && !gamever_check(sizes, 0, diagnosis, sizeof diagnosis))
      std::snprintf(msg, msg_size, "%s\n\nGame folder: %s", diagnosis, host_game_dir());
    else
      std::snprintf(msg, msg_size, "%s", why);
    return false;
  }
  return true;
}

// Compares the flattened flight program with a reference image read
// without flattening; prints the comparison line.
bool compare_reference(const exe_image& img, const char* reference, char* msg, size_t msg_size) {
  exe_image ref;
  if (!mem_read_exe(reference, false, &ref, msg, msg_size)) return false;
  unsigned bytes = 0, relocs = 0;
  const bool same_size = ref.image_len == img.image_len;
  if (same_size) {
    for (uint32_t i = 0; i < img.image_len; ++i) {
      bytes += img.image[i] != ref.image[i];
      relocs += img.reloc_map[i] != ref.reloc_map[i];
    }
  }
  std::printf("          vs %s: %s, %u byte differences, %u relocation differences (%u relocs)\n", reference,
              same_size ? "same size" : "SIZE DIFFERS", bytes, relocs, ref.reloc_count);
  mem_free_exe(&ref);
  if (same_size && bytes == 0) return true;
  std::snprintf(msg, msg_size, "KV flattening differs from %s", reference);
  return false;
}

}  // namespace

void prog_check_release() {
  char msg[READ_MSG_SIZE];
  if (!first_pass(msg, sizeof msg)) host_fatal("%s", msg);
}

bool prog_check_all(const char* kv_flat, char* msg, size_t msg_size) {
  if (!first_pass(msg, msg_size)) return false;
  for (int id = 1; id <= PROG_COUNT; ++id) {
    const program_desc& row = *prog_desc(id);
    exe_image img;
    if (!read_program(row, &img, msg, msg_size)) return false;
    std::printf("%-9s ok: image %05X bytes, %u relocations, DGROUP %04X (at %04X), BSS DS:%04X-%04X", row.exe_name,
                img.image_len, img.reloc_count, row.dgroup_para, (row.dgroup_para + SEG_LOAD) & 0xFFFF,
                row.bss_start, (row.bss_end - 1) & 0xFFFF);
    if (row.flatten_overlays)
      std::printf(", %d overlay segments (%d entries) flattened from %05X", static_cast<int>(img.overlay_segments),
                  static_cast<int>(img.stub_entries), img.orig_len);
    std::printf("\n");
    bool ok = !(row.flatten_overlays && kv_flat) || compare_reference(img, kv_flat, msg, msg_size);
    mem_free_exe(&img);
    if (!ok) return false;
  }
  return true;
}
