// The assertion reports of the error exits, for targets whose code under
// test must never assert: any report is a finding. Included by one source
// file of a target.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common.h"
#include "core/mem.h"
#include "dos/error_exits.h"

void assert_fail(far_ptr, uint16_t, uint16_t) {
  fuzz_check(false, "no assertion report");
  std::abort();
}
void assert_fail0(far_ptr, uint16_t) {
  fuzz_check(false, "no assertion report");
  std::abort();
}
