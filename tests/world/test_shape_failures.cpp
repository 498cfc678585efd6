// Shape tables: every row of the failure table in both programs (module
// string, line and message), and the tables refused before relocation
// with nothing of them left allocated.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "kit/kit.h"
#include "kit/kit_chunk.h"
#include "kit/kit_ems.h"
#include "kit/kit_heap.h"
#include "kit/kit_shape_table.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "world/shape_table_test.h"

namespace test_world_shape_failures {

namespace {

using kit::Bytes;

struct Row {
  const char* what;
  uint16_t kv_name, kv_line, kv_text, lm_name, lm_line, lm_text;
  std::function<void(kit::ShapeGame&)> call;
};

// Every accessor on an id that no table holds (tables of 2 shapes loaded).
std::vector<Row> accessor_rows() {
  return {
      {"shape_flags", 0x229C, 113, 0, 0x39EA, 123, 0, [](kit::ShapeGame&) { shape_flags(2); }},
      {"shape_class", 0x22B4, 120, 0, 0x3A02, 130, 0, [](kit::ShapeGame&) { shape_class(2); }},
      {"shape_set_class", 0x22CC, 127, 0, 0x3A1A, 137, 0, [](kit::ShapeGame&) { shape_set_class(2, 1); }},
      {"shape_subclass", 0x22E4, 134, 0, 0x3A32, 144, 0, [](kit::ShapeGame&) { shape_subclass(2); }},
      {"shape_shift", 0x22FC, 141, 0, 0x3A4A, 151, 0, [](kit::ShapeGame&) { shape_shift(2); }},
      {"shape_nslots", 0x2314, 148, 0, 0x3A62, 158, 0, [](kit::ShapeGame&) { shape_nslots(2); }},
      {"shape_nvariants id", 0x232C, 156, 0, 0x3A7A, 166, 0, [](kit::ShapeGame&) { shape_nvariants(2, 0); }},
      {"shape_nvariants slot -1", 0x2344, 157, 0, 0x3A92, 167, 0, [](kit::ShapeGame&) { shape_nvariants(0, -1); }},
      {"shape_nvariants slot count", 0x2344, 157, 0, 0x3A92, 167, 0, [](kit::ShapeGame&) { shape_nvariants(1, 2); }},
      {"shape_radius", 0x235C, 165, 0, 0x3AAA, 175, 0, [](kit::ShapeGame&) { shape_radius(2); }},
      {"shape_set_radius", 0x2374, 172, 0, 0x3AC2, 182, 0, [](kit::ShapeGame&) { shape_set_radius(2, 1); }},
      {"shape_radius_world", 0x238C, 181, 0, 0x3ADA, 191, 0, [](kit::ShapeGame&) { shape_radius_world(2); }},
      {"shape_box", 0x23A4, 190, 0, 0x3AF2, 200, 0, [](kit::ShapeGame&) { shape_box(2, 0, 0); }},
  };
}

// The loaders' rows of both programs.
std::vector<Row> loader_rows() {
  return {
      {"ts_read early end", 0x2422, 65, 0, 0x3B5A, 63, 0,
       [](kit::ShapeGame& g) {
         // 100 bytes more than the file holds after the chunk's start.
         g.put_table("SHORT.TBL", Bytes(300, 7));
         const uint16_t h = ts_open(g.str("SHORT.TBL"), g.str(kit::SHAPE_TAG));
         ts_read(dos_alloc(400, 0, 0), 400, h);
       }},
      {"ts_close without a file", 0x243A, 72, 0x2452, 0x3B72, 70, 0x3B8A, [](kit::ShapeGame&) { ts_close(1); }},
      {"ts_open with a file open", 0x2453, 80, 0x246B, 0x3B8B, 78, 0x3BA3,
       [](kit::ShapeGame& g) {
         g.put_table("T.TBL", kit::shape_table(kit::simple_shapes(1)));
         ts_open(g.str("T.TBL"), g.str(kit::SHAPE_TAG));
         ts_open(g.str("T.TBL"), g.str(kit::SHAPE_TAG));
       }},
      {"ts_init without room", 0x24B5, 21, 0x24CE, 0x3BBD, 21, 0x3BD6,
       [](kit::ShapeGame&) {
         while (rtl_malloc(256) != 0) {
         }
         ts_init(200, 1);
       }},
  };
}

struct ShapeFailures : ::testing::TestWithParam<int> {
  bool kv() const { return GetParam() == PROG_KV; }
  // What the program's report shows for the row: the assertion line, or
  // the mission shell's fatal report where the row has a message.
  void expect_row(const Row& r) {
    SCOPED_TRACE(r.what);
    kit::ShapeGame g{{GetParam()}};
    ts_init(1, 1);
    g.put_table("TWO.TBL", kit::shape_table({kit::simple_shape(), kit::simple_shape()}));
    ASSERT_NE(ts_load_table_far(0, g.str("TWO.TBL")), 0u);
    const kit::Stop s = g.run([&] { r.call(g); });
    if (!kv() && r.lm_text != 0) {
      // The mission shell's fatal report (its formats are tested with the
      // shell's support): the program ends, marked as a failure.
      EXPECT_EQ(s.fatal, "");
      EXPECT_EQ(s.exit_code, 0);
      EXPECT_TRUE(error_exit_taken());
      return;
    }
    EXPECT_EQ(s.fatal, "");
    ASSERT_TRUE(s.exit_code.has_value());
    const std::string want =
        kv() ? g.report(r.kv_name, r.kv_line, r.kv_text) : g.report(r.lm_name, r.lm_line, r.lm_text);
    EXPECT_NE(s.console.find(want), std::string::npos) << s.console << " / " << want;
    EXPECT_TRUE(s.sp_kept);
  }
};
INSTANTIATE_TEST_SUITE_P(Programs, ShapeFailures, ::testing::Values(PROG_KV, PROG_LM),
                         [](const auto& param_info) { return param_info.param == PROG_KV ? "Flight" : "Shell"; });

TEST_P(ShapeFailures, EveryAccessorRow) {
  for (const Row& r : accessor_rows()) expect_row(r);
}

TEST_P(ShapeFailures, EveryLoaderRow) {
  for (const Row& r : loader_rows()) expect_row(r);
}

TEST(ShapeFailuresFlight, EmsRows) {
  const std::vector<Row> rows = {
      {"chunk over 64 KiB", 0x2484, 140, 0, 0, 0, 0,
       [](kit::ShapeGame& g) {
         g.put_file("BIG.TBL", kit::chunk_file({kit::chunk_leaf("SHE:", Bytes(0x10001, 0))}));
         ts_load_chunk_h(g.str("BIG.TBL"), g.str(kit::SHAPE_EMS_TAG), 0);
       }},
      {"table pool not mapped", 0x24EC, 135, 0, 0, 0, 0,
       [](kit::ShapeGame& g) {
         g.put_table("E.TBL", kit::shape_table(kit::simple_shapes(2)), kit::SHAPE_EMS_TAG);
         ts_test_fail_map(2);  // the loader's map works, the relocation's fails
         ts_load_table_h(0, g.str("E.TBL"), 0);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    kit::ShapeGame g;
    ts_init(1, 1);
    const kit::OnLeave maps_again([] { ts_test_fail_map(0); });
    const kit::Stop s = g.run([&] { r.call(g); });
    ASSERT_TRUE(s.exit_code.has_value()) << s.fatal;
    EXPECT_NE(s.console.find(g.report(r.kv_name, r.kv_line, 0)), std::string::npos) << s.console;
  }
  // Exactly 64 KiB is not over: it loads (into DOS memory, as no pool entry
  // is that long).
  kit::ShapeGame g;
  g.put_file("MAX.TBL", kit::chunk_file({kit::chunk_leaf("SHE:", Bytes(0x10000, 0))}));
  const int32_t r = ts_load_chunk_h(g.str("MAX.TBL"), g.str(kit::SHAPE_EMS_TAG), 0);
  EXPECT_NE(far_seg(static_cast<far_ptr>(r)), 0);
  EXPECT_EQ(kit::pool_view(0).bits, 0u);
}

// ---- Refused tables --------------------------------------------------------------

struct Damage {
  const char* fault;  // part of host_fatal's message
  std::function<void(Bytes&, const kit::TablePlaces&)> apply;
};

void put16(Bytes& b, uint32_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

std::vector<Damage> damages() {
  // Shape 1 is the rich shape; offsets below are from its header.
  return {
      {"no 0 entry", [](Bytes& b, const kit::TablePlaces&) { b.resize(8); }},
      {"header lies outside",
       [](Bytes& b, const kit::TablePlaces& p) { put16(b, 4, static_cast<uint16_t>(p.size - p.shapes[1].segment)); }},
      {"variant counts", [](Bytes& b, const kit::TablePlaces& p) { put16(b, p.shapes[1].header + 6, 0xFFFF); }},
      {"no LOD entry", [](Bytes& b, const kit::TablePlaces& p) { put16(b, p.shapes[1].header + 8, 0); }},
      {"LOD table", [](Bytes& b, const kit::TablePlaces& p) { put16(b, p.shapes[1].header + 8, 0x4000); }},
      {"a part lies outside",
       [](Bytes& b, const kit::TablePlaces& p) {
         const uint32_t lods = p.shapes[1].segment + (b[p.shapes[1].header + 10] | b[p.shapes[1].header + 11] << 8);
         put16(b, lods + 6 + 2, 0x2000);  // the second LOD's part count
       }},
      {"vertex table", [](Bytes& b, const kit::TablePlaces& p) { put16(b, p.shapes[1].parts[1] + 4, 0xFFFC); }},
      {"draw entries", [](Bytes& b, const kit::TablePlaces& p) { put16(b, p.shapes[1].parts[1] + 6, 0x3000); }},
      {"polygon lies outside", [](Bytes& b, const kit::TablePlaces& p) {
         const uint32_t draws = p.shapes[1].segment + (b[p.shapes[1].parts[1] + 8] | b[p.shapes[1].parts[1] + 9] << 8);
         put16(b, draws + 2, 0x1000);
       }},
      {"more than 20 entries",
       [](Bytes& b, const kit::TablePlaces& p) {
         // The 20-vertex list of the rich shape's body loses its end mark.
         b[p.shapes[1].vert_lists[6] + 20] = 1;
       }},
      {"cycle",
       [](Bytes& b, const kit::TablePlaces& p) {
         // The wheel's first child names the body again.
         const uint32_t body = p.shapes[1].parts[1], wheel = p.shapes[1].parts[2];
         put16(b, wheel + 12, static_cast<uint16_t>(body - p.shapes[1].segment));
         put16(b, wheel + 10, 1);
       }},
      {"negative part count", [](Bytes& b, const kit::TablePlaces& p) { put16(b, p.shapes[1].parts[1] + 10, 0xFFFF); }},
  };
}

TEST_P(ShapeFailures, DamagedTablesAreRefusedWithNothingLeft) {
  kit::TablePlaces pl;
  const Bytes good = kit::shape_table({kit::simple_shape(), kit::rich_shape(), kit::simple_shape()}, &pl);
  // The writer's order: the first LOD's part, the body, the wheel, two hubs, ...
  ASSERT_GE(pl.shapes[1].parts.size(), 3u);
  for (const Damage& d : damages()) {
    for (int ems = 0; ems < (kv() ? 2 : 1); ++ems) {
      SCOPED_TRACE(std::string(d.fault) + (ems ? " (EMS)" : ""));
      kit::ShapeGame g{{GetParam()}};
      Bytes bad = good;
      d.apply(bad, pl);
      g.put_table("BAD.TBL", bad, ems ? kit::SHAPE_EMS_TAG : kit::SHAPE_TAG);
      ts_init(1, 1);
      const uint32_t dos = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
      const uint16_t brk = kit::heap_brk();
      const kit::Stop s = g.run([&] {
        if (ems)
          ts_load_table_h(0, g.str("BAD.TBL"), 1);
        else
          ts_load_table_far(0, g.str("BAD.TBL"));
      });
      EXPECT_NE(s.fatal.find("shape table BAD.TBL"), std::string::npos) << s.fatal;
      EXPECT_NE(s.fatal.find(d.fault), std::string::npos) << s.fatal;
      EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), dos);
      EXPECT_EQ(kit::heap_brk(), brk);
      if (kv()) {
        EXPECT_EQ(kit::pool_view(1).bits, 0u);
      }
      EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ts_slot(0) + TSLOT_SEG)), 0);
    }
  }
  // The undamaged table loads.
  kit::ShapeGame g{{GetParam()}};
  g.put_table("GOOD.TBL", good);
  ts_init(1, 1);
  EXPECT_NE(ts_load_table_far(0, g.str("GOOD.TBL")), 0u);
  EXPECT_EQ(shape_radius(1), 300);
}

}  // namespace

}  // namespace test_world_shape_failures
