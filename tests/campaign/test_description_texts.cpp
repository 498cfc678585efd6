// The vehicle viewer's description texts: ship names, nations and texts by
// id, aircraft descriptions by type, and the stops of records that are not
// there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_strings.h"

namespace test_campaign_description_texts {

namespace {

// The position in this table is the id. TERN's empty text checks that a record with no text gives
// an empty string and does not stop as a missing one would.
const std::vector<kit::LmShipText> SHIPS = {
    {"ALBATROSS", 2, "A light carrier."},
    {"KESTREL CLASS SHIPS", 1, "Fleet carriers of a later year."},  // 19 characters: the longest name
    {"TERN", 2, ""},
};

struct DescriptionTexts : ::testing::Test {
  kit::LmGame g;
  void SetUp() override {
    kit::plant_lm_string_modes(g);
    // The lengths 7, 4 and 5 count the terminating NUL, which std::string would otherwise leave
    // out of the bytes put in the data segment.
    g.put(LM_SHIPTXT_BASE, std::string("SHIPTX", 7));
    g.put(LM_SHIPTXT_EXT, std::string("DAT", 4));
    g.put(LM_PLTXT_BASE, std::string("PLTX", 5));
    g.put(LM_PLTXT_EXT, std::string("DAT", 4));
    // Zero is the closed state; pltxt_open stops on a table that is already open.
    ds_wr16(LM_PLTXT_HANDLE, 0);
  }
  // The tables are written by each test and not in SetUp, so that the missing-table test finds no
  // file.
  void write_ships() const { kit::write_lm_module(g.dir(), "SHIPTX", "DAT", 0, kit::lm_ship_texts(SHIPS).bytes()); }
  void write_aircraft() const {
    kit::write_lm_module(g.dir(), "PLTX", "DAT", 0, kit::lm_aircraft_texts({"Carrier fighter.", "Dive bomber."}).bytes());
  }
};

TEST_F(DescriptionTexts, ShipNamesNationsAndTextsByIdWithMissingRecords) {
  write_ships();
  shiptxt_open();
  EXPECT_EQ(shiptxt_count(), 3);
  for (int16_t id = 0; id < 3; ++id) {
    const kit::LmShipText& s = SHIPS[static_cast<size_t>(id)];
    const far_ptr name = shiptxt_name(id);
    EXPECT_EQ(kit::far_cstr(name), s.name);
    EXPECT_EQ(far_seg(name), cur_dgroup);  // a copy in the string ring
    EXPECT_GE(far_off(name), LM_STR_RING);
    EXPECT_EQ(kit::far_cstr(shiptxt_text(id)), s.text);
    // Each record is asked for its own nation and for the next number, so an answer that ignores
    // the argument fails one of the two.
    EXPECT_EQ(shiptxt_is_nation(id, s.nation), 1);
    EXPECT_EQ(shiptxt_is_nation(id, static_cast<uint8_t>(s.nation + 1)), 0);
  }
  // An id without a record: not of any nation; name and text stop.
  EXPECT_EQ(shiptxt_is_nation(3, 0), 0);
  EXPECT_EQ(kit::lm_stop_text([] { shiptxt_name(3); }), kit::lm_module_text(0x4E85) + ":65");
  EXPECT_EQ(kit::lm_stop_text([] { shiptxt_text(7); }), kit::lm_module_text(0x4E85) + ":98");
  shiptxt_close();
}

TEST_F(DescriptionTexts, AMissingShipTableStopsAtLine49) {
  EXPECT_EQ(kit::lm_stop_text([] { shiptxt_open(); }), kit::lm_module_text(0x4E85) + ":49");
}

// Unlike convoy_open, which may be repeated, a second pltxt_open without a close is a stop. The
// first open survives it: the lookup of type 2, one past the last record, still reaches its own
// stop, and the close then sets the handle to 0 so the table can be opened again.
TEST_F(DescriptionTexts, AircraftDescriptionsOpenOnceAndStopOnAMissingType) {
  write_aircraft();
  pltxt_open();
  EXPECT_NE(ds_rd16(LM_PLTXT_HANDLE), 0);
  // The second record is read before the first, so the lookup must go by type and not by reading
  // order.
  EXPECT_EQ(kit::far_cstr(pltxt_text(1)), "Dive bomber.");
  EXPECT_EQ(kit::far_cstr(pltxt_text(0)), "Carrier fighter.");
  EXPECT_EQ(kit::lm_stop_text([] { pltxt_open(); }), kit::lm_module_text(0x4E86) + ":17");
  EXPECT_EQ(kit::lm_stop_text([] { pltxt_text(2); }), kit::lm_module_text(0x4E86) + ":42");
  pltxt_close();
  EXPECT_EQ(ds_rd16(LM_PLTXT_HANDLE), 0);
  // Closed, it opens again.
  pltxt_open();
  EXPECT_EQ(kit::far_cstr(pltxt_text(0)), "Carrier fighter.");
  pltxt_close();
}

}  // namespace

}  // namespace test_campaign_description_texts
