// Kit for the table of the player's files.
#include "kit/kit_player_files.h"

#include <filesystem>

#include "core/mem.h"
#include "flight/cockpit.h"
#include "flight/screenshot.h"
#include "gfx/snap_ilbm.h"
#include "kit/kit_cockpit.h"

namespace kit {

void plant_lm_snap_texts(SynthProgram& p) {
  p.put_str(LM_SNAP_FORM, "FORM");
  p.put_str(LM_SNAP_ILBM, "ILBM");
  p.put_str(LM_SNAP_BMHD, "BMHD");
  p.put_str(LM_SNAP_CMAP, "CMAP");
  p.put_str(LM_SNAP_BODY, "BODY");
  p.put_str(LM_SNAP_MODE, "wb");
}

void plant_kv_shot_texts(SynthProgram& p) {
  p.put_str(KV_IFF_FORM, "FORM");
  p.put_str(KV_IFF_ILBM, "ILBM");
  p.put_str(KV_IFF_BMHD, "BMHD");
  p.put_str(KV_IFF_CMAP, "CMAP");
  p.put_str(KV_IFF_BODY, "BODY");
  p.put_str(KV_IFF_MODE, "wb");
  p.put_str(KV_DATA_PREFIX, "");
  p.put_str(KV_SHOT_TEXT, "SS");
  p.put_str(KV_SHOT_SUFFIX, ".LBM");
  // A 16-bit number, not a text, so it goes straight into the data segment.
  ds_wr16(KV_SHOT_NUMBER, 7);
}

void plant_view_cache_texts(SynthProgram& p) {
  plant_cockpit_texts(p);
  // Written after the cockpit texts, so this name stands whatever they put there.
  p.put_str(KV_CP_NAME, "HELLCAT");
}

std::set<std::string> files_in(const TempDir& dir) {
  std::set<std::string> out;
  // Only regular files count, so an empty folder left behind does not show. generic_string gives
  // forward slashes on every platform, which lets tests compare with fixed paths.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) out.insert(std::filesystem::relative(e.path(), dir.path()).generic_string());
  return out;
}

std::map<std::string, std::string> folder_bytes(const TempDir& dir) {
  std::map<std::string, std::string> out;
  // Comparing two of these maps shows a file added, removed or changed, since paths and bytes both
  // take part.
  for (const std::string& rel : files_in(dir)) out[rel] = dir.read(rel);
  return out;
}

}  // namespace kit
