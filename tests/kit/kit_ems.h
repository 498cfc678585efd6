// Kit for the EMS board and the DOS programs' EMS library: a fresh machine
// with the board installed, access to the frame windows and to a handle's
// bytes as the board holds them, and a synthetic program that carries the
// library's variables (or lacks them, as the mission shell does).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ems.h"
#include "kit/kit_prog.h"

namespace kit {

// A fresh machine (mem_init_machine) with the board installed (ems_init),
// host allocations never failing, and throwing fatal and exit sinks.
void ems_fresh_machine();

// Linear address of byte off of frame window p.
uint32_t ems_window(int p, uint32_t off = 0);
// Fills the 16 KiB of window p with one byte.
void ems_fill_window(int p, uint8_t v);

// A handle of n pages; throws when the board refuses.
uint16_t ems_alloc_pages(uint16_t n);
// One byte of a handle (first 64 KiB) as the board holds it, through
// ems_peek; throws when the peek is refused.
uint8_t ems_byte(uint16_t handle, uint32_t offset);
// The board's free page count.
uint16_t ems_free_pages();

// The board installed under the running program: ems_init, the device
// name into its `ems_signature` and lib_ems_detect (the program must have
// the library's variables).
void ems_install();
// The device name in the running program's `ems_signature`, as the
// program's initialised data holds it; the board is left as it stands.
void ems_plant_device_name();

// A pool record of the flight program (142 bytes at KV DGROUP 615Ch +
// 142 p) as its fields read: handle, capacity, used count, entry bits and
// entry i's offset in paragraphs and size in bytes (index 1..32).
struct PoolView {
  uint16_t handle = 0;
  int32_t capacity = 0, used = 0;
  uint32_t bits = 0;
  uint16_t ofs[33] = {}, size[33] = {};
  bool operator==(const PoolView&) const = default;
};
PoolView pool_view(int pool);
// A handle's page count on the board, or -1 when the board does not know it.
int ems_pages_of(uint16_t handle);

// A synthetic program with the board installed. With_vars: the layout has
// the library's variables and `ems_signature` holds the device name;
// without (the mission shell), all four are absent.
struct EmsProgramSpec {
  int id = PROG_KV;
  bool with_vars = true;
};
class EmsProgram {
 public:
  explicit EmsProgram(const EmsProgramSpec& setup = {});
  SynthProgram& prog() { return *prog_; }
  // `ems_handles` entry i, the flight program's page count of entry i,
  // `ems_error`, `ems_present`.
  uint16_t entry(int i) const;
  uint16_t kv_count(int i) const;
  uint8_t error() const;
  uint8_t present() const;
  void set_entry(int i, uint16_t handle) const;
  void set_error(uint8_t v) const;

 private:
  std::unique_ptr<SynthProgram> prog_;
};

}  // namespace kit
