// The side that a service fights on.
#include "campaign/service_side.h"

uint8_t service_side(int8_t code) {
  if (code <= 2) return 1;
  if (code <= 4) return 0;
  if (code <= 7) return 2;
  if (code <= 10) return static_cast<uint8_t>(code - 5);
  return SIDE_NONE;
}
