// Kit for the per-type data of the flight program: independent writers of
// the type files (aircraft .DAT with chosen fields, .FMD records with the
// thrust and forward-drag rows, ship .DAT with deck spots, raw .PLT, the
// formation file, gun lists, damage models, box lists, bullet tables and
// text lists), written from the file formats alone; and a game on
// SynthFlight whose image texts (kinds, modes, separators, base names) are
// planted at their places, with files going into its temporary game
// folder (data kept flat) and the mission scan's name indexes planted.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/kit_synth.h"

namespace kit {

// ---- Writers ----------------------------------------------------------------------

// 131 bytes, zero but the fields given: (offset, width in bytes 1/2/4, value).
struct DatField {
  uint16_t at;
  uint8_t width;
  uint32_t value;
};
std::string aircraft_dat(const std::vector<DatField>& fields = {});
// 214 bytes: thrust at +40 and the forward drag of band b at +44 + 6b.
std::string fmd_file(int16_t thrust, const std::array<int16_t, 9>& forward_drag);
// 154 bytes beginning with the deck spots (x, y, z each).
std::string ship_dat(const std::vector<std::array<int16_t, 3>>& spots);
// 112 bytes with raw words at chosen even offsets.
std::string pilot_plt(const std::map<uint16_t, int16_t>& words);
// 408 bytes of plane formations, then 448 of ship formations; byte i of
// each table is (i * 7 + seed) & 255.
std::string formation_file(uint8_t plane_seed, uint8_t ship_seed, size_t extra = 0);

struct GunRec {
  uint16_t bullet = 0;
  int16_t damage_mul = 1;
  uint16_t rounds = 0;
  std::array<int16_t, 3> muzzle = {0, 0, 0};
  int16_t bore_pitch = 0, bore_heading = 0, arc_pitch = 0, arc_heading = 0;
};
struct ShipGunRec {
  uint8_t kind = 0;
  uint16_t type = 0;
  std::array<int16_t, 3> pos = {0, 0, 0};
};
// count (the records' number unless given), flags, then the records.
std::string gun_list_file(uint16_t flags, const std::vector<GunRec>& recs, int count = -1);
std::string ship_gun_list_file(uint16_t flags, const std::vector<ShipGunRec>& recs, int count = -1);
// Plane model: flags (zones in bits 0-3, engines in 8-11), multipliers,
// fuel uses and one centre per zone; ship model: flags, multiplier, parts.
std::string plane_damage_file(uint16_t flags, int16_t mul, int16_t mul_engine, int16_t fuel1, int16_t fuel2,
                              const std::vector<std::array<int16_t, 3>>& zones);
std::string ship_damage_file(uint16_t flags, int16_t mul, const std::vector<std::array<int16_t, 3>>& parts);
// Count byte (the records' number unless given), second byte, four header
// bytes, 12-byte records.
std::string box_list_file(uint8_t byte1, const std::array<uint8_t, 4>& data,
                          const std::vector<std::array<uint8_t, 12>>& recs, int count = -1);
// u16 count, 16-byte records (eviction word, damage, refire, speed, life, range).
struct BulletRec {
  uint16_t evict = 0;
  int16_t damage = 0, refire = 0, speed = 0, life = 0;
  int32_t range = 0;
};
std::string bullet_table_file(const std::vector<BulletRec>& recs);
// Strings each ended by NUL, then the end marker (a line feed string).
std::string text_list(const std::vector<std::string>& strings);

// ---- Planted tables --------------------------------------------------------------

// A bullet table of n zeroed records planted in the data segment (count
// word, records) with the table pointer at the records.
void plant_bullets(SynthFlight& f, uint16_t n);
// Empty type data for slots 0 .. n - 1 planted at the tables' places (a
// gun list of no records, a plane damage model of no zones, a box list of
// no records), as plane and ship creation read them.
void plant_empty_type_data(SynthFlight& f, uint16_t n);

// ---- The game -----------------------------------------------------------------------

// The texts planted at the image's places.
inline constexpr const char* KIND_DAT = "DAT";
inline constexpr const char* KIND_FMD = "FMD";
inline constexpr const char* KIND_PLT = "PLT";
inline constexpr const char* KIND_GUNS = "GL";   // two letters: the bullet kind follows at +3
inline constexpr const char* KIND_BULLETS = "BUL";
inline constexpr const char* KIND_DAMAGE = "DMG";
inline constexpr const char* KIND_BOXES = "BXL";
inline constexpr const char* KIND_TEXTS = "TXT";
inline constexpr const char* KIND_GUN_TEXTS = "GTX";
inline constexpr const char* PILOT_SET_NAME = "PILOT";
inline constexpr const char* FORMS_NAME = "FORMS";
inline constexpr const char* MODULE_SUFFIX = "M";

// Plants the texts above (kinds, modes, separators, base names) at the
// image's places, the data kept flat.
void plant_type_texts(SynthProgram& p);

class TypesGame {
 public:
  explicit TypesGame(const FlightSpec& setup = {});
  SynthFlight& f() { return f_; }
  // A file of the game folder.
  void write(const std::string& name, const std::string& bytes);
  void remove(const std::string& name);
  // The names index of the aircraft (159 entries) or ship (115) types, far
  // strings planted; types not named stay 0.
  void name_aircraft(const std::map<uint8_t, std::string>& names);
  void name_ships(const std::map<uint8_t, std::string>& names);
  // A planted array of n words: 1 for the types given, else 0.
  uint16_t used(const std::vector<uint8_t>& types, uint16_t n);
  // An aircraft type's files: record, model, gun list, damage and boxes.
  void aircraft_files(const std::string& name, const std::string& dat, const std::string& fmd,
                      const std::string& guns, const std::string& damage, const std::string& boxes);
  void ship_files(const std::string& name, const std::string& dat, const std::string& guns,
                  const std::string& damage, const std::string& boxes);

 private:
  SynthFlight f_;
};

}  // namespace kit
