// The synthetic flight program's memory and data files as the kit makes
// them: its far data lies inside its own DOS memory block (so the program's
// writes there touch nothing a far allocation could hand out), and the
// add-on modules' description files are what module detection finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "core/mem.h"
#include "flight/data_files.h"
#include "kit/kit_data_files.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_prog.h"

namespace test_flight_kit_flight_program {

namespace {

// Linear addresses of the far data the flight program reaches, with the
// bytes each needs: module texts, the two named dialogs (up to 40 items of
// 22 bytes) and alert lists at their file-relative addresses (loaded
// SEG_LOAD paragraphs higher), the key bindings, the ground word, the
// random table and its seeds, the macro expansion buffer and the sound
// effects' comparison stub at their linear addresses.
struct FarPlace {
  uint32_t lin;
  uint32_t bytes;
};
constexpr uint32_t KFP_LOADED = uint32_t{SEG_LOAD} * 16;
constexpr FarPlace FAR_PLACES[] = {
    {KFP_LOADED + 0x3A380, 16},
    {KFP_LOADED + 0x3B4C0, 16},
    {KFP_LOADED + 0x3AE60 + 0x15, 40 * 22},
    {KFP_LOADED + 0x3BA40 + 0x15, 40 * 22},
    {KFP_LOADED + 0x3B570, 16},
    {KFP_LOADED + 0x3B670, 16},
    {KFP_LOADED + 0x3D310, 16},  // the module names
    {0x3B230, 16},
    {0x3B949, 2},
    {0x3C0D0, 512},  // the random table
    {0x3C600, 112},  // its seeds
    {0x3D050, 704},  // the macro expansion buffer
    {0x3F750, 5},    // the sound effects' comparison stub
};

// The program block (first paragraph, end paragraph) from its arena entry.
std::pair<uint32_t, uint32_t> program_block() {
  const uint32_t mcb = uint32_t{SEG_PSP - 1} * 16;
  return {SEG_PSP, SEG_PSP + uint32_t{lin_rd16(mcb + MCB_SIZE)}};
}

void expect_far_data_inside(std::pair<uint32_t, uint32_t> block, uint16_t first_free) {
  for (const FarPlace& p : FAR_PLACES) {
    EXPECT_GE(p.lin, block.first * 16) << std::hex << p.lin;
    EXPECT_LE(p.lin + p.bytes, block.second * 16) << std::hex << p.lin;
  }
  EXPECT_GE(uint32_t{first_free}, block.second) << "a far allocation lies above the block";
}

TEST(KitFlightProgram, FarDataLiesInsideTheRunningProgramsBlock) {
  std::pair<uint32_t, uint32_t> block;
  uint16_t first_free = 0;
  uint16_t dgroup = 0;
  kit::KvMainSpec setup;
  setup.before = [&] {
    block = program_block();
    dgroup = cur_dgroup;
    ASSERT_TRUE(dos_mem_alloc(1, &first_free));
    dos_mem_free(first_free);
  };
  kit::KvMain k(setup);
  const kit::KvMainRun r = k.run();
  EXPECT_EQ(r.fatal, "");
  expect_far_data_inside(block, first_free);
  for (const FarPlace& p : FAR_PLACES)
    EXPECT_GE(uint32_t{dgroup} * 16, p.lin + p.bytes) << std::hex << p.lin << ": the data segment lies above the far data";
}

TEST(KitFlightProgram, SynthProgramBlockCanReachTheFarData) {
  kit::SynthProgram p(kit::SynthSpec{.id = PROG_KV, .block_end = kit::KVK_FAR_DATA_END + SEG_LOAD});
  uint16_t first_free = 0;
  ASSERT_TRUE(dos_mem_alloc(1, &first_free));
  expect_far_data_inside(program_block(), first_free);
}

TEST(KitFlightProgram, ModuleDescriptionFilesAreWhatDetectionFinds) {
  kit::DataFilesGame g;
  g.write_module(2, "Second theatre");
  g.write_module(7, std::string(kit::MODULE_DESC_BYTES, 'x'));
  kv_modules_detect();
  EXPECT_EQ(modules_mask(), 0x42);
  const std::string file = kit::module_desc_file("ab");
  EXPECT_EQ(file.substr(0, kit::MODULE_DESC_BYTES), std::string("ab") + std::string(38, '\0'));
  EXPECT_GT(file.size(), kit::MODULE_DESC_BYTES) << "bytes past the kept 40 show a reader that takes more";
}

}  // namespace

}  // namespace test_flight_kit_flight_program
