// The mission script image and the add-on module flag.
#include "flight/vcr_script.h"

#include <string>

#include "core/codeptr.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/kv_memory.h"
#include "dos/volume.h"
#include "sim/flight_calls.h"

namespace {

// The report of line 171 with a text naming the file and what is wrong.
[[noreturn]] void script_refused(uint16_t name, const char* why) {
  const std::string text = dos_path_copy(name) + ": " + why;
  assert_fail(codeptr_far(VCR_SCRIPT_MODULE), VCR_LINE_SCRIPT_OPEN, lit(text.c_str()));
}

void free_image(uint16_t script_at, uint16_t length_at) {
  mem_far_delete(ds_rd32(script_at));
  ds_wr32(script_at, 0);
  ds_wr16(length_at, 0);
}

// The add-on flag is what the simulation's table answers by default.
[[maybe_unused]] const bool g_addon1_registered = (flight_calls_default_addon1(&addon1_flag), true);

}  // namespace

void load_script_file(uint16_t name, uint16_t script_at, uint16_t length_at) {
  uint16_t h = 0;
  {
    StackMark mark;
    h = my_fopen(name, lit("rb"));
  }
  if (h == 0) assert_fail0(codeptr_far(VCR_SCRIPT_MODULE), VCR_LINE_SCRIPT_OPEN);
  // A tape keeps the length in 16 bits, and the mission needs a script:
  // anything else is refused here rather than cut or read past.
  const int32_t length = my_filelength(h);
  const char* why = nullptr;
  far_ptr image = 0;
  if (length <= 0)
    why = "the mission script is empty";
  else if (static_cast<uint32_t>(length) > SCRIPT_MAX_BYTES)
    why = "the mission script is longer than 65535 bytes";
  else if ((image = mem_far_new(static_cast<uint32_t>(length), 0)) == 0)
    why = "no DOS memory for the mission script";
  else if (my_hread(image, static_cast<uint32_t>(length), 1, h) != 1)
    why = "the mission script does not read whole";
  my_fclose(h);
  if (why) {
    mem_far_delete(image);
    script_refused(name, why);
  }
  ds_wr32(script_at, image);
  ds_wr16(length_at, static_cast<uint16_t>(length));
}

void free_script(uint16_t script_at, uint16_t length_at) { free_image(script_at, length_at); }
void free_script2(uint16_t script_at, uint16_t length_at) { free_image(script_at, length_at); }

int16_t addon1_flag() { return static_cast<int16_t>(ds_rd16(KV_ADDON1_USED)); }
