// The volume kit's program fixture (kept apart from the writer, which the
// fuzz target and the benchmark link on their own).
#include <stdexcept>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"
#include "kit/kit_heap.h"
#include "kit/kit_printf.h"
#include "kit/kit_stdio.h"
#include "kit/kit_stdlib.h"
#include "kit/kit_volume.h"

namespace kit {

namespace {

constexpr uint16_t READ_BUF = 4096;

// The stream records and the slots get addresses of their own because they are larger than the 60h
// bytes between variables: ten slots of 18 bytes take 180 bytes, the stride is 96.
DosGameSpec vol_game_spec(const VolGameSpec& setup) {
  DosGameSpec g;
  g.prog.id = setup.id;
  g.prog.dgroup_para = setup.dgroup_para;
  g.prog.paragraphs = 0x1000;
  g.prog.layout.var_base = 0x1000;
  g.prog.layout.var_stride = 0x60;
  g.prog.layout.var_at = {{G_Ustreams, VOL_STREAMS_AT}, {G_vol_files, VOL_FILES_AT}};
  return g;
}

}  // namespace

// The game is created in the initializer list because everything in the body works on its
// program's memory. The standard stream records are cleared and given their index as descriptor
// and their own offset as token; their flags and buffers stay zero until plant_reports sets them.
VolGame::VolGame(const VolGameSpec& setup) : game_(std::make_unique<DosGame>(vol_game_spec(setup))) {
  for (uint16_t i = 0; i < STREAM_FIRST_FREE; ++i) {
    const auto fp = static_cast<uint16_t>(VOL_STREAMS_AT + i * STREAM_REC_SIZE);
    for (uint16_t b = 0; b < STREAM_REC_SIZE; ++b) ds_wr8(static_cast<uint16_t>(fp + b), 0);
    ds_wr8(static_cast<uint16_t>(fp + STREAM_FD), static_cast<uint8_t>(i));
    ds_wr16(static_cast<uint16_t>(fp + STREAM_TOKEN), fp);
  }
  plant_free_streams();
  heap_reset(VOL_HEAP_AT);
  game_->prog().put_str(game_->prog().var(G_data_prefix), setup.data_prefix);
  buf_ = game_->buf(READ_BUF);
  volume_register();
}

VolGame::~VolGame() = default;

const TempDir& VolGame::dir() const { return game_->dir(); }
SynthProgram& VolGame::prog() { return game_->prog(); }
uint16_t VolGame::str(const std::string& s) { return game_->str(s); }
uint16_t VolGame::var(int index) { return game_->prog().var(index); }

// Chooses addresses by the program that is current, not by the setup, and takes the last branch
// for any id other than INTRO and LM. It overwrites the standard records' flags and pointers, so
// call it before those streams are in use.
void VolGame::plant_reports() {
  const int id = prog_current_id();
  const uint32_t module = id == PROG_INTRO ? INTRO_VOL_MODULE : id == PROG_LM ? LM_VOL_MODULE : KV_VOL_MODULE;
  // The module address is relative to the load image, so SEG_LOAD is added to its segment to reach
  // it in memory.
  put_far_str(make_far(static_cast<uint16_t>(far_seg(module) + SEG_LOAD), far_off(module)), VOL_REPORT_MODULE);
  const SynthProgram& p = prog();
  if (id == PROG_INTRO) {
    p.put_str(INTRO_ASSERT_HEAD, VOL_REPORT_HEAD);
    p.put_str(INTRO_ASSERT_LINE, VOL_REPORT_LINE);
    p.put_str(INTRO_ASSERT_DEFAULT, VOL_REPORT_DEFAULT);
    p.put_str(INTRO_FMT_REOPEN, VOL_REPORT_REOPEN);
  } else if (id == PROG_LM) {
    p.put_str(LM_ASSERT_HEAD, VOL_REPORT_HEAD);
    p.put_str(LM_ASSERT_LINE, VOL_REPORT_LINE);
    p.put_str(LM_ASSERT_DEFAULT, VOL_REPORT_DEFAULT);
    for (const lm_state_line& l : LM_ASSERT_STATE) p.put_str(l.format, "");
    p.put_str(LM_FMT_REOPEN, VOL_REPORT_REOPEN);
  } else {
    p.put_str(KV_ASSERT_HEAD1, VOL_REPORT_HEAD);
    p.put_str(KV_ASSERT_HEAD2, VOL_REPORT_HEAD2);
    p.put_str(KV_ASSERT_LINE, VOL_REPORT_LINE);
    p.put_str(KV_ASSERT_DEFAULT, VOL_REPORT_DEFAULT);
  }
  plant_vpr_class(p);
  // The standard records print; the free ones stay free.
  for (uint16_t i = 0; i < STREAM_FIRST_FREE; ++i) {
    const auto fp = static_cast<uint16_t>(VOL_STREAMS_AT + i * STREAM_REC_SIZE);
    ds_wr16(static_cast<uint16_t>(fp + STREAM_FLAGS), STDIO_STD_FLAGS[i]);
    // The buffer is the hold area inside the record itself, so no heap block is needed; the
    // current pointer starts at the same place.
    ds_wr16(static_cast<uint16_t>(fp + STREAM_BUFFER), static_cast<uint16_t>(fp + STREAM_HOLD));
    ds_wr16(static_cast<uint16_t>(fp + STREAM_CURP), static_cast<uint16_t>(fp + STREAM_HOLD));
  }
}

void VolGame::volume(const std::string& file_name, const VolumeSpec& setup) const {
  dir().write(file_name, volume_build(setup));
}
void VolGame::file(const std::string& rel, const std::string& bytes) const { dir().write(rel, bytes); }

uint16_t VolGame::open(const std::string& name, const std::string& mode) { return my_fopen(str(name), str(mode)); }

// Reads share buf_, so each call overwrites the bytes of the one before; the returned string is
// the caller's own. Only whole items count: size 10 and count 3 with 2 items read gives 20 bytes.
std::string VolGame::read(uint16_t h, uint16_t size, uint16_t count) {
  // The product is taken in 32 bits, so large arguments cannot wrap below the limit. Exactly 4096
  // bytes still pass.
  if (uint32_t{size} * count > READ_BUF) throw std::invalid_argument("VolGame::read: more than the buffer");
  const uint16_t got = my_fread(buf_, size, count, h);
  return game_->bytes_at(buf_, size_t{size} * got);
}

std::string VolGame::read_chars(uint16_t h) {
  std::string s;
  // The result stays an int until it is compared with -1; narrowed first, a byte of 255 could look
  // like the end.
  for (int c; (c = my_fgetc(h)) != -1;) s += static_cast<char>(c);
  return s;
}

int16_t VolGame::vol_count() { return static_cast<int16_t>(ds_rd16(var(G_vol_count))); }
int16_t VolGame::vol_cur() { return static_cast<int16_t>(ds_rd16(var(G_vol_cur))); }

// The table pointer is read afresh on each call, so the table must already exist. v is not checked
// against the volume count.
std::string VolGame::volume_name(int v) {
  const far_ptr table = ds_rd32(var(G_vol_table));
  std::string s;
  for (uint32_t i = 0; i < VREC_NAME_LEN; ++i) {
    // The name may fill its field without a NUL, so the loop also ends at VREC_NAME_LEN.
    const uint8_t c = lin_rd8(far_lin(table) + static_cast<uint32_t>(v) * VREC_SIZE + i);
    if (!c) break;
    s += static_cast<char>(c);
  }
  return s;
}

uint16_t VolGame::volume_stream(int v) {
  const far_ptr table = ds_rd32(var(G_vol_table));
  return lin_rd16(far_lin(table) + static_cast<uint32_t>(v) * VREC_SIZE + VREC_STREAM);
}

uint16_t VolGame::slot(int i) { return static_cast<uint16_t>(var(G_vol_files) + i * SLOT_SIZE_BYTES); }

}  // namespace kit
