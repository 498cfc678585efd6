/*
 * Builds the program state and the input files that shape-table tests run against. A game object
 * makes a synthetic flight, lays its own table variables over the current layout and plants
 * failure texts derived from their own offsets, so the expected assertion output can be worked out
 * without reading program memory. Tables then arrive in one of two ways: as chunk files written to
 * the game folder, or copied straight into DOS memory, entered in their slots and relocated.
 */
#include "kit/kit_shape_table.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "dos/ems_pool.h"
#include "dos/far_heap.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_ems.h"
#include "world/shape_table.h"

namespace kit {

namespace {

// ---- The running program ---------------------------------------------------

// Every failure row's module names and messages, both programs.
constexpr uint16_t KV_NAMES[] = {0x229C, 0x22B4, 0x22CC, 0x22E4, 0x22FC, 0x2314, 0x232C, 0x2344, 0x235C, 0x2374, 0x238C,
                                 0x23A4, 0x2422, 0x243A, 0x2453, 0x246C, 0x2484, 0x249C, 0x24EC, 0x24B5,
                                 // the shape drawer and the bitmap shapes
                                 0x23D6, 0x23EC, 0x2538, 0x2550};
constexpr uint16_t LM_NAMES[] = {0x39EA, 0x3A02, 0x3A1A, 0x3A32, 0x3A4A, 0x3A62, 0x3A7A, 0x3A92,
                                 0x3AAA, 0x3AC2, 0x3ADA, 0x3AF2, 0x3B5A, 0x3B72, 0x3B8B, 0x3BA4, 0x3BBD,
                                 // the shape drawer and the bitmap shapes
                                 0x3B26, 0x3B3C, 0x39B6, 0x39CE};
// This list and the next mix offsets of both programs; plant_shape_texts sorts them by value,
// those below 0x3000 being the flight program's.
constexpr uint16_t EMPTY_TEXTS[] = {0x2452, 0x246B, 0x3B8A, 0x3BA3};
constexpr uint16_t FULL_TEXTS[] = {0x24CE, 0x3BD6};

// The loop runs one step past the last character to write the closing zero, so an empty string
// still writes one byte.
void put_shape_text(uint16_t off, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i) ds_wr8(static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

std::string hex4(const char* lead, uint16_t off) {
  char b[8];
  std::snprintf(b, sizeof b, "%s%04X", lead, off);
  return b;
}

}  // namespace

std::string planted_text(uint16_t off) {
  for (uint16_t e : EMPTY_TEXTS)
    if (e == off) return "";
  for (uint16_t f : FULL_TEXTS)
    if (f == off) return hex4("T", off);
  // Offsets in neither list count as module names: 0x229C gives "M229C", while 0x24CE was caught
  // above and gives "T24CE".
  return hex4("M", off);
}

void plant_shape_texts(int id) {
  const bool kv = id == PROG_KV;
  for (uint16_t off : kv ? std::vector<uint16_t>(std::begin(KV_NAMES), std::end(KV_NAMES))
                         : std::vector<uint16_t>(std::begin(LM_NAMES), std::end(LM_NAMES)))
    put_shape_text(off, planted_text(off));
  for (uint16_t off : EMPTY_TEXTS)
    if ((off < 0x3000) == kv) put_shape_text(off, "");
  for (uint16_t off : FULL_TEXTS)
    if ((off < 0x3000) == kv) put_shape_text(off, planted_text(off));
  if (kv) {
    put_shape_text(0x24E2, SHAPE_TAG);
    put_shape_text(0x24E7, SHAPE_EMS_TAG);
    ds_wr16(0x2408, 0xFFFF);
    ds_wr8(0x24B4, 1);
  } else {
    put_shape_text(0x3BEA, SHAPE_TAG);
    ds_wr16(0x3B58, 0xFFFF);
    ds_wr8(0x3BBC, 1);
    // The mission shell's assertion report: heading, line, default text
    // and its state lines.
    put_shape_text(0x1BEA, "");
    put_shape_text(0x1C59, SYNTH_ASSERT_LINE);
    put_shape_text(0x1C65, "d");
    for (const int f : {0x1C67, 0x1C73, 0x1C7E, 0x1C8A, 0x1C95, 0x1CA1, 0x1CB3}) put_shape_text(static_cast<uint16_t>(f), "");
  }
}

ShapeGame::ShapeGame(const ShapeGameSpec& setup) : id_(setup.id) {
  FlightSpec fs;
  fs.id = setup.id;
  fs.arena_bytes = setup.arena_bytes;
  fs.running_dir = setup.running_dir;
  flight_ = std::make_unique<SynthFlight>(fs);
  chunks_ = std::make_unique<ChunkVars>(flight_->prog());
  // A copy of the layout in force here, so entries not set below keep their present places.
  table_ = std::make_unique<layout_table>(*prog_layout);
  // The EMS library's handle table is longer than the synthetic stride.
  const std::vector<uint8_t> room(64, 0);
  layout_set_var(*table_, G_ems_handles, flight_->prog().plant(room.data(), room.size()));
  if (id_ == PROG_KV) layout_set_var(*table_, G_ems_present, 0x1FEC);
  use_ = std::make_unique<UseLayout>(table_.get());
  // A program of its own gets a fresh board; a chain's running program
  // keeps the board the start-up installed and the programs before it
  // left, and finds it by its own detection.
  if (id_ == PROG_KV && setup.ems && !setup.running_dir) {
    ems_install();
    emm_pools_clear();
    ds_wr16(KV_POOL_MAPPED, 0xFFFF);
  }
  plant_shape_texts(id_);
}

// Members go in reverse order of declaration: use_ ends before the table_ it was given, and
// flight_ goes last.
ShapeGame::~ShapeGame() = default;

void ShapeGame::put_file(const std::string& name, const Bytes& bytes) const {
  std::ofstream f(flight_->dir().path() / name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ShapeGame::put_table(const std::string& name, const Bytes& table, const std::string& tag) const {
  // A small HDR: leaf comes first, so the tagged chunk is not at the start of the file.
  put_file(name, chunk_file({chunk_leaf("HDR:", std::string("tbl")), chunk_leaf(tag, table)}));
}

std::string ShapeGame::report(uint16_t module, uint16_t line, uint16_t text) const {
  const std::string t = text != 0 ? planted_text(text) : (id_ == PROG_KV ? SYNTH_ASSERT_DEFAULT : "d");
  return planted_text(module) + ":" + std::to_string(line) + " " + t + "\n";
}

void install_tables(const std::vector<Bytes>& tables) {
  ts_init(static_cast<int16_t>(tables.size()), 1);
  for (size_t i = 0; i < tables.size(); ++i) {
    const Bytes& t = tables[i];
    const far_ptr p = dos_alloc(static_cast<uint32_t>(t.size()), 0, 0);
    if (p == 0) throw std::runtime_error("install_tables: no DOS memory");
    // Each byte goes to a linear address rather than a segment offset, so a table longer than 64
    // KiB does not wrap.
    for (size_t k = 0; k < t.size(); ++k) lin_wr8(far_lin(p) + static_cast<uint32_t>(k), t[k]);
    const uint16_t slot = ts_slot(static_cast<int16_t>(i));
    ds_wr16(static_cast<uint16_t>(slot + TSLOT_OFF), far_off(p));
    ds_wr16(static_cast<uint16_t>(slot + TSLOT_SEG), far_seg(p));
    table_relocate(static_cast<int16_t>(i), p);
  }
}

}  // namespace kit
