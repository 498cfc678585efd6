/*
 * Puts the run-time library's stream state into the synthetic program's data segment and reads it
 * back. StdioGame does this for a program that it builds from a StdioSpec, library_start for the
 * program already running. Both keep one order: the standard records first, then the near heap,
 * then rtl_setupio, which works on what the earlier steps left. The state lives in the data
 * segment and not in host objects, so the free functions act on whichever program is current.
 */
#include "kit/kit_stdio.h"
#include "kit/kit_chunk.h"
#include "dos/dos_file.h"

#include <fstream>
#include <sstream>

#include "core/host/host.h"
#include "core/layout.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_heap.h"

namespace kit {

namespace {

DosGameSpec dos_spec(const StdioSpec& setup) {
  DosGameSpec d;
  d.nfile = setup.nfile;
  d.fmode = setup.fmode;
  d.prog = rtl_spec();
  d.prog.id = setup.id;
  // These three arrays are longer than the 10h bytes between the other variables (40, 89 and 320
  // bytes), so each gets a place of its own.
  d.prog.layout.var_at.push_back({G_Uopenfd, STDIO_OPENFD_AT});
  d.prog.layout.var_at.push_back({G_UdosErrorToSV, STDIO_DOSERR_AT});
  d.prog.layout.var_at.push_back({G_Ustreams, STDIO_STREAMS_AT});
  d.prog.layout.absent_vars = setup.absent_vars;
  d.prog.layout.unknown_vars = setup.unknown_vars;
  d.prog.layout.unknown_fns = setup.unknown_fns;
  return d;
}

bool has(const layout_table& t, int index) { return t.var_off[index] != LAYOUT_VAR_ABSENT; }

}  // namespace

void library_start() {
  ds_wr16(layout_var(G_Unfile), 20);
  // Written at the fixed place and not through layout_var: a layout with G_Uopenfd elsewhere would
  // keep its old handle words.
  for (uint16_t h = 0; h < 20; ++h) ds_wr16(static_cast<uint16_t>(STDIO_OPENFD_AT + 2 * h), 0);
  ds_wr16(layout_var(G_Ufmode), 0x8000);
  ds_wr16(layout_var(G_UnotUmask), 0xFFFF);
  ds_wr16(layout_var(G_Ustklen), 0);
  dos_prog_start();
  plant_std_streams();
  ds_wr8(layout_var(G_Ufputc_cr), 0x0D);
  heap_reset(RTL_HEAP_START);
  rtl_setupio();
  plant_pk_methods(layout_var(G_pk_methods));
}

void plant_std_streams() {
  for (uint16_t i = 0; i < STREAM_TABLE_ROOM; ++i) {
    const auto fp = static_cast<uint16_t>(layout_var(G_Ustreams) + i * STREAM_REC_SIZE);
    for (uint16_t b = 0; b < STREAM_REC_SIZE; ++b) ds_wr8(static_cast<uint16_t>(fp + b), 0);
    // Records from the first free one on stay wholly zero, token included; plant_free_streams
    // gives them the form that fopen can take.
    if (i >= STREAM_FIRST_FREE) continue;
    ds_wr16(static_cast<uint16_t>(fp + STREAM_FLAGS), STDIO_STD_FLAGS[i]);
    ds_wr8(static_cast<uint16_t>(fp + STREAM_FD), static_cast<uint8_t>(i));
    // Buffer and current pointer both aim at the record's own hold byte, which is how an
    // unbuffered stream looks. The token is the record's own offset: record 2 of a table at 0200h
    // holds 0220h.
    ds_wr16(static_cast<uint16_t>(fp + STREAM_BUFFER), static_cast<uint16_t>(fp + STREAM_HOLD));
    ds_wr16(static_cast<uint16_t>(fp + STREAM_CURP), static_cast<uint16_t>(fp + STREAM_HOLD));
    ds_wr16(static_cast<uint16_t>(fp + STREAM_TOKEN), fp);
  }
}

void plant_free_streams() {
  for (uint16_t i = STREAM_FIRST_FREE; i < STREAM_TABLE_ROOM; ++i) {
    const auto fp = static_cast<uint16_t>(layout_var(G_Ustreams) + i * STREAM_REC_SIZE);
    for (uint16_t b = 0; b < STREAM_REC_SIZE; ++b) ds_wr8(static_cast<uint16_t>(fp + b), 0);
    ds_wr8(static_cast<uint16_t>(fp + STREAM_FD), 0xFF);
    ds_wr16(static_cast<uint16_t>(fp + STREAM_TOKEN), fp);
  }
}

StdioGame::StdioGame(const StdioSpec& setup) : dos_(std::make_unique<DosGame>(dos_spec(setup))) {
  const layout_table& t = prog().layout();
  if (setup.headless) {
    const std::string folder = dir().str();
    // The host goes down first so that host_init starts afresh, and the driver names are set
    // before it because SDL reads them when it initialises.
    host_shutdown();
    setenv_for_test("SDL_VIDEO_DRIVER", "dummy");
    setenv_for_test("SDL_AUDIO_DRIVER", "dummy");
    if (!host_init(folder.c_str(), 1, false, true)) throw Fatal("host_init failed");
  }
  // Variables that the setup declares absent have no address, so each write below asks the layout
  // first.
  if (has(t, G_Ustreams)) plant_std_streams();
  if (has(t, G_Ufputc_cr)) ds_wr8(prog().var(G_Ufputc_cr), 0x0D);
  if (has(t, G_Uexitbuf)) ds_wr32(prog().var(G_Uexitbuf), 0);
  if (has(t, G_Uexitfopen)) ds_wr32(prog().var(G_Uexitfopen), 0);
  if (has(t, G_Ustklen)) ds_wr16(prog().var(G_Ustklen), 0);
  heap_reset(STDIO_HEAP_AT);
  if (setup.setupio) rtl_setupio();
}

StdioGame::~StdioGame() = default;

uint16_t StdioGame::data(const std::string& bytes) { return prog().plant(bytes.data(), bytes.size()); }

uint16_t StdioGame::open(const std::string& name, const std::string& mode) {
  const uint16_t n = str(name);
  return rtl_fopen(n, str(mode));
}

// A missing file and an empty one both give ""; exists() tells them apart. Binary mode keeps CR LF
// pairs as they are on disk.
std::string StdioGame::file(const std::string& name) const {
  std::ifstream f(dir().path() / name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool StdioGame::exists(const std::string& name) const { return std::filesystem::exists(dir().path() / name); }

far_ptr StdioGame::exit_flush_value() const {
  return make_far(0x0200, static_cast<uint16_t>(dos_->prog().layout().fn_far[F_rtl_Uxfflush]));
}
far_ptr StdioGame::exit_close_value() const {
  return make_far(0x0200, static_cast<uint16_t>(dos_->prog().layout().fn_far[F_rtl_Uxfclose]));
}

// Level, handle and buffer size are read as signed, so a free record's handle byte FFh comes back
// as -1.
StreamRec stream_rec(uint16_t fp) {
  auto w = [fp](uint16_t field) { return ds_rd16(static_cast<uint16_t>(fp + field)); };
  return StreamRec{static_cast<int16_t>(w(STREAM_LEVEL)),
                   w(STREAM_FLAGS),
                   static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(fp + STREAM_FD))),
                   static_cast<int16_t>(w(STREAM_BSIZE)),
                   w(STREAM_BUFFER),
                   w(STREAM_CURP),
                   w(STREAM_ISTEMP),
                   w(STREAM_TOKEN)};
}

void set_stream_level(uint16_t fp, int16_t level) {
  ds_wr16(static_cast<uint16_t>(fp + STREAM_LEVEL), static_cast<uint16_t>(level));
}
void set_stream_istemp(uint16_t fp, uint16_t v) { ds_wr16(static_cast<uint16_t>(fp + STREAM_ISTEMP), v); }

}  // namespace kit
