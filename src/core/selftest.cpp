// The developer self-tests run inside the emulated machine.
#include "core/selftest.h"

platform_dev_test_fn platform_dev_test_body = nullptr;

int platform_dev_test() { return platform_dev_test_body ? platform_dev_test_body() : -1; }
