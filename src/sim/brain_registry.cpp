// Stand-ins until the registry of state classes is built.
#include "core/host/host.h"
#include "sim/brain_class.h"

void class_register(uint16_t) { host_fatal("class_register is not ported"); }
void class_register_n(int16_t, uint16_t) { host_fatal("class_register_n is not ported"); }
