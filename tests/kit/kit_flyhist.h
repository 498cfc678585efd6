// The historical-missions screen on the shell rig, over a CampSelKit (its
// screen table, look, campaign picker and mini campaign): screen 23's
// strings and palette, the screen's table at its fixed far address
// 4B92:0010 with the module's registered callbacks (the list and its
// arrows the list box's) and the module text before it, the insignia
// bitmap (frame s of 6 x 6 in colour 50h + s) and the picture bitmap
// (frame p of 8 x 8 in colour 60h + p), the service names' string table,
// the mission files' name parts and ready-made files for every historical
// mission, and historical campaigns of its own in place of the mini
// campaign's: record 0 (campaign 0) with missions of services 0, 1, 0,
// record 1 (campaign 1) with one of service 1 in file 59. Service 3 has
// no historical campaign. The geometry is the kit's own.
// The table lies inside the rig's planting room without taking it: build
// kits that clear that room up to a table of theirs (plant_table_at, as the
// ace screen's kit) before this one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_campsel.h"
#include "kit/kit_lm_historic.h"
#include "kit/kit_shell.h"

namespace kit {

class FlyHistKit {
 public:
  static constexpr int SCREEN = 23;
  static constexpr int E_CAMPAIGN = 4, E_SERVICE = 6, E_LIST = 8, E_UP = 10, E_DOWN = 11, E_PICTURE = 12,
                       E_SYNOPSIS = 13, E_LEAVE = 14, E_REALISM = 15, E_FLY = 16;
  static constexpr int ENTRIES = 17;
  // The module text planted before the table.
  static constexpr const char* MODULE_TEXT = "FLYHIST.C";
  // Names of the services 0-10 in the string table (strings 133-143).
  static std::string service_name(int s) { return "SERVICE" + std::to_string(s); }
  // The historical records of module 0 (text ids 0-3 are the mini
  // campaign's texts "name <i>", "syn <i>").
  static std::vector<HistRecord> records();
  // Colours of the bitmaps' frames.
  static constexpr uint8_t INSIGNIA_COL = 0x50, PICTURE_COL = 0x60;
  static constexpr int INSIGNIA_FRAMES = 11, INSIGNIA_SIZE = 6, PICTURE_FRAMES = 6, PICTURE_SIZE = 8;

  FlyHistKit(ShellRig& rig, CampSelKit& cs);
  FlyHistKit(const FlyHistKit&) = delete;
  FlyHistKit& operator=(const FlyHistKit&) = delete;

  // Installs the CampSelKit's campaign, then the records above and the
  // ready-made file of each historical mission.
  void install();
  // The ready-made file of a mission file number (the ready sample with
  // header byte 89 := n), as written.
  static Bytes mission_file(int n);
  // Screen 23's strings.
  std::vector<std::string> strings;

  static ShellRect rect(int i);
  // Visible row i of the list.
  static ShellRect row(int i);
  static std::vector<ShellSample> click(ShellRect r);
  static std::vector<ShellSample> click(int i) { return click(rect(i)); }

 private:
  ShellRig& rig_;
  CampSelKit& cs_;
};

}  // namespace kit
