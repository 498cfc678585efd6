/*
 * Builds DRO 2.0 byte images, index lines and sound folders on disk, and lists the register writes
 * a chip reset should give. A DroDir starts with an empty index; banks and sounds are then added,
 * and index() replaces the whole text. Writing a sound leaves the index as it is, so a test lists
 * it by passing a line from dro_index_text itself.
 */
#include "kit/kit_dro.h"

#include <map>

namespace kit {

// Writes must come in rising ms order: the gap is unsigned, so a step back in time would wrap to a
// huge delay. The map is finished first because the delay codes are the two numbers after the last
// register code: with three registers, 0 to 2 are registers, 3 is short and 4 is long.
Bytes dro_file(const std::vector<DroWrite>& writes, uint32_t length_ms) {
  std::vector<uint8_t> map;
  std::map<int, uint8_t> code_of;
  for (const DroWrite& w : writes)
    if (!code_of.count(w.reg)) {
      code_of[w.reg] = static_cast<uint8_t>(map.size());
      map.push_back(static_cast<uint8_t>(w.reg));
    }
  const auto short_code = static_cast<uint8_t>(map.size());
  const auto long_code = static_cast<uint8_t>(map.size() + 1);
  Bytes pairs;
  uint32_t clock = 0;
  for (const DroWrite& w : writes) {
    uint32_t gap = w.ms - clock;
    while (gap >= 256) {
      // Counts are stored less one, so one pair covers up to 256 units. A gap of 700 gives n = 2
      // (byte 1), then a short delay of 188 (byte 187).
      const uint32_t n = gap / 256 > 256 ? 256 : gap / 256;
      pairs.push_back(long_code);
      pairs.push_back(static_cast<uint8_t>(n - 1));
      gap -= n * 256;
    }
    if (gap > 0) {
      pairs.push_back(short_code);
      pairs.push_back(static_cast<uint8_t>(gap - 1));
    }
    clock = w.ms;
    pairs.push_back(code_of[w.reg]);
    pairs.push_back(static_cast<uint8_t>(w.value));
  }
  Bytes b = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 2, 0, 0, 0};
  b.resize(26, 0);
  // The length field counts two-byte pairs, delays included, not bytes.
  put32(b, 12, static_cast<uint32_t>(pairs.size() / 2));
  put32(b, 16, length_ms);
  b[20] = 0;  // OPL2
  b[23] = short_code;
  b[24] = long_code;
  b[25] = static_cast<uint8_t>(map.size());
  b.insert(b.end(), map.begin(), map.end());
  b.insert(b.end(), pairs.begin(), pairs.end());
  return b;
}

std::string dro_index_text(const std::string& label, int number, const std::string& name, int priority,
                           unsigned flags) {
  char line[200];
  std::snprintf(line, sizeof line, "%s 0 %d %s %d %x 0 x\n", label.c_str(), number, name.c_str(), priority, flags);
  return line;
}

DroDir::DroDir() { index(""); }

void DroDir::bank(const std::string& folder, const Bytes& driver, const Bytes& patch) {
  dir_.write(folder + "/ADL.DRV", as_string(driver));
  dir_.write(folder + "/PATCH.003", as_string(patch));
}

void DroDir::sound(const std::string& label, int number, const std::string& name, const Bytes& snd,
                   const Bytes& dro) {
  // Number 7 gives "0007" for the name "-" and "0007_ab" for "ab"; snprintf cuts longer names to
  // 63 characters.
  char base[64];
  if (name == "-")
    std::snprintf(base, sizeof base, "%04d", number);
  else
    std::snprintf(base, sizeof base, "%04d_%s", number, name.c_str());
  dir_.write(label + "/" + base + ".snd", as_string(snd));
  dir_.write(label + "/" + base + ".dro", as_string(dro));
}

void DroDir::index(const std::string& text) { dir_.write("index.txt", text); }

Bytes patch_file(const Bytes& bank, uint8_t extra) {
  Bytes b = {0, extra};
  b.resize(2 + extra, 0);
  b.insert(b.end(), bank.begin(), bank.end());
  return b;
}

std::vector<std::pair<int, int>> reset_writes(bool waves_before) {
  // The kit image's defaults: modulator and carrier sets as adl_image makes
  // them, BD and note-select flags clear.
  OpParams mod_def;
  mod_def.total_level = 63;
  OpParams car_def = mod_def;
  car_def.connection = 0;
  std::vector<std::pair<int, int>> w = {{0x01, 0x00}};
  for (int op = 0; op < 18; ++op) {
    // Operators run in groups of six, three modulators and then their carriers. The C0h register
    // is per channel, so only modulators write it: operator 7 gives 1 * 3 + 1, channel 4.
    const bool car = op % 6 >= 3;
    const OpParams& p = car ? car_def : mod_def;
    const int r = opl_op_offset(op);
    w.push_back({0xBD, 0});
    w.push_back({0x08, 0});
    w.push_back({0x40 + r, (p.ksl << 6 | p.total_level) & 0xFF});
    if (!car)
      w.push_back({0xC0 + (op / 6) * 3 + op % 3, (p.feedback * 2 | (p.connection == 0)) & 0x0F});
    w.push_back({0x60 + r, (p.attack << 4 | p.decay) & 0xFF});
    w.push_back({0x80 + r, (p.sustain_level << 4 | p.release) & 0xFF});
    w.push_back({0x20 + r, (p.tremolo ? 0x80 : 0) | (p.vibrato ? 0x40 : 0) | (p.sustain ? 0x20 : 0) |
                               (p.ksr ? 0x10 : 0) | p.mult});
    if (waves_before)
      w.push_back({0xE0 + r, 0});
  }
  w.push_back({0xBD, 0});
  w.push_back({0xBD, 0});
  w.push_back({0x08, 0});
  for (int v = 0; v < 9; ++v) {
    w.push_back({0xA0 + v, 0});
    w.push_back({0xB0 + v, 0});
  }
  for (int op = 0; op < 18; ++op)
    w.push_back({0xE0 + opl_op_offset(op), 0});
  // Bit 5 of register 01h enables waveform select on the OPL2; the list starts with it clear and
  // ends with it set.
  w.push_back({0x01, 0x20});
  return w;
}

}  // namespace kit
