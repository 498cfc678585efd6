// Kit for the player's tape files: a tape game (kit_tape.h) with the tape
// list's image texts planted (list file name and modes, patterns, the
// reserved names, the character class table, the editor's keys and
// maximum, the replacement edit texts, the demo list's name), and tape
// folders written by the kit's own tape writer: finished tapes of version
// 18, tapes of another version, unfinished and truncated ones, and files
// whose host names are longer than DOS names; a player in the middle of an
// edited re-recording on the real codec; and the top level over the real
// codec, its player side (pick, load, play) run for real too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_tape.h"

namespace kit {

// The texts planted at the image's places.
inline constexpr const char* TL_LIST_FILE = "TAPES.LST";
inline constexpr const char* TL_DEMO_FILE = "DEMO.LST";
inline constexpr const char* TL_TAPE_EXT = "TAP";
inline constexpr const char* TL_PATTERN = "*.TAP";
// Reserved names: four plain ones, two followed by a digit.
inline constexpr const char* TL_RESERVED[4] = {"CON", "AUX", "PRN", "NUL"};
inline constexpr const char* TL_RESERVED_NUMBERED[2] = {"COM", "LPT"};
// Replacement edit texts.
inline constexpr const char* TL_EDIT_MARKED = "?MARK";
inline constexpr const char* TL_EDIT_NO_FILE = "?NONE";
inline constexpr const char* TL_EDIT_RESERVED = "?RSVD";
// The assertion reports' module names.
inline constexpr const char* TL_MODULE_LIST = "TLF";
inline constexpr const char* TL_MODULE_VERSION = "TVR";
inline constexpr const char* TL_MODULE_DEMO = "DMO";
inline constexpr const char* TL_MODULE_COMMIT = "TCC";
// Editor keys: the six control scan codes and ten silent ones.
inline constexpr uint8_t TL_CONTROL_KEYS[6] = {14, 75, 77, 83, 28, 1};
inline constexpr uint8_t TL_SILENT_KEYS[10] = {15, 59, 60, 61, 62, 63, 64, 65, 66, 67};

// What a tape file of a folder is.
enum class TapeKind { playable, other_version, unfinished, truncated };
struct TapeFile {
  std::string name;  // the host file name
  TapeKind kind = TapeKind::playable;
  uint32_t frames = 3;  // controls records of a playable tape
};
// The file's bytes for the kind.
std::string tape_of_kind(const TapeFile& t);

// Plants the texts above (and the editor's maximum) into a tape game.
void plant_tape_list_texts(TapeGame& g, int16_t edit_max = 10);
// The same into a running flight program adopted by `p`.
void plant_tape_list_texts(SynthProgram& p, int16_t edit_max = 10);

class TapeListGame : public TapeGame {
 public:
  explicit TapeListGame(int16_t edit_max = 10);
  // Writes the tapes into the game folder.
  void folder(const std::vector<TapeFile>& tapes);
  // The list file's entries as "NAME.EXT" (a marked one keeps its '*').
  std::vector<std::string> list_entries(const std::string& file = TL_LIST_FILE);
  // The edit text.
  std::string edit_text();
  void set_edit(const std::string& text);
};

class SeamRecorder;

// The player in the middle of an edited re-recording, with the codec, the
// playback and the player's own tape routines (tape_save_changes,
// vcr_rewind) run for real under the recorder, and tape_check answering 0
// (every tape passes): the tape `played` of the game folder put in the
// player, director mode on, a re-recording started on the temporary tape,
// `frames` frames played and a camera edit made.
void start_edited_replay(SeamRecorder& rec, TapeListGame& g, const std::string& played, int frames);

// The top level over the real codec: the session's image values, its
// action table (each launch mode its own action), its mission script and
// hand-off record (kit_vcr_session.h) planted in the tape game, free disk
// space answered, and the recorder's routines, the temporary tape's name
// and the offer to save run for real under the recorder. The flights are
// the test's (record_frames).
void start_recorded_session(SeamRecorder& rec, TapeListGame& g);
// start_recorded_session with the player's side run for real too: the
// tape list's pick, the tape reader (script, stream, records), priming
// and the settling of changes; tape_check answers 0 (every tape passes).
void start_player_session(SeamRecorder& rec, TapeListGame& g);
// Plays the tape in the player to its end (at most `limit` frames); the
// frames played.
uint32_t play_to_end(uint32_t limit = 100000);
// What a flight leaves on the recording: n controls records of frame
// lengths 1, 2, ... written by the recorder to the write stream, counted
// in the frames recorded and in the recording header's frame count.
void record_frames(int n);

// A script of the list dialog's polls through the recorder: each poll puts
// its text into the edit field ("-" leaves it) and answers its result; past
// the script every poll answers Esc. The edit text at each scripted poll,
// before the script's own, is noted in seen.
struct ListPolls {
  std::vector<std::pair<std::string, int>> polls;
  size_t next = 0;
  std::vector<std::string> seen;
};
void script_list_polls(SeamRecorder& rec, TapeListGame& g, ListPolls& script);

// The lines of every alert_lines call through the recorder (far texts
// closed by 0), joined by '|', appended to texts in order; then runs
// after each alert was noted.
void collect_alert_lines(SeamRecorder& rec, std::vector<std::string>& texts, std::function<void()> then = {});

}  // namespace kit
