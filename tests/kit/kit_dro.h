// Kit for the sound self-test: an independent DRO 2.0 writer, index lines,
// a test directory with banks and sounds, and the register writes that the
// driver's rules give for a chip reset and a note on the kit's image.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_mz.h"
#include "kit/kit_snd.h"

namespace kit {

struct DroWrite {
  uint32_t ms;
  int reg, value;
};
// A DRO 2.0 file: header, a code map of the registers in order of first
// use, delays as short (1..256 ms) and long ((n + 1) x 256 ms) codes.
Bytes dro_file(const std::vector<DroWrite>& writes, uint32_t length_ms);

// One index line: label, an unused number, sound number, name, priority,
// flags (hex), a skipped number, an unused word.
std::string dro_index_text(const std::string& label, int number, const std::string& name, int priority,
                           unsigned flags);

// A test directory: index.txt, bank folders with ADL.DRV and PATCH.003,
// sounds under the label folders.
class DroDir {
 public:
  DroDir();
  const TempDir& dir() const { return dir_; }
  void bank(const std::string& folder, const Bytes& driver, const Bytes& patch_file);
  void sound(const std::string& label, int number, const std::string& name, const Bytes& snd,
             const Bytes& dro);
  void index(const std::string& text);  // replaces index.txt

 private:
  TempDir dir_;
};

// A patch file: header byte 0, header extra length, the extra bytes, the
// bank data.
Bytes patch_file(const Bytes& bank, uint8_t extra = 0);

// The writes of the driver's chip reset on the kit image with waveform
// enable bytes e1, e2 before it (step order of the reset rule).
std::vector<std::pair<int, int>> reset_writes(bool waves_before);

}  // namespace kit
