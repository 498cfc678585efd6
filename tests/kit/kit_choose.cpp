// The choice, pick and text-entry dialogs on the shell rig (see
// kit_choose.h).
#include "kit/kit_choose.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "kit/kit_dev.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_shell_buttons.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/choose.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"

namespace kit {

namespace {

// The tables' far addresses, the registered routines they use (file-
// relative) and the fonts: independent of the product's constants.
constexpr far_ptr CK_CH_TABLE = make_far(0x4EB0, 0x000D), CK_PK_TABLE = make_far(0x4EC3, 0x000F),
                  CK_TE_TABLE = make_far(0x4ECE, 0x0000);
constexpr uint32_t CK_CH_TITLE = 0x2ED6000D, CK_CH_CLICK = 0x2ED6024C;
constexpr uint32_t CK_PK_BTN = 0x2F470009, CK_PK_WINDOW = 0x2F470031;
constexpr uint32_t CK_TE_BTN = 0x2F7F000D, CK_TE_WINDOW = 0x2F7F0035;
constexpr uint32_t CK_LB_STUB = 0x2FA5000A, CK_LB_ARROW = 0x2FA5006B, CK_LB_DRAW = 0x2FA50153,
                   CK_LB_EDIT_DRAW = 0x2FA5053C;
constexpr uint32_t CK_POPUP_BOX = 0x2C111633;
constexpr uint16_t CK_FONT_BUTTON = 0x421C, CK_FONT_SMALL = 0x421E;
// The shell's text cells: the choice texts, the default answer.
constexpr uint16_t CK_CANCEL = 0x20BC, CK_TITLE = 0x20C3, CK_FRAME_LABEL = 0x20CA, CK_DEFAULT = 0x20F2;
constexpr int CK_SCREEN = 57;
// The option rows are called for press, hold, click, leaving and redraw
// (each call of their callback takes its row as the current option).
constexpr uint8_t CK_ROW_MASK = 0x7C;
constexpr uint16_t CK_PK_MODULE_SEG = 0x4EC3;
// The kit's own routines: run-time far pointers no program data names.
constexpr uint16_t CK_SEG = 0x7D40;
constexpr uint16_t CK_PICK = 0, CK_ACCEPT = 1, CK_OPENER_BTN = 3, CK_OPENER_FRAME = 4;
constexpr int CK_OPENER_BUTTONS = 3, CK_OPENER_BTN_W = 80, CK_OPENER_BTN_H = 16;

// The registered routines are plain functions without an object, so they reach the kit through
// this pointer. That is why only one kit can exist at a time.
ChooseKit* g_ck = nullptr;

// A call without arguments is recorded as -999, so it shows up in the list and nothing is read
// from a.
int16_t ck_arg(const uint16_t* a, unsigned n) { return n > 0 ? static_cast<int16_t>(a[0]) : int16_t{-999}; }

uint32_t ck_pick(const uint16_t* a, unsigned n) {
  if (g_ck) g_ck->picked.push_back(ck_arg(a, n));
  return 0;
}
uint32_t ck_accept(const uint16_t* a, unsigned n) {
  if (g_ck) g_ck->accepted.push_back(ck_arg(a, n));
  return 0;
}

// The opener's buttons: a click opens the button's dialog and ends the
// loop with the button's index.
void ck_open(int i) {
  // The pointer isn't checked here; ck_opener_btn does that before it calls.
  ChooseKit& k = *g_ck;
  const ChooseKit::Args& a = k.args;
  switch (i) {
    case 1:
      // The choice dialog takes its option count from the word at +16 of the entry that opened it,
      // so the count must be written before choose_run. The option texts have to stay loaded until
      // the dialog returns, and only then are they freed.
      far_wr16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD), static_cast<uint16_t>(a.options));
      lm_strings_load_24e3(make_name(LM_MM_OTHER_BASE, 0, LM_MM_OTHER_EXT));
      choose_run(k.pick_routine(), a.initial, a.first_id);
      strings_free();
      break;
    case 2:
      k.entry_result = text_entry(a.prompt, a.buffer, a.max, a.default_if_empty);
      break;
    default: {
      // No title is passed as near pointer 0. Otherwise the title is planted afresh each time the
      // dialog opens, so a test may change it between runs.
      const uint16_t title = a.pick_title.empty() ? 0 : g_ck->str_for_title();
      pick_run(title, a.count != 0 ? a.count : static_cast<int16_t>(k.rows.size()), a.selected, k.row_routine(),
               k.accept_routine());
      break;
    }
  }
}

