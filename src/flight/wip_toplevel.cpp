// Temporary stand-ins of the mission life cycle (see wip_toplevel.h).
#include <string>

#include "core/host/host.h"
#include "flight/sim_runtime.h"
#include "flight/wip_toplevel.h"

// Turns each life-cycle call into one line of text for the hook, through a single helper that
// stops the game while the hook is null.
void (*wip_life_hook)(const std::string& call) = nullptr;

namespace {

void life_call(const char* name, const std::string& args = "") {
  if (!wip_life_hook) host_fatal("%s is not ported", name);
  wip_life_hook(args.empty() ? std::string(name) : std::string(name) + " " + args);
}

}  // namespace

// Script 00010002h with length 16 reports "kv_mission_load 65538 16".
void kv_mission_load(far_ptr script, uint16_t length) {
  life_call("kv_mission_load", std::to_string(script) + " " + std::to_string(length));
}
void mission_start() { life_call("mission_start"); }
void mission_end() { life_call("mission_end"); }
void mission_unload() { life_call("mission_unload"); }
