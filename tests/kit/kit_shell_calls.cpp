/*
 * Swaps the simulation's table of shell calls for functions that append their kind and arguments
 * to one list. That list belongs to the file, not to a ShellRecorder: the object installs the
 * functions, reads the list and resets the table at its end. So only one recorder may live at a
 * time, as a second would empty the list of the first.
 */
#include "kit/kit_shell_calls.h"

#include "sim/shell_calls.h"

namespace kit {

namespace {

std::vector<ShellCall> g_shell_calls;

void add_shell_call(ShellCallKind k, std::vector<int64_t> args) { g_shell_calls.push_back({k, std::move(args)}); }

far_ptr rec_str(int16_t group, int16_t index) {
  add_shell_call(ShellCallKind::Str, {group, index});
  return ShellRecorder::str_text(group, index);
}
void rec_msg_show(far_ptr text, int16_t priority, far_ptr text2) {
  add_shell_call(ShellCallKind::MsgShow, {text, priority, text2});
}
void rec_guns_jammed() { add_shell_call(ShellCallKind::GunsJammed, {}); }
void rec_wcam_note_weapon(far_ptr item) { add_shell_call(ShellCallKind::WcamNoteWeapon, {item}); }
void rec_kill_credit(uint16_t shooter, uint16_t victim, int16_t weapon_class, int16_t weapon_type, int16_t zero,
                     int16_t destroyed) {
  add_shell_call(ShellCallKind::KillCredit, {shooter, victim, weapon_class, weapon_type, zero, destroyed});
}
void rec_target_credit(uint16_t shooter, far_ptr object, far_ptr block_index, int16_t weapon_class,
                       int16_t weapon_type, int16_t damage, int16_t destroyed) {
  add_shell_call(ShellCallKind::TargetCredit, {shooter, object, block_index, weapon_class, weapon_type, damage, destroyed});
}

}  // namespace

ShellRecorder::ShellRecorder() {
  g_shell_calls.clear();
  // The entries are matched by position, so their order must stay that of the table's members.
  shell_calls() = {rec_str, rec_msg_show, rec_guns_jammed, rec_wcam_note_weapon, rec_kill_credit, rec_target_credit};
}

ShellRecorder::~ShellRecorder() {
  shell_calls_reset();
  g_shell_calls.clear();
}

// This is the live list: later calls show up in it, and clear() or a new recorder empties it.
const std::vector<ShellCall>& ShellRecorder::calls() const { return g_shell_calls; }

std::vector<ShellCall> ShellRecorder::of(ShellCallKind kind) const {
  std::vector<ShellCall> r;
  for (const ShellCall& c : g_shell_calls)
    if (c.kind == kind) r.push_back(c);
  return r;
}

void ShellRecorder::clear() { g_shell_calls.clear(); }

// Each pair of group and index gets a pointer of its own: group 2, index 5 gives make_far(7002h,
// 5).
far_ptr ShellRecorder::str_text(int16_t group, int16_t index) {
  return make_far(static_cast<uint16_t>(0x7000 + group), static_cast<uint16_t>(index));
}

}  // namespace kit
