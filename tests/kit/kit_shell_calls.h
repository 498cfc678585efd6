// Kit for the flight shell's calls from the simulation (sim/shell_calls.h):
// a recorder that takes the table's place for one test and keeps every
// call with its arguments, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"

namespace kit {

enum class ShellCallKind { Str, MsgShow, GunsJammed, WcamNoteWeapon, KillCredit, TargetCredit };

// One call; args in the order of the call's parameters (far pointers and
// signed values widened to 32 bits).
struct ShellCall {
  ShellCallKind kind;
  std::vector<int64_t> args;
};

// Installs recorders for every entry; the destructor puts the shell's
// routines back. str answers str_text(group, index).
class ShellRecorder {
 public:
  ShellRecorder();
  ~ShellRecorder();
  ShellRecorder(const ShellRecorder&) = delete;
  ShellRecorder& operator=(const ShellRecorder&) = delete;
  const std::vector<ShellCall>& calls() const;
  // The calls of one kind, in order.
  std::vector<ShellCall> of(ShellCallKind kind) const;
  void clear();
  // The far pointer that the recorded str gives for a text: recognisable,
  // never read.
  static far_ptr str_text(int16_t group, int16_t index);
};

}  // namespace kit
