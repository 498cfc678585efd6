/*
 * Feeds the keyboard code with planted tables and host bytes, records calls made through far code
 * pointers, and builds a small program for the real runner to start. The key tables come from
 * g_keys, and the reading helpers drain either the BIOS ring or the program's own queue. Probes
 * share one log, g_dev_calls, and optional actions in g_actions; both keep their contents until
 * probes_reset. DevProgramFile replaces the global program table for as long as it lives.
 */
#include "kit/kit_dev.h"

#include <array>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "core/mem.h"
#include "dos/kbd.h"
#include "kit/kit_prog.h"

namespace kit {

// ---- Synthetic keyboard tables ---------------------------------------------

namespace {

constexpr uint8_t LETTER = 0x04, GROUP1 = 0x08;
// The direction code takes the high nibble of a key's state byte: dir(10) is A0h, and with GROUP1
// and LETTER added the W key holds ACh.
constexpr uint8_t dir(uint8_t code) { return static_cast<uint8_t>(code << 4); }
// Direction codes: group 0 Up 5, Down 6, Left 7, Right 9; group 1 10-13.
// dir_bits_tab turns them into the bits (the codes differ from the bits, so
// that a test sees the table used).
constexpr std::array<uint8_t, 16> DIR_BITS = {0, 0, 0, 0, 0, 1, 2, 4, 0, 8, 1, 2, 4, 8, 0, 0};

// Qualified: the shell rig's key names share the kit namespace.
const std::vector<DevKey> g_keys = {
    {scan::SC_ESC, 0, 0x1B, 0x1B},
    {scan::SC_1, 0, '1', '!'},
    {scan::SC_ENTER, 0, 0x0D, 0x0D},
    {scan::SC_A, LETTER, 'a', 'A'},
    {scan::SC_B, LETTER, 'b', 'B'},
    {scan::SC_DEL, 0, 0x7F, 0x7F},
    {scan::SC_RSHIFT, 0, 0x81, 0},  // shift keys: 80h | the shift-flag bits they hold
    {scan::SC_LSHIFT, 0, 0x82, 0},
    {scan::SC_CTRL, 0, 0x84, 0},
    {scan::SC_ALT, 0, 0x88, 0},
    {scan::SC_CAPS, 0, 0xC0, 0},  // toggle keys: bits 0-6 the flags they toggle
    {scan::SC_NUM, 0, 0xA0, 0},
    {scan::SC_UP, dir(5), 0, 0},
    {scan::SC_DOWN, dir(6), 0, 0},
    {scan::SC_LEFT, dir(7), 0, 0},
    {scan::SC_RIGHT, dir(9), 0, 0},
    {scan::SC_W, static_cast<uint8_t>(dir(10) | GROUP1 | LETTER), 'w', 'W'},
    {scan::SC_S, static_cast<uint8_t>(dir(11) | GROUP1 | LETTER), 's', 'S'},
    {scan::SC_Z, static_cast<uint8_t>(dir(12) | GROUP1 | LETTER), 'z', 'Z'},
    {scan::SC_X, static_cast<uint8_t>(dir(13) | GROUP1 | LETTER), 'x', 'X'},
};

// One entry for each scan code from 0 to KBD_SCAN_LAST.
constexpr uint16_t KEY_TABLE = KBD_SCAN_LAST + 1;

void ds_fill(uint16_t off, uint16_t n, uint8_t v) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(off + i), v);
}

}  // namespace

const std::vector<DevKey>& dev_keys() { return g_keys; }

DevKey dev_key(uint8_t sc) {
  for (const DevKey& k : g_keys)
    if (k.sc == sc) return k;
  // A key outside the set comes back with zeros, which is also what plant_key_tables leaves in its
  // cells.
  return DevKey{sc, 0, 0, 0};
}

uint8_t dev_dir_bits(uint8_t code) { return code < DIR_BITS.size() ? DIR_BITS[code] : 0; }

