// The stop of a load whose read failed, for targets that do not link the
// safe-replace file (file_replace.cpp): their in-memory reads never fail,
// so any call here is a finding. Included by one source file of a target.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common.h"

void file_read_stop(const char*, uint16_t) {
  fuzz_check(false, "a load stopped on a read that failed");
  std::abort();
}
