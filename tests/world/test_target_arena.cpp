// Area target lists against the mission arena's room: lists that need more
// bytes than the arena has left are refused with the bad chunks, before
// anything is taken (the arena hands out bytes without a bound of its own);
// lists that fill it exactly load.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_stdlib.h"
#include "kit/kit_synth.h"
#include "kit/kit_world_files.h"
#include "world/target_list.h"

namespace test_world_target_arena {

namespace {

// One group (14 bytes of the arena) with n entries of list 2 (8 bytes each).
std::string group_with_entries(int n) {
  kit::TargetGroup g{.id = 3};
  for (int i = 0; i < n; ++i) g.lists234[0].push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(i)});
  return kit::target_area_file(0, kit::target_lists_body({g}));
}

TEST(TargetArena, ListsBeyondTheArenasRoomAreRefusedAndAFullFitLoads) {
  constexpr int ENTRIES = 20;
  constexpr uint16_t NEED = TGROUP_SIZE + ENTRIES * TNODE_SIZE;
  for (const auto& [extra, refused] : {std::pair{0, false}, std::pair{1, true}}) {
    SCOPED_TRACE(extra);
    kit::SynthFlight f;
    kit::ChunkVars chunks{f.prog()};
    kit::put_far_str(make_far(cur_dgroup, KV_TGT_HEADER_TAG), "THD:");
    kit::put_far_str(make_far(cur_dgroup, KV_TGT_LISTS_TAG), "TGL:");
    // Leave exactly NEED bytes between the arena's bottom and its top.
    const uint16_t room = static_cast<uint16_t>(ds_rd16(KV_ARENA_TOP) - ds_rd16(KV_ARENA_BOTTOM));
    ASSERT_GT(room, NEED);
    arena_alloc(static_cast<uint16_t>(room - NEED));
    const uint16_t start = arena_alloc(0);
    f.dir().write("AREA.WLD", group_with_entries(ENTRIES + extra));
    const kit::Stop s = f.run([&] { target_load(f.str("AREA.WLD")); });
    if (refused) {
      EXPECT_NE(s.fatal.find("need 182 bytes of the mission arena, 174 are left"), std::string::npos) << s.fatal;
      EXPECT_EQ(ds_rd16(KV_TGT_FIRST), 0);
      EXPECT_EQ(arena_alloc(0), start);
    } else {
      EXPECT_EQ(s.fatal, "");
      EXPECT_NE(ds_rd16(KV_TGT_FIRST), 0);
      EXPECT_EQ(arena_alloc(0), static_cast<uint16_t>(start + NEED));
    }
  }
}

}  // namespace

}  // namespace test_world_target_arena