void plant_key_tables() {
  const uint16_t state = layout_var(G_key_state), ascii = layout_var(G_kbd_ascii),
                 shifted = layout_var(G_kbd_shifted), tab = layout_var(G_dir_bits_tab);
  // Cleared first, so that a key missing from g_keys reads as zero in all three tables whatever
  // they held before.
  ds_fill(state, KEY_TABLE, 0);
  ds_fill(ascii, KEY_TABLE, 0);
  ds_fill(shifted, KEY_TABLE, 0);
  for (const DevKey& k : g_keys) {
    ds_wr8(static_cast<uint16_t>(state + k.sc), k.state);
    ds_wr8(static_cast<uint16_t>(ascii + k.sc), k.ascii);
    ds_wr8(static_cast<uint16_t>(shifted + k.sc), k.shifted);
  }
  for (uint16_t c = 0; c < DIR_BITS.size(); ++c) ds_wr8(static_cast<uint16_t>(tab + c), DIR_BITS[c]);
  ds_wr8(layout_var(G_kbd_installed), 0);
  ds_wr8(layout_var(G_kbd_caps_forced), 0);
  ds_wr16(layout_var(G_kbd_dir), 0);
  ds_wr16(layout_var(G_kbd_last_key), 0);
}

void plant_typing_keys() {
  const uint16_t state = layout_var(G_key_state), ascii = layout_var(G_kbd_ascii),
                 shifted = layout_var(G_kbd_shifted);
  const auto put = [&](uint8_t sc, uint8_t st, char a, char sh) {
    // A key that already has a character is left alone, so after plant_key_tables the letters W,
    // S, Z and X keep their direction codes.
    if (ds_rd8(static_cast<uint16_t>(ascii + sc)) != 0) return;
    ds_wr8(static_cast<uint16_t>(state + sc), static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(state + sc)) | st));
    ds_wr8(static_cast<uint16_t>(ascii + sc), static_cast<uint8_t>(a));
    ds_wr8(static_cast<uint16_t>(shifted + sc), static_cast<uint8_t>(sh));
  };
  // Set-1 codes of the letters a-z.
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) put(letters[i], LETTER, static_cast<char>('a' + i), static_cast<char>('A' + i));
  static const char digits[] = "1234567890", above[] = "!@#$%^&*()";
  // Codes 02h to 0Bh run from 1 to 9 and then 0, which is why the strings start at 1: i = 9 is
  // code 0Bh with 0 and a closing parenthesis.
  for (int i = 0; i < 10; ++i) put(static_cast<uint8_t>(0x02 + i), 0, digits[i], above[i]);
  put(0x0C, 0, '-', '_');
  put(0x39, 0, ' ', ' ');
  put(0x0E, 0, '\b', '\b');
}

void plant_kv_queue(uint8_t mode, uint16_t capacity) {
  ds_wr8(KV_KEYQ_MODE, mode);
  ds_wr16(KV_KEYQ_CAPACITY, capacity);
  // Count and both positions are reset together, so that the queue starts empty and consistent.
  ds_wr16(KV_KEYQ_COUNT, 0);
  ds_wr16(KV_KEYQ_WRITE, 0);
  ds_wr16(KV_KEYQ_READ, 0);
}

void key_down(uint8_t sc) { kbd_host_byte(sc); }
// A release is the press code with bit 7 set: 1Eh becomes 9Eh.
void key_up(uint8_t sc) { kbd_host_byte(static_cast<uint8_t>(sc | 0x80)); }
void key_tap(uint8_t sc) {
  key_down(sc);
  key_up(sc);
}
void key_down_e0(uint8_t sc) {
  // The prefix must come directly before the key's own byte, as a keyboard sends it for extended
  // keys.
  kbd_host_byte(0xE0);
  key_down(sc);
}
void key_up_e0(uint8_t sc) {
  kbd_host_byte(0xE0);
  key_up(sc);
}

