/*
 * Builds a small synthetic release for the flight program's start-up and makes the program's data
 * segment agree with it. rf_volume_files makes the data files, release_flight_write stores them in
 * a volume beside the control record, and rf_image plants the names and kinds they are looked up
 * by, so both halves share the same name constants. The arrays of RF_ARRAYS first need places,
 * from rf_var_places or ReleaseFlightRoom; loose texts then go behind them or into a program's
 * planting area. Two small classes set or restore process-wide state around a run.
 */
#include "kit/kit_release_flight.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/control_file.h"
#include "dos/kv_strings.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "dos/ems_pool.h"
#include "flight/data_files.h"
#include "flight/frame_draw.h"
#include "flight/kv_seam.h"
#include "flight/prefs_dialog.h"
#include "flight/realism.h"
#include "flight/sim_runtime.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "sim/attack_data.h"
#include "sim/bombs.h"
#include "sim/bullets.h"
#include "sim/bxl.h"
#include "sim/clouds.h"
#include "sim/damage_load.h"
#include "sim/flight_calls.h"
#include "sim/formations.h"
#include "sim/impact_effects.h"
#include "sim/manoeuvres.h"
#include "sim/rockets.h"
#include "sim/torpedoes.h"
#include "sim/type_data.h"
#include "flight/str_pool.h"
#include "flight/tape_list.h"
#include "flight/vcr_session.h"
#include "sound/snd_api.h"
#include "sound/sx_manager.h"
#include "sim/misc_types.h"
#include "sim/parachutes.h"
#include "sim/scenario_scan.h"
#include "kit/kit_bmd.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_chunk.h"
#include "kit/kit_dialogs.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_layout.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_paltrick.h"
#include "kit/kit_pilots.h"
#include "kit/kit_printf.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_sky.h"
#include "kit/kit_sng.h"
#include "kit/kit_snd_prog.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_sx.h"
#include "kit/kit_sx_table.h"
#include "kit/kit_types.h"
#include "kit/kit_weapon_tables.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_sliders.h"
#include "kit/kit_synth.h"
#include "kit/kit_volume.h"

