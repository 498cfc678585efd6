// Kit model of the mission shell's buttons and diamonds, painted into a
// ShellModel from the drawing rules alone: the groove, the bevelled face
// and the engraved label of the rectangular buttons, the shaded diamond
// with its label (polygon boundary rows left to probes).
#pragma once

#include <string>

#include "kit/kit_gfx_data.h"
#include "kit/kit_shell_model.h"

namespace kit {

// A rectangular button: groove (single 0 or 1), face raised or pressed,
// the label centred over the rectangle and engraved at y + dy in C4h, C9h
// and C6h raised or C7h pressed.
void shell_button(ShellModel& m, ShellRect r, int single, bool up, const FontSpec& f, const std::string& label,
                  int dy);
// A diamond of width r.w (as tall as wide), raised (C7h, edges from the
// right vertex) or pressed (C8h, from the left), with its label at
// (x + 4 + offset, y + 4, one row lower pressed).
void shell_diamond(ShellModel& m, ShellRect r, bool up, const FontSpec& f, const std::string& label, int offset);

}  // namespace kit
