// The chain's real flight program (kit_release_chain.h): its row in the
// release's program table, its file, and its main routine.
#include "kit/kit_release_chain.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "core/codeptr.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/kv_main.h"
#include "dos/kv_shell_services.h"
#include "dos/mouse.h"
#include "flight/alerts.h"
#include "flight/pointer_input.h"
#include "flight/result_record.h"
#include "flight/sim_runtime.h"
#include "flight/vcr_session.h"
#include "gfx/gfx_driver.h"
#include "kit/kit.h"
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
// The alert's items (22 bytes each; 0 the frame, the buttons from 2); the
// mouse's left button; more polls than this in one question: its button
// was missed.
constexpr uint32_t RCH_ITEM_BYTES = 22;
constexpr int RCH_MOUSE_LEFT = 1, RCH_PROMPT_POLLS = 50;

// Every plane of the running flight's list.
template <class F>
void rch_planes(F&& f) {
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  for (uint16_t i = 0; i < ds_rd16(KV_PLANE_COUNT); ++i) f(ds_rd16(static_cast<uint16_t>(list + 2 * i)));
}

// The planes' sides and altitudes as the flight loop begins; their
// altitudes and the drawn page as the end prompt opens.
void rch_at_flight_loop(ReleaseChainFlown& out) {
  out.sides.clear();
  out.alt_at_start.clear();
  rch_planes([&out](uint16_t p) {
    out.sides.push_back(ds_rd8(static_cast<uint16_t>(p + OBJ_SIDE)));
    out.alt_at_start.push_back(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT))));
  });
}

void rch_at_end_prompt(ReleaseChainFlown& out, bool draw) {
  if (draw) out.page = page_pixels(blk16(DRV_PAGE_BACK));
  out.alt_at_end.clear();
  rch_planes([&out](uint16_t p) { out.alt_at_end.push_back(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT)))); });
}

void rch_library_image() {
  for (uint16_t code = 0; code <= 88; ++code)
    ds_wr8(static_cast<uint16_t>(layout_var(G_UdosErrorToSV) + code), static_cast<uint8_t>(dos_sv(code)));
  ds_wr16(layout_var(G_Ufmode), RCH_FMODE);
  ds_wr16(layout_var(G_UnotUmask), RCH_NOT_UMASK);
  kv_stdio_start();
}

}  // namespace

Bytes release_chain_script(const Bytes& mission) {
  Bytes b = mission;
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
  if (keyed_) setenv_for_test("VRNH_KEYS", nullptr);  // a later chain's host reads no keys of this one
  g_rch_flight = nullptr;
  progs = saved_;
}

void ReleaseChainFlight::keys(const std::vector<FlightKey>& keys, const FlightClock& clock) {
  keyed_ = true;
  keys_text_ = vrnh_keys_text(keys, clock);
  setenv_for_test("VRNH_KEYS", keys_text_.empty() ? nullptr : keys_text_.c_str());
}

void ReleaseChainFlight::keyed_polls(ReleaseMission& m, ReleaseChainFlown& out, bool draw) {
  SeamRecorder& r = m.rec();
  for (const char* n : {"input_init", "timer_install", "timer_add", "input_poll"}) r.pass(n);
  frame_ticks_.clear();
  auto flying = std::make_shared<bool>(false), prompt = std::make_shared<bool>(false);
  // The question being answered (the mission kit's count) and its polls.
  auto question = std::make_shared<int>(0), question_polls = std::make_shared<int>(0);
  r.on("flight_loop", [this, &out, flying] {
    *flying = true;
    if (probe_) {
      first_poll_tick_ = host_test_ticks_run();
      throw Fatal("release chain: probe at the first poll");
    }
    rch_at_flight_loop(out);
  });
  r.on("end_prompt", [&out, prompt, draw] {
    *prompt = true;
    rch_at_end_prompt(out, draw);
  });
  r.on("input_poll", [this, &m, &out, flying, prompt, question, question_polls] {
    ++out.polls;
    if (!*flying) return;
    if (!*prompt) {
      frame_ticks_.push_back(host_test_ticks_run());
      return;
    }
    // The end prompt and the results boxes after it: the mouse on the
    // button the mission kit's pilot answers, pressed at the question's
    // first poll and released at the next.
    if (m.questions() != *question) {
      *question = m.questions();
      *question_polls = 0;
    }
    auto item = [](int i, uint32_t off) {
      return static_cast<int16_t>(far_rd16(far_add(ALERT_ITEMS, RCH_ITEM_BYTES * static_cast<uint32_t>(i) + off)));
    };
    // The mouse is on by the control record the programs share.
    const int button = m.answer_item();
    const int x = item(0, 0) + item(button, 0) + item(button, 4) / 2;
    const int y = item(0, 2) + item(button, 2) + 6;
    if (++*question_polls > RCH_PROMPT_POLLS)
      throw Fatal("release chain: the end prompt or the results box did not end");
    int33_host_event(x, y, *question_polls == 1 ? RCH_MOUSE_LEFT : 0);
  });
}

