// Kit for the flight program's top level: the data-files game with the
// session's image values planted (module names, the launch-mode action
// table, the hand-off file's name and write mode, the mission script's name
// pointer, the panel's box name and kind), a log of the mission life
// cycle's four routines merged into a seam recorder's log in call order,
// and the session's boxes answered in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_data_files.h"
#include "kit/kit_seam.h"

namespace kit {

// The planted texts.
inline constexpr const char* VCR_SESSION_MODULE_NAME = "VSS";  // module of the session
inline constexpr const char* VCR_SIMIN_MODULE_NAME = "VSI";    // module of the hand-off record
inline constexpr const char* VCR_SCRIPT_MODULE_NAME = "VSC";   // module of the script image
inline constexpr const char* VCR_SIMIN_FILE = "HO.REC";        // six characters fit the image's place
inline constexpr const char* VCR_SCRIPT_FILE = "MS.DAT";

// The session's image values (module names, the hand-off file's name and
// write mode, the panel's box name and kind) planted in the running flight
// program; the action of each launch mode from 0 on.
void plant_vcr_image();
void plant_vcr_actions(const std::vector<uint8_t>& table);
// The mission script's name pointer at the image's place, to
// VCR_SCRIPT_FILE planted in the program.
void plant_vcr_script_name(SynthProgram& p);

class VcrGame : public DataFilesGame {
 public:
  VcrGame();
  // The action of each launch mode from 0 on.
  void actions(const std::vector<uint8_t>& table);
  // The hand-off file of the game folder holding the record.
  void simin(const std::string& bytes) { write(VCR_SIMIN_FILE, bytes); }
};

// The tape side as the top level sees it through the seam: the temporary
// tape's name planted (kit_vcr_session's TAPE_TMP), tape_tmp_name answering
// it and tape_path answering the name it is given (tapes lie in the game
// folder). Needs the game of the recorder's test.
inline constexpr const char* VCR_TMP_TAPE = "TMP.TAP";
uint16_t seam_tapes_in_folder(SeamRecorder& rec);

// Each alert_modal through the recorder (a results box, a question) takes
// the next of answers, after noted ran; a box past them ends the run by
// name ("box N has no answer"), where a default answer could fly again
// without end.
void answer_boxes(SeamRecorder& rec, std::vector<int64_t>& answers, std::function<void()> noted = {});

// A 13-byte hand-off record: byte i = base + i, byte 7 given.
std::string simin_record(uint8_t base, uint8_t byte7);

// The recorder's log read for the session's steps: the mission's life
// cycle (kv_mission_load, mission_start, mission_end, mission_unload) is
// logged among them, since the top level reaches it through the table too.
class LifeCycleLog {
 public:
  explicit LifeCycleLog(const SeamRecorder& rec);
  std::vector<std::string> log() const;
  // The first word of every line of log() whose first word is among names.
  std::vector<std::string> names(const std::vector<std::string>& among) const;

 private:
  const SeamRecorder& rec_;
};

}  // namespace kit
