// Kit for the shell's aircraft data (kit_lm_aircraft.h): file names, image
// facts, the file writers (byte by byte from the layouts, no product code)
// and the mini campaign's hook.
#include "kit/kit_lm_aircraft.h"

#include "campaign/aircraft.h"
#include "campaign/flight_types.h"
#include "campaign/medals.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_modules.h"

namespace kit {

namespace {

// The end of the string is one NUL after its last byte, so a name of n characters takes n + 1
// bytes. Nothing checks the room at the offset: a longer synthetic name runs into the fact planted
// behind it.
void lma_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}

// Appends three bytes: month counted from 0, day of the month, year less 1900. The records below
// count on this fixed size.
void lma_date(std::string& b, const LmcDate& d) { b += lm_day_split(d.month, d.day, static_cast<int8_t>(d.year)); }

}  // namespace

void plant_lm_aircraft_file_names() {
  lma_put_str(LM_AIR_BASE, LMA_AIR);
  lma_put_str(LM_AIR_EXT, LMC_EXT);
  lma_put_str(LM_MEDAL_BASE, LMA_MEDALS);
  lma_put_str(LM_MEDAL_EXT, LMC_EXT);
  lma_put_str(LM_MEDAL_MODE, LMA_MEDAL_MODE);
  lma_put_str(LM_FLIGHT_BASE, LMA_FLIGHT);
  lma_put_str(LM_FLIGHT_EXT, LMC_EXT);
}

std::string lma_medals_name() { return std::string(LMA_MEDALS) + "." + LMC_EXT; }

// Writes as many words as the vector holds and leaves the rest of the table as it was, so a short
// list changes only the first services.
void plant_lm_air_service_bits(const std::vector<uint16_t>& bits) {
  for (size_t i = 0; i < bits.size(); ++i) ds_wr16(static_cast<uint16_t>(LM_AIR_SERVICE_BITS + 2 * i), bits[i]);
}

void plant_lm_class_bits(const std::vector<uint8_t>& bits) {
  for (size_t i = 0; i < bits.size(); ++i) ds_wr8(static_cast<uint16_t>(LM_CLASS_BITS + i), bits[i]);
}

void plant_lm_medal_service_bits(const std::vector<uint8_t>& bits) {
  for (size_t i = 0; i < bits.size(); ++i) ds_wr8(static_cast<uint16_t>(LM_MEDAL_SERVICE_BITS + i), bits[i]);
}

// The medals' service bytes are not among these facts; a test that needs them calls
// plant_lm_medal_service_bits itself.
void plant_lm_aircraft_facts() {
  std::vector<uint16_t> services;
  for (int s = 0; s < 11; ++s) services.push_back(lma_service_bit(s));
  plant_lm_air_service_bits(services);
  std::vector<uint8_t> classes;
  // The four bytes are 04h, 08h, 10h and 20h, together LMA_ALL_CLASSES (3Ch). They fill 1E1Fh to
  // 1E22h; a fifth class would overwrite the first file name.
  for (int c = 0; c < LMA_CLASSES; ++c) classes.push_back(lma_class_bit(c));
  plant_lm_class_bits(classes);
}

// Builds records and texts side by side in one pass. The order of the pushes is the stored layout:
// 2 + 2 + 1 + 1 + 3 + 3 x 1 + 3 x 4 = 24 bytes a record.
std::string aircraft_module_file(const std::vector<AircraftEntry>& as) {
  LmModuleFile f;
  f.count = static_cast<uint16_t>(as.size());
  for (const AircraftEntry& a : as) {
    // The offset is taken before this entry's texts are added, so it points at its own name. In
    // module 0 "Hawk" and "Hawks" with their NULs take 5 + 6 = 11 bytes, which puts Kestrel's
    // offset at 11.
    push16(f.records, static_cast<uint32_t>(f.texts.size()));
    push16(f.records, a.services);
    f.records.push_back(static_cast<char>(a.cls));
    f.records.push_back(static_cast<char>(a.selfid));
    lma_date(f.records, a.date);
    f.records.push_back(static_cast<char>(a.alt_band));
    f.records.push_back(static_cast<char>(a.multiseat));
    f.records.push_back(static_cast<char>(a.b0b));
    push32(f.records, static_cast<uint32_t>(a.range));
    // The cast keeps the bit pattern of a negative value: -1 goes to push32 as FFFFFFFFh.
    push32(f.records, static_cast<uint32_t>(a.range_ext));
    push32(f.records, static_cast<uint32_t>(a.cruise_alt_div4));
    // The NUL is built as a string of length one, because adding the literal "\0" would append
    // nothing.
    f.texts += a.name + std::string(1, '\0') + a.plural + std::string(1, '\0');
  }
  return f.bytes();
}

// The records differ only in their texts; selfid, ranges and the other fields keep the defaults of
// AircraftEntry.
std::vector<AircraftEntry> lma_plain_aircraft(size_t n, uint8_t cls, uint16_t services) {
  std::vector<AircraftEntry> v(n);
  for (size_t i = 0; i < n; ++i) {
    v[i].name = "A" + std::to_string(i);
    v[i].plural = v[i].name + "s";
    v[i].cls = cls;
    v[i].services = services;
  }
  return v;
}

