// Kit for the shell's animation player and its hooks in the shell rig: the
// TTM engine's arrays given room (after the rig's look, whose chunk
// variables the loaders use), scripts written as files into the game
// folder, the hook table planted, and a medal set with its size table as
// the award ceremony's files hold them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_ttm.h"

namespace kit {

class ShellTtm {
 public:
  // The rig's look (fonts, parts, the chunk variables) and the engine's room.
  explicit ShellTtm(ShellRig& rig);
  // The same over a look already built on the rig (its fonts loaded once:
  // the font slots are few when many screens' kits share one rig).
  ShellTtm(ShellRig& rig, ShellLook& shared);
  ~ShellTtm();
  ShellLook& look() { return *look_; }
  // Writes the script as a TTM chunk file at a path of the game folder
  // (folders made as needed); returns the planted name.
  uint16_t file(const std::string& path, const TtmScript& s);
  // Writes any file at a path of the game folder (folders made).
  void put(const std::string& path, const Bytes& bytes) const;
  // Hook n of the shell's hook table := the far code pointer (0 empty).
  static void hook(int n, far_ptr fn);

  ShellTtm(const ShellTtm&) = delete;
  ShellTtm& operator=(const ShellTtm&) = delete;

 private:
  ShellRig& rig_;
  std::unique_ptr<ShellLook> own_look_;
  ShellLook* look_;
  std::unique_ptr<TtmVars> vars_;
};

// ---- Medals -------------------------------------------------------------------------
// A medal set in the plane form: frame k of sizes[k], every pixel non-zero
// (colour medal_pixel(k, x, y)), so the sprite covers its whole box.
Bytes medal_set_file(const std::vector<Size>& sizes);
uint8_t medal_pixel(int k, int x, int y);
// The 20 records of 4 bytes: +0 the height word (unused by the hook), +2
// the width word; medals past the list are 0.
inline constexpr int MEDAL_TABLE_RECORDS = 20;
Bytes medal_size_table(const std::vector<Size>& sizes);

}  // namespace kit
