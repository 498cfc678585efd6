// The mission shell's own start-up on the synthetic release: the real
// routines of the shell's services table (taken while no fake is
// installed), the shell's data files packed from the kits' loose files
// into a volume of the game folder by the kit's independent volume writer,
// and the cells the kits planted that the real loaders must fill cleared
// again, so that what the shell shows comes from the volume alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/shell_services.h"
#include "kit/kit.h"

namespace kit {

// The services table the product installs. Call it while no fake table is
// installed (before a ReleaseGame or ShellFakes is made).
shell_services release_real_shell_services();

// A routine of the table without arguments.
using ShellServiceMember = void (*shell_services::*)();
// The shell's start-up routines: the screen table, fonts, parts, screen
// layer, preferences, plate buffer (taken and given back) and the
// once-only set-up.
extern const std::vector<ShellServiceMember> RELEASE_SHELL_START_UP;
// The routines `members` of `real` put in place of the installed ones.
void release_use_real(const shell_services& real, const std::vector<ShellServiceMember>& members);

// The shell's volume of the release: program bit 4000h (which the intro
// and the mission shell admit) and set 1; it is written when the shell
// starts, so only the shell reads it.
inline constexpr char RELEASE_SHELL_VOLUME[] = "SHELL.KSV";
inline constexpr uint16_t RELEASE_SHELL_VOLUME_FLAGS = 0x4001;

// Packs every loose file under the folders (relative to the game folder)
// into the volume `volume` under its bare 8.3 name and removes the loose
// files: the names packed, sorted.
std::vector<std::string> release_pack_volume(const TempDir& dir, const std::string& volume,
                                             const std::vector<std::string>& folders,
                                             uint16_t flags = RELEASE_SHELL_VOLUME_FLAGS);

// A folder for files bound only for the volume (those the programs name
// without a folder of their kind).
inline constexpr char RELEASE_VOLUME_ONLY[] = "VOLONLY";
// The folders of the shell's start-up data (fonts, parts, screen table,
// pictures, palettes, screen strings, string tables, RELEASE_VOLUME_ONLY).
std::vector<std::string> release_shell_data_folders();

// Clears what the real loaders fill in the running shell (the font slot
// words, the parts and insignia sets, the screen table, the plate buffer):
// a kit's planting of them cannot stand in for the loaders.
void release_clear_start_up_cells();

}  // namespace kit