int ReleaseChainFlight::main(int argc, uint16_t argv) {
  ReleaseMissionSpec s = setup_;
  s.running_dir = &game_.dir();
  if (s.script.empty()) {
    if (!has_file(game_.dir(), LMR_SCRIPT)) throw std::runtime_error("release chain: the shell wrote no mission script");
    s.script = file_bytes(game_.dir(), LMR_SCRIPT);
  }
  const bool keyed = keyed_ || probe_;
  // The flight program's own start-up, devices and drawing on the
  // release's volume.
  s.real_startup = true;
  s.draw = true;
  // The mission kit, made in the program below; `prepare` runs last of
  // the plantings before the main routine (after the start-up's image).
  auto m_at = std::make_shared<ReleaseMission*>(nullptr);
  // The flight program's own names of the files the shell shares with it
  // (each program's names are its own data; the kit gives both the same),
  // and its launch modes' actions.
  const std::function<void()> then = setup_.before;
  s.before = [this, then, handoff = handoff_, keyed, m_at, script = s.script] {
    put_kv_text(KV_SIM_IN_NAME, handoff);
    put_kv_text(KV_SIMIN_NAME, handoff);
    put_kv_text(KV_RESULT_FILE_NAME, LMK_RESULT_FILE);
    plant_vcr_actions(RCH_LAUNCH_ACTIONS);
    if (keyed) {
      // The image's input data; paced frames.
      plant_release_key_data();
      ds_wr16(KV_TIMING_SWITCH, 0);
    }
    if (then) then();
    if (prepare) prepare(**m_at, script);
  };
  // The run-time library's image as the mission kit's own machine has it
  // (its file table, modes and DOS error map), before the kit's loaders
  // open files.
  rch_library_image();
  flown_.emplace_back();
  ReleaseChainFlown& out = flown_.back();
  out.script = s.script;
  // The mission kit lives as long as the program: its layouts and seams
  // are given back as the program's exit unwinds, before the shell runs.
  auto m = std::make_unique<ReleaseMission>(s);
  *m_at = m.get();
  // On keys: the keyboard handler's tables placed in the mission's
  // program (their layout given back before the mission kit's), the mouse
  // library's handler at its synthetic address, the real input routines.
  std::unique_ptr<ReleaseKeyTables> key_tables;
  if (keyed) {
    key_tables = std::make_unique<ReleaseKeyTables>(m->f().prog());
    codeptr_register(PROG_KV, prog_layout->fn_far[F_mouse_event_handler], codeptr_thunk<mouse_event_handler>);
    keyed_polls(*m, out, s.draw);
  } else {
    m->rec().on("flight_loop", [&out] { rch_at_flight_loop(out); });
    m->rec().on("end_prompt", [&out, draw = s.draw] { rch_at_end_prompt(out, draw); });
  }
  struct Keep {
    ReleaseMission& m;
    ReleaseChainFlown& out;
    std::unique_ptr<ReleaseKeyTables>& tables;
    bool keyed;
    ~Keep() {
      out.log = m.rec().log();
      if (!keyed) out.polls = m.polls();
      out.played = m.played();
      out.heap_bytes = m.heap_room().bytes;
      tables.reset();
    }
  } keep{*m, out, key_tables, keyed};
  return m->main(argc, argv);
}

}  // namespace kit
