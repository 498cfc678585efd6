// The shell rig's animation kit of kit_shell_ttm.h.
#include "kit/kit_shell_ttm.h"


namespace kit {

namespace {

// The shell's hook table: far pointers 4 bytes apart (independent of the
// product's constants).
constexpr uint16_t SHTTM_HOOKS = 0x1B80;

}  // namespace

// look_ is taken from own_look_, so the class must declare own_look_ first.
ShellTtm::ShellTtm(ShellRig& rig)
    : rig_(rig),
      own_look_(std::make_unique<ShellLook>(rig.lm())),
      look_(own_look_.get()),
      vars_(std::make_unique<TtmVars>(rig.prog(), PROG_LM)) {}

// own_look_ stays empty here; the caller owns the look and must keep it alive as long as this
// object uses it.
ShellTtm::ShellTtm(ShellRig& rig, ShellLook& shared)
    : rig_(rig), look_(&shared), vars_(std::make_unique<TtmVars>(rig.prog(), PROG_LM)) {}

ShellTtm::~ShellTtm() {
  // The variables go before the look, the reverse of their construction. A shared look is left
  // alone.
  vars_.reset();
  own_look_.reset();
}

uint16_t ShellTtm::file(const std::string& path, const TtmScript& s) {
  put(path, ttm_file(s));
  return rig_.str(path);
}

void ShellTtm::put(const std::string& path, const Bytes& bytes) const {
  rig_.dir().write(path, std::string(bytes.begin(), bytes.end()));
}

// Hook 3 is at 1B80h + 12 = 1B8Ch.
void ShellTtm::hook(int n, far_ptr fn) { ds_wr32(static_cast<uint16_t>(SHTTM_HOOKS + 4 * n), fn); }

// Values run from 1 to 31, never 0: frame 1 at (2, 3) gives 1 + 11 = 12.
uint8_t medal_pixel(int k, int x, int y) { return static_cast<uint8_t>(1 + (3 * k + x + 2 * y) % 31); }

Bytes medal_set_file(const std::vector<Size>& sizes) {
  std::vector<Bytes> frames;
  for (size_t k = 0; k < sizes.size(); ++k) {
    const auto [w, h] = sizes[k];
    Bytes px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px.push_back(medal_pixel(static_cast<int>(k), x, y));
    frames.push_back(px);
  }
  return bmp_plane_file(sizes, frames_pixels(frames), HiPlane::Amg);
}

// Each record is height, then width, low byte first: 16 x 20 becomes 14 00 10 00. Unused records
// stay zero and surplus sizes are dropped.
Bytes medal_size_table(const std::vector<Size>& sizes) {
  Bytes b(4 * MEDAL_TABLE_RECORDS, 0);
  for (size_t k = 0; k < sizes.size() && k < MEDAL_TABLE_RECORDS; ++k) {
    b[4 * k + 0] = static_cast<uint8_t>(sizes[k].second);
    b[4 * k + 1] = static_cast<uint8_t>(sizes[k].second >> 8);
    b[4 * k + 2] = static_cast<uint8_t>(sizes[k].first);
    b[4 * k + 3] = static_cast<uint8_t>(sizes[k].first >> 8);
  }
  return b;
}

}  // namespace kit
