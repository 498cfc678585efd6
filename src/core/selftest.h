// The developer self-tests run inside the emulated machine.
#pragma once

// -1 when VRNH_TEST chooses no test; a chosen test ends the process with its
// status and never returns.
int platform_dev_test();
