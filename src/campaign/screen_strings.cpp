// Screen-description strings: the current screen's strings in one far
// block {u16 n, n x u16 offsets, text}, reused while a screen asks for no
// more room than the block has, with one saved level for a screen shown on
// top of another. Its reports have no module text in the port, so they
// stop through host_fatal.
#include <string>

#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/host/host.h"
#include "dos/dos_path.h"
#include "dos/far_heap.h"
#include "dos/volume.h"

namespace {

constexpr uint16_t LINE_NO_SIZE = 96, LINE_NO_BLOCK = 112, SS_LINE_MISSING = 115;
constexpr uint16_t LINE_NEW_NO_BLOCK = 136, LINE_NEW_MISSING = 139;

[[noreturn]] void scd_stop(const char* who, uint16_t line, uint16_t name) {
  host_fatal("%s: assertion at line %u for %s (the module name is not ported)", who, line,
             dos_path_copy(name).c_str());
}

// A screen-string file that does not fit the block its caller gives, or
// that does not hold what it announces, is refused naming it.
[[noreturn]] void refuse(const char* who, uint16_t file, uint16_t name, const std::string& fault) {
  const std::string text = dos_path_copy(name);
  my_fclose(file);
  host_fatal("%s: %s: %s", who, text.c_str(), fault.c_str());
}

uint16_t read_word(const char* who, uint16_t file, uint16_t name, const char* what) {
  const int16_t lo = my_fgetc(file);
  const int16_t hi = lo < 0 ? -1 : my_fgetc(file);
  if (hi < 0) refuse(who, file, name, std::string("the file ends before its ") + what);
  return static_cast<uint16_t>(static_cast<uint16_t>(lo) | static_cast<uint16_t>(hi) << 8);
}

// The file into the block: the count, the offsets, then the text right
// after them (the size word stays out of the block). Closes the file.
void scd_read(const char* who, uint16_t file, uint16_t name, far_ptr block, uint16_t size) {
  const uint16_t n = read_word(who, file, name, "string count");
  const uint32_t head = 2 + 2 * uint32_t{n};
  const auto too_big = [&](uint32_t bytes) {
    refuse(who, file, name,
           "its " + std::to_string(bytes) + " bytes do not fit the block of " + std::to_string(size) + " bytes");
  };
  if (head > size) too_big(head);
  far_wr16(block, n);
  if (n != 0 && my_hread(far_add(block, 2), 2, n, file) != n) refuse(who, file, name, "the file ends inside its offsets");
  const uint16_t text = read_word(who, file, name, "text size");
  if (head + text > size) too_big(head + text);
  if (text != 0 && my_hread(far_add(block, head), text, 1, file) != 1) refuse(who, file, name, "the file ends inside its text");
  // Every string starts in the text and ends in it.
  int32_t last_nul = -1;
  for (uint32_t k = 0; k < text; ++k)
    if (far_rd8(far_add(block, head + k)) == 0) last_nul = static_cast<int32_t>(k);
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t off = far_rd16(far_add(block, 2 + 2u * i));
    if (off > last_nul) refuse(who, file, name, "string " + std::to_string(i) + " has no end in the text");
  }
  my_fclose(file);
}

}  // namespace

void scd_load(uint16_t name, uint16_t size) {
  if (size == 0) scd_stop("scd_load", LINE_NO_SIZE, name);
  const uint16_t recorded = ds_rd16(LM_SCD_SIZE);
  far_ptr block = ds_rd32(LM_SCD_CURRENT);
  if (recorded == 0 || recorded < size) {
    if (block != 0) dos_free(block);
    ds_wr16(LM_SCD_SIZE, size);
    block = dos_alloc(size, 0, 0);
    ds_wr32(LM_SCD_CURRENT, block);
  }
  if (block == 0) scd_stop("scd_load", LINE_NO_BLOCK, name);
  const uint16_t file = my_fopen(name, LM_SCD_MODE);
  if (file == 0) scd_stop("scd_load", SS_LINE_MISSING, name);
  scd_read("scd_load", file, name, block, size);
}

// A block of its own for a screen shown on top; the recorded size stays.
void scd_load_new(uint16_t name, uint16_t size) {
  const far_ptr block = dos_alloc(size, 0, 0);
  if (block == 0) scd_stop("scd_load_new", LINE_NEW_NO_BLOCK, name);
  ds_wr32(LM_SCD_CURRENT, block);
  const uint16_t file = my_fopen(name, LM_SCD_NEW_MODE);
  if (file == 0) scd_stop("scd_load_new", LINE_NEW_MISSING, name);
  scd_read("scd_load_new", file, name, block, size);
}

void scd_push() { ds_wr32(LM_SCD_SAVED, ds_rd32(LM_SCD_CURRENT)); }

void scd_pop() {
  const far_ptr block = ds_rd32(LM_SCD_CURRENT);
  if (block != 0) dos_free(block);
  ds_wr32(LM_SCD_CURRENT, ds_rd32(LM_SCD_SAVED));
}

far_ptr scd_string(int16_t i) {
  const far_ptr block = ds_rd32(LM_SCD_CURRENT);
  if (block == 0) host_fatal("scd_string: string %d asked with no screen strings loaded", i);
  const uint16_t n = far_rd16(block);
  if (i < 0 || static_cast<uint16_t>(i) >= n)
    host_fatal("scd_string: string %d is outside the screen strings of %u strings", i, n);
  const uint16_t off = far_rd16(far_add(block, 2 + 2u * static_cast<uint16_t>(i)));
  return strpool_copy(far_add(block, 2 + 2u * n + off));
}
