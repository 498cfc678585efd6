// Kit for the shell's historical missions: file writers, names and the
// mini campaign's hook.
#include "kit/kit_lm_historic.h"

#include "campaign/historic.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm_modules.h"

namespace kit {

namespace {

void lmhist_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}

// The count is cut to 16 bits, so a module can hold at most 65535 records.
std::string lmhist_module(size_t count, const std::string& records, const std::string& texts) {
  LmModuleFile f;
  f.count = static_cast<uint16_t>(count);
  f.records = records;
  f.texts = texts;
  return f.bytes();
}

// The text ids of each module of the text tables: module 0 ids 0-3,
// module 2 one id.
std::array<std::vector<int>, 9> lmhist_text_ids() {
  std::array<std::vector<int>, 9> ids;
  ids[0] = {0, 1, 2, 3};
  // An id counts through all modules, while the file knows only positions: id 24 is the first and
  // only text in module 2's file.
  ids[2] = {LMH_TEXT_M2};
  return ids;
}

}  // namespace

void plant_lm_historic_file_names() {
  lmhist_put_str(LM_HIST_BASE, LMH_HIST);
  lmhist_put_str(LM_HIST_EXT, LMC_EXT);
  lmhist_put_str(LM_HISTNM_BASE, LMH_NAMES);
  lmhist_put_str(LM_HISTNM_EXT, LMC_EXT);
  lmhist_put_str(LM_HISTBF_BASE, LMH_BRIEFINGS);
  lmhist_put_str(LM_HISTBF_EXT, LMC_EXT);
  lmhist_put_str(LM_HISTOV_BASE, LMH_OVERVIEWS);
  lmhist_put_str(LM_HISTOV_EXT, LMC_EXT);
  lmhist_put_str(LM_HISTSN_BASE, LMH_SYNOPSES);
  lmhist_put_str(LM_HISTSN_EXT, LMC_EXT);
}

// A record is 4 bytes plus 8 per entry: the three missions of module 0's record 0 make 28 bytes,
// the single one of record 1 makes 12. The entry count has to precede the entries, as nothing else
// marks where the next record starts.
std::string hist_module_file(const std::vector<HistRecord>& rs) {
  std::string b;
  for (const HistRecord& r : rs) {
    push16(b, r.key);
    push16(b, static_cast<uint32_t>(r.entries.size()));
    for (const HistEntry& e : r.entries) {
      push16(b, e.text_id);
      push16(b, e.file);
      push16(b, e.picture);
      push16(b, e.side);
    }
  }
  return lmhist_module(rs.size(), b, "");
}

// The records follow the order of the texts, so a text's position in the list is its record number
// in the module.
std::string histtxt_module_file(const std::vector<std::string>& texts) {
  const LmTextBlock t = lm_text_block(texts);
  std::string recs;
  for (const uint16_t off : t.offsets) {
    push16(recs, off);
    push16(recs, 0);
  }
  return lmhist_module(texts.size(), recs, t.bytes);
}

std::array<std::vector<HistRecord>, 9> lmh_records() {
  std::array<std::vector<HistRecord>, 9> rs;
  // Entries are text id, file, picture, side. File and picture are 10 and 100 above the text id
  // here, so a swapped field or a neighbouring entry shows in the values.
  rs[0] = {{0, {{0, 10, 100, 0}, {1, 11, 101, 1}, {2, 12, 102, 0}}}, {1, {{3, 13, 103, 1}}}};
  rs[2] = {{2, {{static_cast<uint16_t>(LMH_TEXT_M2), 20, 200, 0}}}};
  return rs;
}

std::string lmh_text(const std::string& kind, int id) { return kind + " " + std::to_string(id); }

// Records and texts come from separate lists, so each text id used in lmh_records needs its place
// in lmhist_text_ids. Modules 0 and 2 get five files each, one of records and four of texts; the
// other modules get none.
void add_historic(MiniCampaign& mc) {
  const auto rs = lmh_records();
  const auto ids = lmhist_text_ids();
  const std::pair<const char*, const char*> tables[] = {
      {LMH_NAMES, "name"}, {LMH_BRIEFINGS, "brief"}, {LMH_OVERVIEWS, "over"}, {LMH_SYNOPSES, "syn"}};
  for (int k = 0; k < 9; ++k) {
    const auto ku = static_cast<size_t>(k);
    if (!rs[ku].empty()) mc.more_files.emplace_back(lmc_file_name(LMH_HIST, k), hist_module_file(rs[ku]));
    if (ids[ku].empty()) continue;
    for (const auto& [base, kind] : tables) {
      std::vector<std::string> texts;
      for (const int id : ids[ku]) texts.push_back(lmh_text(kind, id));
      mc.more_files.emplace_back(lmc_file_name(base, k), histtxt_module_file(texts));
    }
  }
  // Only stored here: install runs it later, together with the other kits' facts.
  mc.more_facts.emplace_back([] { plant_lm_historic_file_names(); });
}

}  // namespace kit
