// The campaign data's image facts, file writers and mini campaign
// (kit_lm_campaign.h). The writers follow the files' layout byte by byte
// and use no product code.
#include "kit/kit_lm_campaign.h"

#include <filesystem>

#include "campaign/campaigns.h"
#include "campaign/data_files.h"
#include "campaign/mission_info.h"
#include "campaign/world_gen.h"
#include "core/mem.h"
#include "dos/volume.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_volume.h"

namespace kit {

namespace {

// Copies the characters and closes them with a NUL, so a name takes one byte more than its length.
// The room is not checked here: "KCM" at 1F3Fh fills its four bytes exactly up to the extension at
// 1F43h, and a longer base name would run into it.
void lmc_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(near_at(off, i), static_cast<uint8_t>(s[i]));
  ds_wr8(near_at(off, s.size()), 0);
}

// The year goes through int8_t, the signed form lmc_day uses too, so a date's file bytes and its
// day count start from the same values. 42 stays 42; values above 127 would turn negative.
void lmc_date(std::string& b, const LmcDate& d) { b += lm_day_split(d.month, d.day, static_cast<int8_t>(d.year)); }

// The count is the number of elements, not of bytes. Tables without strings pass an empty text
// block.
std::string lmc_module(uint16_t count, const std::string& elems, const std::string& texts) {
  LmModuleFile f;
  f.count = count;
  f.records = elems;
  f.texts = texts;
  return f.bytes();
}

// A u16 element count, then for each element the date, its weights as words and the key byte. The
// number of weights is not written, so every element must bring exactly what its table expects:
// with two weights an element is 3 + 4 + 1 = 8 bytes, with four 12, with eleven 26.
void lmc_weights_list(std::string& b, const std::vector<WeightsElem>& l) {
  push16(b, static_cast<uint32_t>(l.size()));
  for (const WeightsElem& e : l) {
    lmc_date(b, e.date);
    for (uint16_t w : e.weights) push16(b, w);
    b.push_back(static_cast<char>(e.key));
  }
}

}  // namespace

void plant_lm_service_bits(const std::vector<uint16_t>& bits) {
  for (size_t i = 0; i < bits.size(); ++i) ds_wr16(near_at(LM_SERVICE_BITS, 2 * i), bits[i]);
}

// The starts are signed; the cast keeps the bit pattern, so -1 would be planted as FFh.
void plant_lm_group_starts(const std::vector<int8_t>& starts) {
  for (size_t i = 0; i < starts.size(); ++i) ds_wr8(near_at(LM_WF_GROUP_STARTS, i), static_cast<uint8_t>(starts[i]));
}

void plant_lm_campaign_file_names() {
  lmc_put_str(LM_CAMPAIGN_BASE, LMC_CAMPAIGN);
  lmc_put_str(LM_CAMPAIGN_EXT, LMC_EXT);
  lmc_put_str(LM_CMPTEXT_BASE, LMC_CMPTEXT);
  lmc_put_str(LM_CMPTEXT_EXT, LMC_EXT);
  lmc_put_str(LM_MISSINF_BASE, LMC_MISSINF);
  lmc_put_str(LM_MISSINF_EXT, LMC_EXT);
  lmc_put_str(LM_WLDFGEN_BASE, LMC_WLDFGEN);
  lmc_put_str(LM_WLDFGEN_EXT, LMC_EXT);
}

std::string lmc_file_name(const std::string& base, int module) {
  return base + std::to_string(module) + "." + LMC_EXT;
}

std::string lmc_loose_path(const std::string& name) { return std::string(LMC_EXT) + "/" + name; }

// Builds the text block first, because each element opens with the offset of its name. Elements
// vary in length, 13 bytes plus 2 per squadron: "FIRST PUSH" with two squadrons takes 17. The
// squadron count must therefore stand before the list.
std::string campaign_module_file(const std::vector<CampaignEntry>& cs) {
  std::vector<std::string> names;
  for (const CampaignEntry& c : cs) names.push_back(c.name);
  const LmTextBlock texts = lm_text_block(names);
  std::string elems;
  for (size_t i = 0; i < cs.size(); ++i) {
    const CampaignEntry& c = cs[i];
    push16(elems, texts.offsets[i]);
    elems.push_back(static_cast<char>(c.b02));
    push16(elems, c.services);
    lmc_date(elems, c.start);
    lmc_date(elems, c.end);
    push16(elems, static_cast<uint32_t>(c.squads.size()));
    for (uint16_t s : c.squads) push16(elems, s);
  }
  return lmc_module(static_cast<uint16_t>(cs.size()), elems, texts.bytes);
}

