/*
 * Builds the byte images of the shell's string, rank, generator and description files, and plants
 * such files in a game's folder. The writers gather NUL-ended texts in one block and store 16-bit
 * offsets counted from that block's start, with counts and sizes around them. Grouped tables go
 * through the raw writer, which takes its numbers unchecked so that tests can also make damaged
 * files.
 */
#include "kit/kit_lm_strings.h"

#include "campaign/generator_tables.h"
#include "campaign/ranks.h"
#include "campaign/string_tables.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_stdio.h"

namespace kit {

namespace {

// The strings packed in order, each ended by NUL; their offsets appended.
std::string lms_pack(const std::vector<std::string>& strings, std::vector<uint16_t>& offsets) {
  std::string text;
  // The offset is taken before the string is added: {"ab", "c"} gives offsets 0 and 3 and five
  // bytes of text. An empty string still takes its NUL, so its offset stays distinct.
  for (const std::string& s : strings) {
    offsets.push_back(static_cast<uint16_t>(text.size()));
    text += s;
    text += '\0';
  }
  return text;
}

}  // namespace

std::string lm_string_table_raw(const std::vector<std::vector<uint16_t>>& offsets, uint16_t size,
                                const std::string& text) {
  std::string f;
  push16(f, static_cast<uint32_t>(offsets.size()));
  for (const auto& g : offsets) {
    push16(f, static_cast<uint32_t>(g.size()));
    for (uint16_t o : g) push16(f, o);
  }
  push16(f, size);
  return f + text;
}

std::string lm_string_table(const std::vector<std::vector<std::string>>& groups) {
  std::vector<std::string> all;
  for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
  std::vector<uint16_t> flat;
  const std::string text = lms_pack(all, flat);
  std::vector<std::vector<uint16_t>> offsets;
  // k is where the current group starts in the flat list. Offsets run on across groups instead of
  // restarting: {"a", "b"}, {"c"} gives 0, 2 and then 4.
  size_t k = 0;
  for (const auto& g : groups) {
    offsets.emplace_back(flat.begin() + static_cast<std::ptrdiff_t>(k),
                         flat.begin() + static_cast<std::ptrdiff_t>(k + g.size()));
    k += g.size();
  }
  return lm_string_table_raw(offsets, static_cast<uint16_t>(text.size()), text);
}

std::string lm_scd_file(const std::vector<std::string>& strings) {
  std::vector<uint16_t> offsets;
  const std::string text = lms_pack(strings, offsets);
  std::string f;
  push16(f, static_cast<uint32_t>(strings.size()));
  for (uint16_t o : offsets) push16(f, o);
  push16(f, static_cast<uint32_t>(text.size()));
  return f + text;
}

// For {"ab"} the file is 2 + 2 + 2 + 3 = 9 bytes, so the block holds 7.
size_t lm_scd_block_bytes(const std::vector<std::string>& strings) { return lm_scd_file(strings).size() - 2; }

std::string lm_rank_file(const std::vector<LmRankRow>& ranks) {
  std::string names;
  std::vector<uint16_t> at(ranks.size());
  // The test decrements an unsigned index, which covers row 0 and ends at once on an empty list.
  // With "Ens" and "Lt", "Lt" lands at 0 and "Ens" at 3.
  for (size_t i = ranks.size(); i-- > 0;) {
    at[i] = static_cast<uint16_t>(names.size());
    names += ranks[i].name;
    names += '\0';
  }
  std::string f;
  push16(f, static_cast<uint32_t>(ranks.size()));
  // The records keep rank order although the names are reversed; only at[i] ties a row to its
  // name.
  for (size_t i = 0; i < ranks.size(); ++i) {
    push16(f, at[i]);
    f += static_cast<char>(ranks[i].service);
    push16(f, ranks[i].points);
    f += static_cast<char>(ranks[i].extra);
  }
  push16(f, static_cast<uint32_t>(names.size()));
  return f + names;
}

LmGenTables lm_gen_tables_pattern() {
  LmGenTables t;
  uint16_t v = 0x0101;
  // One counter runs through all five word tables, so their 278 words hold 0x0101 to 0x0216 and a
  // table read from the wrong place shows.
  const auto fill = [&v](auto& a) {
    for (uint16_t& w : a) w = v++;
  };
  fill(t.time), fill(t.weather), fill(t.skill), fill(t.quota), fill(t.rows);
  int32_t d = -100000;
  // The step is taken before the value is stored, so the first band is -104097. The class
  // altitudes carry on from the last band.
  for (int32_t& x : t.band) x = d -= 4097;
  for (int32_t& x : t.cls) x = d -= 4097;
  return t;
}

std::string lm_gen_tables_file(const LmGenTables& t) {
  std::string f;
  const auto words = [&f](const auto& a) {
    for (uint16_t w : a) push16(f, w);
  };
  words(t.time), words(t.weather), words(t.skill), words(t.quota), words(t.rows);
  for (int32_t x : t.band) push32(f, static_cast<uint32_t>(x));
  for (int32_t x : t.cls) push32(f, static_cast<uint32_t>(x));
  return f;
}

LmModuleFile lm_ship_texts(const std::vector<LmShipText>& ships) {
  std::vector<std::string> texts;
  for (const LmShipText& s : ships) texts.push_back(s.text);
  const LmTextBlock t = lm_text_block(texts);
  LmModuleFile f;
  f.count = static_cast<uint16_t>(ships.size());
  for (size_t i = 0; i < ships.size(); ++i) {
    push16(f.records, t.offsets[i]);
    f.records += static_cast<char>(ships[i].nation);
    std::string name = ships[i].name;
    // Pads a short name with NULs and cuts a long one, which keeps every record the same length.
    name.resize(SHIP_NAME_BYTES, '\0');
    f.records += name;
  }
  f.texts = t.bytes;
  return f;
}

LmModuleFile lm_aircraft_texts(const std::vector<std::string>& texts) {
  const LmTextBlock t = lm_text_block(texts);
  LmModuleFile f;
  f.count = static_cast<uint16_t>(texts.size());
  for (uint16_t o : t.offsets) push16(f.records, o);
  f.texts = t.bytes;
  return f;
}

std::string lm_plant_data_file(const LmGame& g, uint16_t base_at, uint16_t ext_at, const std::string& base,
                               const std::string& ext, const std::string& bytes) {
  g.put(base_at, base + std::string(1, '\0'));
  g.put(ext_at, ext + std::string(1, '\0'));
  // Base "RANKS" with extension "DAT" gives DAT/RANKS.DAT: the extension also names the folder.
  const std::string rel = ext + "/" + base + "." + ext;
  g.dir().write(rel, bytes);
  return rel;
}

void plant_lm_string_modes(const LmGame& g) {
  // LmGame's console streams leave no stream free for a file.
  plant_free_streams();
  // Length 3 takes in the literal's own NUL, so the planted mode string is terminated.
  for (uint16_t at : {LM_STRINGS_MODE, LM_SCD_MODE, LM_SCD_NEW_MODE, LM_RANK_MODE, LM_GT_MODE})
    g.put(at, std::string("rb", 3));
}

// DOS keeps a block's control block in the paragraph just below it, hence the segment less 1.
bool lm_dos_block_free(far_ptr block) {
  return lin_rd16(seg_lin(static_cast<uint16_t>(far_seg(block) - 1), 0) + MCB_OWNER) == 0;
}

}  // namespace kit