uint32_t ck_opener_btn(const uint16_t*, unsigned) {
  // The dialog opens only when btn_cb reports a click. The index is read before that, so the
  // loop's result doesn't depend on what the dialog leaves in the shared cell, and the result is
  // set only after the dialog has closed.
  if (btn_cb() != 0 && g_ck) {
    const auto i = static_cast<int>(ds_rd16(LM_HS_INDEX));
    ck_open(i);
    menu_set_result(static_cast<uint16_t>(i));
  }
  return 0;
}

uint32_t ck_opener_frame(const uint16_t*, unsigned) {
  // Each pass hands the current pointer position and press state to the hotspots, then presents
  // what they drew.
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  return 0;
}

far_ptr ck_fn(uint16_t k) { return make_far(CK_SEG, k); }

HotspotSpec ck_spec(ShellRect r, uint32_t fa, uint8_t mask, uint8_t flags = 0) {
  // A zero address stays a null callback and isn't looked up as a code pointer.
  return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                 static_cast<int16_t>(r.h), fa != 0 ? codeptr_far(fa) : 0, mask, flags);
}

}  // namespace

ChooseKit::ChooseKit(ShellRig& rig, const ShellLook& look) : lists(rig), rig_(rig), look_(look) {
  // The check stands before the assignment: a constructor that throws runs no destructor, so the
  // existing kit keeps its pointer.
  if (g_ck) throw std::logic_error("choose kit: one at a time");
  g_ck = this;
  const FontSpec& f = look.font(CK_FONT_SMALL);
  // Letters are counted from the font's own first character. In a font starting at 32, ch(0) is 32
  // + 33 = 65, an 'A', and k wraps after 26.
  const auto ch = [&f](int k) { return static_cast<char>(f.first + 33 + k % 26); };  // letters
  cancel = {ch(2), ch(0), ch(13)};
  frame_label = {ch(2), ch(7), ch(14), ch(14)};
  default_text = {ch(15), ch(8), ch(11), ch(14), ch(19)};
  const FontSpec& bf = look.font(CK_FONT_BUTTON);
  title = {static_cast<char>(bf.first + 39), static_cast<char>(bf.first + 47), static_cast<char>(bf.first + 34)};
  const auto text = [&rig](uint16_t at, const std::string& s) { rig.lm().put(at, s + '\0'); };
  // The first three cells are 7 bytes apart, so the cancel label and the title may have at most 6
  // characters plus the terminator before they run into the next text.
  text(CK_CANCEL, cancel);
  text(CK_TITLE, title);
  text(CK_FRAME_LABEL, frame_label);
  text(CK_DEFAULT, default_text);
  plant_typing_keys();

  // Screen 57's strings: prompts of different lengths.
  const auto word = [&ch](std::initializer_list<int> ks) {
    std::string w;
    for (int k : ks) w += ch(k);
    return w;
  };
  // The blanks are literal characters and don't go through ch. The lengths matter because
  // entry_frame() derives the dialog's width from the prompt.
  prompts = {word({4, 13, 19, 4, 17}) + " " + word({19, 7, 4}) + " " + word({13, 0, 12, 4}) + " " +
                 word({14, 5}) + " " + word({19, 7, 4}) + " " + word({15, 8, 11, 14, 19}),
             word({13, 0, 12, 4}) + " " + word({5, 14, 17}) + " " + word({19, 7, 4}) + " " +
                 word({13, 4, 22}) + " " + word({5, 8, 11, 4}) + " " + word({7, 4, 17, 4})};
  rig.dir().write("SCD/S" + std::to_string(CK_SCREEN) + ".SCD", lm_scd_file(prompts));
  for (int i = 0; i < 20; ++i) rows.push_back(std::string{ch(17), ch(14), ch(22)} + " " + std::to_string(i));

  // The kit's routines.
  codeptr_register_abs(ck_fn(CK_PICK), ck_pick);
  codeptr_register_abs(ck_fn(CK_ACCEPT), ck_accept);
  codeptr_register_abs(ck_fn(CK_OPENER_BTN), ck_opener_btn);
  codeptr_register_abs(ck_fn(CK_OPENER_FRAME), ck_opener_frame);
  lists.items(rows);
  // Room for 20 characters and the terminator, the limit set_buffer() enforces.
  args.buffer = rig.str(std::string(21, '\0'));

  // The choice table: frame, title, eleven rows (callbacks the code's).
  std::vector<HotspotSpec> c(13);
  // x and width stay 0 because they depend on the widest text, as in choice_frame(). The height is
  // that of ten options, 38 + 150 = 188, which from y 6 ends at 194.
  c[0] = ck_spec({0, CH_Y, 0, CH_BASE_H + 10 * CH_ROW_STEP}, CK_POPUP_BOX, EV_REDRAW);
  c[1] = ck_spec({0, CH_TITLE_Y, 0, CH_TITLE_H}, CK_CH_TITLE, EV_REDRAW);
  // Entry i holds row i - 2. Eleven rows make room for ten options and the cancel row that follows
  // the last option in use.
  for (int i = 2; i < 13; ++i) c[static_cast<size_t>(i)] = ck_spec({0, CH_ROW_Y + CH_ROW_STEP * (i - 2), 0, CH_ROW_H},
                                                                   CK_CH_CLICK, CK_ROW_MASK, HSF_FOCUS);
  rig.hotspot_table_at(CK_CH_TABLE, c);

  // The pick table.
  std::vector<HotspotSpec> p(7);
  // The two arrows share one callback and the two buttons another, so only their place in the
  // table tells them apart. Keep the order, with down before up and cancel before OK.
  p[0] = ck_spec(PK_FRAME, CK_PK_WINDOW, EV_REDRAW);
  p[1] = ck_spec(PK_LIST, CK_LB_DRAW, 0x5C);
  p[2] = ck_spec(PK_DOWN, CK_LB_ARROW, 0x7F);
  p[3] = ck_spec(PK_UP, CK_LB_ARROW, 0x7F);
  p[4] = ck_spec(PK_BAR, CK_LB_STUB, EV_REDRAW);
  p[5] = ck_spec(PK_CANCEL, CK_PK_BTN, 0x7F, HSF_FOCUS);
  p[6] = ck_spec(PK_OK, CK_PK_BTN, 0x7F, HSF_FOCUS);
  p[5].label_text = cancel;
  p[6].label_text = std::string{ch(14), ch(10)};
  rig.hotspot_table_at(CK_PK_TABLE, p);

  // The text-entry table.
  std::vector<HotspotSpec> t(4);
  t[0] = ck_spec({TE_X, TE_Y, 0, TE_H}, CK_TE_WINDOW, EV_REDRAW);
  t[1] = ck_spec({0, TE_FIELD_Y, TE_FIELD_W, TE_FIELD_H}, CK_LB_EDIT_DRAW, EV_REDRAW);
  t[2] = ck_spec(TE_CANCEL, CK_TE_BTN, 0x7F, HSF_FOCUS);
  // OK takes its y and height from cancel, which keeps the two on one line. Its x depends on the
  // frame's width and is worked out in entry_ok().
  t[3] = ck_spec({0, TE_CANCEL.y, TE_OK_W, TE_CANCEL.h}, CK_TE_BTN, 0x7F, HSF_FOCUS);
  t[2].label_text = cancel;
  t[3].label_text = std::string{ch(14), ch(10)};
  rig.hotspot_table_at(CK_TE_TABLE, t);

  // The opener: a panel and three buttons.
  std::vector<HotspotSpec> o(1 + CK_OPENER_BUTTONS);
  // With the panel as entry 0, a button's entry index is also the number ck_open() switches on.
  o[0] = hs_spec(static_cast<int16_t>(OPENER.x), static_cast<int16_t>(OPENER.y), static_cast<int16_t>(OPENER.w),
                 static_cast<int16_t>(OPENER.h), codeptr_far(CK_POPUP_BOX), EV_REDRAW);
  for (int i = 1; i <= CK_OPENER_BUTTONS; ++i) {
    const ShellRect b = opener_button(i);
    HotspotSpec& s = o[static_cast<size_t>(i)];
    // opener_button() gives screen positions while the table wants them relative to the panel, so
    // the panel's corner is taken off again.
    s = hs_spec(static_cast<int16_t>(b.x - OPENER.x), static_cast<int16_t>(b.y - OPENER.y),
                static_cast<int16_t>(b.w), static_cast<int16_t>(b.h), ck_fn(CK_OPENER_BTN), 0x7F, HSF_FOCUS);
    s.label_text = std::string{ch(i), ch(i + 4)};
  }
  opener_ = rig.hotspot_table(o);
  // The pick module's text (its assertion's), below its table.
  const std::string module = lm_module_text(CK_PK_MODULE_SEG) + '\0';
  for (size_t i = 0; i < module.size(); ++i)
    far_wr8(make_far(CK_PK_MODULE_SEG, static_cast<uint16_t>(i)), static_cast<uint8_t>(module[i]));
  // The dialogs' start-up, as dialogs_init runs it.
  choose_init();
  // Both start-ups come last, when the tables, texts and routines are in place.
  pick_init();
}

