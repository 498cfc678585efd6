// The shell's own animations after a flight on the synthetic release (see
// kit_release_awards.h).
#include "kit/kit_release_awards.h"

#include <filesystem>

#include "core/codeptr.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_release_shell.h"
#include "kit/kit_shell_ttm.h"
#include "kit/kit_ttm.h"

namespace kit {

namespace {

// The shell's cells as the kit knows them (independent of the product's
// constants): the medal hook's file names and folder, the open mode of
// the shell's record reads, the animations' folder.
constexpr uint16_t RAW_MEDAL_PICS_NAME = 0x1B8C, RAW_MEDAL_PICS_EXT = 0x1B93;
constexpr uint16_t RAW_MEDAL_SIZES_NAME = 0x1B97, RAW_MEDAL_SIZES_EXT = 0x1B9F;
constexpr uint16_t RAW_MEDAL_DIR = 0x1BA3, RAW_ANIM_DIR = 0x1B7C, RAW_READ_N_MODE = 0x0BF8;
// The shell's medal hook (file address of its DOS routine).
constexpr uint32_t RAW_HOOK_DRAW_MEDAL_FN = 0x22210003;
// The ceremony records' arguments: played to the script's end.
constexpr int16_t RAW_TO_THE_END = -1;

std::string raw_text(const Bytes& b) { return {b.begin(), b.end()}; }

std::string raw_only(const std::string& name) { return std::string(RELEASE_VOLUME_ONLY) + "/" + name; }

TtmScript raw_script(const ReleaseAward& a) {
  const auto rect = [](const ShellRect& r) {
    return std::vector<uint16_t>{static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.w),
                                 static_cast<uint16_t>(r.h)};
  };
  TtmScript s;
  s.delay(RELEASE_AWARD_DELAY).op(0x2002, {a.fill, a.fill}).op(0xA104, rect(a.outer)).end_frame();
  s.delay(RELEASE_AWARD_DELAY).op(0x2002, {a.mark, a.mark}).op(0xA104, rect(a.inner)).end_frame();
  s.delay(RELEASE_AWARD_DELAY).end_frame();
  return s;
}

}  // namespace

void release_awards_write(ShellRig& rig) {
  const TempDir& dir = rig.dir();
  NewPilotKit::CeremonySide side;
  NewPilotKit::Ceremony medal, promoted;
  medal.name = RELEASE_AWARD_MEDAL.name;
  promoted.name = RELEASE_AWARD_PROMOTED.name;
  medal.args = promoted.args = {RAW_TO_THE_END, 0, 0, 0};
  side.modes[2] = medal;
  side.modes[3] = promoted;
  std::vector<NewPilotKit::CeremonySide> sides;
  for (uint8_t s = 0; s < 3; ++s) {
    side.side = s;
    sides.push_back(side);
  }
  dir.write(raw_only("AWD0.DAT"), raw_text(NewPilotKit::ceremony_file(sides)));
  for (const ReleaseAward& a : {RELEASE_AWARD_MEDAL, RELEASE_AWARD_PROMOTED})
    dir.write(raw_only(std::string(a.name) + ".TTM"), raw_text(ttm_file(raw_script(a))));
  // The medal's second animation: the medal drawn by hook 0, then held.
  TtmScript m;
  m.delay(RELEASE_AWARD_DELAY).hook(0).end_frame();
  m.delay(RELEASE_AWARD_DELAY).end_frame();
  dir.write(raw_only("MDL.TTM"), raw_text(ttm_file(m)));
  const std::vector<Size> sizes(RELEASE_MEDALS, Size{RELEASE_MEDAL_W, RELEASE_MEDAL_H});
  dir.write(raw_only("MDL.BMP"), raw_text(medal_set_file(sizes)));
  dir.write(raw_only("MSZ.DAT"), raw_text(medal_size_table(sizes)));

  const LmGame& g = rig.lm();
  const auto text = [&g](uint16_t at, const std::string& s) { g.put(at, s + '\0'); };
  text(RAW_MEDAL_PICS_NAME, "MDL");
  text(RAW_MEDAL_PICS_EXT, "BMP");
  text(RAW_MEDAL_SIZES_NAME, "MSZ");
  text(RAW_MEDAL_SIZES_EXT, "DAT");
  text(RAW_MEDAL_DIR, "TTM");
  text(RAW_ANIM_DIR, "TTM");
  text(RAW_READ_N_MODE, "rb");
  ShellTtm::hook(0, codeptr_far(RAW_HOOK_DRAW_MEDAL_FN));
  // The update lists the player flushes after each frame's page flip:
  // what was queued from the background page to the page then shown (the
  // ceremony's window, the medal), which the flip has made the back page,
  // then what a frame drew from the page shown to the page drawn next, so
  // that a frame adds to the one before it.
  plant_flush_pairs({{DRV_PAGE_BG, DRV_PAGE_BACK}, {DRV_PAGE_FRONT, DRV_PAGE_BACK}});
}

std::vector<uint8_t> release_award_page(const ReleaseAward& a, std::vector<uint8_t> under) {
  for (const auto& [r, c] : {std::pair{a.outer, a.fill}, std::pair{a.inner, a.mark}})
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) under[static_cast<size_t>(y * 320 + x)] = c;
  return under;
}

void release_to_volume(const TempDir& dir, const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path from = dir.path() / folder;
  if (!fs::is_directory(from)) return;
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    dir.write(raw_only(name), dir.read(folder + "/" + name));
    fs::remove(e.path());
  }
}

void release_fonts_give_back() {
  for (int16_t slot = FONT_FIRST_LOADED; slot < FONT_SLOT_COUNT; ++slot) font_free(slot);
}

void ReleaseShellFiles::keep(const TempDir& dir) {
  namespace fs = std::filesystem;
  for (const auto& [path, bytes] : kept_)
    if (!fs::exists(dir.path() / path)) dir.write(path, bytes);
  for (const std::string& f : release_shell_data_folders()) {
    const fs::path at = dir.path() / f;
    if (!fs::is_directory(at)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(at))
      if (e.is_regular_file()) {
        const std::string rel = f + "/" + e.path().filename().string();
        kept_[rel] = dir.read(rel);
      }
  }
}

}  // namespace kit
