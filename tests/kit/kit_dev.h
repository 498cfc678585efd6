// Kit for the emulated devices (timer, keyboard, mouse, game port): the
// synthetic keyboard tables of a program, scan-code bytes through the host
// entry, views of the BIOS keyboard buffer and of the flight program's key
// queue, registered callbacks that record their calls (timer slots, mouse
// handlers, break hooks), and a synthetic program that the real runner
// loads from the host's game folder.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "kit/kit.h"
#include "kit/kit_layout.h"

namespace kit {

// ---- Synthetic keyboard tables ---------------------------------------------

// One scan code of the synthetic tables: its key_state byte (bit 2 letter,
// bit 3 direction group, bits 4-7 direction code), kbd_ascii and
// kbd_shifted characters. Scan codes not listed are 0 in all three.
struct DevKey {
  uint8_t sc, state, ascii, shifted;
};
// Scan codes of the synthetic keys (`using namespace kit::scan`).
namespace scan {
inline constexpr uint8_t SC_ESC = 0x01, SC_1 = 0x02, SC_ENTER = 0x1C, SC_CTRL = 0x1D, SC_A = 0x1E, SC_B = 0x30,
                         SC_LSHIFT = 0x2A, SC_RSHIFT = 0x36, SC_ALT = 0x38, SC_CAPS = 0x3A, SC_NUM = 0x45,
                         SC_DEL = 0x53, SC_UP = 0x48, SC_DOWN = 0x50, SC_LEFT = 0x4B, SC_RIGHT = 0x4D,
                         SC_KP5 = 0x4C, SC_W = 0x11, SC_S = 0x1F, SC_Z = 0x2C, SC_X = 0x2D;
}  // namespace scan
using namespace scan;
const std::vector<DevKey>& dev_keys();
// The key of this scan code (all zero for one not listed).
DevKey dev_key(uint8_t sc);
// dir_bits_tab as planted: direction code to bits (codes 0-15).
uint8_t dev_dir_bits(uint8_t code);

// Plants key_state, kbd_ascii, kbd_shifted and dir_bits_tab of the running
// program (through its layout) and clears kbd_installed, kbd_caps_forced,
// kbd_dir and kbd_last_key.
void plant_key_tables();
// Typing keys added to the planted tables (after plant_key_tables): the
// letters (lower case, upper case shifted), the digits of the top row, the
// minus key ('-', '_' shifted), Space and Backspace (08h). Keys the
// synthetic tables already give a character keep theirs.
void plant_typing_keys();
// The flight program's key queue: mode byte, capacity, empty.
void plant_kv_queue(uint8_t mode, uint16_t capacity);

// Scan-code bytes through the host's keyboard entry (kbd_host_byte).
void key_down(uint8_t sc);
void key_up(uint8_t sc);
void key_tap(uint8_t sc);
// Extended keys: an E0h byte first.
void key_down_e0(uint8_t sc);
void key_up_e0(uint8_t sc);

// The words in the BIOS keyboard buffer from head to tail (not taken).
std::vector<uint16_t> bios_buffer();
// Every word key_read gives until the buffer is empty.
std::vector<uint16_t> bios_read_all();
// Every word key_queue_read gives until the flight program's queue is empty.
std::vector<uint16_t> kv_queue_read_all();

// ---- Recording callbacks -----------------------------------------------------

// Probe i (0-23) is a registered routine that records each call with its
// argument words and then runs its action, if one is set.
inline constexpr int PROBES = 24;
struct ProbeCall {
  int probe;
  std::vector<uint16_t> args;
  bool operator==(const ProbeCall&) const = default;
};
void PrintTo(const ProbeCall& c, std::ostream* os);
// The probe's synthetic file-relative address.
uint32_t probe_addr(int i);
// Registers probe i for the running program at its address and returns
// the run-time far pointer the program would store.
far_ptr probe_far(int i);
// Registers probe i for a program at a given file-relative address (a
// fixed hook address of the system).
void probe_register(int prog_id, uint32_t file_addr, int i);
void probe_action(int i, std::function<void()> action);
// The calls recorded so far, in order; take() forgets them.
const std::vector<ProbeCall>& probe_calls();
std::vector<ProbeCall> probe_take();
int probe_count(int i);
// Forgets calls and actions (registrations end with the test: kit.cpp).
void probes_reset();

// Registers fn for the running synthetic program at its layout's address
// of shared routine `index` (the real registration covers the release's
// layouts only).
void register_shared_for(const layout_table& layout, int prog_id, int index, codeptr_fn fn);

// ---- A synthetic program for the real runner ----------------------------------

// The row of a small synthetic program: its image 2000h bytes, its data
// segment at 0300h with a full 64 KiB, the given layout and main (for a
// table that holds more than one synthetic program), its signature text at
// DS:00AAh unless signature_off names another place.
program_desc dev_program_row(int id, prog_main_fn main, const layout_table* layout, uint16_t signature_off = 0);

// The row `id` of the program table replaced by the synthetic program of
// dev_program_row written into `folder` (the host's game folder), with the
// synthetic layout of `layout` (variable i at 1000h + 80h i by default).
// The table is the test's while the object lives; run() is prog_run.
class DevProgramFile {
 public:
  DevProgramFile(const TempDir& folder, int id, prog_main_fn main, const LayoutSpec& layout = {},
                 uint16_t signature_off = 0);
  ~DevProgramFile();
  const layout_table& layout() const { return *layout_; }
  int id() const { return id_; }
  int run(const char* tail = "") const;
  DevProgramFile(const DevProgramFile&) = delete;
  DevProgramFile& operator=(const DevProgramFile&) = delete;

 private:
  int id_;
  std::unique_ptr<layout_table> layout_;
  program_desc rows_[PROG_COUNT];
  const program_desc* saved_;
};

}  // namespace kit
