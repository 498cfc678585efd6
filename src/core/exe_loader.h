// Reading the DOS programs' MZ executables, flattening the flight program's
// overlays into its load image, and placing an image into `mem`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A program's load image after reading (and flattening).
struct exe_image {
  std::vector<uint8_t> image;      // the load image (flattened when asked)
  std::vector<uint8_t> reloc_map;  // 1 where a relocated 16-bit segment word begins
  uint32_t image_len = 0;
  uint32_t reloc_count = 0;
  uint16_t ss = 0, sp = 0, cs = 0, ip = 0;  // from the MZ header, not relocated
  uint32_t orig_len = 0;                    // image length before flattening
  uint32_t overlay_segments = 0;
  uint32_t stub_entries = 0;
  int32_t skipped_relocs = 0;
};

// Reads the file at path; false with the reason in msg (the record empty).
bool mem_read_exe(const char* path, bool flatten, exe_image* out, char* msg, size_t msg_size);
// The same on bytes already in memory (the file's whole contents); name
// stands for the path in messages.
bool mem_read_exe_bytes(const uint8_t* data, size_t size, const char* name, bool flatten, exe_image* out,
                        char* msg, size_t msg_size);
void mem_free_exe(exe_image* img);

// Clears linear 01D00h-9FFFFh, copies the relocated image to segment 0200h
// and keeps what lies beyond the original image in the overlay store.
void mem_place_image(const exe_image& img);

// Code reads that may lie in the overlay store.
uint8_t code_rd8(uint16_t seg, uint16_t off);
uint16_t code_rd16(uint16_t seg, uint16_t off);
