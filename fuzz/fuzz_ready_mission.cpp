// Fuzz target: any bytes as a ready-made mission file, loaded with parsing
// (both passes and the model made by load_finish). The input is the file.
//
// The load either stops cleanly (a report through host_fatal that names the
// loader's routine, or the near heap's refusal) or gives a model inside its
// limits: at most four flights a side with one to four planes each, at most
// three ship groups of one to eight ships, at most six places, the player's
// plane in side 0 slot 0, and every waypoint block a block of the near
// heap. An accepted file is then copied by mission_write_script byte for
// byte; load_free and lm_mission_free_1f06 give their blocks back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/ready_missions.h"
#include "common.h"
#include "core/mem.h"
#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/lib_calls.h"
#include "dos/rtl_file.h"
#include "kit/kit_lm_ready.h"
#include "shell_files.h"
#include "shell_tables.h"

namespace {

using namespace shellfiles;

constexpr uint16_t NAME_AT = 0x0400;
constexpr char NAME[] = "RM.DAT";
std::vector<uint8_t> written;

}  // namespace

// ---- What the shell's other parts would supply ---------------------------------
file_replace_result file_replace_write(uint16_t name, uint16_t, std::initializer_list<file_part> parts) {
  fuzz_check(ds_str(name) == kit::LMR_SCRIPT, "only the script is written");
  for (const file_part& p : parts)
    for (uint32_t i = 0; i < p.bytes; ++i) written.push_back(ds_rd8(static_cast<uint16_t>(p.data + i)));
  return file_replace_result::done;
}
std::string dos_path_copy(uint16_t near_path) { return ds_str(near_path); }
uint16_t lib_realloc(uint16_t n) {
  using namespace shelltables;
  return static_cast<uint16_t>(take(near_next, NEAR_TO, n, seg_lin(DGROUP, 0)));
}
void lib_free(uint16_t p) { xfree(p); }
uint16_t memzero(uint16_t p, uint16_t n) {
  std::memset(mem_range(seg_lin(shelltables::DGROUP, p), n), 0, n);
  return p;
}
// The model's reset as the set-up does it (no quota table here).
void mission_reset() {
  std::memset(mem_range(seg_lin(shelltables::DGROUP, LM_GEN_STATE), LM_GEN_STATE_BYTES), 0, LM_GEN_STATE_BYTES);
  ds_wr8(mm_header(MH_AREA), 255);
}

// ---- The target -------------------------------------------------------------------
namespace {

void enter() {
  cur_dgroup = shelltables::DGROUP;
  dg_sp = 0;
  std::memset(mem_range(seg_lin(cur_dgroup, 0), 0x10000), 0, 0x10000);
  kit::plant_lm_ready();
  for (size_t i = 0; i <= std::strlen(NAME); ++i) ds_wr8(static_cast<uint16_t>(NAME_AT + i), static_cast<uint8_t>(NAME[i]));
  reset();
  shelltables::reset_heaps();
  written.clear();
}

bool near_block(uint16_t p, uint32_t n) { return shelltables::in_block(seg_lin(shelltables::DGROUP, p), n); }

void check_model() {
  for (int side = 0; side < MM_SIDES; ++side) {
    const auto flights = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side)));
    fuzz_check(flights >= 0 && flights <= MM_SLOTS, "at most four flights a side");
    for (int s = 0; s < flights; ++s) {
      const uint16_t f = mm_flight(side, s);
      const auto planes = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(f + FS_PLANES)));
      fuzz_check(planes >= 1 && planes <= MM_PLANES, "one to four planes");
      const auto wps = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(f + FS_WAYPOINTS)));
      const uint16_t p = ds_rd16(static_cast<uint16_t>(f + FS_WP_PTR));
      fuzz_check(wps <= 0 ? p == 0 : near_block(p, 12u * static_cast<uint32_t>(wps)), "a flight's waypoint block");
    }
  }
  const auto groups = static_cast<int16_t>(ds_rd16(LM_SHIP_GROUP_COUNT));
  fuzz_check(groups >= 0 && groups <= MM_SHIP_GROUPS, "at most three ship groups");
  for (int g = 0; g < groups; ++g) {
    const auto ships = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(mm_ship_group(g) + SG_SHIPS)));
    fuzz_check(ships >= 1 && ships <= MM_SHIPS_MAX, "one to eight ships");
  }
  const auto places = static_cast<int16_t>(ds_rd16(LM_PLACE_COUNT));
  fuzz_check(places >= 0 && places <= MM_PLACES, "at most six places");
  bool player = false;
  const uint16_t lead = mm_flight(0, 0);
  for (int i = 0; i < ds_rd16(static_cast<uint16_t>(lead + FS_PLANES)); ++i)
    player = player || ds_rd8(static_cast<uint16_t>(lead + FS_SKILLS + i)) == SKILL_PLAYER;
  fuzz_check(ds_rd16(LM_FLIGHT_COUNTS) >= 1 && player, "the player flies in side 0 slot 0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xF000) return 0;
  enter();
  files[NAME] = std::vector<uint8_t>(data, data + size);
  fuzz_fatal_throws = true;
  try {
    lm_mission_load(NAME_AT, 1);
  } catch (const fuzz_fatal& f) {
    const std::string& m = f.message;
    fuzz_check(m.rfind("lm_mission_load:", 0) == 0 || m.rfind("load_finish:", 0) == 0 ||
                   m.rfind("resolve_wp:", 0) == 0 || m.rfind("find_group:", 0) == 0 || m.rfind("mr_skip:", 0) == 0,
               "a stop names the loader's routine");
    return 0;
  } catch (const shelltables::refused&) {
    return 0;  // the near heap's refusal
  }
  fuzz_fatal_throws = false;
  fuzz_check(opened.empty(), "the file is closed");
  check_model();
  mission_write_script();
  fuzz_check(written == files[NAME], "the copy is the file byte for byte");
  load_free();
  lm_mission_free_1f06();
  return 0;
}

void fuzz_write_seeds(const std::string& dir) {
  const kit::ReadyMission sample = kit::ready_sample();
  fuzz_write_seed(dir, "sample", "", fuzz_view(kit::ready_bytes(sample)));
  kit::ReadyMission bare = sample;
  bare.order = {0, 7, 1, 2, 4, 5};
  fuzz_write_seed(dir, "no_texts", "", fuzz_view(kit::ready_bytes(bare)));
  kit::ReadyMission obj = sample;
  obj.obj3_wps = {0, -1};
  obj.waypoints[1] = {.kind = 4, .message = 255, .index = 0};
  fuzz_write_seed(dir, "section3", "", fuzz_view(kit::ready_bytes(obj)));
}