namespace kit {

namespace {

// The room: from the end of the synthetic variables to the near heap.
constexpr uint16_t RF_ROOM_AT = SYNTH_VAR_BASE + SYNTH_VAR_STRIDE * LAYOUT_VAR_COUNT;
constexpr uint16_t RF_ROOM_END = SYNTH_HEAP_AT;

// Arrays (and records) longer than the synthetic stride, with their bytes.
const std::pair<int, uint16_t> RF_ARRAYS[] = {
    {G_font_glyphs, 80},   {G_font_ofs, 80},     {G_font_wid, 80},    {G_font_kind, 20},     {G_font_uline, 20},
    {G_font_aa_map, 6},    {G_poly_scratch, 26}, {G_pal_size_tab, 28}, {G_pal_tag_tab, 28},  {G_drv_callbacks, 76},
    {G_chunk_slots, 270},  {G_chunk_backup, 68}, {G_pk_streams, 200}, {G_pk_litbuf, 50},    {G_pk_methods, 42},
    {G_lzw_buf, 16},       {G_lzw_rmask, 10},    {G_vol_files, 180},  {G_key_state, 128},   {G_dir_bits_tab, 16},
    {G_ems_handles, 64},   {G_snd_vol_curve, 64},
};

// Texts without a place of their own go above the arrays.
uint16_t rf_text_at() {
  // Makes the same walk as rf_var_places, with the same skips and the same rounding up to an even
  // length (5 bytes would take 6). If the two differed, the texts would land inside the last
  // arrays.
  uint16_t at = RF_ROOM_AT;
  for (const auto& [index, n] : RF_ARRAYS)
    if (!layout_kv.var_known[index]) at = static_cast<uint16_t>(at + ((n + 1) & ~1));
  return at;
}

struct RfTexts {
  uint16_t next = rf_text_at();
  // A synthetic program whose planting area takes the texts instead.
  SynthProgram* prog = nullptr;
  // Returns the offset where the text now lies, for tables that hold pointers to texts. Equal
  // texts are not shared: each call takes new room.
  uint16_t put(const std::string& s) {
    if (prog != nullptr) return prog->plant_str(s);
    const uint16_t at = next;
    // The 1 counts the closing zero, so a text may end exactly at RF_ROOM_END. The sum is made in
    // size_t, so a long text cannot wrap round 16 bits and pass the check.
    if (at + s.size() + 1 > RF_ROOM_END) throw std::logic_error("release flight: the texts' room is full");
    put_kv_text(at, s);
    next = static_cast<uint16_t>(at + s.size() + 1);
    return at;
  }
};

Bytes rf_font() { return fnt_file(rf_font_spec()); }

// 256 colours, colour c = (c, 63 - c, c / 2) in 6-bit components.
Bytes rf_palette(uint8_t shift) {
  Bytes vga;
  for (int c = 0; c < 256; ++c) {
    // The mask keeps components within 0 to 63, so red and green repeat every 64 colours:
    // unshifted colour 200 is (8, 55, 36). The shift moves red and green but not blue. With 32,
    // colour 0 is (32, 31, 0) instead of (0, 63, 0), so the end palette differs from the base one
    // in every colour.
    vga.push_back(static_cast<uint8_t>((c + shift) & 63));
    vga.push_back(static_cast<uint8_t>(63 - ((c + shift) & 63)));
    vga.push_back(static_cast<uint8_t>((c / 2) & 63));
  }
  return pal_file(vga, {});
}

// n item rectangles in a column.
Bytes rf_boxes(int n) {
  std::vector<std::array<int16_t, 4>> rects;
  // The second value starts again at 5 after 25 items, which keeps it at 173 or less, while the
  // first keeps growing, so no two rectangles are equal: item 26 begins (62, 12).
  for (int i = 0; i < n; ++i) rects.push_back({static_cast<int16_t>(10 + 2 * i), static_cast<int16_t>(5 + 7 * (i % 25)), 60, 6});
  return dlg_box_file(rects);
}

std::string rf_damage_shape(int i) { return "DM" + std::to_string(i); }

Bytes rf_bmd() {
  BmdDef d = bmd_simple({BmdItem{}}, 1);
  d.radius = 9;
  return bmd_file(d);
}

// n bytes: byte i is (seed + i) mod 256.
Bytes rf_rows(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i);
  return b;
}

std::string rf_name(const std::string& name, const std::string& kind) { return name + "." + kind; }

// The flight program's sound start as the seam table holds it (the
// game's own or a recorder's), then the timer slot it registered at the
// release's address registered at this layout's too
// (timer_slot_register_here, kit_snd_prog.h).
decltype(kv_seam_t::sx_init) g_rf_sx_init = nullptr;
// Takes the place of the seam's sx_init. The saved start must run first, as the slot registered
// here is the one it sets up. Its result is passed on unchanged, and the registration happens
// whatever that result is.
int16_t rf_sx_init(uint16_t driver_file, uint16_t table_file, uint16_t bank_file, int16_t driver_no, int16_t skip) {
  const int16_t started = g_rf_sx_init(driver_file, table_file, bank_file, driver_no, skip);
  timer_slot_register_here();
  return started;
}
void rf_follow_sound_start() {
  // The image may be planted more than once in a process. Without this check the second time would
  // save rf_sx_init as its own predecessor, and the sound start would call itself without end.
  if (kv_seam().sx_init == rf_sx_init) return;
  g_rf_sx_init = kv_seam().sx_init;
  kv_seam().sx_init = rf_sx_init;
}

// The sound library's and the effects manager's image data, for the AdLib
// driver (number 2) that the installation configured.
void rf_plant_sound(RfTexts& texts) {
  auto put_var = [](int index, const Bytes& b) {
    // A variable the layout in use has no place for is passed over, here and in text_var, so one
    // planter serves layouts that know different variables.
    if (!layout_has_var(index)) return;
    for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(layout_var(index) + i), b[i]);
  };
  auto text_var = [](int index, const char* s) {
    if (layout_has_var(index)) put_kv_text(layout_var(index), s);
  };
  const uint16_t adl = texts.put("ADL:");
  // Four zero bytes, then the text's offset with its low byte first: an offset of 1234h is stored
  // as 34h, 12h.
  put_var(G_snd_drv_code, {0, 0, 0, 0, static_cast<uint8_t>(adl), static_cast<uint8_t>(adl >> 8)});
  text_var(G_snd_drv_tag, "SND:xxxx");
  text_var(G_snd_patch_tag, "PAT:xxx:");
  text_var(G_snd_inf_path, SND_INF_PATH);
  text_var(G_snd_dat_path, "DAT:");
  text_var(G_snd_dat_tail, "ALL:");
  text_var(G_snd_pk_mode, "r");
  text_var(G_snd_rd_mode, "r");
  put_var(G_snd_disabled, {0xFC, 0xFF});
  Bytes curve(64);
  // A straight line from 0 to 126: entry 10 holds 20, so a looked-up value tells which entry it
  // came from.
  for (size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<uint8_t>(2 * i);
  put_var(G_snd_vol_curve, curve);
  put_var(G_snd_drv_no, {0xFE, 0xFF});
  plant_sng_paths();
  put_kv_text(KV_SX_TABLE_MODE, "rb");
  const SxLimits limits;
  ds_wr16(KV_SX_MAX_WAIT, static_cast<uint16_t>(limits.max_wait));
  ds_wr16(KV_SX_LIMIT1, static_cast<uint16_t>(limits.limit1));
  ds_wr16(KV_SX_LIMIT2, static_cast<uint16_t>(limits.limit2));
  ds_wr16(KV_SX_NODES, static_cast<uint16_t>(limits.nodes));
  // Puts a far jump at the stub's address that leads to the code address registered for KV_SX_CMP,
  // so a call through the stub arrives there.
  plant_far_jump(far_seg(KV_SX_CMP_STUB), far_off(KV_SX_CMP_STUB), codeptr_far(KV_SX_CMP));
  // The files' names; no driver number given on the command line, the
  // configured one the AdLib's, effects on.
  put_kv_text(KV_SX_TABLE_NAME, RF_SX_TABLE);
  put_kv_text(KV_SX_DRIVER_NAME, RF_SX_DRIVER);
  put_kv_text(KV_SX_DRIVER_KIND, RF_SX_DRIVER_KIND);
  put_kv_text(KV_SX_BANK_NAME, RF_SX_BANK);
  ds_wr16(KV_SOUND_DRIVER_NO, 0xFFFF);
  // These two writes do not ask layout_has_var as put_var does, so the layout in use must place
  // both variables.
  ds_wr16(layout_var(G_cfg_sound_drv), RF_SOUND_DRIVER);
  ds_wr8(layout_var(G_cfg_sfx_on), 1);
}

}  // namespace

