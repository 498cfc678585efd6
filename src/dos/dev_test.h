// The self-test dispatcher and the resource layer's self-tests (volumes,
// chunks, loaders). VRNH_TEST chooses a test; it runs inside the first DOS
// program of the chain, after the library's start-up, and ends the process
// with its status. The resource tests compare what the emulated file layer
// delivers with the volume files read directly from the game folder.
//
// Output goes to the host's standard output. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/kv_main.h"  // KV_VOL_EXCLUDE_TEXT, set before the volumes open

// ---- The listing of the game folder's volumes -------------------------------

inline constexpr int DEV_VOLUMES_MAX = 32;
inline constexpr size_t DEV_VOLUME_NAME_MAX = 15;

struct dev_vol_entry {
  std::string volume;  // the volume file's name, at most 15 characters
  std::string name;    // the entry's stored 8.3 name (up to its NUL, 13 bytes)
  uint32_t size = 0;
  std::vector<uint8_t> bytes;
};

// Reads every "*.KSV" file of the game folder (letter case ignored; at most
// 32, sorted by name bytewise) directly from the host and lists each index
// entry with its bytes. A volume whose header, index or entries run past
// its end lists the entries before the fault. Missing files: an empty list.
void load_host_volumes();
const std::vector<dev_vol_entry>& dev_volume_listing();

// my_fopen(entry name, "rb"): false with *handle 0 when it does not open;
// otherwise true when it delivers exactly the listed bytes (an empty entry
// counts as the same), with *handle left open and rewound either way. The
// caller closes it. A DOS block that cannot be had stops the game.
bool open_same(const dev_vol_entry& entry, uint16_t* handle);

// Opens the running program's volumes as its main routine would.
void dev_test_open_volumes();

// ---- The tests -------------------------------------------------------------------

// Each returns the process status.
int dev_test_volumes();
int dev_test_chunks();
int dev_test_loaders();

// ---- Chunks ---------------------------------------------------------------------

inline constexpr int DEV_LEAVES_MAX = 4096;
inline constexpr size_t DEV_LEAF_PATH_MAX = 31;
inline constexpr uint16_t DEV_READ_PIECE = 0x7FFF;
inline constexpr uint32_t DEV_READ_BLOCK = 0x8000;

// The packed chunks the chunks test decompresses, by full tag path.
inline constexpr int DEV_PACKED_PATHS = 23;
extern const char* const dev_packed_paths[DEV_PACKED_PATHS];

struct dev_leaf {
  std::string path;
  uint32_t unpacked = 0;  // the u32 at body offset 1
};
// Whether the bytes begin as a chunk file does: at least 8 bytes, three
// characters 20h-7Eh and ':'.
bool dev_is_chunk_file(const std::vector<uint8_t>& bytes);
// Walks the chunk records of a whole file and collects the packed leaves
// (a known path, a body of more than 4 bytes; at most 4096). False when a
// record runs past its parent's end or a tag is not three characters
// 20h-7Eh and ':': the entry is not tested.
bool dev_chunk_leaves(const std::vector<uint8_t>& bytes, std::vector<dev_leaf>* out);

// CRC-32 (reflected polynomial EDB88320h), continued from crc: start with
// 0, feed pieces, the result is the complemented value.
uint32_t dev_crc32(uint32_t crc, const uint8_t* data, size_t n);

// ---- Entries from above ------------------------------------------------------------

// The graphics start-up that the loaders test calls, filled by the graphics
// layer from a static initialiser. Null: the loaders test stops.
using dev_gfx_init_fn = int16_t (*)(uint8_t adapter, uint16_t mode, uint16_t name);
extern dev_gfx_init_fn dev_test_gfx_init;

// The dispatcher's body (platform_dev_test).
int dev_test_dispatch();

// What the dispatcher runs for an upper test that is not there: -1 unless
// VRNH_TEST names it; outside the flight program the "run KV" line and 4;
// else the game stops, the test is not ported.
int render3d_dev_test_standin();
int sim_world_a_dev_test_standin();
int sim_world_b_dev_test_standin();
int shell_data_dev_test_standin();
