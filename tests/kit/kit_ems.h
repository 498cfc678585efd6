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