FontSpec rf_font_spec() {
  FontSpec f;
  f.w = f.h = RF_FONT_H;
  f.first = 'A';
  f.count = 26;
  // All eight rows of a glyph are the same byte, from 81h for A to 9Ah for Z, so one row read back
  // from the screen names the letter: 8Ch is 81h + 11, the L.
  for (int g = 0; g < 26; ++g) f.glyphs.push_back(Bytes(RF_FONT_H, static_cast<uint8_t>(0x81 + g)));
  return f;
}

std::string rf_message_text(int group, int index) {
  // A bad group or index throws instead of giving an empty text, so an empty result means an entry
  // that is meant to be empty.
  if (group < 0 || group >= RF_MSG_GROUPS || index < 0 || index >= RF_MSG_ENTRIES)
    throw std::out_of_range("rf_message_text: no entry " + std::to_string(index) + " of group " + std::to_string(group));
  const char* word = group == RF_MSG_ADVICE ? "ADVICE" : group == RF_MSG_RADIO ? "RADIO" : nullptr;
  if (word == nullptr || (group == RF_MSG_RADIO && (index == RF_RADIO_ESC_ENTRY || index == RF_RADIO_QUOTE_ENTRY)))
    return "";
  std::string text = word;
  // The release font has glyphs for A to Z only, so the digits are written as letters: entry 137
  // of the radio becomes "RADIOBDH".
  for (char d : std::to_string(index)) text += static_cast<char>('A' + (d - '0'));
  return text;
}