std::vector<uint16_t> bios_buffer() {
  std::vector<uint16_t> out;
  uint16_t h = lin_rd16(MM_KBD_HEAD);
  const uint16_t t = lin_rd16(MM_KBD_TAIL);
  // Head equal to tail means an empty ring. The guard stops the walk after 64 words if the two
  // never meet, for instance when they are an odd distance apart.
  for (int guard = 0; h != t && guard < 64; ++guard) {
    // The ring's pointers are offsets into the BIOS data area at linear 400h, so 1Eh is read at
    // 41Eh. Nothing is removed, since only the local copy of the head moves.
    out.push_back(lin_rd16(0x400 + uint32_t{h}));
    h = static_cast<uint16_t>(h + 2);
    // The end lies one past the last word, so the head must wrap before it is compared or read
    // again.
    if (h == lin_rd16(MM_KBD_END)) h = lin_rd16(MM_KBD_START);
  }
  return out;
}

std::vector<uint16_t> bios_read_all() {
  std::vector<uint16_t> out;
  for (int guard = 0; guard < 64; ++guard) {
    const uint16_t w = key_read();
    // A zero word does not end the loop by itself: while words remain in the ring it is kept as a
    // key.
    if (w == 0 && lin_rd16(MM_KBD_HEAD) == lin_rd16(MM_KBD_TAIL)) break;
    out.push_back(w);
  }
  return out;
}

std::vector<uint16_t> kv_queue_read_all() {
  std::vector<uint16_t> out;
  for (int guard = 0; guard < 64 && ds_rd16(KV_KEYQ_COUNT) != 0; ++guard) out.push_back(key_queue_read());
  return out;
}

// ---- Recording callbacks -----------------------------------------------------

namespace {

constexpr uint16_t PROBE_SEG = 0x0E00;
constexpr uint16_t PROBE_OFF = 0x0100;
constexpr uint16_t PROBE_STRIDE = 0x10;

std::vector<ProbeCall> g_dev_calls;
std::array<std::function<void()>, PROBES> g_actions;

// One function is made per probe, because a plain function pointer carries no data that would tell
// the probes apart.
template <int I>
uint32_t probe_fn(const uint16_t* args, unsigned n) {
  // Logged before the action runs, so calls that the action makes to other probes come later in
  // the log. The arguments are copied, so the entry does not depend on the caller's memory.
  g_dev_calls.push_back({I, std::vector<uint16_t>(args, args + n)});
  if (g_actions[I]) g_actions[I]();
  return 0;
}

template <int... I>
constexpr std::array<codeptr_fn, PROBES> make_probes(std::integer_sequence<int, I...>) {
  // Expands to probe_fn<0>, probe_fn<1> and so on, so that entry i records index i.
  return {probe_fn<I>...};
}
constexpr std::array<codeptr_fn, PROBES> g_probes = make_probes(std::make_integer_sequence<int, PROBES>{});

void check_probe(int i) {
  if (i < 0 || i >= PROBES) throw std::out_of_range("no such probe");
}

}  // namespace

void PrintTo(const ProbeCall& c, std::ostream* os) {
  *os << "probe " << c.probe << "(";
  for (size_t i = 0; i < c.args.size(); ++i) {
    char b[8];
    // A word takes at most four hex digits; with the separator and the ending zero that is 7 of
    // the 8 bytes.
    std::snprintf(b, sizeof b, "%s%X", i ? ", " : "", c.args[i]);
    *os << b;
  }
  *os << ")";
}

uint32_t probe_addr(int i) {
  check_probe(i);
  // The segment is the high word and the offset the low one: probe 3 is 0E000130h.
  return uint32_t{PROBE_SEG} << 16 | static_cast<uint16_t>(PROBE_OFF + i * PROBE_STRIDE);
}

