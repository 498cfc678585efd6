// The table of the shell's routines that later modules bring.
#include "shell/stand_ins.h"

#include "core/host/host.h"

namespace {

shell_stand_ins g_stand_ins;

}  // namespace

shell_stand_ins shell_stand_ins_set(const shell_stand_ins& table) {
  const shell_stand_ins old = g_stand_ins;
  g_stand_ins = table;
  return old;
}

void shell_snapshot() {
  if (!g_stand_ins.snapshot) host_fatal("snapshot is not ported");
  g_stand_ins.snapshot();
}