// Clearing the pointer lets a next kit be built and turns a late call of the recording routines
// into a no-op.
ChooseKit::~ChooseKit() { g_ck = nullptr; }

far_ptr ChooseKit::pick_routine() const { return ck_fn(CK_PICK); }
far_ptr ChooseKit::accept_routine() const { return ck_fn(CK_ACCEPT); }
far_ptr ChooseKit::row_routine() const { return lists.row_text(); }

uint16_t ChooseKit::str_for_title() { return rig_.str(args.pick_title); }

ShellRect ChooseKit::opener_button(int i) {
  // Button 2 starts at x 20 + 10 + 90 = 120. Button 3 covers 210 to 290, still inside the panel,
  // which ends at 300.
  return {OPENER.x + 10 + (CK_OPENER_BTN_W + 10) * (i - 1), OPENER.y + 12, CK_OPENER_BTN_W, CK_OPENER_BTN_H};
}

std::string ChooseKit::buffer_text() const {
  std::string s;
  // The cap of 64 ends the read when no terminator turns up. It lies above the 20 characters the
  // buffer holds, so text written past the end still shows in the answer.
  for (uint16_t a = args.buffer; ds_rd8(a) != 0 && s.size() < 64; ++a) s += static_cast<char>(ds_rd8(a));
  return s;
}

