// Kit: the tape codec's game (kit_tape.h).
#include <stdexcept>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "flight/tape_files.h"
#include "kit/kit_data_files.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_script.h"
#include "kit/kit_tape.h"
#include "kit/kit_vcr_session.h"

namespace kit {

namespace {

// The image's places (the system's constants are not used, so that a
// wrong one shows).
constexpr uint16_t TPG_DIR_AT = 0x0C06, TPG_TMP_AT = 0x0B74, TPG_FINISH_MODE_AT = 0x0C0D;
constexpr uint16_t TPG_DESC_MODE_AT = 0x0616, TPG_PATTERN_AT = 0x06FA, TPG_BIT_BUF_AT = 0x0BD6;
constexpr uint16_t TPG_INSTALL_AT = 0x4032;
constexpr uint16_t TPG_SCRIPT_IMAGE_AT = 0x5010, TPG_SCRIPT_LEN_AT = 0x5014;
constexpr uint32_t TPG_MODULE = 0x3B4C'0000, TPG_BS_MODULE = 0x3A38'0000, TPG_BS_APPEND_MODULE = 0x3A38'0030;

}  // namespace

// Planting comes before loading and allocating, since the tables, the texts and the buffer size
// word have to be in the image by then. The cache size serves as the fill size too.
TapeGame::TapeGame(const TapeSizes& sizes) : TapeBitsGame({.cache_bytes = sizes.cache, .fill_bytes = sizes.cache}) {
  kv_stdio_start();
  plant_tape_tables(*this);
  plant_tape_codec_texts(f().prog(), sizes);
  load_huff_tables();
  // Stops the test at set-up; without this check the codec would run with no buffers.
  if (alloc_bit_buffers() == 0) throw std::runtime_error("TapeGame: no bit buffers");
  alloc_decode_buffer(0);
}

void TapeGame::temporary_tape(const std::string& tmp) {
  if (tmp.size() > 11) throw std::runtime_error("temporary_tape: " + tmp + " does not fit the image's place");
  f().prog().put_str(TPG_TMP_AT, tmp);
}

void plant_tape_codec_texts(SynthProgram& p, const TapeSizes& sizes) {
  p.put_str(TPG_DIR_AT, "");
  p.put_str(TPG_TMP_AT, TAPE_TMP_NAME);
  p.put_str(TPG_FINISH_MODE_AT, TAPE_FINISH_MODE);
  p.put_str(TPG_DESC_MODE_AT, "rb");
  p.put_str(TPG_PATTERN_AT, MODULE_PATTERN);
  p.put_str(TPG_INSTALL_AT, "");
  ds_wr16(TPG_BIT_BUF_AT, sizes.buffer);
  put_kv_far_text(TPG_MODULE, VCR_SCRIPT_MODULE_NAME);
  put_kv_far_text(TPG_BS_MODULE, "BSM");
  put_kv_far_text(TPG_BS_APPEND_MODULE, "BSA");
  plant_section_sizes();
}

// Makes a new far block of exactly the script's size on each call and points the image at it. The
// pointer and the length word are set together, as the length describes that block; being 16 bits,
// it can state at most 65535 bytes.
void TapeGame::script(const std::string& bytes) {
  const far_ptr image = mem_far_new(static_cast<uint32_t>(bytes.size()), 0);
  for (size_t i = 0; i < bytes.size(); ++i) lin_wr8(static_cast<uint32_t>(far_lin(image) + i), static_cast<uint8_t>(bytes[i]));
  ds_wr32(TPG_SCRIPT_IMAGE_AT, image);
  ds_wr16(TPG_SCRIPT_LEN_AT, static_cast<uint16_t>(bytes.size()));
}

// Counts k from 0 and puts the digit in place of the pattern's second character: k = 0 gives '1',
// k = 8 gives '9', the last that is still a digit. The pattern's own extension is dropped for the
// data kind's.
std::string tape_module_file(int k) {
  std::string name = MODULE_PATTERN;
  name[1] = static_cast<char>('1' + k);
  return name.substr(0, name.find('.')) + "." + KIND_DAT;
}

}  // namespace kit
