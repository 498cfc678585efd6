// Kit for tapes, written from the file layout and the record codings alone
// (no code of the system's): a tape's header, module block, script and
// records as values; a writer of tape files and a reader of them, coding
// with the eight synthetic tables' code books of kit_huff.h and its bit
// writer and reader. tape_file and read_tape are free of the game (the
// fuzz target and the benchmark use them); TapeGame (kit_tape_game.cpp)
// is a game with everything the codec reads planted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_huff.h"
#include "kit/kit_tape_bits.h"

namespace kit {

inline constexpr size_t TAPE_HEADER_BYTES = 66;
inline constexpr size_t TAPE_MODULE_BYTES = 364;
inline constexpr size_t TAPE_SCRIPT_LEN_OFFSET = 430;

// A controls record's fields (absolute throttle 255: none).
struct TapeControls {
  int16_t stick_x = 0, stick_y = 0, rudder = 0;
  uint8_t throttle_abs = 255;
  int8_t throttle_step = 0;
  uint16_t buttons = 0;
  uint16_t command = 0;
  uint16_t frame_len = 0;
  bool operator==(const TapeControls&) const = default;
};
// The 20 bytes of a controls record.
std::string controls_bytes(const TapeControls& c);

struct TapeView {
  uint16_t command = 0, look_mode = 0;
  int16_t axis_x = 0, axis_y = 0;
  bool operator==(const TapeView&) const = default;
};
std::string view_bytes(const TapeView& v);

struct TapeRecord {
  int type = 4;  // 0 controls, 1 view, 2 data, 4 end, else no payload
  TapeControls controls;
  TapeView view;
  uint16_t subtype = 0;
  std::string data;
  bool operator==(const TapeRecord&) const = default;
};
TapeRecord rec_controls(const TapeControls& c);
TapeRecord rec_view(const TapeView& v);
TapeRecord rec_data(uint16_t subtype, const std::string& bytes);
TapeRecord rec_end();

// The header's fields.
struct TapeHeader {
  uint16_t flags = 1, version = 18;
  int16_t time_scale = 0;
  std::string realism = std::string(16, '\0');
  uint32_t frames = 0, clock = 0;
  std::string launch = std::string(13, '\0');  // the hand-off record
  std::string tail = std::string(17, '\0');    // +49..+65
};
std::string header_bytes(const TapeHeader& h);
TapeHeader header_of(const std::string& bytes66);

struct Tape {
  TapeHeader header;
  std::string modules = std::string(TAPE_MODULE_BYTES, '\0');
  std::string script;
  std::vector<TapeRecord> records;  // an end record is not added
};

// The whole file; the records coded from a previous frame length of 15.
std::string tape_file(const Tape& t);

// A tape file read back: header, module block, script and the records up
// to and with the end record. ended_by_data: the data ran out first (the
// record cut off is not kept). Throws std::runtime_error when the file is
// shorter than its header and script.
struct TapeRead {
  Tape tape;
  bool ended_by_data = false;
};
TapeRead read_tape(const std::string& file);

// The places and texts TapeGame plants (the codec's module name is the
// top level's, kit_vcr_session.h).
inline constexpr const char* TAPE_TMP_NAME = "TMP.TAP";
inline constexpr const char* TAPE_FINISH_MODE = "r+b";

// Sizes of the stream's image words.
struct TapeSizes {
  uint16_t cache = 256, buffer = 64;  // the fill size is the cache's
};

// The bit stream's game (kit_tape_bits.h) with the eight tables, the
// codec's image texts, the module pattern and the size word planted, the tables loaded, the bit buffers and a
// decode buffer of 20 bytes allocated, and a script image of the given
// bytes in far memory at the script's place.
class TapeGame : public TapeBitsGame {
 public:
  explicit TapeGame(const TapeSizes& sizes = {});
  // Plants the script image (far memory) and its length.
  void script(const std::string& bytes);
  // A near string.
  uint16_t name(const std::string& s) { return f().str(s); }
  // The image names its temporary tape `tmp` instead of TAPE_TMP_NAME (the
  // recorder's own re-recordings and flights go there); at most 11
  // characters, as the image's place holds 12 bytes.
  void temporary_tape(const std::string& tmp);
};

// The codec's image texts and words that TapeGame plants (temporary tape's
// name, finish and description modes, module pattern, install folder, the
// bit buffers' size word, module texts), into a running flight program
// adopted by `p`; the tables are not loaded nor the buffers allocated.
void plant_tape_codec_texts(SynthProgram& p, const TapeSizes& sizes = {});

// The description file name of add-on module k + 1 as module_block opens
// it (the module pattern with its digit, the data kind).
std::string tape_module_file(int k);

}  // namespace kit