far_ptr probe_far(int i) {
  const int id = prog_current_id();
  if (id == 0) throw std::logic_error("probe_far: no program runs");
  // Registered at each call for the program now running, so a probe also works after another
  // program has taken over.
  probe_register(id, probe_addr(i), i);
  return codeptr_far(probe_addr(i));
}

void probe_register(int prog_id, uint32_t file_addr, int i) {
  check_probe(i);
  codeptr_register(prog_id, file_addr, g_probes[static_cast<size_t>(i)]);
}

void probe_action(int i, std::function<void()> action) {
  check_probe(i);
  // Replaces an earlier action; an empty function removes it, as probe_fn tests before calling.
  g_actions[static_cast<size_t>(i)] = std::move(action);
}

const std::vector<ProbeCall>& probe_calls() { return g_dev_calls; }

std::vector<ProbeCall> probe_take() {
  std::vector<ProbeCall> out;
  // The swap hands over the calls and leaves the log empty, while the actions stay set.
  out.swap(g_dev_calls);
  return out;
}

int probe_count(int i) {
  int n = 0;
  for (const ProbeCall& c : g_dev_calls) n += c.probe == i;
  return n;
}

void probes_reset() {
  g_dev_calls.clear();
  for (auto& a : g_actions) a = nullptr;
}

void register_shared_for(const layout_table& layout, int prog_id, int index, codeptr_fn fn) {
  if (layout.fn_far[index] == LAYOUT_FN_ABSENT) throw std::invalid_argument("routine not in the layout");
  codeptr_register(prog_id, layout.fn_far[index], fn);
}

// ---- A synthetic program for the real runner ----------------------------------

namespace {
constexpr uint32_t IMAGE_BYTES = 0x2000;
constexpr uint16_t DGROUP_PARA = 0x0100;
constexpr uint16_t STKLEN_OFF = 0x0F00;
constexpr uint16_t HEAPLEN_OFF = 0x0F02;  // 0: the data segment takes 64 KiB
constexpr uint16_t SIGNATURE_OFF = 0x00AA;
constexpr const char* SIGNATURE = "synthetic device program";
}  // namespace

program_desc dev_program_row(int id, prog_main_fn main, const layout_table* layout, uint16_t signature_off) {
  if (id < 1 || id > PROG_COUNT) throw std::invalid_argument("program id outside 1-3");
  // Ids start at 1 and rows at 0, so id 2 copies row 1. Fields not set below keep their release
  // values.
  program_desc r = progs_release[id - 1];
  r.flatten_overlays = 0;
  r.image_size = IMAGE_BYTES;
  r.dgroup_para = DGROUP_PARA;
  r.bss_start = r.bss_end = 0;
  r.stklen_off = STKLEN_OFF;
  r.heaplen_off = HEAPLEN_OFF;
  r.signature_off = signature_off != 0 ? signature_off : SIGNATURE_OFF;
  r.signature = SIGNATURE;
  r.layout = layout;
  r.main = main;
  return r;
}

DevProgramFile::DevProgramFile(const TempDir& folder, int id, prog_main_fn main, const LayoutSpec& layout,
                               uint16_t signature_off)
    : id_(id), layout_(make_layout(layout)), saved_(progs) {
  std::copy(progs_release, progs_release + PROG_COUNT, rows_);
  program_desc& r = rows_[id - 1];
  r = dev_program_row(id, main, layout_.get(), signature_off);
  // The file is written before progs is switched: if the writing throws, the destructor does not
  // run and the global table must still be the old one.
  prog_file_write(folder, prog_file_spec(r), r);
  progs = rows_;
}

DevProgramFile::~DevProgramFile() {
  // The program is left while rows_ and layout_ still exist; only then does the saved table
  // return. Nested objects must therefore end in reverse order.
  prog_leave();
  progs = saved_;
}

int DevProgramFile::run(const char* tail) const { return prog_run(id_, tail); }

}  // namespace kit
