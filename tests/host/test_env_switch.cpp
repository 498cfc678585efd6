// The rule of the on/off switches in the environment.
#include <gtest/gtest.h>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "kit/kit_input.h"

namespace test_host_env_switch {

TEST(EnvSwitch, OnWhenSetNotEmptyAndNotBeginningWithZero) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{nullptr, false}, {"", false},    {"0", false},  {"00", false}, {"0x1", false},
                        {"1", true},      {"yes", true},  {" 0", true},  {"-1", true},  {"false", true}};
  for (const Case& c : cases) {
    kit::ScopedEnv sw("KIT_ENV_SWITCH", c.value);
    EXPECT_EQ(host_env_flag("KIT_ENV_SWITCH"), c.on) << (c.value ? c.value : "(unset)");
    // The trace switch follows the same rule.
    kit::ScopedEnv trace("VRNH_TRACE", c.value);
    host_test_reset();
    EXPECT_EQ(host_trace(), c.on) << (c.value ? c.value : "(unset)");
  }
  host_test_reset();
}

}  // namespace test_host_env_switch