Bytes rf_message_pool() {
  std::vector<std::vector<std::string>> groups(RF_MSG_GROUPS);
  // Each entry comes from rf_message_text, so a test can ask that function for the text it expects
  // and get exactly what the pool holds. Empty entries are stored too, which keeps the index of
  // those behind them.
  for (int g = 0; g < RF_MSG_GROUPS; ++g)
    for (int i = 0; i < RF_MSG_ENTRIES; ++i) groups[static_cast<size_t>(g)].push_back(rf_message_text(g, i));
  return str_pool_file(str_pool_bytes(groups));
}

Bytes rf_control_record() {
  Bytes b(CTRL_REC_BYTES, 0);
  put16(b, CTRL_ADAPTER, ADAPTER_VGA);
  put16(b, CTRL_SOUND_DRV, RF_SOUND_DRIVER);
  b[CTRL_MOUSE] = 1;
  b[CTRL_SFX] = 1;
  b[CTRL_MUSIC] = 1;
  for (uint16_t i = 0; i < CTRL_CAL_WORDS; ++i) {
    // Word i of each axis lies 2 * i bytes into its block. Both axes get the same defaults.
    put16(b, CTRL_CAL0 + 2 * i, static_cast<uint16_t>(CTRL_CAL_DEFAULT[i]));
    put16(b, CTRL_CAL1 + 2 * i, static_cast<uint16_t>(CTRL_CAL_DEFAULT[i]));
  }
  return b;
}

std::vector<std::pair<int, uint16_t>> rf_var_places() {
  std::vector<std::pair<int, uint16_t>> out;
  uint16_t at = RF_ROOM_AT;
  for (const auto& [index, n] : RF_ARRAYS) {
    // An array whose place the release knows stays there and uses up no room; rf_text_at must skip
    // the same ones.
    if (layout_kv.var_known[index]) continue;
    out.emplace_back(index, at);
    at = static_cast<uint16_t>(at + ((n + 1) & ~1));
  }
  return out;
}

