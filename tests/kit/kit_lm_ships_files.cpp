// Kit: the writers of the convoy, ship-area and formation module files from
// their stored layouts alone, and the mini campaign's data (no product code
// and no other kit source, so that the fuzz target links this file alone).
#include "kit/kit_bytes.h"
#include "kit/kit_lm_ships.h"

namespace kit {

namespace {
// s32 text size, u16 count, the records, the texts.
std::string lmsh_module(size_t count, const std::string& records, const std::string& texts) {
  // The record texts' offsets count from the first byte of the text area, which starts right after
  // the last record, so the records must be complete before the texts are joined on.
  std::string b;
  push32(b, static_cast<uint32_t>(texts.size()));
  push16(b, static_cast<uint16_t>(count));
  return b + records + texts;
}
// The stored date: month 0-11, day of month, year - 1900.
void lmsh_date(std::string& b, const LmcDate& d) {
  b.push_back(static_cast<char>(d.month));
  b.push_back(static_cast<char>(d.day));
  b.push_back(static_cast<char>(d.year));
}
}  // namespace

// Nothing here ties the ships byte to classes: both are written as the entry holds them, so
// whoever fills an entry keeps them in step.
std::string convoy_module_file(const std::vector<ConvoyEntry>& cs) {
  std::string records;
  for (const ConvoyEntry& c : cs) {
    records.push_back(static_cast<char>(c.b0));
    records.push_back(static_cast<char>(c.group_b2));
    records.push_back(static_cast<char>(c.ships));
    for (uint8_t k : c.classes) records.push_back(static_cast<char>(k));
    // The two group bytes are not neighbours in the record: group_b2 stands before the classes and
    // group_b1 after them. Swapping them would still give a file of the right length, with wrong
    // contents.
    records.push_back(static_cast<char>(c.group_b1));
    records.push_back(static_cast<char>(c.weight));
  }
  return lmsh_module(cs.size(), records, "");
}

// An element has no fixed length, since each list in it is a u16 count followed by that many dated
// elements. A list without elements still writes its zero count; leaving it out would shift all
// that follows.
std::string ship_area_element_bytes(const ShipAreaEntry& s) {
  std::string b;
  b.push_back(static_cast<char>(s.area));
  b.push_back(static_cast<char>(s.service));
  for (const auto& l : s.class_weights) {
    push16(b, static_cast<uint32_t>(l.size()));
    for (const ShipWeightsElem& e : l) {
      lmsh_date(b, e.date);
      for (int8_t w : e.weights) b.push_back(static_cast<char>(w));
    }
  }
  for (const auto& l : s.convoys) {
    push16(b, static_cast<uint32_t>(l.size()));
    for (const ShipConvoysElem& e : l) {
      lmsh_date(b, e.date);
      for (uint8_t id : e.ids) b.push_back(static_cast<char>(id));
      // Here the key byte ends the element, after the ids, although the date leads it.
      b.push_back(static_cast<char>(e.key));
    }
  }
  return b;
}

std::string ship_area_module_file(const std::vector<ShipAreaEntry>& ss) {
  std::string records;
  for (const ShipAreaEntry& s : ss) records += ship_area_element_bytes(s);
  return lmsh_module(ss.size(), records, "");
}

std::string formation_record_bytes(uint16_t text_offset, const std::vector<FormLayout>& ls) {
  std::string b;
  push16(b, text_offset);
  push16(b, static_cast<uint32_t>(ls.size()));
  for (const FormLayout& l : ls) {
    b.push_back(static_cast<char>(l.kind));
    // The position count cannot be derived from the kind and so is stored: in lmsh_formations
    // ECHELON has kind 3 once with two positions and once with one.
    push16(b, static_cast<uint32_t>(l.positions.size()));
    for (uint8_t p : l.positions) b.push_back(static_cast<char>(p));
  }
  return b;
}

std::string formation_module_file(const std::vector<FormationEntry>& fs) {
  std::string records, texts;
  for (const FormationEntry& f : fs) {
    // The offset must be taken before the name is appended. VIC gets 0; its three letters and NUL
    // then make ECHELON's offset 4. The cast keeps 16 bits, so texts past 65535 bytes would wrap.
    records += formation_record_bytes(static_cast<uint16_t>(texts.size()), f.layouts);
    texts += f.name;
    texts.push_back('\0');
  }
  return lmsh_module(fs.size(), records, texts);
}

std::vector<ConvoyEntry> lmsh_convoys() {
  return {
      {0, 11, 2, {4, 5}, 21, 10},
      {0, 12, 3, {6, 6, 7}, 22, 20},
      {0, 13, 1, {9}, 23, 30},
  };
}

std::vector<ShipAreaEntry> lmsh_ship_areas() {
  ShipAreaEntry s;
  s.area = LMC_AREA;
  s.service = static_cast<uint8_t>(LMC_SERVICE_A);
  // Months count from 0, so {4, 1, 42} is 1 May 1942 and {0, 1, 43} is 1 January 1943. The
  // elements stand in date order, and the weights of each add up to 100.
  s.class_weights[0] = {{{4, 1, 42}, {100, 0, 0}}, {{0, 1, 43}, {0, 0, 100}}};
  s.class_weights[1] = {{{4, 1, 42}, {0, 100, 0}}};
  s.class_weights[2] = {{{4, 1, 42}, {0, 0, 100}}};
  // The first four elements share 1 May 1942 and differ in their keys 0, 3, 4 and 5; the fifth,
  // with key 1, is dated 1 June.
  s.convoys[0] = {{{4, 1, 42}, {0, 1, 2}, 0}, {{4, 1, 42}, {2, 1, 0}, 3}, {{4, 1, 42}, {3, 3, 3}, 4},
                  {{4, 1, 42}, {5, 5, 5}, 5}, {{5, 1, 42}, {1, 1, 1}, 1}};
  s.convoys[1] = {{{4, 1, 42}, {0, 0, 1}, 1}, {{4, 1, 42}, {6, 6, 6}, 5}};
  s.convoys[2] = {{{4, 1, 42}, {4, 4, 4}, 4}, {{4, 15, 42}, {2, 2, 2}, 1}};
  // The second entry sets no lists, which exercises an element made of its two leading bytes and
  // zero counts.
  ShipAreaEntry other;
  other.area = LMC_AREA + 1;
  other.service = static_cast<uint8_t>(LMC_SERVICE_B);
  return {s, other};
}

std::array<std::vector<FormationEntry>, 9> lmsh_formations() {
  // Only indices 0 and 2 are filled; the other seven lists stay empty.
  std::array<std::vector<FormationEntry>, 9> fs;
  fs[0] = {
      {"VIC", {{2, {6}}, {3, {7}}}},
      {"ECHELON", {{2, {7}}, {3, {7, 7}}, {4, {7, 7, 7}}, {3, {1}}}},
  };
  fs[2] = {{"LINE ABREAST", {{2, {3}}, {3, {3, 3}}}}};
  return fs;
}

}  // namespace kit
