// The top level's game and the life-cycle log of kit_vcr_session.h.
#include "kit/kit_vcr_session.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "kit/kit_mains_kv.h"

namespace kit {

namespace {

// The image's places (the system's constants are not used, so that a
// wrong one shows).
constexpr uint32_t KVS_SESSION_MODULE = 0x3AD6'0000, KVS_SIMIN_MODULE = 0x3AD4'0000;
constexpr uint32_t KVS_SCRIPT_MODULE = 0x3B4C'0000;
constexpr uint16_t KVS_ACTIONS_AT = 0x093C, KVS_SIMIN_NAME_AT = 0x0932, KVS_SIMIN_MODE_AT = 0x0939;
constexpr uint16_t KVS_SCRIPT_NAME_PTR = 0x0534, KVS_BOX_NAME_AT = 0x060A, KVS_BOX_KIND_AT = 0x05C0;
constexpr uint16_t KVS_TMP_TAPE_AT = 0x0B74;

}  // namespace

// The hand-off name's place is tight: six characters and the ending zero fill 0x0932 to 0x0938,
// and the write mode starts at 0x0939. A longer name would lose its end to the mode planted after
// it.
void plant_vcr_image() {
  put_kv_far_text(KVS_SESSION_MODULE, VCR_SESSION_MODULE_NAME);
  put_kv_far_text(KVS_SIMIN_MODULE, VCR_SIMIN_MODULE_NAME);
  put_kv_far_text(KVS_SCRIPT_MODULE, VCR_SCRIPT_MODULE_NAME);
  put_kv_text(KVS_SIMIN_NAME_AT, VCR_SIMIN_FILE);
  put_kv_text(KVS_SIMIN_MODE_AT, "wb");
  put_kv_text(KVS_BOX_NAME_AT, "PANEL");
  put_kv_text(KVS_BOX_KIND_AT, "BOX");
}

// One byte per launch mode, so mode 3 lies at 0x093F; modes past the table's end keep what was
// there.
void plant_vcr_actions(const std::vector<uint8_t>& table) {
  for (size_t i = 0; i < table.size(); ++i) ds_wr8(static_cast<uint16_t>(KVS_ACTIONS_AT + i), table[i]);
}

void plant_vcr_script_name(SynthProgram& p) { ds_wr16(KVS_SCRIPT_NAME_PTR, p.plant_str(VCR_SCRIPT_FILE)); }

VcrGame::VcrGame() {
  plant_vcr_image();
  plant_vcr_script_name(f().prog());
}

void VcrGame::actions(const std::vector<uint8_t>& table) { plant_vcr_actions(table); }

uint16_t seam_tapes_in_folder(SeamRecorder& rec) {
  put_kv_text(KVS_TMP_TAPE_AT, VCR_TMP_TAPE);
  rec.result("tape_tmp_name", KVS_TMP_TAPE_AT);
  // The call's own log line must already be the last one when this runs. The number after its
  // first space is the name's offset: "tape_path 2932" answers 2932, which is 0x0B74.
  rec.on("tape_path", [&rec] {
    const std::string& line = rec.log().back();
    rec.result("tape_path", std::stoll(line.substr(line.find(' ') + 1)));
  });
  return KVS_TMP_TAPE_AT;
}

// Answers are removed from the caller's vector as they are used, so it must outlive the hook.
// Since noted runs before the check for an empty list, it can still supply the answer.
void answer_boxes(SeamRecorder& rec, std::vector<int64_t>& answers, std::function<void()> noted) {
  rec.on("alert_modal", [&rec, &answers, noted = std::move(noted)] {
    if (noted) noted();
    if (answers.empty()) host_fatal("box %zu has no answer", rec.of("alert_modal").size());
    rec.result("alert_modal", answers.front());
    answers.erase(answers.begin());
  });
}

// The sum wraps at 256: with base 250, byte 5 is 255, byte 6 is 0 and byte 8 is 2.
std::string simin_record(uint8_t base, uint8_t byte7) {
  std::string r;
  for (int i = 0; i < 13; ++i) r += static_cast<char>(i == 7 ? byte7 : static_cast<uint8_t>(base + i));
  return r;
}

// Keeps a reference, so the recorder must outlive this object and later calls show up in log().
LifeCycleLog::LifeCycleLog(const SeamRecorder& rec) : rec_(rec) {}

std::vector<std::string> LifeCycleLog::log() const { return rec_.log(); }

std::vector<std::string> LifeCycleLog::names(const std::vector<std::string>& among) const {
  std::vector<std::string> out;
  for (const std::string& line : log()) {
    const std::string name = line.substr(0, line.find(' '));
    if (std::find(among.begin(), among.end(), name) != among.end()) out.push_back(name);
  }
  return out;
}

}  // namespace kit
