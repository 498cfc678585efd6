// The enhanced view's pass hooks, inert until its second pass and capture
// are built (they then save and restore the machine state around the pass
// and draw the dots themselves).
#include "enhanced/enh_pass_hooks.h"

namespace {
enh_pass_fake g_fake;
}  // namespace

int16_t enh_pass_begin() { return g_fake.begin ? g_fake.begin() : 0; }
void enh_pass_end() {
  if (g_fake.end) g_fake.end();
}
void enh_far_dot(int16_t) {}
int16_t enh_ground_dots(uint16_t colours) { return g_fake.ground_dots ? g_fake.ground_dots(colours) : 0; }

void enh_pass_hooks_set(const enh_pass_fake& fake) { g_fake = fake; }
