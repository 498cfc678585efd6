// Synthetic DOS executables: MZ files with relocations and an FBOV overlay
// block (segment table, stub segments, overlay code and fix-up lists), and,
// computed step by step from what was planted, the image and relocation map
// that reading and flattening such a file must give.
//
// Plain builders without a test framework, so that the benchmarks and the
// fuzz seeds can use them too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"

namespace kit {

std::string as_string(const Bytes& b);

// ---- Instructions --------------------------------------------------------

// Each ends with its 16-bit segment word, the word a relocation names.
Bytes x86_far_call(uint16_t off, uint16_t seg);  // 9A off seg
Bytes x86_far_jmp(uint16_t off, uint16_t seg);   // EA off seg
// mov r_off, off; mov r_seg, seg (B8+r imm16 twice; registers 0-7).
Bytes x86_mov_pair(uint16_t off, uint16_t seg, uint8_t r_off = 0, uint8_t r_seg = 2);

// ---- Overlay layout ------------------------------------------------------

inline constexpr uint16_t MZ_KIND_STUB = 3;
inline constexpr uint32_t MZ_STUB_HEADER = 32;
inline constexpr uint32_t MZ_STUB_ENTRY = 5;
// Offset in a stub segment of its entry i (what the resident code calls).
constexpr uint16_t mz_stub_entry(uint32_t i) { return static_cast<uint16_t>(MZ_STUB_HEADER + MZ_STUB_ENTRY * i); }
// Bytes a stub with n entries takes.
constexpr uint32_t mz_stub_size(uint32_t n) { return MZ_STUB_HEADER + MZ_STUB_ENTRY * n; }
// The word an overlay fix-up names holds this: the byte offset of
// segment-table entry k.
constexpr uint16_t mz_table_ref(uint32_t k) { return static_cast<uint16_t>(8 * k); }

// MZ header field offsets, for tests that corrupt a built file.
inline constexpr uint32_t MZ_F_LAST_PAGE = 0x02, MZ_F_PAGES = 0x04, MZ_F_RELOCS = 0x06, MZ_F_HEADER = 0x08,
                          MZ_F_SS = 0x0E, MZ_F_SP = 0x10, MZ_F_IP = 0x14, MZ_F_CS = 0x16, MZ_F_RELOC_TABLE = 0x18;
// FBOV header fields (from the end of the load module) and stub fields
// (from the stub segment's start).
inline constexpr uint32_t FBOV_F_LENGTH = 4, FBOV_F_TABLE = 8, FBOV_F_COUNT = 12;
inline constexpr uint32_t STUB_F_CODE_OFF = 4, STUB_F_CODE_SIZE = 8, STUB_F_FIXUP_SIZE = 10, STUB_F_COUNT = 12;

struct MzReloc {
  uint16_t off, seg;
};
struct MzSegment {
  uint16_t seg;   // paragraph relative to the load image
  uint16_t kind;  // MZ_KIND_STUB for an overlay stub
};
struct MzOverlay {
  uint16_t stub = 0;               // paragraph of its stub segment in the load image
  Bytes code;                      // at most FFFFh bytes
  std::vector<uint16_t> entries;   // entry points in the code
  std::vector<uint16_t> fixups;    // offsets of code words that hold mz_table_ref values
};

// What to build. Overlays are flattened in the order of the kind-3 entries
// of the table; a kind-3 entry names the overlay whose stub lies at its
// segment (a second entry for the same stub flattens that overlay again).
struct MzProgram {
  uint16_t ss = 0, sp = 0, cs = 0, ip = 0;
  uint16_t header_paras = 0;  // 0: the smallest that holds header and relocation table
  Bytes image;                // load image; the builder writes the stubs into it
  std::vector<MzReloc> relocs;
  bool fbov = false;  // append an overlay block (even an empty one)
  std::vector<MzSegment> table;
  std::vector<MzOverlay> overlays;  // at most one per stub paragraph
  uint32_t file_size = 0;           // pad with zeros to exactly this size (0: as built)
};

// Plants bytes into the image at pos, growing it with zeros when needed.
void mz_put(MzProgram& s, uint32_t pos, const Bytes& bytes);
// A relocation entry naming image position pos.
void mz_reloc_at(MzProgram& s, uint32_t pos);
// Plants an instruction ending in a segment word and relocates that word.
void mz_put_far(MzProgram& s, uint32_t pos, const Bytes& insn);
// Appends a segment-table entry; returns its index.
uint32_t mz_add_segment(MzProgram& s, uint16_t seg, uint16_t kind);
// Adds an overlay and its kind-3 table entry (and the overlay block);
// returns the entry's index.
uint32_t mz_add_overlay(MzProgram& s, MzOverlay ov);

// The built file and where its parts lie.
struct MzFile {
  Bytes bytes;
  uint32_t header_bytes = 0;       // file offset of the load image
  uint32_t end = 0;                // end of the load module: the overlay block's start
  uint32_t table_off = 0;          // file offset of the segment table
  std::vector<uint32_t> code_off;  // file offset of each overlay's code (overlays order)
  uint32_t image_at(uint32_t pos) const { return header_bytes + pos; }
};
MzFile mz_build(const MzProgram& s);

// The load image as the file holds it: the planted image with the stubs
// (INT 3Fh header, code place and sizes, entries CD 3F off 00).
Bytes mz_load_image(const MzProgram& s);

// What reading gives, from the rules applied to the planted structure.
struct MzExpected {
  Bytes image;
  Bytes map;  // 1 where a relocated segment word begins
  uint32_t orig_len = 0;
  uint32_t reloc_count = 0;
  uint32_t overlay_segments = 0;
  uint32_t stub_entries = 0;
  int32_t skipped_relocs = 0;
  std::vector<uint32_t> para;  // paragraph of each flattened overlay, table order
};
MzExpected mz_expect(const MzProgram& s, bool flatten);

// image with seg added to every marked word (what placement puts in memory).
Bytes mz_relocate(const Bytes& image, const Bytes& map, uint16_t seg);
// "" when equal, else where and how they first differ.
std::string mz_diff(const Bytes& want, const Bytes& got);

// A whole overlaid program of a given shape: resident code with far
// references, stubs spread evenly from stub_first to stub_last, overlays
// that flatten to exactly flat_len bytes, calling each other through
// fix-ups, and zero data above the stubs for the caller to plant.
struct MzShape {
  uint32_t image_len = 0;     // load image before flattening
  uint32_t flat_len = 0;      // flattened length, a multiple of 16
  uint16_t stub_first = 0;    // paragraph of the first stub
  uint16_t stub_last = 0;     // paragraph of the last stub
  uint32_t overlays = 1;      // one stub each
  uint32_t entries = 6;       // entries per stub
  uint32_t resident_refs = 0; // far calls, jumps and pointer loads below the first stub
  uint32_t overlay_refs = 8;  // far calls in each overlay, through fix-ups
  uint32_t file_size = 0;     // exact file size (0: as built)
  uint32_t seed = 1;
};
MzProgram mz_overlaid_program(const MzShape& shape);

// The flight program's shape: a 494032-byte file flattening to 728F0h bytes,
// stubs at image paragraphs 3C59h-3EA0h (run-time segments 3E59h-40A0h),
// a resident image long enough that the overlay store lies above run-time
// segment 47CBh.
MzShape mz_flight_shape();

}  // namespace kit