void ChooseKit::set_buffer(const std::string& s) {
  if (s.size() > 20) throw std::invalid_argument("choose kit: the buffer holds 20 characters");
  // All 21 bytes are written, so nothing of a longer earlier text survives and a terminator is
  // always present.
  for (size_t i = 0; i < 21; ++i)
    ds_wr8(static_cast<uint16_t>(args.buffer + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

void ChooseKit::show_opener() {
  hs_set_table(opener_, 1 + CK_OPENER_BUTTONS);
  hs_default_links(opener_, 1 + CK_OPENER_BUTTONS);
  // Focus starts at 1 because entry 0 is the panel, which lacks HSF_FOCUS. It is set before the
  // drawing so that the first picture already reflects it.
  hs_focus(1);
  hs_draw_all();
}

uint16_t ChooseKit::run_opener() {
  show_opener();
  // The loop ends when ck_opener_btn sets a result, so the script must contain a click on one of
  // the buttons.
  return menu_run(ck_fn(CK_OPENER_FRAME));
}

void ChooseKit::load_opener(int i, int16_t n) {
  hs_set_table(opener_, 1 + CK_OPENER_BUTTONS);
  // Loading the entry makes LM_HS_ENTRY point at button i. The count is written through that cell,
  // so it would land in another entry if the write came first.
  hs_load(opener_, static_cast<int16_t>(i));
  far_wr16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD), static_cast<uint16_t>(n));
}

ShellRect ChooseKit::choice_frame(int n, int m) {
  // The frame is 60 pixels wider than the widest text and centred on x 160. For n = 3 and m = 80
  // it is 140 wide, starts at x 90 and is 38 + 45 = 83 high.
  const int w = m + 60;
  return {160 - (w >> 1), CH_Y, w, CH_BASE_H + CH_ROW_STEP * n};
}

ShellRect ChooseKit::choice_row(int n, int m, int i) {
  const ShellRect f = choice_frame(n, m);
  // A row is 30 pixels narrower than the frame and centred in it. With m = 80 it is 110 wide and
  // starts at 90 + 70 - 55 = 105, leaving 15 on either side.
  const int w = m + 30;
  return {f.x + (f.w >> 1) - (w >> 1), f.y + CH_ROW_Y + CH_ROW_STEP * i, w, CH_ROW_H};
}

int ChooseKit::choice_width(const std::vector<std::string>& options) const {
  const FontSpec& f = look_.font(CK_FONT_SMALL);
  // The frame label and the cancel label set a least width, so short options, or none at all,
  // can't make the dialog narrower than these two need.
  int m = std::max(model_text_width(f, frame_label), model_text_width(f, cancel));
  for (const std::string& o : options) m = std::max(m, model_text_width(f, o));
  return m;
}

ShellRect ChooseKit::entry_frame(const std::string& prompt) const {
  const FontSpec& f = look_.font(CK_FONT_SMALL);
  // One pixel per character is added to the prompt's width, and 8 more. A prompt of 20 characters
  // measuring 100 pixels gives a frame 128 wide.
  return {TE_X, TE_Y, model_text_width(f, prompt) + static_cast<int>(prompt.size()) + 8, TE_H};
}

ShellRect ChooseKit::entry_field(const std::string& prompt) const {
  const ShellRect fr = entry_frame(prompt);
  // In a frame 128 wide the field starts at 40 + 16 = 56.
  return {fr.x + (fr.w - TE_FIELD_W) / 2, fr.y + TE_FIELD_Y, TE_FIELD_W, TE_FIELD_H};
}

ShellRect ChooseKit::entry_ok(const std::string& prompt) const {
  const ShellRect fr = entry_frame(prompt);
  // OK keeps the same distance from the right edge as cancel does from the left: in a frame 128
  // wide it starts at 40 + 128 - 14 - 44 = 110.
  return {fr.x + fr.w - TE_CANCEL.x - TE_OK_W, fr.y + TE_CANCEL.y, TE_OK_W, TE_CANCEL.h};
}

ShellModel ChooseKit::choice_model(const std::vector<uint8_t>& under, const std::vector<std::string>& options) const {
  ShellModel m(under);
  const int n = static_cast<int>(options.size());
  const int wide = choice_width(options);
  const ShellRect fr = choice_frame(n, wide);
  m.popup_box(fr);
  // The title, centred over the title entry, with two rivets and one on
  // either side.
  const FontSpec& bf = look_.font(CK_FONT_BUTTON);
  // The title entry is as wide as a row and is centred the same way.
  const ShellRect t{fr.x + (fr.w >> 1) - ((wide + 30) >> 1), fr.y + CH_TITLE_Y, wide + 30, CH_TITLE_H};
  const int tx = ShellModel::center_x(bf, title, t.x, t.w), tw = model_text_width(bf, title);
  m.engrave(bf, title, 193, 177, 192, tx, t.y + 4);
  // The rivets are placed from the edges of the engraved text, not of the frame, so they move with
  // a longer or shorter title.
  m.rivets(look_.parts, tx - 7, t.y + 4, 2);
  m.rivets(look_.parts, tx - 15, t.y + 11, 1);
  m.rivets(look_.parts, tx + tw + 3, t.y + 4, 2);
  m.rivets(look_.parts, tx + tw + 11, t.y + 11, 1);
  // The plates: light top, sides, dark bottom, the face, the label.
  const FontSpec& f = look_.font(CK_FONT_SMALL);
  // The extra pass at i == n paints the cancel plate below the last option.
  for (int i = 0; i <= n; ++i) {
    const ShellRect r = choice_row(n, wide, i);
    const std::string& label = i < n ? options[static_cast<size_t>(i)] : cancel;
    m.line(199, r.x, r.y, r.x + r.w, r.y);
    // The sides share their end points with the top and bottom lines, so the drawing order settles
    // the corners: the sides win at the top and the bottom line, drawn last, wins below.
    m.line(192, r.x, r.y, r.x, r.y + r.h);
    m.line(192, r.x + r.w, r.y, r.x + r.w, r.y + r.h);
    m.line(179, r.x, r.y + r.h, r.x + r.w, r.y + r.h);
    m.fill(184, r.x + 1, r.y + 1, r.w - 1, r.h - 1);
    m.engrave(f, label, 179, 199, 192, ShellModel::center_x(f, label, r.x, r.w), r.y + 2);
  }
  return m;
}

ShellModel ChooseKit::entry_model(const std::vector<uint8_t>& under, const std::string& prompt) const {
  ShellModel m(under);
  const ShellRect fr = entry_frame(prompt);
  m.tiles(look_.parts, fr.x, fr.y, fr.w, fr.h);
  m.frame(fr);
  const FontSpec& f = look_.font(CK_FONT_SMALL);
  m.engrave(f, prompt, 199, 179, 192, fr.x + 13, fr.y + 5);
  m.rivets(look_.parts, fr.x + 5, fr.y + 5, 6);
  m.rivets(look_.parts, fr.x + fr.w - 7, fr.y + 5, 6);
  shell_button(m, {fr.x + TE_CANCEL.x, fr.y + TE_CANCEL.y, TE_CANCEL.w, TE_CANCEL.h}, 1, true, f, cancel, 4);
  // The label must be built from the same two characters the constructor gave this button in the
  // table, or the model differs from the screen.
  shell_button(m, entry_ok(prompt), 1, true, f, std::string{static_cast<char>(f.first + 33 + 14),
                                                             static_cast<char>(f.first + 33 + 10)}, 4);
  const ShellRect fd = entry_field(prompt);
  // Both bounds are inclusive, since a rectangle's outline lies at x + w and y + h. The excluded
  // area is therefore one pixel wider and higher than w and h say.
  for (int y = fd.y; y <= fd.y + fd.h; ++y)
    for (int x = fd.x; x <= fd.x + fd.w; ++x) m.put(x, y, DONT_CARE);
  return m;
}

ShellModel ChooseKit::pick_model(const std::vector<uint8_t>& under, const std::string& pick_title) const {
  ShellModel m(under);
  m.side_riveted_panel(look_.parts, PK_FRAME);
  const FontSpec& f = look_.font(CK_FONT_SMALL);
  // The title is engraved bold (text flags 3).
  if (!pick_title.empty()) m.engrave(f, pick_title, 199, 177, 192, PK_FRAME.x + 12, PK_FRAME.y + 3, true);
  // The same characters as the constructor's label for entry 6.
  const std::string ok{static_cast<char>(f.first + 33 + 14), static_cast<char>(f.first + 33 + 10)};
  shell_button(m, pick_rect(PK_CANCEL), 1, true, f, cancel, 4);
  shell_button(m, pick_rect(PK_OK), 1, true, f, ok, 4);
  // The list (its rows' text may reach a font's height below it) and its
  // controls are the list box's drawing.
  for (ShellRect rel : {PK_LIST, PK_DOWN, PK_UP, PK_BAR}) {
    // The list is recognised by its width, 120 against 14 for the other three, and only it gets
    // the extra font height below. The list ends at y 50 in the frame and the buttons start at 70,
    // so a font of up to 19 rows leaves the buttons compared.
    const ShellRect r = pick_rect(rel);
    for (int y = r.y; y <= r.y + r.h + (rel.w == PK_LIST.w ? f.h : 0); ++y)
      for (int x = r.x; x <= r.x + r.w; ++x) m.put(x, y, DONT_CARE);
  }
  return m;
}

std::vector<ShellSample> ChooseKit::click(ShellRect r) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  // The samples end with the release and no idle follows, so a caller that needs further passes
  // must add its own.
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

std::vector<ShellSample> ChooseKit::type(const std::string& s) {
  // Scan codes in the order A to Z, indexed by the letter's distance from 'A'.
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  std::vector<ShellSample> out;
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') {
      // One sample carries the whole chord in order: Shift down, letter down, letter up, Shift up.
      // The letter must lie between the two Shift events, or it would be typed without Shift.
      ShellSample k = key_down(kit::SC_LSHIFT);
      k.keys.emplace_back(letters[c - 'A'], true);
      k.keys.emplace_back(letters[c - 'A'], false);
      k.keys.emplace_back(kit::SC_LSHIFT, false);
      out.push_back(k);
    } else if (c >= '1' && c <= '9') {
      // The digits 1 to 9 have consecutive scan codes from 02h, so '5' gives 02h + 4 = 06h. The
      // code of '0' comes after that of '9', which is why it has its own branch.
      out.push_back(key_tap(static_cast<uint16_t>(0x02 + (c - '1'))));
    } else if (c == '0') {
      out.push_back(key_tap(uint16_t{0x0B}));
    } else if (c == '_') {
      ShellSample k = key_down(kit::SC_LSHIFT);
      k.keys.emplace_back(uint16_t{0x0C}, true);
      k.keys.emplace_back(uint16_t{0x0C}, false);
      k.keys.emplace_back(kit::SC_LSHIFT, false);
      out.push_back(k);
    } else if (c == ' ') {
      out.push_back(key_tap(kit::SC_SPACE));
    } else {
      // Lower-case letters end up here too, because only the shifted form is scripted.
      throw std::invalid_argument(std::string("choose kit: no key typed for '") + c + "'");
    }
    // An idle sample separates the characters, so a text of n characters takes 2n samples.
    out.push_back(idle());
  }
  return out;
}

}  // namespace kit
