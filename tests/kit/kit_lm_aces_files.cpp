// Kit: the writers of the ace table, ace text table and ace file from
// their stored layouts alone, and the mini campaign's aces (no product
// code and no other kit source, so that the fuzz target links this file
// alone).
#include "kit/kit_bytes.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_squads.h"

namespace kit {

namespace {
// s32 text size, u16 count, the records, the texts.
std::string lmace_module(size_t count, const std::string& records, const std::string& texts) {
  // The size counts the text block alone, not the header or the records.
  std::string b;
  push32(b, static_cast<uint32_t>(texts.size()));
  push16(b, static_cast<uint16_t>(count));
  return b + records + texts;
}
// The month counts from 0 and the year is two digits: {1, 21, 44} is 21 February 1944.
void lmace_date(std::string& b, const LmcDate& d) {
  b.push_back(static_cast<char>(d.month));
  b.push_back(static_cast<char>(d.day));
  b.push_back(static_cast<char>(d.year));
}
}  // namespace

std::string lma_ace_file_name() { return std::string(LMA_ACEFILE) + "." + LMC_EXT; }

// name_off counts from the start of the text block. An element takes 14 bytes plus 6 for each
// posting, so ABLE BAKER with three postings takes 32. A link of -1 is stored as 0xFFFF.
std::string ace_element_bytes(const AceEntry& a, uint16_t name_off, int32_t count_override) {
  std::string b;
  push16(b, name_off);
  push16(b, static_cast<uint16_t>(a.link));
  push16(b, a.kills);
  b.push_back(static_cast<char>(a.service));
  push16(b, a.duel_type);
  lmace_date(b, a.duel);
  // Any override from 0 up replaces the number only; the postings below are still written in full,
  // so count and data can be made to disagree.
  push16(b, static_cast<uint16_t>(count_override >= 0 ? count_override : static_cast<int32_t>(a.postings.size())));
  for (const AcePosting& p : a.postings) {
    lmace_date(b, p.date);
    b.push_back(static_cast<char>(p.status));
    push16(b, p.ref);
  }
  return b;
}

std::string ace_module_file(const std::vector<AceEntry>& as) {
  std::string records, texts;
  for (const AceEntry& a : as) {
    // The offset is taken before the names are appended. ABLE BAKER and BAKER with their NULs fill
    // 11 + 6 bytes, so the second ace's names start at 17.
    records += ace_element_bytes(a, static_cast<uint16_t>(texts.size()));
    texts += a.name + std::string(1, '\0') + a.short_name + std::string(1, '\0');
  }
  return lmace_module(as.size(), records, texts);
}

// Records follow the order of the aces, so a record's position matches the ace's in
// ace_module_file. An empty text still adds its NUL, which keeps the duel text findable after the
// biography.
std::string acetxt_module_file(const std::vector<AceEntry>& as) {
  std::string records, texts;
  for (const AceEntry& a : as) {
    push16(records, static_cast<uint16_t>(texts.size()));
    push16(records, 0);
    texts += a.bio + std::string(1, '\0') + a.duel_text + std::string(1, '\0');
  }
  return lmace_module(as.size(), records, texts);
}

std::string ace_file(uint16_t spare_count, const std::vector<AceStationEntry>& table) {
  std::string b;
  push16(b, spare_count);
  // The remainder keeps the fill within one byte: elements 0 to 14 run from 0x11 to 0xFF, and
  // element 15 starts again at 0x11.
  for (uint16_t i = 0; i < spare_count; ++i) b += std::string(4, static_cast<char>(0x11 * ((i % 15) + 1)));
  push16(b, static_cast<uint16_t>(table.size()));
  for (const AceStationEntry& e : table) {
    push16(b, e.station);
    b.push_back('\0');
    push16(b, e.aircraft);
    b.push_back('\0');
  }
  return b;
}

// Links hold ace ids, not positions within a module, so KAY LOVE in module 2 names 3, EVE FOX of
// module 0. Reordering or inserting aces therefore shifts the link targets. GUS HOW covers an ace
// with no postings, and IKE JIG a posting whose status is neither 0 nor 1.
std::array<std::vector<AceEntry>, 9> lma_aces() {
  std::array<std::vector<AceEntry>, 9> a;
  a[0] = {
      {"ABLE BAKER", "BAKER", -1, 20, 1, 3, {5, 10, 42},
       {{{0, 1, 42}, 0, 11}, {{5, 1, 42}, 1, 0}, {{0, 1, 43}, 0, 12}}, "Bio of Baker", "Duel with Baker"},
      {"CARL DOG", "DOG", -1, 35, 1, 4, {2, 2, 42}, {{{2, 1, 42}, 1, 1}}, "Bio of Dog", "Duel with Dog"},
      {"CARL DOG II", "DOG II", 1, 12, 1, 4, {6, 3, 43}, {{{3, 1, 43}, 0, 21}}, "Bio of Dog II", "Duel with Dog II"},
      {"EVE FOX", "FOX", -1, 15, 3, 5, {1, 4, 42}, {{{1, 1, 42}, 0, 31}}, "Bio of Fox", "Duel with Fox"},
      {"GUS HOW", "HOW", 5, 8, 2, 3, {7, 7, 42}, {}, "Bio of How", "Duel with How"},
      {"IKE JIG", "JIG", -1, 40, 1, 3, {8, 8, 42}, {{{8, 1, 42}, 2, 0}}, "Bio of Jig", "Duel with Jig"},
  };
  a[2] = {
      {"KAY LOVE", "LOVE", 3, 25, 3, 6, {9, 9, 44},
       {{{1, 1, 44}, 1, 1}, {{1, 21, 44}, 0, static_cast<uint16_t>(LMQ_CARRIER_SQUAD)}}, "Bio of Love", "Duel with Love"},
  };
  return a;
}

// The status 1 postings in lma_aces refer to entries 0 and 1 by index, so both must stay and keep
// their order.
std::vector<AceStationEntry> lma_posting_table() { return {{7, 3}, {9, 4}}; }

}  // namespace kit
