// Kit for the sound API: sound resources and chunk records written from
// the file formats, and a sound program on ChunkGame (the mission shell's
// row by default) with the sound API's variables, the driver-name table,
// tag paths, mode texts, the volume curve and the class state planted (the
// pool and the curve moved to room of their own), and the player's block
// kept out of the free arena.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/prog.h"
#include "kit/kit_chunk.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_layout.h"
#include "kit/kit_snd.h"

namespace kit {

// A track entry of a resource: its data at an offset counted from byte 2
// (0: right after the previous one).
struct ResTrack {
  Bytes data;
  uint16_t offset = 0;
};
struct ResDevice {
  uint8_t code;
  std::vector<ResTrack> tracks;
};
// 84h, extra length, extra bytes, the device lists (6-byte entries, FFh;
// a final FFh), then the tracks' data at their offsets.
Bytes sound_resource(const std::vector<ResDevice>& devices, uint8_t extra = 0);
// A sound chunk's body: u16 id, priority, flags, the resource stored.
Bytes sound_record(uint16_t id, uint8_t priority, uint8_t flags, const Bytes& resource);

// Tag paths of the sound program.
inline constexpr const char* SND_DRV_PATH = "SND:ADL:";
inline constexpr const char* SND_PATCH_TAG = "PAT:";  // then the three digits and ':'
inline constexpr const char* SND_INF_PATH = "SNG:INF:";
inline constexpr const char* SND_DAT_PATH = "SNG:DAT:";
inline constexpr const char* SND_ALL_PATH = "SNG:ALL:";

struct SoundFile {
  Bytes driver = adl_image();
  Bytes patch = patch_bank({Patch{}});  // bank 3
  bool with_driver = true, with_patch = true;
  std::vector<Bytes> all = {};         // records under SNG:ALL:
  std::vector<uint16_t> index = {};    // ids of the SNG:DAT: records
  std::vector<Bytes> dat = {};         // records under SNG:DAT:
};
Bytes sound_chunk_file(const SoundFile& f);

// The sound start's timer slot at the running program's own layout's
// address of it (codeptr_far_shared's, the pointer the start hands the
// timer): the routine the sound start registered at the release's address
// (the system's own timer_slot_entry), taken from the registry there.
// Called as a sound start returns, so that a synthetic layout's timer
// reaches the system's routine; nothing when no sound start registered it.
void timer_slot_register_here();

class SoundGame {
 public:
  explicit SoundGame(int id = PROG_LM, const std::vector<int>& absent_vars = {});
  ~SoundGame();
  ChunkGame& game() { return *game_; }
  uint16_t var(int index) const { return game_->var(index); }
  uint16_t str(const std::string& s) { return game_->str(s); }
  // Writes the chunk file and plants its name.
  uint16_t file(const std::string& name, const SoundFile& f);
  // The record of an id (0 when not loaded).
  static far_ptr rec(int16_t id);
  SoundGame(const SoundGame&) = delete;
  SoundGame& operator=(const SoundGame&) = delete;

 private:
  std::unique_ptr<ChunkGame> game_;
  std::unique_ptr<layout_table> table_;  // the pool and the curve given room
  std::unique_ptr<UseLayout> use_;
  OplCapture opl_;
};

}  // namespace kit
