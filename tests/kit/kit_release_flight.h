// Kit for the flight program's start-up on a synthetic release: one call
// writes the whole data set that the start-up and its module initialisers
// read (the control record, fonts, palettes, bitmap sets, the weapon,
// damage, formation and cloud tables ...) into a game folder, the data
// files in one volume, and one planter puts what the flight program's
// image must hold (the files' names and kinds, tags, image tables) in place
// before kv_main. Every file comes from the kit's independent writers. The
// layout gives the arrays of variables whose places the release leaves
// open room of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_bytes.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_layout.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_prog.h"

namespace kit {

// The volume that holds the release's data files.
inline constexpr const char* RF_VOLUME = "FLIGHT.KSV";
// The release's file names (without kind) and kinds, planted at the
// image's places.
inline constexpr const char* RF_FONT_KIND = "FNT";
inline constexpr const char* RF_FONTS[5] = {"FA", "FB", "FC", "FD", "FE"};
// Each of them 8 x 8, glyphs 'A' to 'Z': every row of letter L's glyph
// the byte 81h + (L - 'A'), two columns lit (the first and one of the
// last seven) that tell the letters apart.
inline constexpr uint8_t RF_FONT_H = 8;
FontSpec rf_font_spec();
inline constexpr const char* RF_PALETTE_KIND = "PAL";
inline constexpr const char* RF_BASE_PALETTE = "BASE";
inline constexpr const char* RF_END_PALETTE = "ENDP";
inline constexpr const char* RF_BITMAP_KIND = "BMP";
inline constexpr const char* RF_DIALOG_SET = "DLG";
inline constexpr const char* RF_SLIDER_SET = "SLD";
inline constexpr const char* RF_BOX_KIND = "BOX";
inline constexpr const char* RF_SHAPE_KIND = "SHP";
inline constexpr const char* RF_BASE_SHAPES = "BASE";
inline constexpr int RF_BASE_SHAPE_COUNT = 40;  // past the damage (12-32) and parachute (34, 35) ids
inline constexpr const char* RF_BMD_KIND = "BMD";
inline constexpr const char* RF_DATA_KIND = "DAT";
inline constexpr const char* RF_WEAPON_KIND = "BUL";
inline constexpr const char* RF_HITBOX_KIND = "BXL";
inline constexpr const char* RF_SCREEN_KIND = "SCR";
inline constexpr const char* RF_END_PICTURE = "FIN";
inline constexpr const char* RF_DAMAGE_SET = "DMSET";  // no such file: the set is optional
inline constexpr const char* RF_PARA_SET = "PSET";     // likewise
inline constexpr const char* RF_CHUTE_A = "CHUTEA";
inline constexpr const char* RF_CHUTE_B = "CHUTEB";
inline constexpr const char* RF_PREFS_BOX = "PRF";
inline constexpr const char* RF_REALISM_BOX = "RLM";
inline constexpr uint16_t RF_SOUND_DRIVER = 2;  // the AdLib's number
inline constexpr const char* RF_SX_TABLE = "SFX";
inline constexpr const char* RF_SX_DRIVER = "ADL";
inline constexpr const char* RF_SX_DRIVER_KIND = "DRV";
inline constexpr const char* RF_SX_BANK = "SFX.SNG";

// The release's message texts, its string pool in the volume: groups 0 to
// RF_MSG_GROUPS - 1 of RF_MSG_ENTRIES entries each, past every entry the
// flight asks for. The groups of the message lines the flight shows hold
// a text in every entry, in the release font's letters, that tells the
// entry apart: the advice (RF_MSG_ADVICE) "ADVICE" and the radio
// (RF_MSG_RADIO) "RADIO", each followed by the entry's number with its
// decimal digits written as the letters A (0) to J (9): entry 10 of the
// advice is "ADVICEBA". The radio's entries whose first characters are
// its placeholder escape and quote are empty (none: every radio text shows
// as it stands), and so is every entry of the other groups (the end
// prompt's and results box's texts among them).
inline constexpr int RF_MSG_GROUPS = 10, RF_MSG_ENTRIES = 200;
inline constexpr int RF_MSG_ADVICE = 1, RF_MSG_RADIO = 5;
inline constexpr int RF_RADIO_ESC_ENTRY = 0, RF_RADIO_QUOTE_ENTRY = 30;
std::string rf_message_text(int group, int index);
// The pool's file.
Bytes rf_message_pool();

// The control record of a user's installation: the VGA adapter, no sound
// card, the mouse, effects and music on, both axes' default calibration.
Bytes rf_control_record();
// The variable places the release flight's layout adds.
std::vector<std::pair<int, uint16_t>> rf_var_places();
// The data files of the volume, by stored name.
std::vector<std::pair<std::string, Bytes>> rf_volume_files();

// Writes the start-up's data set into dir: the volume and the loose files;
// without the volume file or the data file of that name when given; the
// volume holds the files of `more` too (a cockpit's).
void release_flight_write(const TempDir& dir, const std::string& without = "",
                          const std::vector<std::pair<std::string, Bytes>>& more = {});
// The volume alone (without the data file of that name when given): for a
// game folder whose control record the other programs already share.
void release_flight_volume_write(const TempDir& dir, const std::string& without = "",
                                 const std::vector<std::pair<std::string, Bytes>>& more = {});
// Plants the image's texts and tables; runs inside the flight program
// before kv_main. The seam table's sx_init is then followed by the timer
// slot's registration at this layout's address (timer_slot_register_here,
// kit_snd_prog.h), for the sound start's timer.
void release_flight_image();
// The facts the release leaves open that the start-up needs, given
// synthetic values while this lives: the EMS pool of the shape tables.
// Pool 1, the bitmap shapes' own: a lookup maps only the pool of the table
// that holds the id, so the damage and parachute shapes the start-up puts
// in the base table's ids are reached only so.
inline constexpr int16_t RF_TABLE_POOL = 1;
class ReleaseFlightFacts {
 public:
  ReleaseFlightFacts();
  ~ReleaseFlightFacts();
  ReleaseFlightFacts(const ReleaseFlightFacts&) = delete;
  ReleaseFlightFacts& operator=(const ReleaseFlightFacts&) = delete;
};

// The process-wide defaults the start-up sets for the rest of the program's
// life (the simulation's radio calls go to the flight's radio), given back
// when this ends, so that later tests find the defaults they started with.
class ReleaseFlightDefaults {
 public:
  ReleaseFlightDefaults();
  ~ReleaseFlightDefaults();
  ReleaseFlightDefaults(const ReleaseFlightDefaults&) = delete;
  ReleaseFlightDefaults& operator=(const ReleaseFlightDefaults&) = delete;

