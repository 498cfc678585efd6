// The mission shell's own start-up on the synthetic release (see
// kit_release_shell.h).
#include "kit/kit_release_shell.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/mem.h"
#include "gfx/plate_buf.h"
#include "kit/kit_volume.h"
#include "shell/draw.h"
#include "shell/lm_start.h"
#include "shell/screen.h"

namespace kit {

shell_services release_real_shell_services() {
  // The setter hands back the table it replaces, so installing an empty one is how the current one
  // is read; the second call puts it back at once.
  const shell_services real = shell_services_set({});
  shell_services_set(real);
  return real;
}

const std::vector<ShellServiceMember> RELEASE_SHELL_START_UP = {
    &shell_services::screens_load,   &shell_services::lm_fonts_load,   &shell_services::parts_load,
    &shell_services::scr_init,       &shell_services::pref_apply_all,  &shell_services::plate_buf_alloc,
    &shell_services::plate_buf_free, &shell_services::dialogs_init};

void release_use_real(const shell_services& real, const std::vector<ShellServiceMember>& members) {
  // The installed table is taken out, changed and installed again, so entries not named in members
  // keep the routine they had.
  shell_services t = shell_services_set({});
  for (const ShellServiceMember m : members) {
    if (real.*m == nullptr) throw std::logic_error("release shell: a real routine is missing from the table");
    t.*m = real.*m;
  }
  shell_services_set(t);
}

std::vector<std::string> release_shell_data_folders() { return {"FNT", "BMP", "TAB", "PAL", "SCR", "SCD", "STR", RELEASE_VOLUME_ONLY}; }

std::vector<std::string> release_pack_volume(const TempDir& dir, const std::string& volume,
                                             const std::vector<std::string>& folders, uint16_t flags) {
  namespace fs = std::filesystem;
  VolumeSpec setup;
  setup.flags = flags;
  std::vector<fs::path> loose;
  for (const std::string& f : folders) {
    const fs::path at = dir.path() / f;
    // A folder no kit wrote to is passed over, and the listing does not descend, so files in
    // subfolders stay loose.
    if (!fs::is_directory(at)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(at))
      if (e.is_regular_file()) loose.push_back(e.path());
  }
  // Directory listing order is unspecified; sorting by bare name across all folders gives the
  // volume and the returned list a repeatable order.
  std::sort(loose.begin(), loose.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  std::vector<std::string> names;
  for (const fs::path& p : loose) {
    const std::string name = p.filename().string();
    // Folders are dropped inside the volume, so FNT/A.DAT and TAB/A.DAT would both become A.DAT.
    // The throw comes before anything is written or removed.
    if (std::find(names.begin(), names.end(), name) != names.end())
      throw std::logic_error("release shell: two loose files named " + name);
    const std::string rel = fs::relative(p, dir.path()).generic_string();
    setup.files.emplace_back(name, dir.read(rel));
    names.push_back(name);
  }
  dir.write(volume, volume_build(setup));
  // The loose files go only after their contents are in the volume.
  for (const fs::path& p : loose) fs::remove(p);
  return names;
}

void release_clear_start_up_cells() {
  for (const uint16_t w : LM_FONT_SLOT_ORDER) ds_wr16(w, 0);
  ds_wr16(LM_PARTS_SET, 0);
  ds_wr16(LM_INSIGNIA_SET, 0);
  ds_wr16(LM_SCR_TABLE, 0);
  // The plate buffer's cell is a doubleword, unlike the word cells above, so both halves are
  // cleared.
  ds_wr32(LM_PLATE_BUF, 0);
}

}  // namespace kit
