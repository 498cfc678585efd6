// The developer self-tests run inside the emulated machine.
#include "core/selftest.h"

// Will run the test VRNH_TEST chooses and end the process with its status.
int platform_dev_test() { return -1; }
