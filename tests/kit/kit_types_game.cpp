// The game of kit_types.h: the image texts planted, files in the game
// folder, the name indexes and the tables planted straight.
#include <filesystem>

#include "core/mem.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_types.h"

namespace kit {

namespace {

// The image's places (the system's constants are not used, so that a
// wrong one shows).
constexpr uint16_t PILOT_SET_AT = 0x00AA, KIND_PLT_AT = 0x00B0, FORMS_AT = 0x00B4;
constexpr uint16_t MODE_ARENA_AT = 0x00FA, MODE_HEAP_AT = 0x00FD;
constexpr uint16_t GUN_TEXTS_KIND_AT = 0x030E, GUN_TEXTS_MODE_AT = 0x0312;
constexpr uint16_t KIND_DAT_AT = 0x05BC, KIND_TEXTS_AT = 0x05C4, KIND_BOXES_AT = 0x05D8, KIND_GUNS_AT = 0x05E0;
// These places are packed tightly: GL and its NUL fill 05E0h to 05E2h, BUL starts at 05E3h, DMG at
// 05E7h and the mode at 05EBh. A longer text at one of them would run into the next.
constexpr uint16_t KIND_BULLETS_AT = 0x05E3, KIND_DAMAGE_AT = 0x05E7, READ_MODE_AT = 0x05EB, KIND_FMD_AT = 0x05FE;
constexpr uint16_t DATA_FLAT_AT = 0x06F8, KIND_SEP_AT = 0x0704, SUFFIX_AT = 0x0709, EXT_SEP_AT = 0x3723;
constexpr uint16_t AC_NAMES_AT = 0x55D6, SHIP_NAMES_AT = 0x55D4;
// Unlike the text places, these are words that hold near pointers to tables planted elsewhere.
constexpr uint16_t GUNLISTS_AT = 0x030C, DAMAGE_AT = 0x0172, BOXES_AT = 0x1160, BULLETS_AT = 0x1346;

}  // namespace

// The pointer skips the count word, so record i is at pointer + 16 * i and the count sits two
// bytes before the pointer. For n = 3 the block is 50 bytes.
void plant_bullets(SynthFlight& f, uint16_t n) {
  std::vector<uint8_t> b(2 + 16u * n, 0);
  b[0] = static_cast<uint8_t>(n);
  b[1] = static_cast<uint8_t>(n >> 8);
  ds_wr16(BULLETS_AT, static_cast<uint16_t>(f.plant(b) + 2));
}

// Each slot points at the same list, model and header, so a write through one slot's data shows in
// the others too.
void plant_empty_type_data(SynthFlight& f, uint16_t n) {
  std::vector<uint8_t> guns(2u * n), damage(2u * n), boxes(2u * n);
  const uint16_t list = f.plant(std::vector<uint8_t>(4, 0));
  const uint16_t model = f.plant(std::vector<uint8_t>(16, 0));
  const uint16_t box_records = f.plant(std::vector<uint8_t>(2, 0));
  // The header's last word, at +6, is the near pointer to the box records, which is why they are
  // planted before it.
  const uint16_t header = f.plant({0, 0, 0, 0, 0, 0, static_cast<uint8_t>(box_records), static_cast<uint8_t>(box_records >> 8)});
  for (uint16_t s = 0; s < n; ++s) {
    for (auto* t : {&guns, &damage, &boxes}) {
      // The table's address selects which pointer it gets, and the two stores below write that
      // pointer low byte first.
      const uint16_t v = t == &guns ? list : t == &damage ? model : header;
      (*t)[2u * s] = static_cast<uint8_t>(v);
      (*t)[2u * s + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  ds_wr16(GUNLISTS_AT, f.plant(guns));
  ds_wr16(DAMAGE_AT, f.plant(damage));
  ds_wr16(BOXES_AT, f.plant(boxes));
}

void plant_type_texts(SynthProgram& p) {
  p.put_str(PILOT_SET_AT, PILOT_SET_NAME);
  p.put_str(KIND_PLT_AT, KIND_PLT);
  p.put_str(FORMS_AT, FORMS_NAME);
  p.put_str(MODE_ARENA_AT, "rb");
  p.put_str(MODE_HEAP_AT, "rb");
  p.put_str(GUN_TEXTS_KIND_AT, KIND_GUN_TEXTS);
  p.put_str(GUN_TEXTS_MODE_AT, "rb");
  p.put_str(KIND_DAT_AT, KIND_DAT);
  p.put_str(KIND_TEXTS_AT, KIND_TEXTS);
  p.put_str(KIND_BOXES_AT, KIND_BOXES);
  p.put_str(KIND_GUNS_AT, KIND_GUNS);
  p.put_str(KIND_BULLETS_AT, KIND_BULLETS);
  p.put_str(KIND_DAMAGE_AT, KIND_DAMAGE);
  p.put_str(READ_MODE_AT, "rb");
  p.put_str(KIND_FMD_AT, KIND_FMD);
  // A nonzero word here goes with files lying directly in the game folder, where write() puts
  // them, and not in a subfolder for each kind.
  ds_wr16(DATA_FLAT_AT, 1);
  p.put_str(KIND_SEP_AT, "\\");
  p.put_str(SUFFIX_AT, MODULE_SUFFIX);
  p.put_str(EXT_SEP_AT, ".");
}

// f_ is built first, because the texts go into the program it runs.
TypesGame::TypesGame(const FlightSpec& setup) : f_(setup) { plant_type_texts(f_.prog()); }

void TypesGame::write(const std::string& name, const std::string& bytes) {
  f_.dir().write(name, bytes);
}

// A file that does not exist is no error here; the call just leaves the folder as it was.
void TypesGame::remove(const std::string& name) {
  std::filesystem::remove(f_.dir().path() / name);
}

namespace {

// Builds n far pointers of four bytes, offset first and then segment: type 2 fills bytes 8 to 11.
// The strings are planted before the index, since it holds their addresses. Each key must be below
// n, as nothing checks it against the index's size.
uint16_t names_index(SynthFlight& f, uint16_t n, const std::map<uint8_t, std::string>& names) {
  std::vector<uint8_t> index(4u * n, 0);
  for (const auto& [t, name] : names) {
    const uint16_t s = f.str(name);
    index[4u * t] = static_cast<uint8_t>(s);
    index[4u * t + 1] = static_cast<uint8_t>(s >> 8);
    const uint16_t seg = f.prog().dgroup();
    index[4u * t + 2] = static_cast<uint8_t>(seg);
    index[4u * t + 3] = static_cast<uint8_t>(seg >> 8);
  }
  return f.plant(index);
}

}  // namespace

// Each call plants a complete new index (159 * 4 = 636 bytes) and points the image at it. Names
// given in an earlier call are not carried over, so pass all that a test needs together.
void TypesGame::name_aircraft(const std::map<uint8_t, std::string>& names) {
  ds_wr16(AC_NAMES_AT, names_index(f_, 159, names));
}

void TypesGame::name_ships(const std::map<uint8_t, std::string>& names) {
  ds_wr16(SHIP_NAMES_AT, names_index(f_, 115, names));
}

// Returns the array's near address and stores it nowhere, so the caller must hand it on. Repeated
// types do no harm, but each must be below n. Setting the low byte alone makes the word 1.
uint16_t TypesGame::used(const std::vector<uint8_t>& types, uint16_t n) {
  std::vector<uint8_t> words(2u * n, 0);
  for (uint8_t t : types) words[2u * t] = 1;
  return f_.plant(words);
}

// Contents are written unchanged, so a test can pass damaged or short data for one kind. The name
// F gives F.DAT, F.FMD, F.GL, F.DMG and F.BXL.
void TypesGame::aircraft_files(const std::string& name, const std::string& dat, const std::string& fmd,
                               const std::string& guns, const std::string& damage, const std::string& boxes) {
  write(name + "." + KIND_DAT, dat);
  write(name + "." + KIND_FMD, fmd);
  write(name + "." + KIND_GUNS, guns);
  write(name + "." + KIND_DAMAGE, damage);
  write(name + "." + KIND_BOXES, boxes);
}

// Ships get no FMD file; the other four kinds are named as for aircraft.
void TypesGame::ship_files(const std::string& name, const std::string& dat, const std::string& guns,
                           const std::string& damage, const std::string& boxes) {
  write(name + "." + KIND_DAT, dat);
  write(name + "." + KIND_GUNS, guns);
  write(name + "." + KIND_DAMAGE, damage);
  write(name + "." + KIND_BOXES, boxes);
}

}  // namespace kit