std::vector<std::pair<std::string, Bytes>> rf_volume_files() {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const char* f : RF_FONTS) files.emplace_back(rf_name(f, RF_FONT_KIND), rf_font());
  files.emplace_back(rf_name(RF_BASE_PALETTE, RF_PALETTE_KIND), rf_palette(0));
  files.emplace_back(rf_name(RF_END_PALETTE, RF_PALETTE_KIND), rf_palette(32));
  // The dialog set's frame 12 is the mouse pointer. The VGA driver works
  // the colour registers, so the sets go by their plain names.
  files.emplace_back(rf_name(RF_DIALOG_SET, RF_BITMAP_KIND), slider_set_file(16, 8, 8));
  files.emplace_back(rf_name(RF_SLIDER_SET, RF_BITMAP_KIND), slider_set_file(16, 8, 8));
  // The base shape table, held in EMS.
  files.emplace_back(rf_name(RF_BASE_SHAPES, RF_SHAPE_KIND),
                     chunk_file({chunk_leaf("HDR:", std::string("tbl")), chunk_leaf(SHAPE_EMS_TAG, shape_table(simple_shapes(RF_BASE_SHAPE_COUNT)))}));
  // The damage effects' 21 shapes and the parachutes' two.
  for (int i = 0; i < DAMAGE_SHAPES; ++i) files.emplace_back(rf_name(rf_damage_shape(i), RF_BMD_KIND), rf_bmd());
  files.emplace_back(rf_name(RF_CHUTE_A, RF_BMD_KIND), rf_bmd());
  files.emplace_back(rf_name(RF_CHUTE_B, RF_BMD_KIND), rf_bmd());
  // The sky's stars and the palette tricks.
  const std::string stars = star_file({{0, 100, 200}, {1, -300, 400}, {0x80, 500, -600}});
  files.emplace_back(rf_name(SkyImage{}.star_name, RF_DATA_KIND), Bytes(stars.begin(), stars.end()));
  // The moon's nine phase pictures, one of which the sky loads for a
  // mission's date (its kind text the sets' one, as planted).
  for (int d = 1; d <= 9; ++d) {
    // The fifth character of the planted moon name is replaced by the digit 1 to 9, so that name
    // must have at least five characters.
    std::string moon = SkyImage{}.moon_name;
    moon[4] = static_cast<char>('0' + d);
    files.emplace_back(rf_name(moon, RF_BITMAP_KIND), moon_bmp(d));
  }
  const std::string tricks = paltrick_file(paltrick_effects());
  files.emplace_back(PALTRICK_FILE, Bytes(tricks.begin(), tricks.end()));
  // The message texts.
  files.emplace_back(rf_name("STRINGS", "STP"), rf_message_pool());
  // The four ordnance tables.
  const std::string bullets = bullet_table_file({{0, 10, 4, 900, 60, 3000}, {0, 20, 6, 850, 70, 3500}});
  const std::string bombs = bomb_table_file({{5, 500, 300, 200, 80}});
  const std::string torps = torp_table_file({{6, 0, 900, 400, 80, 50, 40, 300, 600}, {8, 0, 800, 350, 70, 40, 35, 250, 500}});
  const std::string rockets = rocket_table_file({{7, 0, 100, 700, 30}});
  // The list holds pointers, so the tables are not copied into it; the four strings outlive the
  // loop.
  for (const auto& [name, bytes] : {std::pair<const char*, const std::string*>{"BULLETS", &bullets},
                                    {"BOMBS", &bombs}, {"TORPS", &torps}, {"ROCKETS", &rockets}})
    files.emplace_back(rf_name(name, RF_WEAPON_KIND), Bytes(bytes->begin(), bytes->end()));
  // The ground damage and sinking tables, the manoeuvre limits, the
  // formations, the three cloud box lists and the target tables.
  files.emplace_back(rf_name("GRND", RF_DATA_KIND), rf_rows(GROUND_DAMAGE_ROWS * DAMAGE_ROW_BYTES, 3));
  files.emplace_back(rf_name("SINK", RF_DATA_KIND), rf_rows(SINK_TABLE_ROWS * DAMAGE_ROW_BYTES, 5));
  files.emplace_back(rf_name("SHADE", RF_DATA_KIND), rf_rows(SHADE_TABLE_BYTES, 11));
  files.emplace_back(rf_name("MNV", RF_DATA_KIND), rf_rows(MNV_LIMITS_BYTES, 7));
  const std::string forms = formation_file(1, 2);
  files.emplace_back(rf_name("FORMS", RF_DATA_KIND), Bytes(forms.begin(), forms.end()));
  // The lists differ in length, CLOUD0 with one 12-byte entry and CLOUD2 with three, so a test can
  // tell which one was loaded.
  for (int d = 0; d < 3; ++d) {
    const std::string boxes =
        box_list_file(2, {1, 0, 0, 0}, std::vector<std::array<uint8_t, 12>>(static_cast<size_t>(d + 1)));
    files.emplace_back(rf_name("CLOUD" + std::to_string(d), RF_HITBOX_KIND), Bytes(boxes.begin(), boxes.end()));
  }
  const std::string attack = attack_file({}, {AttackTable{{{1, 2, 300}, {3, 4, 500}}}});
  files.emplace_back(rf_name("ATTACK", RF_DATA_KIND), Bytes(attack.begin(), attack.end()));
  // The sound effects: the AdLib driver, the effect table, the bank.
  files.emplace_back(rf_name(RF_SX_DRIVER, RF_SX_DRIVER_KIND), sound_chunk_file({}));
  files.emplace_back(rf_name(RF_SX_TABLE, RF_DATA_KIND), sx_table_file(sx_table_38()));
  // RF_SX_BANK already carries its kind, so it does not go through rf_name.
  files.emplace_back(RF_SX_BANK, sx_bank_file());
  // The closing picture the shut-down shows.
  Bytes picture(size_t{320} * 200);
  // Sixteen bars 20 pixels wide across four bands 50 rows high, each band 16 colours above the
  // last, so colours 0 to 63 all occur. The pixel at column 100, row 120 is 5 + 16 * 2 = 37.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>((i % 320) / 20 + 16 * ((i / 320) / 50));
  files.emplace_back(rf_name(RF_END_PICTURE, RF_SCREEN_KIND), scr_plane_file(320, 200, picture, HiPlane::None));
  // The two dialogs' item rectangles.
  files.emplace_back(rf_name(RF_PREFS_BOX, RF_BOX_KIND), rf_boxes(PREFS_ITEM_COUNT));
  files.emplace_back(rf_name(RF_REALISM_BOX, RF_BOX_KIND), rf_boxes(REALISM_ITEM_COUNT));
  return files;
}