// The name offsets count from the start of the text block, not of the file. For the mini
// campaign's medals they are 0, 12, 22 and 27, and the text size is 33.
std::string medals_file(const std::vector<MedalEntry>& ms) {
  std::string records, texts;
  for (const MedalEntry& m : ms) {
    push16(records, static_cast<uint32_t>(texts.size()));
    records.push_back(static_cast<char>(m.services));
    for (uint16_t r : m.req) push16(records, r);
    texts += m.name + std::string(1, '\0');
  }
  std::string b;
  push16(b, static_cast<uint32_t>(ms.size()));
  b += records;
  push16(b, static_cast<uint32_t>(texts.size()));
  return b + texts;
}

// The entries vary in length and carry no offsets, so a service is found only by walking over
// those before it. A service without elements still takes 5 bytes, its own byte and two zero
// counts; one with three plane elements and two formations takes 1 + 2 + 15 + 2 + 10 = 30.
std::string flight_file(const std::vector<FlightTypeEntry>& fs) {
  std::string b;
  push16(b, static_cast<uint32_t>(fs.size()));
  for (const FlightTypeEntry& f : fs) {
    b.push_back(static_cast<char>(f.b0));
    push16(b, static_cast<uint32_t>(f.planes.size()));
    for (const PlanesElem& e : f.planes) {
      lma_date(b, e.date);
      b.push_back(static_cast<char>(e.cls));
      b.push_back(static_cast<char>(e.planes));
    }
    push16(b, static_cast<uint32_t>(f.formations.size()));
    for (const FormationElem& e : f.formations) {
      lma_date(b, e.date);
      // The class comes last here, while a plane element has it right after the date. Swapping the
      // two bytes would still give a file of the right size.
      b.push_back(static_cast<char>(e.formation));
      b.push_back(static_cast<char>(e.cls));
    }
  }
  return b;
}

std::array<std::vector<AircraftEntry>, 9> lma_aircraft() {
  std::array<std::vector<AircraftEntry>, 9> a;
  const uint16_t sa = lma_service_bit(LMC_SERVICE_A), sb = lma_service_bit(LMC_SERVICE_B);
  // Dates give the month from 0 and the year from 1900, so {2, 10, 42} is 10 March 1942. Kestrel
  // has negative values in its last two fields, and Osprey's last value times four no longer fits
  // 32 bits.
  a[0] = {{"Hawk", "Hawks", sa, 0, 7, {2, 10, 42}, 3, 0, 9, 300, 450, 2500},
          {"Kestrel", "Kestrels", sb, 1, 8, {5, 1, 43}, 1, 1, 0, 200, -1, -3}};
  a[2] = {{"Osprey", "Ospreys", static_cast<uint16_t>(sa | sb), 2, 9, {0, 1, 44}, 4, 0, 0, 900, 0, 0x40000001}};
  return a;
}

std::vector<MedalEntry> lma_medals() {
  // The second field is a mask of service bytes: Cross with 0Ah shares a bit with Air Medal (02h)
  // and another with Star (08h), and FFh overlaps any nonzero mask.
  return {{"Wound Badge", 0xFF, {0xFFFF, 0, 0, 0}},
          {"Air Medal", 0x02, {5, 10, 0, 0}},
          {"Star", 0x08, {20, 0, 3, 1}},
          {"Cross", 0x0A, {50, 1, 2, 3}}};
}

std::vector<FlightTypeEntry> lma_flight_types() {
  std::vector<FlightTypeEntry> f(4);
  f[static_cast<size_t>(LMC_SERVICE_A)].b0 = 6;
  // Dates rise within a class, not over the whole list: class 0 has 4 planes from January 1942 and
  // 2 from July, then class 1 starts again in January.
  f[static_cast<size_t>(LMC_SERVICE_A)].planes = {{{0, 1, 42}, 0, 4}, {{6, 1, 42}, 0, 2}, {{0, 1, 42}, 1, 3}};
  f[static_cast<size_t>(LMC_SERVICE_A)].formations = {{{0, 1, 42}, 3, 0}, {{6, 1, 42}, 13, 0}};
  f[static_cast<size_t>(LMC_SERVICE_B)].planes = {{{0, 1, 42}, 1, 6}};
  f[static_cast<size_t>(LMC_SERVICE_B)].formations = {{{0, 1, 42}, 1, 1}};
  return f;
}

void add_aircraft(MiniCampaign& mc) {
  const auto a = lma_aircraft();
  // Module numbers with an empty list get no file at all, rather than a file with a count of 0.
  for (int k = 0; k < 9; ++k)
    if (!a[static_cast<size_t>(k)].empty())
      mc.more_files.emplace_back(lmc_file_name(LMA_AIR, k), aircraft_module_file(a[static_cast<size_t>(k)]));
  mc.more_files.emplace_back(lma_medals_name(), medals_file(lma_medals()));
  mc.more_files.emplace_back(lmc_file_name(LMA_FLIGHT, 0), flight_file(lma_flight_types()));
  mc.more_files.emplace_back(lmc_file_name(LMA_FLIGHT, 2), flight_file(lma_flight_types()));
  // The facts are queued as a function and not planted here, so calling add_aircraft leaves the
  // data segment untouched.
  mc.more_facts.emplace_back([] {
    plant_lm_aircraft_file_names();
    plant_lm_aircraft_facts();
  });
}

}  // namespace kit
