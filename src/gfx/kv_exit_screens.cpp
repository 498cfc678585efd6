// The flight program's exit leaves the last picture on screen through the
// page selection, the whole-screen copy and the flip of this folder; the
// exit sits in the DOS folder beneath, so it reaches them through
// kv_flight.
#include "dos/kv_flight_hooks.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"

namespace {

[[maybe_unused]] const bool gfx_for_kv_exit = [] {
  kv_flight.read_front = read_front;
  kv_flight.write_back = write_back;
  kv_flight.copy_screen = copy_screen;
  kv_flight.gfx_flip = gfx_flip;
  return true;
}();

}  // namespace
