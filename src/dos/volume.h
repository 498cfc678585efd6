// The data volumes (*.KSV) and the file layer over them.
//
// A volume is one file of the game folder that holds many small files
// behind a hashed index of 8.3 names. The layer (`my_fopen` ... `my_fputc`)
// opens a DOS name as a loose file of the game folder first, then as an
// entry of a volume, then in a folder named after its extension; an entry
// is read through its volume's own stream and clamped to its stored size.
//
// All state lies in the running program's data segment (variables found
// through the layout table) and in DOS blocks: the volume table (10 records)
// and one index block per volume.
//
// A handle of the layer is a 16-bit near value: while volumes are open, the
// near offset of the file's slot in `vol_files`; while none is open, the
// run-time stream itself. 0 means failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mem.h"

// ---- Volume file format -----------------------------------------------------
inline constexpr char VOL_MAGIC[] = "Kestrom Volume File";
inline constexpr uint16_t VOL_HDR_MAGIC = 0;       // char[22], compared as a C string
inline constexpr uint16_t VOL_HDR_MAGIC_LEN = 22;
inline constexpr uint16_t VOL_HDR_FLAGS = 22;      // u16
inline constexpr uint16_t VOL_HDR_KEYS = 24;       // u16[4]
inline constexpr uint16_t VOL_HDR_COUNT = 32;      // u16
inline constexpr uint16_t VOL_HDR_INDEX = 36;      // the index, at the next multiple of 4
static_assert(VOL_HDR_KEYS + 8 == VOL_HDR_COUNT);
inline constexpr uint16_t VOL_INDEX_ENTRY = 4;     // i16 hash, u16 distance in 4-byte units
inline constexpr uint16_t VOL_ENTRY_NAME_LEN = 13; // entry header: char[13] name, i32 size
inline constexpr uint16_t VOL_ENTRY_HDR = 17;
inline constexpr uint32_t VOL_HASH_MOD = 65599;
inline constexpr uint16_t VOL_FLAGS_PROGRAMS = 0xF000;  // which programs may use a volume
inline constexpr uint16_t VOL_FLAGS_SETS = 0x0FFF;      // which disk or set it belongs to
inline constexpr uint16_t VOL_MASK_INTRO = 0x2001;      // masks when vol_init gets none
inline constexpr uint16_t VOL_MASK_OTHERS = 0x8001;

// ---- `volume_rec`: one record of the volume table ---------------------------
inline constexpr uint16_t VREC_NAME = 0;     // char[14]
inline constexpr uint16_t VREC_NAME_LEN = 14;
inline constexpr uint16_t VREC_NUMBER = 14;  // u16
inline constexpr uint16_t VREC_STREAM = 16;  // i16 near stream, 0 closed
inline constexpr uint16_t VREC_POS = 18;     // i32 cached stream position
inline constexpr uint16_t VREC_KEYS = 24;    // u16[4]
inline constexpr uint16_t VREC_COUNT = 32;   // u16
inline constexpr uint16_t VREC_INDEX = 34;   // far pointer
inline constexpr uint16_t VREC_SIZE = 38;
static_assert(VREC_INDEX + 4 == VREC_SIZE);
inline constexpr int VOL_MAX = 10;
inline constexpr uint32_t VOL_TABLE_BYTES = VOL_MAX * VREC_SIZE;
static_assert(VOL_TABLE_BYTES == 380);

// ---- `file_slot`: one open file of the layer ----------------------------------
inline constexpr uint16_t SLOT_VOLUME = 0;   // i16
inline constexpr uint16_t SLOT_DATA = 2;     // i32 data offset in the volume file
inline constexpr uint16_t SLOT_SIZE = 6;     // i32
inline constexpr uint16_t SLOT_POS = 10;     // i32
inline constexpr uint16_t SLOT_IN_USE = 14;  // i16
inline constexpr uint16_t SLOT_STREAM = 16;  // i16, 0 for a volume entry
inline constexpr uint16_t SLOT_SIZE_BYTES = 18;
static_assert(SLOT_STREAM + 2 == SLOT_SIZE_BYTES);
inline constexpr int VOL_SLOTS = 10;     // INTRO and LM
inline constexpr int VOL_SLOTS_KV = 3;   // the flight program

inline constexpr uint16_t VOL_SUBDIR_BUF_LEN = 60;
inline constexpr uint16_t VOL_PREFIX_BUF_LEN = 80;  // data_prefix + name
inline constexpr uint16_t VOL_NAME_BUF_LEN = 22;    // the base-name field's temporary

// The flight program: the near word pointing to the exclusion text of its
// volume names (0 none), and its comparator's file-relative address.
inline constexpr uint16_t KV_VOL_EXCLUDE = 0x1EBC;
inline constexpr uint32_t KV_VOL_NAME_CMP = 0x0000'0FDE;

// Where the DOS programs' volume code reports a fault: the module name's
// file-relative far address and the lines of its assertions.
inline constexpr uint32_t INTRO_VOL_MODULE = 0x17D8'0000;
inline constexpr uint32_t LM_VOL_MODULE = 0x4CFD'0000;
inline constexpr uint32_t KV_VOL_MODULE = 0x3AEE'0000;
inline constexpr uint16_t INTRO_LINE_TABLE = 773, INTRO_LINE_INDEX_ALLOC = 721, INTRO_LINE_INDEX_READ = 722;
inline constexpr uint16_t LM_LINE_TABLE = 969, LM_LINE_INDEX_ALLOC = 917, LM_LINE_INDEX_READ = 918;
inline constexpr uint16_t KV_LINE_BAD_VOLUME = 705, KV_LINE_REOPEN = 993;
// fatal_error formats of a volume that cannot be opened again.
inline constexpr uint16_t INTRO_FMT_REOPEN = 0x0832;
inline constexpr uint16_t LM_FMT_REOPEN = 0x2234;

