// The parachute shapes loaded at program start: the two shapes by their
// names, each with the parachute's radius and class; a shape file that
// does not load stops the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/ems_pool.h"
#include "dos/res_name.h"
#include "sim/impact_effects.h"
#include "sim/parachutes.h"
#include "world/bm_shape.h"
#include "world/bmd_file.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "world/sprite_set.h"
#include "kit/kit_bmd.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_shape_table_file.h"

namespace test_sim_parachutes {

namespace {

constexpr int16_t BASE = 3;  // synthetic effect shape base

struct ParaShapes : ::testing::Test {
  kit::ShapeGame g{};
  void SetUp() override {
    std::vector<kit::ShapeDef> shapes;
    for (int i = 0; i < 40; ++i) shapes.push_back(kit::simple_shape(10, 0, 5));
    ts_init(1, 3);
    kit::install_tables({kit::shape_table(shapes)});
    plant_names();
  }
  // The file names and kinds the loader reads, and the effect shape base.
  void plant_names() {
    kit::plant_bmd_tags();
    ds_wr16(KV_DATA_FLAT, 1);
    put(KV_EXT_SEPARATOR, ".");
    put(KV_SHAPE_KIND, "BMD");
    put(KV_SET_KIND, "BMP");
    put(KV_PARA_SET_NAME, "PSET");
    put(KV_PARA_NAME_A, "CHUTEA");
    put(KV_PARA_NAME_B, "CHUTEB");
    ds_wr16(KV_FX_SHAPE_BASE, BASE);
  }
  void put(uint16_t off, const std::string& t) { g.flight().prog().put_str(off, t); }
  void put_shape(const std::string& name) {
    kit::BmdDef d = kit::bmd_simple({kit::BmdItem{}}, 1);
    d.radius = 9;
    g.put_file(name + ".BMD", kit::bmd_file(d));
  }
};

TEST_F(ParaShapes, BothShapesLoad) {
  put_shape("CHUTEA");
  put_shape("CHUTEB");
  const kit::Stop s = g.run([] { para_load(); });
  ASSERT_EQ(s.fatal, "");
  for (int k : {SHAPE_PARA_SIDE0, SHAPE_PARA_OTHER}) {
    const auto id = static_cast<int16_t>(BASE + k);
    SCOPED_TRACE(id);
    EXPECT_EQ(bm_is_bitmap(id), 0x10);
  }
  EXPECT_EQ(bm_is_bitmap(static_cast<int16_t>(BASE + SHAPE_PARACHUTIST)), 0);  // drawn from the table's own shape
}

TEST_F(ParaShapes, AShapeThatDoesNotLoadStopsTheGame) {
  put_shape("CHUTEA");
  const kit::Stop s = g.run([] { para_load(); });
  EXPECT_NE(s.fatal.find("CHUTEB.BMD"), std::string::npos) << s.fatal;
  EXPECT_EQ(bm_is_bitmap(static_cast<int16_t>(BASE + SHAPE_PARA_OTHER)), 0x10);
}

// The radius and class land in each bitmap shape's record, read through the
// shape lookup and straight from the pool that holds it. A lookup maps only
// the pool of the table that holds the id, so the table is held in its own
// pool 1 here.
struct ParaShapesInPool : ParaShapes {
  void SetUp() override {
    std::vector<kit::ShapeDef> shapes;
    for (int i = 0; i < 40; ++i) shapes.push_back(kit::simple_shape(10, 0, 5));
    ts_init(1, 3);
    g.put_table("BASE.TBL", kit::shape_table(shapes), kit::SHAPE_EMS_TAG);
    ASSERT_EQ(ts_load_table_h(0, g.str("BASE.TBL"), BMD_POOL), 1);
    plant_names();
  }
};

TEST_F(ParaShapesInPool, BothShapesTakeTheParachutesRadiusAndClass) {
  put_shape("CHUTEA");  // radius 9 in the file
  put_shape("CHUTEB");
  const kit::Stop s = g.run([] { para_load(); });
  ASSERT_EQ(s.fatal, "");
  for (int k : {SHAPE_PARA_SIDE0, SHAPE_PARA_OTHER}) {
    const auto id = static_cast<int16_t>(BASE + k);
    SCOPED_TRACE(id);
    EXPECT_EQ(shape_radius(id), 100);
    EXPECT_EQ(shape_class(id), 13);
    int16_t kept = 0;
    ASSERT_EQ(pool_peek(pool_entry_id(BMD_POOL, 1), shape_ptr(id) + BMR_RADIUS, &kept, 2), 1);
    EXPECT_EQ(kept, 100);
  }
}

}  // namespace

}  // namespace test_sim_parachutes
