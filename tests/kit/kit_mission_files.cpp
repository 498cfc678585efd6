// The mission's small data files and the image's texts.
#include "kit/kit_mission_files.h"

#include "core/mem.h"
#include "dos/far_heap.h"
#include "core/codeptr.h"
#include "dos/file_load.h"
#include "dos/res_name.h"
#include "kit/kit_area_files.h"
#include "kit/kit_layout.h"
#include "kit/kit_script.h"
#include "kit/kit_stdlib.h"
#include "world/area_file.h"
#include "world/ground.h"
#include "world/target_list.h"
#include "kit/kit_types.h"
#include "kit/kit_bytes.h"

namespace kit {

namespace {

// The image's places (the system's constants are not used, so that a
// wrong one shows).
constexpr uint16_t AREA_NAME_AT = 0x07D8, KIND_SHAPES_AT = 0x05B8, KIND_MACROS_AT = 0x0602;
constexpr uint16_t KIND_WEATHER_AT = 0x05D4, WEATHER_EXT_AT = 0x07EF, WEATHER_NAMES_AT = 0x07F3;
constexpr uint16_t BASE_SHAPES_AT = 0x0841, AIRCRAFT_SET_AT = 0x084A, SHIP_SET_AT = 0x0851;
constexpr uint16_t ATTACK_NAME_AT = 0x149C, MISC_TAG_AT = 0x18E0, AREA_OVERRIDE_AT = 0x0536;

}  // namespace

std::string misc_type_chunk(const std::vector<std::pair<uint16_t, uint16_t>>& types) {
  // The header bytes stay zero; two types give 4 + 2 x 4 = 12 bytes.
  std::string b(4, '\0');
  for (const auto& [cls, shape] : types) {
    push16(b, cls);
    push16(b, shape);
  }
  return b;
}

// Records follow the NUL directly, without alignment, so their place depends on the name's length:
// after a four-letter name the first record starts at 5 and the second at 31.
std::string misc_data_file(const std::string& name, const std::vector<MiscRec>& recs, size_t extra) {
  std::string b = name;
  b.push_back('\0');
  for (const MiscRec& r : recs) {
    push16(b, static_cast<uint16_t>(r.id));
    for (int32_t v : r.p1) push32(b, v);
    for (int32_t v : r.p2) push32(b, v);
  }
  b.append(extra, '\x5A');
  return b;
}

std::string weather_file(uint8_t seed, size_t size) {
  std::string b(size, '\0');
  // The sum wraps at 256: seed 250 gives 4 at i = 10.
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>(static_cast<uint8_t>(seed + i));
  return b;
}

// Area records past the twentieth are dropped, while the file always holds 520 bytes for them.
// Each table adds a count word and four bytes per entry, so one table of two entries makes 520 + 2
// + 2 + 8 = 532 bytes.
std::string attack_file(const std::vector<std::array<uint8_t, 26>>& areas, const std::vector<AttackTable>& tables,
                        int announced_tables) {
  std::string b(20 * 26, '\0');
  for (size_t a = 0; a < areas.size() && a < 20; ++a)
    for (size_t t = 0; t < 26; ++t) b[a * 26 + t] = static_cast<char>(areas[a][t]);
  // A negative count means the real one; 0 is therefore a count that a test can announce although
  // tables follow.
  push16(b, static_cast<uint16_t>(announced_tables >= 0 ? announced_tables : static_cast<int>(tables.size())));
  for (const AttackTable& t : tables) {
    push16(b, static_cast<uint16_t>(t.announced >= 0 ? t.announced : static_cast<int>(t.entries.size())));
    for (const AttackEntry& e : t.entries) {
      b.push_back(static_cast<char>(e.cls));
      b.push_back(static_cast<char>(e.name));
      push16(b, e.value);
    }
  }
  return b;
}

void plant_mission_texts(SynthFlight& f) {
  SynthProgram& p = f.prog();
  // The template fills only two characters and its NUL, so the bytes where the area's number goes
  // are cleared first and hold nothing from before.
  for (uint16_t i = 0; i < 7; ++i) ds_wr8(static_cast<uint16_t>(AREA_NAME_AT + i), 0);
  p.put_str(AREA_NAME_AT, AREA_NAME_TEMPLATE);
  p.put_str(KIND_SHAPES_AT, KIND_SHAPES);
  p.put_str(KIND_MACROS_AT, KIND_MACROS);
  p.put_str(KIND_WEATHER_AT, KIND_WEATHER);
  p.put_str(WEATHER_EXT_AT, WEATHER_EXT);
  // This table holds offsets of strings, not the strings: four near pointers, one word each.
  for (uint16_t i = 0; i < 4; ++i) ds_wr16(static_cast<uint16_t>(WEATHER_NAMES_AT + 2 * i), f.str(WEATHER_NAMES[i]));
  p.put_str(BASE_SHAPES_AT, BASE_SHAPES);
  p.put_str(AIRCRAFT_SET_AT, AIRCRAFT_SET);
  p.put_str(SHIP_SET_AT, SHIP_SET);
  p.put_str(ATTACK_NAME_AT, ATTACK_NAME);
  p.put_str(MISC_TAG_AT, MISC_TAG);
  ds_wr16(AREA_OVERRIDE_AT, 0xFFFF);
}

// The member shapes_ is built before the body runs, so the planters below already have a program
// to write into.
MissionGame::MissionGame(const TempDir* running_dir) : shapes_(ShapeGameSpec{.running_dir = running_dir}) {
  plant_type_texts(f().prog());
  plant_mission_texts(f());
  plant_area_texts();
  plant_section_sizes();
}

void MissionGame::write(const std::string& name, const std::string& bytes) { f().dir().write(name, bytes); }

void MissionGame::write(const std::string& name, const Bytes& bytes) {
  // Copied by range, so zero bytes inside the data do not end the text early.
  f().dir().write(name, std::string(bytes.begin(), bytes.end()));
}

far_ptr MissionGame::put_far(const std::vector<uint8_t>& bytes) {
  // One byte more than the data, so that empty input still asks for a block of non-zero size.
  // Nothing here frees the block.
  const far_ptr p = dos_alloc(static_cast<uint32_t>(bytes.size() + 1), 0, 0);
  // Written by linear address, so data longer than 64 KiB does not wrap around in the pointer's
  // offset.
  for (size_t i = 0; i < bytes.size(); ++i) lin_wr8(static_cast<uint32_t>(far_lin(p) + i), bytes[i]);
  return p;
}

}  // namespace kit
