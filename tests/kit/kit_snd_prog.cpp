/*
 * Serializes sound resources, records and whole chunk files, and sets up a program that can load
 * and play them. The builders nest: a resource becomes the body of a record, and records go under
 * the song box beside the driver and patch boxes. SoundGame works in a fixed order: it resets the
 * player, reserves the player's memory, puts a copy of the layout with two moved variables in use,
 * and only then writes the variables' contents.
 */
#include "kit/kit_snd_prog.h"

#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/far_heap.h"
#include "sound/player_test.h"
#include "sound/snd_player.h"

namespace kit {

Bytes sound_resource(const std::vector<ResDevice>& devices, uint8_t extra) {
  Bytes b = {0x84, extra};
  b.resize(2 + extra, 0);
  // Data offsets are known only once all the lists are written, so the first pass leaves 6-byte
  // gaps and notes their places; the second pass fills them.
  std::vector<std::pair<size_t, const ResTrack*>> entries;
  for (const ResDevice& d : devices) {
    b.push_back(d.code);
    for (const ResTrack& t : d.tracks) {
      entries.push_back({b.size(), &t});
      b.resize(b.size() + 6, 0);
      b[entries.back().first] = 1;
    }
    b.push_back(0xFF);
  }
  b.push_back(0xFF);
  for (const auto& [at, t] : entries) {
    // Offsets count from byte 2, hence the - 2 for appending at the current end. With one device,
    // one track and no extra bytes the lists end at 2 + 1 + 6 + 1 + 1 = 11, so the track gets
    // offset 9 and its data starts at byte 11.
    const size_t off = t->offset ? t->offset : b.size() - 2;
    // Grows only when the data reaches past the end. A given offset beyond it leaves a zero gap,
    // and one inside it overwrites what is there, so tracks can overlap.
    if (b.size() < off + 2 + t->data.size())
      b.resize(off + 2 + t->data.size(), 0);
    std::copy(t->data.begin(), t->data.end(), b.begin() + static_cast<long>(off + 2));
    put16(b, at + 2, static_cast<uint16_t>(off));
    put16(b, at + 4, static_cast<uint16_t>(t->data.size()));
  }
  return b;
}

Bytes sound_record(uint16_t id, uint8_t priority, uint8_t flags, const Bytes& resource) {
  Bytes b = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), priority, flags};
  const Bytes body = packed_body(0, static_cast<uint32_t>(resource.size()), resource);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes sound_chunk_file(const SoundFile& f) {
  std::vector<Chunk> top;
  if (f.with_driver)
    top.push_back(chunk_box("SND:", {chunk_leaf("ADL:", packed_body(0, static_cast<uint32_t>(f.driver.size()), f.driver))}));
  if (f.with_patch) {
    // These two bytes belong to the stored body, so the size is taken from p and not from f.patch.
    Bytes p = {0, 0};
    p.insert(p.end(), f.patch.begin(), f.patch.end());
    top.push_back(chunk_box("PAT:", {chunk_leaf("003:", packed_body(0, static_cast<uint32_t>(p.size()), p))}));
  }
  std::vector<Chunk> sng;
  // Two zero bytes, the count, then the ids, low bytes first: the single id 0102h gives 00 00 01
  // 00 02 01. The count follows f.index alone; f.dat may hold a different number of records.
  Bytes index = {0, 0, static_cast<uint8_t>(f.index.size()), static_cast<uint8_t>(f.index.size() >> 8)};
  for (uint16_t id : f.index) {
    index.push_back(static_cast<uint8_t>(id));
    index.push_back(static_cast<uint8_t>(id >> 8));
  }
  sng.push_back(chunk_leaf("INF:", index));
  for (const Bytes& r : f.dat)
    sng.push_back(chunk_leaf("DAT:", r));
  for (const Bytes& r : f.all)
    sng.push_back(chunk_leaf("ALL:", r));
  top.push_back(chunk_box("SNG:", sng));
  return chunk_file(top);
}

namespace {
StdioSpec spec_for(int id, const std::vector<int>& absent) {
  StdioSpec s;
  s.id = id;
  s.absent_vars = absent;
  return s;
}
}  // namespace

