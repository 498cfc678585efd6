// Kit for the placement of bases: names, objects, the escort file and the
// mini campaign's bases.
#include "kit/kit_lm_bases.h"

#include "campaign/placement.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_mz.h"

namespace kit {

namespace {

// Copies the characters and closes them with a NUL. The room up to the next planted name is not
// checked, so a longer base name needs a look at the offsets.
void lmb_put_str(uint16_t off, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(s[i]));
  ds_wr8(static_cast<uint16_t>(off + s.size()), 0);
}

}  // namespace

void plant_lm_base_file_names() {
  lmb_put_str(LM_PB_SQUAD_CARRIER, LMB_SQUAD_CARRIER);
  lmb_put_str(LM_PB_SQUAD_LAND, LMB_SQUAD_LAND);
  lmb_put_str(LM_PB_SEARCH_LAND, LMB_SEARCH_LAND);
  lmb_put_str(LM_PB_SEARCH_CARRIER, LMB_SEARCH_CARRIER);
  lmb_put_str(LM_PB_STATION_CARRIER, LMB_STATION_CARRIER);
  lmb_put_str(LM_PB_STATION_LAND, LMB_STATION_LAND);
  lmb_put_str(LM_PB_ESCORT_BASE, LMB_ESCORT);
  lmb_put_str(LM_PB_ESCORT_EXT, LMC_EXT);
  lmb_put_str(LM_PB_ESCORT_MODE, "rb");
  // This is the same string the escort file uses, not a copy: replanting LM_PB_ESCORT_EXT changes
  // the extension of the world-position files too.
  pb_world_ext = LM_PB_ESCORT_EXT;
}

std::string lmb_escort_name() { return std::string(LMB_ESCORT) + "." + LMC_EXT; }

WpObject lmb_object(uint16_t id, int32_t x, int32_t y, int16_t kind, int16_t side, int16_t service, int32_t alt) {
  WpObject o;
  o.id = id;
  o.positions = {{0, {{x, y, alt}}}};
  o.kinds = {{0, kind}};
  o.sides = {{0, side}};
  o.services = {{0, service}};
  return o;
}

// A count of 0 or more replaces only the number in front; the records written stay the same. Two
// records with a count of 3 give 2 + 20 = 22 bytes where the count announces 32, which serves
// tests of short files.
Bytes escort_file(const std::vector<EscortRec>& rs, int32_t count) {
  Bytes b;
  push16(b, count < 0 ? static_cast<uint32_t>(rs.size()) : static_cast<uint32_t>(count));
  for (const EscortRec& r : rs) {
    push16(b, static_cast<uint16_t>(r.side));
    // Negative classes keep their 16-bit pattern, so -1 is stored as FFFFh.
    for (int16_t c : r.classes) push16(b, static_cast<uint16_t>(c));
  }
  return b;
}

// ---- The mini campaign ----------------------------------------------------------

WpFile lmb_search_land() {
  WpFile f;
  // The own airfield is the one object of the two search files with an altitude other than 0.
  f.objects = {lmb_object(LMB_OWN, 0, 0, 1, 0, LMC_SERVICE_B, 100),
               lmb_object(LMB_ANY, LMB_ANY_X, 0, WD_ANY, WD_ANY, WD_ANY),
               lmb_object(LMB_NO_BASE, 500000, 0, 4, 0, LMC_SERVICE_B),
               lmb_object(LMB_ENEMY, LMB_ENEMY_X, 0, 0, 1, LMC_SERVICE_A)};
  return f;
}

WpFile lmb_search_carriers() {
  WpFile f;
  f.objects = {lmb_object(LMB_OWN_CARRIER, 0, 3000000, LMB_CARRIER_KIND, 0, LMC_SERVICE_B),
               lmb_object(LMB_ENEMY_CARRIER, 9000000, 0, LMB_CARRIER_KIND, 1, LMC_SERVICE_A)};
  return f;
}

std::vector<EscortRec> lmb_escorts() { return {{0, {5, -1, 6, -1}}, {1, {7, 7, 7, 7}}}; }

void add_bases(MiniCampaign& mc) {
  // Each file is named after its base and LMC_AREA, so a test that plays in another area finds
  // none of these.
  const auto add = [&mc](const char* base, const WpFile& f) {
    mc.more_files.emplace_back(lmw_file_name(base, LMC_AREA), as_string(worldpos_file(f)));
  };
  add(LMB_SEARCH_LAND, lmb_search_land());
  add(LMB_SEARCH_CARRIER, lmb_search_carriers());
  add(LMB_STATION_LAND, lmw_land());
  add(LMB_STATION_CARRIER, lmw_carriers());
  // The squadron files hold the same objects as the station files; only their names tell them
  // apart.
  add(LMB_SQUAD_LAND, lmw_land());
  add(LMB_SQUAD_CARRIER, lmw_carriers());
  mc.more_files.emplace_back(lmb_escort_name(), as_string(escort_file(lmb_escorts())));
  // The names are planted after the world-position facts, so pb_world_ext ends up at this kit's
  // extension whatever the first call leaves there.
  mc.more_facts.emplace_back([] {
    plant_lm_worldpos_facts();
    plant_lm_base_file_names();
  });
}

}  // namespace kit