// Puts each campaign's two strings side by side, introduction at index 2 * i and end text at 2 * i
// + 1. Only the introduction's offset is written, so the end text is found by its place alone and
// this order must stay.
std::string cmptext_module_file(const std::vector<CampaignEntry>& cs) {
  std::vector<std::string> strings;
  for (const CampaignEntry& c : cs) {
    strings.push_back(c.intro);
    strings.push_back(c.end_text);
  }
  const LmTextBlock texts = lm_text_block(strings);
  std::string recs;
  for (size_t i = 0; i < cs.size(); ++i) {
    push16(recs, texts.offsets[2 * i]);
    push16(recs, 0);
  }
  return lmc_module(static_cast<uint16_t>(cs.size()), recs, texts.bytes);
}

// Four weight lists and the ground list follow the area byte in a fixed order with nothing to name
// them. An empty list still writes its zero count, which keeps the later ones in place.
std::string missinf_module_file(const std::vector<MissInfEntry>& ms) {
  std::string elems;
  for (const MissInfEntry& m : ms) {
    elems.push_back(static_cast<char>(m.area));
    lmc_weights_list(elems, m.target_kinds);
    lmc_weights_list(elems, m.ship_roles);
    lmc_weights_list(elems, m.land_roles);
    lmc_weights_list(elems, m.enemy_services);
    // Ground elements differ from the weight lists: the weights are single bytes and there is no
    // key, so each is 3 + 4 = 7 bytes.
    push16(elems, static_cast<uint32_t>(m.ground.size()));
    for (const GroundElem& g : m.ground) {
      lmc_date(elems, g.date);
      for (uint8_t w : g.weights) elems.push_back(static_cast<char>(w));
    }
  }
  return lmc_module(static_cast<uint16_t>(ms.size()), elems, "");
}

// Every element has the same size here, 24 bytes: three of date, the eighteen group bytes, then
// quality, b21 and key.
std::string wldfgen_module_file(const std::vector<WorldGenEntry>& ws) {
  std::string elems;
  for (const WorldGenEntry& w : ws) {
    elems.push_back(static_cast<char>(w.area));
    push16(elems, static_cast<uint32_t>(w.elems.size()));
    for (const WorldGenElem& e : w.elems) {
      lmc_date(elems, e.date);
      for (uint8_t g : e.groups) elems.push_back(static_cast<char>(g));
      elems.push_back(static_cast<char>(e.quality));
      elems.push_back(static_cast<char>(e.b21));
      elems.push_back(static_cast<char>(e.key));
    }
  }
  return lmc_module(static_cast<uint16_t>(ws.size()), elems, "");
}

uint16_t lmc_day(const LmcDate& d) { return lm_cal_day(d.month, d.day, static_cast<int8_t>(d.year)); }

MiniCampaign::MiniCampaign() {
  const uint8_t a = LMC_SERVICE_A, b = LMC_SERVICE_B;
  // The masks come to 1 and 8, so "SECOND PUSH", open to both services, holds 9. install plants
  // the same 1 << service bits; the two must agree.
  const uint16_t bit_a = 1u << a, bit_b = 1u << b;
  campaigns[0] = {
      {"FIRST PUSH", 7, bit_a, {4, 1, 42}, {11, 31, 42}, {11, 12}, "INTRO ONE", "END ONE"},
      {"SECOND PUSH", 8, static_cast<uint16_t>(bit_a | bit_b), {0, 15, 43}, {7, 31, 43}, {21}, "INTRO TWO", "END TWO"},
  };
  campaigns[2] = {
      {"ISLAND WAR", 9, bit_b, {1, 1, 44}, {5, 30, 44}, {31, 32, 33}, "INTRO THREE", "END THREE"},
  };
  MissInfEntry m;
  m.area = LMC_AREA;
  // Each list puts the whole 100 on one place, and the services differ. Months count from 0, so
  // {4, 1, 42} is 1 May 1942. Service A moves from the first target kind to the second on 1
  // January 1943, which gives its key two elements told apart by date.
  m.target_kinds = {{{4, 1, 42}, {100, 0}, a}, {{4, 1, 42}, {0, 100}, b}, {{0, 1, 43}, {0, 100}, a}};
  m.ship_roles = {{{4, 1, 42}, {0, 0, 100, 0}, a}, {{4, 1, 42}, {0, 100, 0, 0}, b}};
  m.land_roles = {{{4, 1, 42}, {0, 0, 0, 100}, a}, {{4, 1, 42}, {100, 0, 0, 0}, b}};
  // The index is the enemy's service: enemy_a[3] = 100 sets A against B alone, and enemy_b[0] =
  // 100 the reverse.
  std::vector<uint16_t> enemy_a(11, 0), enemy_b(11, 0);
  enemy_a[b] = 100;
  enemy_b[a] = 100;
  m.enemy_services = {{{4, 1, 42}, enemy_a, a}, {{4, 1, 42}, enemy_b, b}};
  m.ground = {{{4, 1, 42}, {10, 20, 30, 40}}, {{0, 1, 43}, {50, 60, 70, 80}}};
  missinf[0] = {m};
  WorldGenEntry w;
  w.area = LMC_AREA;
  // Group 0: ids 41-43 (bytes 2-4), weights at 5-7; group 1: ids 51-52
  // (8-9), weights 10-11; group 2: 61-62 (12-13), 14-15; group 3: 71-72
  // (16-17), 18-19.
  const std::array<uint8_t, 18> early = {41, 42, 43, 0, 100, 0, 51, 52, 100, 0, 61, 62, 0, 100, 71, 72, 100, 0};
  // Moves the 100 in every group: group 0 goes from id 42 to 43, group 1 from 51 to 52, group 2
  // from 62 to 61 and group 3 from 71 to 72.
  const std::array<uint8_t, 18> late = {41, 42, 43, 0, 0, 100, 51, 52, 0, 100, 61, 62, 100, 0, 71, 72, 0, 100};
  w.elems = {{{4, 1, 42}, early, 3, 0, a}, {{4, 1, 42}, late, 4, 0, b}, {{0, 1, 43}, late, 5, 0, a}};
  wldfgen[0] = {w};
  // 31 December of 1943 and 1944, each later than the end of the module's last campaign.
  end_dates[0] = {11, 31, 43};
  end_dates[2] = {11, 31, 44};
}

