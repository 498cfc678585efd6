// Kit for the vehicle viewer and its 3D scenes on the shell rig: the
// shape tables' tag, the names of the viewer's
// files planted (model, shade table, scene shapes and objects), an
// independent writer of scene files (20-byte object records) and of a
// shade table, the model-name list and the viewer's chooser (screen 55,
// its table at 4BAB:0000 with the module's registered callbacks).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_shape_table_file.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

// ---- Scene files -------------------------------------------------------------
struct SceneObject {
  uint16_t shape = 0;  // index into the scene's table (the instance's id is this + 1)
  std::array<int16_t, 3> angles{};
  std::array<int32_t, 3> pos{};
};
// The objects in file order, 20 bytes each, little-endian; `tail` bytes of
// a partial record after them.
Bytes scene_file(const std::vector<SceneObject>& objects, size_t tail = 0);
// 256 bytes: entry c is (c * 7 + 3) & 0xFF.
Bytes shade_table();

// ---- The 3D fixture ---------------------------------------------------------------
// Without volumes make_name(base, -1, ext) leads to EXT/BASE.EXT; these are
// the files the viewer opens with the names the kit plants (each name
// fits before the next text of the shell's data).
struct ViewerFiles {
  static constexpr const char* SHADES = "SHD/SHADE.SHD";
  static constexpr const char* FIELD_SHAPES = "V3S/FLDS.V3S";
  static constexpr const char* DECK1_SHAPES = "V3S/DECKA.V3S";
  static constexpr const char* DECK_SHAPES = "V3S/DECKB.V3S";
  static constexpr const char* FIELD_OBJECTS = "V3O/FLDO.V3O";
  static constexpr const char* DECK_OBJECTS = "V3O/DKO.V3O";
  // The model of model name m.
  static std::string model(const std::string& m) { return "V3M/" + m + ".V3M"; }
};

class ViewerScene {
 public:
  explicit ViewerScene(ShellRig& rig);
  ~ViewerScene();
  ViewerScene(const ViewerScene&) = delete;
  ViewerScene& operator=(const ViewerScene&) = delete;

  // A shape table as a chunk file in the game folder.
  void put_table(const std::string& file, const std::vector<ShapeDef>& shapes) const;
  void put_file(const std::string& file, const Bytes& bytes) const;
  // The model-name list (near list of far names) and the type count.
  void model_names(const std::vector<std::string>& names) const;
  // A plain shape with a priority byte (subclass).
  static ShapeDef shape_with_priority(uint8_t priority, int16_t radius = 20);
  // A two-object airfield: priority 5 and 0, at (0, 3000) and (0, -3000).
  static std::vector<SceneObject> airfield();
  // The aircraft viewer's files for types 0 .. types - 1 beside the
  // caller's aircraft table: their descriptions "T<i>." (the aircraft
  // texts' table of module 0), the view table (every type shown, heading
  // 0, height 0), the model-name list of module 0 (models "A<i>", each a
  // box of the radius; the other modules' lists name none), and the field
  // and deck scenes (the airfield's shapes and objects on both).
  void aircraft_files(int types, int16_t radius = 40) const;

 private:
  ShellRig& rig_;
};

// ---- The chooser ------------------------------------------------------------------
// Screen 55's strings, picture and palette (on a MainMenuKit's screen
// table) and the chooser's table: entry 0 the window (its label the
// kit's), 1 and 2 the choices, 3 cancel.
class VwhichKit {
 public:
  static constexpr int SCREEN = 55;
  static constexpr int E_AIRCRAFT = 1, E_SHIPS = 2, E_CANCEL = 3;
  static constexpr ShellRect WINDOW{90, 60, 140, 80};
  explicit VwhichKit(ShellRig& rig);
  static ShellRect rect(int i);
  static std::vector<ShellSample> click(int i);
  // Samples that opening the screen takes before the loop reads input.
  static constexpr size_t OPENING_PUMPS = 8;
  static std::vector<ShellSample> after_opening(const std::vector<ShellSample>& input);
};

// ---- The viewer's screen ------------------------------------------------------------
// Screen 25's files (on a MainMenuKit's screen table), the sky polygon
// (x 0, 319, 319, 0; y 80, 80, 84, 84) and the viewer's table at
// 4D1E:000D with the module's registered callbacks: the view (0, 0, 320,
// 140), the panel from y 140, the four diamonds, the text, previous, next
// and exit; the module text before it.
class ViewScreenKit {
 public:
  static constexpr int SCREEN = 25;
  static constexpr int PANEL_Y = 140;
  // The module text planted at 4D1E:0000 (the viewer's assertion).
  static constexpr const char* MODULE = "MVIEW.C";
  explicit ViewScreenKit(ShellRig& rig);
  static ShellRect rect(int i);
  static std::vector<ShellSample> click(int i);
  static constexpr size_t OPENING_PUMPS = 8;
  static std::vector<ShellSample> after_opening(const std::vector<ShellSample>& input);
};

}  // namespace kit