void release_flight_write(const TempDir& dir, const std::string& without, const std::vector<std::pair<std::string, Bytes>>& more) {
  const Bytes control = rf_control_record();
  dir.write(KVK_CONTROL, std::string(control.begin(), control.end()));
  // Naming the volume itself leaves it out whole, and `more` with it; the control record is
  // written in every case. Any other name is passed on to drop a single data file.
  if (without != RF_VOLUME) release_flight_volume_write(dir, without, more);
}

void release_flight_volume_write(const TempDir& dir, const std::string& without,
                                 const std::vector<std::pair<std::string, Bytes>>& more) {
  // For the flight program alone (set 1): the intro and the shell of the
  // same folder pass it by, so that it does not make theirs a packed
  // release.
  VolumeSpec vol;
  vol.flags = VOL_MASK_OTHERS;
  // The match is on the full stored name, such as "FA.FNT"; a name that fits no file drops
  // nothing.
  for (const auto& [name, bytes] : rf_volume_files())
    if (name != without) vol.files.emplace_back(name, std::string(bytes.begin(), bytes.end()));
  // These are not checked against `without`, so giving a name in both replaces the release's file
  // with the caller's. Giving it in `more` alone would store two files of that name.
  for (const auto& [name, bytes] : more) vol.files.emplace_back(name, std::string(bytes.begin(), bytes.end()));
  dir.write(RF_VOLUME, volume_build(vol));
}