std::vector<std::pair<std::string, std::string>> MiniCampaign::files() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (int k = 0; k < 9; ++k) {
    // Module 0 has no bit and is always present; module k uses bit k - 1. With installed = 02h, k
    // = 2 gives 2 >> 1 & 1 = 1 and k = 1 gives 0.
    const bool present = k == 0 || (installed >> (k - 1) & 1) != 0;
    if (!present) continue;
    if (!campaigns[k].empty()) {
      out.emplace_back(lmc_file_name(LMC_CAMPAIGN, k), campaign_module_file(campaigns[k]));
      out.emplace_back(lmc_file_name(LMC_CMPTEXT, k), cmptext_module_file(campaigns[k]));
    }
    if (!missinf[k].empty()) out.emplace_back(lmc_file_name(LMC_MISSINF, k), missinf_module_file(missinf[k]));
    if (!wldfgen[k].empty()) out.emplace_back(lmc_file_name(LMC_WLDFGEN, k), wldfgen_module_file(wldfgen[k]));
    // Written for each present module even when its tables are empty: two bytes, the day number.
    std::string end;
    push16(end, lmc_day(end_dates[k]));
    out.emplace_back(std::string(LM_CAL_END_BASE) + std::to_string(k) + "." + LM_CAL_END_EXT, end);
  }
  // Added whole, whatever the installed mask says; an adding kit must choose its modules itself.
  out.insert(out.end(), more_files.begin(), more_files.end());
  return out;
}

void MiniCampaign::install(LmGame& g, bool in_volume) const {
  // The calendar goes first because files(), called below, counts the end dates under it.
  plant_lm_calendar(g);
  plant_lm_campaign_file_names();
  std::vector<uint16_t> bits;
  for (int s = 0; s < 11; ++s) bits.push_back(static_cast<uint16_t>(1u << s));
  plant_lm_service_bits(bits);
  plant_lm_group_starts(LMC_GROUP_STARTS);
  g.modules(installed, latest);
  for (const auto& fact : more_facts) fact();
  const auto fs = files();
  if (!in_volume) {
    for (const auto& [name, bytes] : fs) {
      // A loose file lies in a folder named after its extension, so end-date files need a
      // different one from the tables.
      const bool end_date = name.starts_with(LM_CAL_END_BASE);
      g.dir().write(end_date ? std::string(LM_CAL_END_EXT) + "/" + name : lmc_loose_path(name), bytes);
    }
    return;
  }
  // Volume entries carry the bare names without a folder. vol_init must come after the write, as
  // it opens the volume just made.
  VolumeSpec volume;
  for (const auto& [name, bytes] : fs) volume.files.emplace_back(name, bytes);
  g.dir().write("KCAMP.KSV", volume_build(volume));
  vol_init(0, 0, 0);
}

}  // namespace kit