SoundGame::SoundGame(int id, const std::vector<int>& absent_vars)
    : game_(std::make_unique<ChunkGame>(PkMethodSizes{}, spec_for(id, absent_vars))) {
  player_test_reset();
  SynthProgram& p = game_->prog();
  auto has = [&](int index) { return layout_has_var(index); };
  // Keep the player's block (intro 1573h, mission shell 450Ah, flight 3260h)
  // out of the free arena: a filler up to it, a block over it, the filler
  // given back. The intro's lies inside this program's data segment, above
  // the variables and below the planting area's reach in these tests: the
  // intro here serves tests that do not play.
  const uint16_t block_seg = id == PROG_INTRO ? 0x1573 : id == PROG_LM ? 0x450A : 0x3260;
  // Shows where the next allocation would land; it is freed at once so that the filler can start
  // at the same place.
  const far_ptr probe = dos_alloc(16, 0, 0);
  if (probe == 0)
    throw std::runtime_error("SoundGame: no free arena");
  dos_free(probe);
  // An arena that begins above the block cannot hand it out, so nothing needs reserving then.
  if (far_seg(probe) <= block_seg) {
    // The paragraph subtracted is for the DOS header of the next block. With the probe at 3000h
    // and the block at 3260h, the filler takes 25Fh paragraphs, the header lies at 325Fh and the
    // kept block starts at 3260h.
    const far_ptr fill = far_seg(probe) + 1 < block_seg
                             ? dos_alloc(uint32_t{block_seg - far_seg(probe) - 1u} * 16, 0, 0)
                             : 0;
    const far_ptr keep = dos_alloc(0x400, 0, 0);
    // The kept 40h paragraphs must cover 3Ah from block_seg on, so they may start up to six
    // paragraphs early. A failed allocation, segment 0, also ends here.
    if (far_seg(keep) > block_seg || far_seg(keep) + 0x40 < block_seg + 0x3A)
      throw std::runtime_error("SoundGame: could not reserve the player block");
    if (fill)
      dos_free(fill);
  }
  // Variables; the pool (28 bytes) and the curve (64) get room of their own.
  table_ = std::make_unique<layout_table>(*prog_layout);
  // Moved in the copy only; the layout it was copied from keeps its own addresses.
  for (int index : {G_snd_pool, G_snd_vol_curve})
    if (has(index))
      layout_set_var(*table_, index, p.plant(Bytes(64, 0).data(), 64));
  // In use before the writes below, so that the pool and the curve are filled at their new places.
  use_ = std::make_unique<UseLayout>(table_.get());
  const uint16_t adl = p.plant_str("ADL:");
  if (has(G_snd_drv_code))
    p.put_bytes(var(G_snd_drv_code), {0, 0, 0, 0, static_cast<uint8_t>(adl), static_cast<uint8_t>(adl >> 8)});
  if (has(G_snd_drv_tag))
    p.put_str(var(G_snd_drv_tag), "SND:xxxx");
  if (has(G_snd_patch_tag))
    p.put_str(var(G_snd_patch_tag), "PAT:xxx:");
  if (has(G_snd_inf_path))
    p.put_str(var(G_snd_inf_path), SND_INF_PATH);
  if (has(G_snd_dat_path))
    p.put_str(var(G_snd_dat_path), "DAT:");
  if (has(G_snd_dat_tail))
    p.put_str(var(G_snd_dat_tail), "ALL:");
  if (has(G_snd_pk_mode))
    p.put_str(var(G_snd_pk_mode), "r");
  if (has(G_snd_rd_mode))
    p.put_str(var(G_snd_rd_mode), "r");
  if (has(G_snd_disabled))
    p.put_bytes(var(G_snd_disabled), {0xFC, 0xFF});
  if (has(G_snd_vol_curve)) {
    Bytes curve(64);
    // Entry 63 is 126 and only entry 0 equals its index, so a volume that went through the curve
    // differs from one that did not.
    for (int i = 0; i < 64; ++i)
      curve[i] = static_cast<uint8_t>(2 * i);
    p.put_bytes(var(G_snd_vol_curve), curve);
  }
  // Zero in the record head means an empty list, which is how rec() recognizes the end.
  for (int index : {G_snd_whole, G_snd_active, G_snd_error, G_snd_rec_head, G_snd_timer_handle, G_snd_timer_owned,
                    G_snd_sng_inf, G_snd_patch_block, G_snd_drv_block, G_snd_pool, G_snd_iter_rec})
    if (has(index))
      p.put_bytes(var(index), Bytes(index == G_snd_pool ? 28 : 4, 0));
  if (has(G_snd_drv_no))
    p.put_bytes(var(G_snd_drv_no), {0xFE, 0xFF});
}

SoundGame::~SoundGame() {
  player_test_reset();
  // The copied layout goes out of use before the members are destroyed; use_ was given a pointer
  // to *table_, so it must not outlive it.
  use_.reset();
}

uint16_t SoundGame::file(const std::string& name, const SoundFile& f) {
  game_->put_file(name, sound_chunk_file(f));
  return str(name);
}

far_ptr SoundGame::rec(int16_t id) {
  // A record starts with the far pointer to the next one and holds its id at byte 10. With
  // duplicate ids the one nearest the head is returned.
  for (far_ptr r = ds_rd32(layout_var(G_snd_rec_head)); r != 0; r = far_rd32(r))
    if (static_cast<int16_t>(far_rd16(r + 10)) == id)
      return r;
  return 0;
}

void timer_slot_register_here() {
  const int id = prog_current_id();
  // Keeps the id - 1 index below inside the table of releases.
  if (id < PROG_INTRO || id > PROG_KV) throw std::logic_error("timer slot: no program runs");
  const uint32_t release = progs_release[id - 1].layout->fn_far[F_player_service];
  // The same routine ends up registered under two addresses, the release layout's and the running
  // layout's.
  const codeptr_fn slot = codeptr_lookup_near(far_seg(release), far_off(release));
  if (slot != nullptr) codeptr_register(id, prog_layout->fn_far[F_player_service], slot);
}

}  // namespace kit