namespace {

void rf_image(RfTexts& texts) {
  // Where two planters write the same place the later one wins, so the shared planters run before
  // the release's own names.
  plant_sim_runtime_image();
  default_image_tables().assert_texts();
  plant_vpr_class();
  plant_pk_methods(layout_var(G_pk_methods));
  // The file naming rule: name, '.', kind.
  put_kv_text(KV_EXT_SEPARATOR, ".");
  put_kv_text(KV_KIND_SEPARATOR, "\\");
  put_kv_text(KV_FONT_KIND, RF_FONT_KIND);
  // The names lie a fixed step apart, so each must fit the step with its closing zero, and
  // KV_FONTS must not exceed the five names of RF_FONTS.
  for (int i = 0; i < KV_FONTS; ++i) put_kv_text(static_cast<uint16_t>(KV_FONT_NAMES + KV_FONT_NAME_STEP * i), RF_FONTS[i]);
  put_kv_text(KV_PALETTE_KIND, RF_PALETTE_KIND);
  put_kv_text(KV_BASE_PALETTE_NAME, RF_BASE_PALETTE);
  put_kv_text(KV_END_PALETTE_NAME, RF_END_PALETTE);
  // The tables hold one word for each adapter, and just the VGA's entry is filled. 768 is 256
  // colours of three components.
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * ADAPTER_VGA), 768);
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_tag_tab) + 2 * ADAPTER_VGA), texts.put("PAL:VGA:"));
  ds_wr16(layout_var(G_pal_tag_amg), texts.put("PAL:AMG:"));
  put_kv_text(KV_BITMAP_KIND, RF_BITMAP_KIND);
  put_kv_text(KV_DIALOG_SET_NAME, RF_DIALOG_SET);
  put_kv_text(KV_SLIDER_SET_NAME, RF_SLIDER_SET);
  put_kv_text(KV_PREFS_BOX_KIND, RF_BOX_KIND);
  put_kv_text(KV_PREFS_BOX_NAME, RF_PREFS_BOX);
  put_kv_text(KV_REALISM_BOX_NAME, RF_REALISM_BOX);
  plant_shape_texts(PROG_KV);
  ds_wr16(KV_POOL_MAPPED, 0xFFFF);  // no pool mapped
  put_kv_text(KV_KIND_SHAPES, RF_SHAPE_KIND);
  put_kv_text(KV_BASE_SHAPES_NAME, RF_BASE_SHAPES);
  plant_bmd_tags();
  put_kv_text(KV_SHAPE_EXT, RF_BMD_KIND);
  uint16_t at = KV_DAMAGE_SHAPE_NAMES;
  // The names are packed one behind the other, each with its closing zero, not at a fixed step:
  // DM0 to DM9 take 4 bytes each, so DM10 starts 40 bytes in. The order must be that of the shape
  // numbers.
  for (int i = 0; i < DAMAGE_SHAPES; ++i) {
    put_kv_text(at, rf_damage_shape(i));
    at = static_cast<uint16_t>(at + rf_damage_shape(i).size() + 1);
  }
  put_kv_text(KV_DAMAGE_SET_NAME, RF_DAMAGE_SET);
  put_kv_text(KV_PARA_SET_NAME, RF_PARA_SET);
  put_kv_text(KV_PARA_NAME_A, RF_CHUTE_A);
  put_kv_text(KV_PARA_NAME_B, RF_CHUTE_B);
  // The star and moon names stay at SkyImage's defaults, the same ones rf_volume_files stores the
  // files under; only the kinds are replaced.
  SkyImage sky;
  sky.star_kind = RF_DATA_KIND;  // the stars' kind text is the data files' one
  sky.moon_kind = RF_BITMAP_KIND;  // the moon's bitmaps share the sets' kind text
  plant_sky_image(sky);
  // The volume stores this file under PALTRICK_FILE, so name and kind here must add up to that
  // constant.
  put_kv_text(layout_var(G_paltrick_name), "TRICKS");
  put_kv_text(layout_var(G_paltrick_kind), "PAL");
  put_kv_text(KV_STR_POOL_NAME, "STRINGS");
  put_kv_text(KV_STR_POOL_KIND, "STP");
  put_kv_text(KV_KIND_BULLETS, RF_WEAPON_KIND);
  put_kv_text(KV_BULLETS_NAME, "BULLETS");
  put_kv_text(KV_BOMBS_NAME, "BOMBS");
  put_kv_text(KV_TORPS_NAME, "TORPS");
  put_kv_text(KV_ROCKETS_NAME, "ROCKETS");
  put_kv_text(KV_KIND_DATA, RF_DATA_KIND);
  put_kv_text(KV_GROUND_DAMAGE_NAME, "GRND");
  put_kv_text(KV_SINK_TABLE_NAME, "SINK");
  put_kv_text(KV_MNV_NAME, "MNV");
  put_kv_text(KV_SHADE_NAME, "SHADE");
  put_kv_text(KV_FORMS_NAME, "FORMS");
  put_kv_text(KV_KIND_HITBOX, RF_HITBOX_KIND);
  put_kv_text(KV_CLOUD_FILE_NAME, "CLOUD0");
  put_kv_text(KV_BXL_MODE_HEAP, "rb");
  put_kv_text(KV_ATTACK_NAME, "ATTACK");
  put_kv_text(KV_END_PIC_NAME, RF_END_PICTURE);
  put_kv_text(KV_END_PIC_KIND, RF_SCREEN_KIND);
  rf_plant_sound(texts);
  rf_follow_sound_start();
}

}  // namespace

void release_flight_image() {
  // Each call starts again at the first free byte behind the arrays, so a repeated planting puts
  // its texts in the same places instead of using up more room.
  RfTexts texts;
  rf_image(texts);
}

