// The sound self-test is not ported yet.
#include "sound/snd_test.h"

#include "core/host/host.h"

int snd_test_dro() { host_fatal("the DRO sound self-test is not ported"); }