 private:
  void (*radio7_)(int16_t, uint16_t, int16_t);
  void (*radio5_)(int16_t, uint16_t, int16_t);
};

// A flight program set-up with its own set-up and shutdown for real, the
// layout's room and the image planted (before `then`).
KvMainSpec release_flight_spec(std::function<void()> then = {});

// Inside the flight program once the session's texts are planted: plants
// the tape list's and menu's box names and writes into dir the box files
// the flight session loads (the tape panel's, the tape list's and the tape
// menu's), under the names the image gives them.
inline constexpr const char* RF_LIST_BOX = "LST";
inline constexpr const char* RF_MENU_BOX = "MNU";
void release_flight_session_boxes(const TempDir& dir);

// The release's image on a synthetic flight program of the kit's own
// layout (every variable a stride apart): while this lives, the arrays
// longer than the stride that no other kit has placed get room in the
// program's planting area and a layout of their places is in use; image()
// plants what release_flight_image does, its texts in the planting area.
class ReleaseFlightRoom {
 public:
  explicit ReleaseFlightRoom(SynthProgram& p);
  ~ReleaseFlightRoom();
  void image();
  ReleaseFlightRoom(const ReleaseFlightRoom&) = delete;
  ReleaseFlightRoom& operator=(const ReleaseFlightRoom&) = delete;

 private:
  SynthProgram& prog_;
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

}  // namespace kit