ReleaseFlightFacts::ReleaseFlightFacts() { scenario_table_pool_set(RF_TABLE_POOL); }
// Sets the fixed not-ported value, not the one found at the start, so two of these must not
// overlap: the first to end would take the pool from the other.
ReleaseFlightFacts::~ReleaseFlightFacts() { scenario_table_pool_set(SCAN_POOL_NOT_PORTED); }

// Takes the radio calls as they are now, so it must be made before the start-up replaces them.
ReleaseFlightDefaults::ReleaseFlightDefaults()
    : radio7_(flight_calls().radio_queue7), radio5_(flight_calls().radio_queue5) {}
ReleaseFlightDefaults::~ReleaseFlightDefaults() { flight_calls_default_radio(radio7_, radio5_); }

KvMainSpec release_flight_spec(std::function<void()> then) {
  KvMainSpec s;
  s.real_flight = true;
  s.var_at = rf_var_places();
  // The image goes in first, so `then` can overwrite parts of it. An empty `then` is skipped, as
  // calling an empty std::function throws.
  s.before = [then = std::move(then)] {
    release_flight_image();
    if (then) then();
  };
  return s;
}

// Works on a copy of the layout in use, which itself stays unchanged. An array counts as unplaced
// while it still lies at its default stride address; those get zeroed room in the planting area.
ReleaseFlightRoom::ReleaseFlightRoom(SynthProgram& p) : prog_(p), table_(std::make_unique<layout_table>(*prog_layout)) {
  for (const auto& [index, n] : RF_ARRAYS) {
    // An array another kit already gave room keeps it (and what it holds).
    if (layout_var(index) != static_cast<uint16_t>(SYNTH_VAR_BASE + SYNTH_VAR_STRIDE * index)) continue;
    const std::vector<uint8_t> room(n, 0);
    layout_set_var(*table_, index, p.plant(room.data(), room.size()));
  }
  // Comes into use only once all places are set. use_ is declared after table_ and so is destroyed
  // first, before the table it points to.
  use_ = std::make_unique<UseLayout>(table_.get());
}

ReleaseFlightRoom::~ReleaseFlightRoom() = default;

void ReleaseFlightRoom::image() {
  RfTexts texts;
  // Sends the loose texts to the planting area. The program keeps them after this local object is
  // gone.
  texts.prog = &prog_;
  rf_image(texts);
}

// The list box's name must fit in these five bytes with its closing zero, or the menu's name,
// planted next, would overwrite its end.
static_assert(KV_MENU_BOX_NAME - KV_LIST_BOX_NAME == 5);

void release_flight_session_boxes(const TempDir& dir) {
  auto text = [](uint16_t at) {
    std::string out;
    // Stops after 64 characters, so a place without a closing zero gives a wrong name and not an
    // endless read.
    for (uint16_t i = 0; i < 64; ++i) {
      const uint8_t c = ds_rd8(static_cast<uint16_t>(at + i));
      if (c == 0) break;
      out.push_back(static_cast<char>(c));
    }
    return out;
  };
  // The tape list's and menu's box names, which no other kit plants (five
  // bytes apart).
  put_kv_text(KV_LIST_BOX_NAME, RF_LIST_BOX);
  put_kv_text(KV_MENU_BOX_NAME, RF_MENU_BOX);
  const std::string kind = text(KV_BOX_KIND);
  const std::pair<uint16_t, int> boxes[] = {
      {KV_VCR_PANEL_BOX_NAME, VCR_PANEL_ITEMS}, {KV_LIST_BOX_NAME, LIST_DIALOG_ITEMS}, {KV_MENU_BOX_NAME, TAPE_MENU_ITEMS}};
  for (const auto& [name, items] : boxes) {
    const Bytes b = rf_boxes(items);
    // Written as loose files into the folder, not into the volume, with as many rectangles as the
    // dialog has items.
    dir.write(text(name) + "." + kind, std::string(b.begin(), b.end()));
  }
}

}  // namespace kit