// The interrupt 24h entry of the vector table.
inline constexpr uint32_t IVT_INT24 = 0x24 * 4;

// Stops for features of the DOS layer that this system does not carry out.
inline constexpr char VOL_MSG_SET_LOG[] = "vol_set_log: the volume debug log is not modelled";
inline constexpr char VOL_MSG_FOPEN_LOG[] = "my_fopen: volume log not modelled";
inline constexpr char VOL_MSG_EMPTY_NAME[] = "vol_find_entry: empty name (division by zero in the original)";

// ---- Start and end ------------------------------------------------------------
// Once per program: hooks interrupt 24h and opens the game folder's volumes
// that the mask (hi | lo) admits.
void vol_init(uint16_t log, uint16_t hi, uint16_t lo);
// Frees the index blocks and the table and puts interrupt 24h back.
void vol_shutdown();
// Registers the flight program's name comparison and the critical-error
// handler with the code-pointer registry (once, at start-up).
void volume_register();

// ---- The file layer ------------------------------------------------------------
uint16_t my_fopen(uint16_t name, uint16_t mode);
// my_fopen's loose file alone (data_prefix + name, then the bare name, in
// a slot while volumes are open), never an entry of a volume nor the
// extension folder: for the system's own files, which lie only where
// vol_real_file_is looks. *prefixed (when given) tells whether the data
// prefix's road opened it.
uint16_t my_fopen_loose(uint16_t name, uint16_t mode, bool* prefixed);
int16_t my_fclose(uint16_t h);
uint16_t my_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t h);
// Items of size bytes (a 32-bit byte count) into far memory.
uint16_t my_hread(far_ptr buf, uint32_t size, uint16_t count, uint16_t h);
int16_t my_fseek(uint16_t h, int32_t offset, uint16_t whence);
int32_t my_ftell(uint16_t h);
int32_t my_filelength(uint16_t h);
int16_t my_rewind(uint16_t h);
int16_t my_fgetc(uint16_t h);
int16_t my_feof(uint16_t h);
uint16_t my_fwrite(uint16_t buf, uint16_t size, uint16_t count, uint16_t h);
int16_t my_fputc(int16_t c, uint16_t h);

// ---- Inside the layer ----------------------------------------------------------
// Makes volume v current (-1: none) and returns its stream (0 for -1).
uint16_t vol_select(int16_t v);
// Positions the current volume's stream, unless it is there already.
void vol_seek(int32_t pos);
// The slot of a handle, or 0.
uint16_t vol_rec_of(uint16_t h);
// A volume entry's slot; else 0 with the stream to use in *out.
uint16_t entry_of(uint16_t h, uint16_t* out);
// size * count bytes from a stream into far memory, past its buffer.
uint16_t file_hread(far_ptr buf, uint32_t size, uint16_t count, uint16_t stream);
// Reads one volume's header and index into the table (skips or stops for
// a bad volume as the running program did).
void vol_open_index(uint16_t name, uint16_t mask);
// Whether an open of the near name as a loose file, on either of its
// roads (data_prefix + name, then the bare name), may reach the host file
// open under the layer's handle h; never for an entry of a volume, which
// is no file of its own.
bool vol_real_file_is(uint16_t name, uint16_t h);

// ---- The index reader (volume_index.cpp: no I/O, only `mem`) -------------------
// What the first 34 bytes of a volume file say for a program's mask.
enum class vol_header_kind { ok, bad_magic, skip };
struct vol_header {
  uint16_t flags;
  uint16_t keys[4];
  uint16_t count;
};
inline constexpr uint16_t VOL_HDR_READ = VOL_HDR_COUNT + 2;  // bytes before the padding
// n bytes of the header as read (a file that ends early gives fewer; the
// rest counts as 0): bad_magic unless the magic text matches as a C
// string; skip when the flags admit none of the program's bits 12-15 or
// none of its bits 0-11, or when the index is empty; else ok with *out.
vol_header_kind vol_header_check(const uint8_t* bytes, size_t n, uint16_t mask, vol_header* out);

// The 13-byte, upper-cased, NUL-padded base-name field of a DOS name (the
// part after its last backslash).
void vol_basename(const char* name, uint8_t field[VOL_ENTRY_NAME_LEN]);
// The name hash of a base-name field under a volume's keys; len is the
// field's string length (at least 1).
uint16_t vol_name_hash(const uint8_t field[VOL_ENTRY_NAME_LEN], const uint16_t keys[4]);
// The index entry of a hash in a volume's index (count entries of 4 bytes
// at far address index): its number, or -1; *data_hdr gets the entry
// header's offset in the volume file.
int32_t vol_index_find(far_ptr index, uint16_t count, uint16_t hash, uint32_t* data_hdr);

// ---- Registered handlers ----------------------------------------------------
// The critical-error handler: 3 (fail) while the layer opens a file, else
// 1 (retry).
int16_t vol_int24();
// The flight program's order of volume names (near strings).
int16_t vol_name_cmp(uint16_t a, uint16_t b);
void int24_install();
void int24_restore();
