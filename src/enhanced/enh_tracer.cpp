// The tracer report of the enhanced view.
#include "enhanced/enh_tracer.h"

void enh_tracer(int16_t, int16_t, int16_t, int16_t) {}
