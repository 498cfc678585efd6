// The chain's real flight program (kit_release_chain.h): its row in the
// release's program table, its file, and its main routine.
#include "kit/kit_release_chain.h"

#include <stdexcept>
#include <utility>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/kv_main.h"
#include "flight/result_record.h"
#include "flight/vcr_session.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dos.h"
#include "kit/kit_gfx.h"
#include "kit/kit_layout.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_pages.h"
#include "kit/kit_seam.h"
#include "kit/kit_stdlib.h"
#include "kit/kit_synth.h"
#include "kit/kit_vcr_session.h"
#include "sim/object_rec.h"

namespace kit {

namespace {

ReleaseChainFlight* g_rch_flight = nullptr;

int rch_main(int argc, uint16_t argv) {
  if (!g_rch_flight) throw std::logic_error("release chain: no flight program kit");
  return g_rch_flight->main(argc, argv);
}

constexpr uint16_t RCH_SHELL_SCRIPT_VERSION = 4;
// The library's default file mode (text) and permission mask of the
// mission kit's machine (kit_stdlib.h).
constexpr uint16_t RCH_FMODE = 0x4000, RCH_NOT_UMASK = 0xFFFF;

// Every plane of the running flight's list.
template <class F>
void rch_planes(F&& f) {
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  for (uint16_t i = 0; i < ds_rd16(KV_PLANE_COUNT); ++i) f(ds_rd16(static_cast<uint16_t>(list + 2 * i)));
}

void rch_library_image() {
  for (uint16_t code = 0; code <= 88; ++code)
    ds_wr8(static_cast<uint16_t>(layout_var(G_UdosErrorToSV) + code), static_cast<uint8_t>(dos_sv(code)));
  ds_wr16(layout_var(G_Ufmode), RCH_FMODE);
  ds_wr16(layout_var(G_UnotUmask), RCH_NOT_UMASK);
  kv_stdio_start();
}

}  // namespace

Bytes release_chain_script() {
  Bytes b = release_mission_script();
  b.at(0) = static_cast<uint8_t>(RCH_SHELL_SCRIPT_VERSION);
  b.at(1) = 0;
  return b;
}

KvMainSpec release_chain_game() {
  KvMainSpec s;
  s.real_flight = true;
  return s;
}

ReleaseChainFlight::ReleaseChainFlight(ReleaseGame& g, ReleaseMissionSpec setup, std::string handoff)
    : game_(g), setup_(std::move(setup)), handoff_(std::move(handoff)), saved_(progs) {
  if (g_rch_flight) throw std::logic_error("release chain: one flight program kit at a time");
  // The session's name of the file has the room up to its write mode.
  if (handoff_.size() + 1 > KV_SIMIN_MODE - KV_SIMIN_NAME)
    throw std::invalid_argument("release chain: the hand-off file's name " + handoff_ + " is too long for the image");
  // The mission kit's own program: its layout, and its data segment where
  // the mission kit's machine has it, so that the program block covers the
  // same fixed addresses; the same file form as the release's flight row.
  layout_ = make_layout(synth_flight_spec(PROG_KV).layout);
  std::copy(progs, progs + PROG_COUNT, rows_);
  program_desc r = rtl_runner_row(PROG_KV, layout_.get(), rch_main);
  const uint32_t ds_bytes = r.image_size - uint32_t{r.dgroup_para} * 16;
  r.dgroup_para = static_cast<uint16_t>(SYNTH_DGROUP - SEG_LOAD);
  r.image_size = uint32_t{r.dgroup_para} * 16 + ds_bytes;
  rows_[PROG_KV - 1] = r;
  kv_mains_file_write(game_.dir(), r);
  progs = rows_;
  g_rch_flight = this;
}

ReleaseChainFlight::~ReleaseChainFlight() {
  g_rch_flight = nullptr;
  progs = saved_;
}

int ReleaseChainFlight::main(int argc, uint16_t argv) {
  ReleaseMissionSpec s = setup_;
  s.running_dir = &game_.dir();
  if (s.script.empty()) {
    if (!has_file(game_.dir(), LMR_SCRIPT)) throw std::runtime_error("release chain: the shell wrote no mission script");
    s.script = file_bytes(game_.dir(), LMR_SCRIPT);
  }
  // The flight program's own names of the files the shell shares with it
  // (each program's names are its own data; the kit gives both the same),
  // and its launch modes' actions.
  const std::function<void()> then = setup_.before;
  s.before = [then, handoff = handoff_] {
    put_kv_text(KV_SIM_IN_NAME, handoff);
    put_kv_text(KV_SIMIN_NAME, handoff);
    put_kv_text(KV_RESULT_FILE_NAME, LMK_RESULT_FILE);
    plant_vcr_actions(RCH_LAUNCH_ACTIONS);
    if (then) then();
  };
  // The run-time library's image as the mission kit's own machine has it
  // (its file table, modes and DOS error map), before the kit's loaders
  // open files.
  rch_library_image();
  flown_.emplace_back();
  flown_.back().script = s.script;
  // The mission kit lives as long as the program: its layouts and seams
  // are given back as the program's exit unwinds, before the shell runs.
  auto m = std::make_unique<ReleaseMission>(s);
  ReleaseChainFlown& out = flown_.back();
  m->rec().on("flight_loop", [&out] {
    out.sides.clear();
    out.alt_at_start.clear();
    rch_planes([&out](uint16_t p) {
      out.sides.push_back(ds_rd8(static_cast<uint16_t>(p + OBJ_SIDE)));
      out.alt_at_start.push_back(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT))));
    });
  });
  m->rec().on("end_prompt", [&out, draw = s.draw] {
    if (draw) out.page = page_pixels(blk16(DRV_PAGE_BACK));
    out.alt_at_end.clear();
    rch_planes([&out](uint16_t p) { out.alt_at_end.push_back(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT)))); });
  });
  struct Keep {
    ReleaseMission& m;
    ReleaseChainFlown& out;
    ~Keep() {
      out.log = m.rec().log();
      out.polls = m.polls();
      out.played = m.played();
    }
  } keep{*m, out};
  return m->main(argc, argv);
}

}  // namespace kit
