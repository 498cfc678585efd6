// The flight program's start-up and shut-down for real on a synthetic
// release: every routine the start-up calls runs, reading the data the
// kit wrote into the game folder; the session between them is stubbed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/kv_flight_hooks.h"
#include "kit/kit_bytes.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_seam.h"
#include "kit/kit_release_flight.h"

namespace test_flight_flight_release_start {

namespace {

int16_t frs_session_mode = -1;
void frs_session(int16_t mode) { frs_session_mode = mode; }

}  // namespace

TEST(FlightReleaseStart, ModeOneStartsUpAndShutsDownForReal) {
  kit::ReleaseFlightFacts facts;
  kit::SeamRecorder rec;
  rec.pass_built();
  kit::Bytes handoff(13, 0);
  handoff[1] = 1;  // launch mode 1
  kit::KvMainSpec setup = kit::release_flight_spec();
  setup.sim_in = handoff;
  kit::KvMain m(setup);
  kit::release_flight_write(m.dir());
  kv_flight.vcr_session = frs_session;
  frs_session_mode = -1;

  const kit::KvMainRun r = m.run();
  for (const std::string& l : rec.log()) std::printf("%s\n", l.c_str());
  ASSERT_EQ(r.fatal, "") << r.console;
  ASSERT_EQ(r.code, 2) << r.console;
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(frs_session_mode, 1);
}

}  // namespace test_flight_flight_release_start
