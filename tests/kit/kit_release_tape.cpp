// The tape leg of the synthetic release (kit_release_tape.h).
#include "kit/kit_release_tape.h"

#include <stdexcept>

#include "campaign/handoff_files.h"
#include "campaign/script_writer.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit_lm.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_shell.h"
#include "shell/mainmenu.h"

namespace kit {

namespace {

// Platform keys (USB usages) of the keys the leg presses.
constexpr int RTP_TAB = 43, RTP_ENTER = 40, RTP_ALT = 226, RTP_Q = 20, RTP_Y = 28;
constexpr uint16_t RTP_SIM_IN_BYTES = 13;
// The shell's keyboard-navigation switch (u8).
constexpr uint16_t RTP_NAV_ON_AT = 0x2035;

ReleaseMenuShell* g_rtp_shell = nullptr;

}  // namespace

struct ReleaseMenuShell::Impl {
  ReleaseGame& g;
  shell_services saved;
  std::unique_ptr<MainMenuKit> menu;
  std::unique_ptr<ShellRig> rig;
  std::function<void(unsigned)> outer_at_pump;
  struct Key {
    unsigned pump;
    int usage;
    bool down;
  };
  std::vector<Key> keys;
  explicit Impl(ReleaseGame& game) : g(game) {}
};

ReleaseMenuShell::ReleaseMenuShell(ReleaseGame& g) : impl_(std::make_unique<Impl>(g)) {
  if (g_rtp_shell) throw std::logic_error("release menu shell: one at a time");
  g_rtp_shell = this;
  impl_->saved = shell_services_set({});
  shell_services t = impl_->saved;
  t.main_menu = main_menu;
  t.sim_in_build_write = [] {
    lm_sim_in_build_write();
    if (!g_rtp_shell) return;
    g_rtp_shell->handoff_.clear();
    const uint16_t rec = layout_var(G_sim_in);
    for (uint16_t i = 0; i < RTP_SIM_IN_BYTES; ++i) g_rtp_shell->handoff_.push_back(ds_rd8(static_cast<uint16_t>(rec + i)));
  };
  shell_services_set(t);

  g.on_shell_start = [this] {
    Impl& m = *impl_;
    gates_.push_back(lin_rd16(MM_GATE));
    // A new start of the shell's program: what the last start planted is
    // gone with its image.
    m.menu.reset();
    m.rig.reset();
    m.rig = std::make_unique<ShellRig>(m.g.dir());
    m.menu = std::make_unique<MainMenuKit>(*m.rig);
    m.rig->lm().put(LM_SIM_IN_WRITE_NAME, std::string(KVK_SIM_IN) + '\0');
    // The image's keyboard navigation between hotspots: on.
    ds_wr8(RTP_NAV_ON_AT, 1);
    if (on_start) on_start();
  };
  impl_->outer_at_pump = g.at_pump;
  g.at_pump = [this](unsigned n) {
    if (impl_->outer_at_pump) impl_->outer_at_pump(n);
    for (const Impl::Key& k : impl_->keys)
      if (k.pump == n) host_test_push_key(k.usage, k.down, false, 0);
  };
}

ReleaseMenuShell::~ReleaseMenuShell() {
  impl_->g.at_pump = impl_->outer_at_pump;
  impl_->g.on_shell_start = nullptr;
  impl_->menu.reset();
  impl_->rig.reset();
  shell_services_set(impl_->saved);
  g_rtp_shell = nullptr;
}

unsigned ReleaseMenuShell::press_button_by_tabs(unsigned at, int tabs) {
  for (int i = 0; i < tabs; ++i, at += 4) {
    impl_->keys.push_back({at, RTP_TAB, true});
    impl_->keys.push_back({at + 2, RTP_TAB, false});
  }
  impl_->keys.push_back({at, RTP_ENTER, true});
  impl_->keys.push_back({at + 2, RTP_ENTER, false});
  return at + 3;
}

unsigned ReleaseMenuShell::quit_at(unsigned at) {
  for (const Impl::Key& k : {Impl::Key{at, RTP_ALT, true}, Impl::Key{at + 2, RTP_Q, true},
                             Impl::Key{at + 4, RTP_Q, false}, Impl::Key{at + 6, RTP_ALT, false},
                             Impl::Key{at + 30, RTP_Y, true}, Impl::Key{at + 32, RTP_Y, false}})
    impl_->keys.push_back(k);
  return at + 30;
}

}  // namespace kit
