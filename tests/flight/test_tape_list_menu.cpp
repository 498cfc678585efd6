// The tape dialogs over a temporary tape folder, their modal poll scripted
// through the seam: choosing a tape (a marked one explains itself, a
// missing one is named so, the temporary tape is refused while a load
// would record over it), naming a tape (reserved names and the temporary
// tape's own name refused, saving over a tape asks first), deleting (never
// the loaded tape, nor one the recorder writes), the answers of tape_save_changes with the edited tape
// put in place by one replacing rename (a failing one keeps both tapes and
// says so), and the modal level.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/vcr_frame.h"
#include "flight/vcr_session.h"
#include "flight/dialog_engine.h"
#include "flight/data_files.h"
#include "flight/dialog_item.h"
#include "flight/director.h"
#include "dos/kv_shell_services.h"
#include "dos/res_set.h"
#include "flight/tape_format.h"
#include "flight/tape_list.h"
#include "flight/vcr_play.h"
#include "flight/vcr_ui.h"
#include "kit/kit_dos.h"
#include "kit/kit_seam.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_tape_list.h"

namespace test_flight_tape_list_menu {

namespace {

using Strings = std::vector<std::string>;

std::string ds_text(uint16_t off) {
  std::string s;
  while (const uint8_t c = ds_rd8(static_cast<uint16_t>(off + s.size()))) s += static_cast<char>(c);
  return s;
}

// The game, a seam recorder, and a script of the dialog's polls: each poll
// puts its text into the edit field ("-" leaves it) and answers its result.
struct Rig {
  kit::TapeListGame g;
  kit::SeamRecorder rec;
  kit::ListPolls script;
  std::vector<std::pair<std::string, int>>& polls = script.polls;
  size_t& next = script.next;
  Strings alert_texts;          // the lines of each alert_lines call, joined by '|'
  Strings& seen = script.seen;  // the edit text at each poll, before the script's
  std::function<void()> on_alert;  // run after each alert_lines call was noted

  Rig() {
    rec.result("tape_tmp_name", g.name(kit::TAPE_TMP_NAME));
    kit::script_list_polls(rec, g, script);
    rec.on("str", [this] {
      const auto id = rec.last_args()[1];
      rec.result("str", make_far(cur_dgroup, g.name("T" + std::to_string(id))));
    });
    kit::collect_alert_lines(rec, alert_texts, [this] {
      if (on_alert) on_alert();
    });
  }
  void loaded(const std::string& name) { g.f().prog().put_str(KV_VCR_TAPE_NAME, name); }
  // The image's temporary tape named tmp, for the recorder and the dialogs
  // alike.
  void temporary(const std::string& tmp) {
    g.temporary_tape(tmp);
    rec.pass("tape_tmp_name");
  }
};

// The tapes of the game folder, sorted.
Strings folder_tapes(Rig& r) {
  Strings out;
  for (const auto& e : std::filesystem::directory_iterator(r.g.f().dir().path()))
    if (e.is_regular_file() && e.path().extension() == ".TAP") out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Another name of a tape's file in the game folder: a hard link, or a
// symbolic link from `name` to `to`.
enum class Link { hard, symbolic };
void link_tape(Rig& r, Link kind, const std::string& to, const std::string& name) {
  const std::filesystem::path dir = r.g.f().dir().path();
  if (kind == Link::hard)
    std::filesystem::create_hard_link(dir / to, dir / name);
  else
    std::filesystem::create_symlink(to, dir / name);
}

// The links of the temporary tape tmp and a tape LINK.TAP, made before or
// after the re-recording starts on tmp as each needs: LINK.TAP a hard or
// symbolic link to the recording, or tmp a symbolic link to the tape
// LINK.TAP, whose file the recording then goes into.
struct TmpLink {
  const char* what;
  Link kind;
  bool to_tmp;  // LINK.TAP names the temporary tape's file, else the other way round
};
const TmpLink TMP_LINKS[] = {
    {"LINK.TAP a hard link to the temporary tape", Link::hard, true},
    {"LINK.TAP a symbolic link to the temporary tape", Link::symbolic, true},
    {"the temporary tape a symbolic link to LINK.TAP", Link::symbolic, false},
};
void link_before_recording(Rig& r, const TmpLink& l, const std::string& tmp) {
  if (l.to_tmp) return;
  r.g.write("LINK.TAP", kit::tape_of_kind({"LINK.TAP"}));
  link_tape(r, l.kind, "LINK.TAP", tmp);
}
void link_after_recording(Rig& r, const TmpLink& l, const std::string& tmp) {
  if (l.to_tmp) link_tape(r, l.kind, tmp, "LINK.TAP");
}

}  // namespace

TEST(TapePick, MarkedExplainsMissingIsNamedAndAGoodTapeIsTheAnswer) {
  Rig r;
  r.g.folder({{"GOOD1.TAP"}, {"OLD.TAP", kit::TapeKind::other_version}, {"HALF.TAP", kit::TapeKind::unfinished}});
  r.polls = {{"*OLD", LIST_OK}, {"-", 0}, {"*HALF", LIST_OK}, {"NOPE", LIST_OK}, {"GOOD1", LIST_OK}};
  const uint16_t got = tape_pick(150, 149);
  ASSERT_EQ(got, KV_CHOSEN_TAPE);
  EXPECT_EQ(ds_text(got), "GOOD1.TAP");
  // Both marked tapes were explained (another version and unfinished alike
  // show texts 190 to 192), the missing one not.
  EXPECT_EQ(r.alert_texts, (Strings{"T190|T191|T192", "T190|T191|T192"}));
  // The edit text after a marked tape (AB9h) and after a missing one (ABAh).
  ASSERT_EQ(r.seen.size(), 5u);
  EXPECT_EQ(r.seen[1], "MNRLD");
  EXPECT_EQ(r.seen[3], "MNRLD");
  EXPECT_EQ(r.seen[4], "NRLD");
  EXPECT_EQ(r.rec.of("sx_stop_all").size(), 1u);
  EXPECT_EQ(r.g.list_entries().size(), 3u);
}

// A tape of version 18 whose add-on modules are not all installed names
// the missing ones after texts 193 to 197.
TEST(ExplainTape, MissingModulesAreNamed) {
  Rig r;
  kit::Tape t;
  t.records = {kit::rec_end()};
  t.modules.replace(0, 5, "MOD-1");
  t.modules.replace(40, 5, "MOD-2");
  t.modules.replace(80, 40, std::string(40, 'X'));  // no closing 0 in its 40 bytes
  t.modules[360] = 0x07;
  r.g.write("NEEDS.TAP", kit::tape_file(t));
  ds_wr8(KV_MODULES_MASK, 0x02);
  explain_tape(r.g.name("NEEDS.TAP"));
  EXPECT_EQ(r.alert_texts, Strings{"T193|T194|T195|T196|T197|MOD-1|" + std::string(39, 'X')});
  EXPECT_EQ(r.rec.last_args()[1], KV_EXPLAIN_BUTTONS);
}

// The list's state for 15 entries: 12 rows, first entries up to 3, the
// edit text the selected entry's; the arrows move the row, then scroll.
TEST(ListDialog, StateAndArrows) {
  Rig r;
  std::vector<kit::TapeFile> tapes;
  for (int i = 0; i < 15; ++i) tapes.push_back({"N" + std::to_string(10 + i) + ".TAP"});
  r.g.folder(tapes);
  list_init(list_files_all(KV_TAPE_PATTERN));
  EXPECT_EQ(ds_rd16(KV_LIST_COUNT), 15);
  EXPECT_EQ(ds_rd16(KV_LIST_TOP_MAX), 3);
  EXPECT_EQ(ds_rd16(KV_LIST_ROWS), 12);
  const Strings entries = r.g.list_entries();
  auto stem = [&](int i) { return entries[static_cast<size_t>(i)].substr(0, entries[static_cast<size_t>(i)].find('.')); };
  EXPECT_EQ(r.g.edit_text(), stem(0));
  auto arrow = [&](int item, uint16_t state) {
    ds_wr16(KV_CUR_INDEX, static_cast<uint16_t>(item));
    ds_wr16(KV_CUR_STATE, state);
    list_scroll_arrows();
  };
  for (int i = 0; i < 13; ++i) arrow(LIST_ITEM_DOWN, ITEM_S_PRESSED);
  EXPECT_EQ(ds_rd16(KV_LIST_ROW), 11);
  EXPECT_EQ(ds_rd16(KV_LIST_FIRST), 2);
  EXPECT_EQ(r.g.edit_text(), stem(13));
  for (int i = 0; i < 5; ++i) arrow(LIST_ITEM_DOWN, ITEM_S_PRESSED);
  EXPECT_EQ(ds_rd16(KV_LIST_FIRST), 3);  // no further than the last entry
  EXPECT_EQ(r.g.edit_text(), stem(14));
  // Held, the arrow repeats once its timer has run out (without the timer
  // routine, at once); neither pressed nor held, it does nothing.
  timeout_expire(KV_SLOT_REPEAT);
  arrow(LIST_ITEM_UP, ITEM_S_HELD);
  EXPECT_EQ(ds_rd16(KV_LIST_ROW), 10);
  arrow(LIST_ITEM_UP, ITEM_S_IN);
  EXPECT_EQ(ds_rd16(KV_LIST_ROW), 10);
  // The row under the pointer, clamped to the visible rows.
  ds_wr16(KV_CUR_RECT_Y, 40);
  for (const auto& [y, row] : std::vector<std::pair<int, int>>{{42, 0}, {47, 0}, {48, 1}, {42 + 6 * 11, 11}, {199, 11}, {10, 0}}) {
    ds_wr16(KV_DLG_PTR_Y, static_cast<uint16_t>(y));
    EXPECT_EQ(list_row_at_mouse(0, LIST_ROW_PIXELS), row) << y;
  }
}

TEST(TapeMenuLoad, TheLoadedTapeAlertsAnotherIsSwitchedTo) {
  Rig r;
  r.g.folder({{"PLAYED.TAP"}, {"OTHER.TAP"}});
  r.loaded("PLAYED.TAP");
  r.rec.result("tape_check", 0);
  ds_wr8(KV_DIRECTOR_RERECORD, 0);
  r.polls = {{"PLAYED", LIST_OK}, {"OTHER", LIST_OK}};
  EXPECT_EQ(tape_menu_load(), 1);
  EXPECT_EQ(r.rec.of("alert_modal"), Strings{"alert_modal " + std::to_string(codeptr_far(0x3B5B'0000)) + " " +
                                             std::to_string(codeptr_far(0x3B57'0000))});
  EXPECT_EQ(r.rec.of("play_close").size(), 1u);  // closed: nothing was kept
  EXPECT_EQ(ds_text(KV_VCR_TAPE_NAME), "OTHER.TAP");
  r.polls = {{"-", LIST_CANCEL}};
  r.next = 0;
  EXPECT_EQ(tape_menu_load(), 0);
}

// The player re-recording the played tape onto the temporary tape: the
// temporary tape's row is marked, but its name typed into the field (in
// either case) names it all the same, whatever name the image gives it. The
// load dialog refuses it there, tells why and stays; leaving the dialog then
// leaves the player as it was: no question about the edit, the recording
// still written and the played tape still read where it was.
TEST(TapeMenuLoad, TheTemporaryTapeTypedInIsRefusedWhileItIsRecordedOver) {
  struct Case {
    std::string tmp, typed;
    const TmpLink* link = nullptr;  // typed names the temporary tape's file by this link
  };
  std::vector<Case> cases = {{"TMP.TAP", "TMP"}, {"TMP.TAP", "tmp"}, {"SCRATCH.TAP", "Scratch"}};
  for (const TmpLink& l : TMP_LINKS) cases.push_back({"TMP.TAP", "LINK", &l});
  for (const Case& c : cases) {
    const std::string& typed = c.typed;
    SCOPED_TRACE(c.link != nullptr ? c.link->what : typed);
    Rig r;
    r.temporary(c.tmp);
    r.g.folder({{"PLAYED.TAP", kit::TapeKind::playable, 2000}, {"OTHER.TAP"}});
    if (c.link != nullptr) link_before_recording(r, *c.link, c.tmp);
    kit::start_edited_replay(r.rec, r.g, "PLAYED.TAP", 100);
    if (c.link != nullptr) link_after_recording(r, *c.link, c.tmp);
    r.rec.pass("tape_check");
    const uint16_t writing = ds_rd16(KV_WRITE_TAPE), reading = ds_rd16(KV_READ_TAPE);
    r.rec.clear();
    r.polls = {{typed, LIST_OK}, {"-", LIST_CANCEL}};
    const kit::Stop stop = r.g.f().run([&] { EXPECT_EQ(tape_menu_load(), 0) << typed; });
    EXPECT_EQ(stop.fatal, "") << typed;
    const Strings listed = r.g.list_entries();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "*" + c.tmp), listed.end()) << typed;
    EXPECT_EQ(r.seen, (Strings{r.seen.at(0), "MNRLD"})) << typed;  // the text for a tape that is not loaded
    const std::string told =
        "The tape " + typed + ".TAP cannot be played now: it is the temporary tape, which the player records over "
        "as it plays.";
    EXPECT_EQ(r.alert_texts, Strings{told}) << typed;
    EXPECT_EQ(stop.console, told + "\n") << typed;  // the trace and standard error too
    EXPECT_EQ(r.rec.of("alert_modal"), Strings{}) << typed;
    EXPECT_EQ(r.rec.of("rec_abort"), Strings{}) << typed;
    EXPECT_EQ(r.rec.of("play_close"), Strings{}) << typed;
    EXPECT_EQ(ds_rd16(KV_WRITE_TAPE), writing) << typed;
    EXPECT_NE(writing, 0) << typed;
    EXPECT_EQ(ds_rd16(KV_READ_TAPE), reading) << typed;
    EXPECT_EQ(ds_rd8(KV_TAPE_EDITED), 1) << typed;
    EXPECT_EQ(ds_rd32(KV_VCR_PLAY_FRAMES), 100u) << typed;
    EXPECT_EQ(ds_text(KV_VCR_TAPE_NAME), "PLAYED.TAP") << typed;
  }
}

// Without a recording on the temporary tape the save is refused: nothing
// changes and the alert names no recording.
TEST(TapeMenuSave, SavesUnderANewNameOrIsRefusedWithoutARecording) {
  for (const bool tmp_there : {true, false}) {
    Rig r;
    r.g.write("PLAYED.TAP", "old tape");
    if (tmp_there) r.g.write(kit::TAPE_TMP_NAME, "edited tape");
    r.loaded("PLAYED.TAP");
    ds_wr8(KV_DIRECTOR_92D, 1);
    ds_wr8(KV_TAPE_EDITED, 1);
    r.polls = {{"NEWNAME", LIST_OK}};
    kit::stderr_of([&] { EXPECT_EQ(tape_menu_save(), tmp_there ? 1 : 0); });  // saved: a tape opened anew
    EXPECT_EQ(folder_tapes(r), tmp_there ? (Strings{"NEWNAME.TAP", "PLAYED.TAP"}) : (Strings{"PLAYED.TAP"}));
    EXPECT_EQ(r.g.file("PLAYED.TAP"), "old tape");
    EXPECT_EQ(r.g.file("NEWNAME.TAP"), tmp_there ? "edited tape" : "");
    EXPECT_EQ(ds_text(KV_VCR_TAPE_NAME), tmp_there ? "NEWNAME.TAP" : "PLAYED.TAP");
    EXPECT_EQ(r.alert_texts,
              tmp_there ? Strings{} : Strings{"The recording could not be saved as NEWNAME.TAP; nothing was changed."});
    // The player reads the saved tape; refused, it reads on where it was.
    EXPECT_EQ(r.rec.of("play_open").size(), tmp_there ? 1u : 0u);
    EXPECT_EQ(r.rec.of("play_close").size(), tmp_there ? 1u : 0u);
    EXPECT_EQ(r.rec.of("vcr_finish_recording").size(), tmp_there ? 1u : 0u);
  }
}

// Picking the temporary tape's listed row to save the edit under is
// refused and the dialog stays: the edit is saved under the next name and
// the temporary tape is left to the re-recording.
TEST(TapeMenuSave, TheTemporaryTapesRowIsRefused) {
  Rig r;
  r.g.write("PLAYED.TAP", "old tape");
  r.g.write(kit::TAPE_TMP_NAME, "edited tape");
  r.loaded("PLAYED.TAP");
  ds_wr8(KV_DIRECTOR_92D, 1);
  ds_wr8(KV_TAPE_EDITED, 1);
  r.polls = {{"TMP", LIST_OK}, {"NEWNAME", LIST_OK}};
  EXPECT_EQ(tape_menu_save(), 1);
  const Strings listed = r.g.list_entries();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "TMP.TAP"), listed.end());  // a row to pick
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[1], "RLD");
  EXPECT_EQ(r.rec.of("alert_modal"), Strings{});
  EXPECT_EQ(folder_tapes(r), (Strings{"NEWNAME.TAP", "PLAYED.TAP"}));
  EXPECT_EQ(r.g.file("NEWNAME.TAP"), "edited tape");
  EXPECT_EQ(ds_text(KV_VCR_TAPE_NAME), "NEWNAME.TAP");
}

// The menu stays open over refused saves, an empty delete list and a
// cancelled load, and leaves with 0; a load that switches leaves with 1.
TEST(TapeMenu, EntriesAndLeaving) {
  Rig r;
  r.g.folder({{"PLAYED.TAP"}, {"OTHER.TAP"}});
  r.loaded("PLAYED.TAP");
  r.rec.result("tape_check", 0);
  ds_wr8(KV_DIRECTOR_92D, 0);
  ds_wr8(KV_DIRECTOR_RERECORD, 0);
  r.polls = {{"-", MENU_SAVE}, {"-", MENU_LOAD}, {"-", LIST_CANCEL}, {"-", 0}, {"-", MENU_LEAVE}};
  EXPECT_EQ(tape_menu(), 0);
  EXPECT_EQ(r.next, 5u);
  EXPECT_EQ(r.rec.of("alert_modal").size(), 1u);  // not in director mode
  EXPECT_EQ(r.rec.of("copy_back_to_front").size(), 1u);
  const auto copied_at = static_cast<size_t>(r.rec.find("copy_back_to_front"));
  ASSERT_LT(copied_at + 1, r.rec.log().size());
  EXPECT_EQ(r.rec.log()[copied_at + 1], "wipe_in 2");
  r.polls = {{"-", MENU_LOAD}, {"OTHER", LIST_OK}};
  r.next = 0;
  EXPECT_EQ(tape_menu(), 1);
  EXPECT_EQ(ds_text(KV_VCR_TAPE_NAME), "OTHER.TAP");
  r.polls = {{"-", 9}};  // Esc leaves
  r.next = 0;
  EXPECT_EQ(tape_menu(), 0);
}

// A listed name may hold any character the directory search returns; a
// text that would reach past the tape directory or be a pattern (a
// separator, a drive's ':', a wildcard) names no tape, though a file it
// would reach exists. Names typed to save under keep to letters, digits
// and '_'.
TEST(TapePick, ListedNamesOfAnyCharacterButNoPathOrPattern) {
  Rig r;
  r.g.folder({{"MY-1.TAP"}, {"A!B#(1).TAP"}, {"GOOD1.TAP"}, {"PLAYED.TAP"}});
  std::filesystem::create_directory(r.g.f().dir().path() / "SUB");
  r.g.write("SUB/X.TAP", kit::tape_of_kind({"X.TAP"}));
  r.polls = {{"SUB\\X", LIST_OK}, {"SUB/X", LIST_OK}, {"C:GOOD1", LIST_OK}, {"GOOD?", LIST_OK},
             {"GOO*", LIST_OK},   {"MY-1", LIST_OK}};
  ASSERT_EQ(ds_text(tape_pick(150, 149)), "MY-1.TAP");
  ASSERT_EQ(r.seen.size(), 6u);
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(r.seen[i], "NRLD") << r.polls[i - 1].first;  // no such tape (ABAh)
  EXPECT_EQ(r.g.list_entries(), (Strings{"A!B#(1).TAP", "GOOD1.TAP", "MY-1.TAP", "PLAYED.TAP"}));

  r.loaded("PLAYED.TAP");
  r.polls = {{"SUB\\X", LIST_OK}, {"A!B#(1)", LIST_OK}, {"-", LIST_CANCEL}};
  r.next = 0;
  r.seen.clear();
  EXPECT_EQ(tape_menu_delete(), 0);
  EXPECT_EQ(r.seen.at(1), "D");  // no such tape (ABDh)
  EXPECT_TRUE(r.g.exists("SUB/X.TAP"));
  EXPECT_FALSE(r.g.exists("A!B#(1).TAP"));

  r.polls = {{"MY-1", LIST_OK}, {"MY_1", LIST_OK}};
  r.next = 0;
  r.seen.clear();
  EXPECT_EQ(ds_text(tape_ask_name()), "MY_1.TAP");
  EXPECT_EQ(r.seen.at(1), "RLD");  // refused as a name to save under (ABBh)
}

TEST(TapePick, CancelAnswersZero) {
  Rig r;
  r.polls = {{"-", LIST_CANCEL}};
  EXPECT_EQ(tape_pick(150, 149), 0);
  // An empty folder gives an empty list.
  EXPECT_EQ(r.g.list_entries(), Strings{});
}

TEST(TapeAskName, ReservedRefusedOverwriteAsksFirst) {
  Rig r;
  r.g.folder({{"SAVED.TAP"}});
  int asked = 0;
  r.rec.on("alert_modal", [&] { r.rec.result("alert_modal", ++asked == 1 ? 2 : 1); });
  r.polls = {{"COM1", LIST_OK}, {"", LIST_OK}, {"SAVED", LIST_OK}, {"SAVED", LIST_OK}};
  const uint16_t got = tape_ask_name();
  ASSERT_EQ(got, KV_SAVE_NAME);
  EXPECT_EQ(ds_text(got), "SAVED.TAP");
  EXPECT_EQ(ds_text(KV_SAVE_NAME_COPY), "SAVED.TAP");
  // The reserved name and the empty text put ABBh in the field; the first
  // question was declined (back to the dialog), the second accepted.
  ASSERT_EQ(r.seen.size(), 4u);
  EXPECT_EQ(r.seen[1], "RLD");
  EXPECT_EQ(r.seen[2], "RLD");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(r.rec.of("alert_modal")[0], "alert_modal " + std::to_string(codeptr_far(0x3B5D'0000)) + " " +
                                             std::to_string(codeptr_far(0x3B5E'0000)));
}

TEST(TapeAskName, ANewNameDoesNotAsk) {
  Rig r;
  r.polls = {{"COMA", LIST_OK}};
  EXPECT_EQ(ds_text(tape_ask_name()), "COMA.TAP");
  EXPECT_EQ(r.rec.of("alert_modal"), Strings{});
}

// The temporary tape's own name, whatever the image's string is, is
// refused in the field like a reserved name (ABBh), without regard to case,
// and so is another name of its file; the dialog stays for another name.
// Where the image names another temporary tape, a tape named as the kit's
// is taken (after the question).
TEST(TapeAskName, TheTemporaryTapesOwnNameIsRefused) {
  struct Case {
    const char* tmp;    // the image's temporary tape
    const char* typed;
    const char* taken;  // the answer
  };
  const Case cases[] = {
      {"TMP.TAP", "TMP", "OTHER.TAP"},
      {"TMP.TAP", "tmp", "OTHER.TAP"},
      {"SCRATCH.TAP", "Scratch", "OTHER.TAP"},
      {"SCRATCH.TAP", "TMP", "TMP.TAP"},
  };
  for (const Case& c : cases) {
    Rig r;
    r.g.write(c.tmp, "recording");
    r.g.write("TMP.TAP", "recording");
    r.rec.result("tape_tmp_name", r.g.name(c.tmp));
    r.rec.result("alert_modal", 1);  // a question to overwrite would be answered yes
    r.polls = {{c.typed, LIST_OK}, {"OTHER", LIST_OK}};
    const uint16_t got = tape_ask_name();
    EXPECT_EQ(got, KV_SAVE_NAME) << c.typed;
    EXPECT_EQ(ds_text(KV_SAVE_NAME), c.taken) << c.typed;
    const bool refused = std::string(c.taken) == "OTHER.TAP";
    EXPECT_EQ(r.next, refused ? 2u : 1u) << c.typed;
    EXPECT_EQ(r.seen.size() > 1 ? r.seen[1] : "", refused ? "RLD" : "") << c.typed;  // the field after the first OK
    // Refused before any question; the tape TMP.TAP taken asks first.
    EXPECT_EQ(r.rec.of("alert_modal").size(), refused ? 0u : 1u) << c.typed;
  }
  // Another name of the temporary tape's file is refused alike: the
  // temporary tape a link to the tape LINK.TAP (the next recording would
  // write over the tape saved there), or LINK.TAP a link to the recording.
  for (const TmpLink& l : TMP_LINKS) {
    Rig r;
    link_before_recording(r, l, "TMP.TAP");
    if (l.to_tmp) r.g.write("TMP.TAP", "recording");
    link_after_recording(r, l, "TMP.TAP");
    r.rec.result("tape_tmp_name", r.g.name("TMP.TAP"));
    r.rec.result("alert_modal", 1);
    r.polls = {{"LINK", LIST_OK}, {"OTHER", LIST_OK}};
    EXPECT_EQ(tape_ask_name(), KV_SAVE_NAME) << l.what;
    EXPECT_EQ(ds_text(KV_SAVE_NAME), "OTHER.TAP") << l.what;
    EXPECT_EQ(r.next, 2u) << l.what;
    EXPECT_EQ(r.seen.size() > 1 ? r.seen[1] : "", "RLD") << l.what;
    EXPECT_EQ(r.rec.of("alert_modal").size(), 0u) << l.what;
  }
}

// The loaded tape is refused, by its own name and as its file by another
// name (the loaded tape a hard or a symbolic link to the tape typed:
// deleted, the player's tape would be gone from under its name); a tape
// that is not there is named so; others are deleted. With no other tape
// the dialog alerts at once.
TEST(TapeMenuDelete, NeverTheLoadedTapeAndAnEmptyListAlertsAtOnce) {
  struct Case {
    const char* what;
    const Link* link;  // LOADED.TAP, the loaded tape, a link to PLAYED.TAP
  };
  const Link hard = Link::hard, symbolic = Link::symbolic;
  const Case cases[] = {{"PLAYED.TAP loaded", nullptr}, {"a hard link loaded", &hard}, {"a symbolic link loaded", &symbolic}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.g.folder({{"ONE.TAP"}, {"TWO.TAP"}, {"PLAYED.TAP"}});
    if (c.link != nullptr) link_tape(r, *c.link, "PLAYED.TAP", "LOADED.TAP");
    r.loaded(c.link != nullptr ? "LOADED.TAP" : "PLAYED.TAP");
    r.polls = {{"PLAYED", LIST_OK}, {"GHOST", LIST_OK}, {"ONE", LIST_OK}, {"TWO", LIST_OK}};
    EXPECT_EQ(tape_menu_delete(), 0);
    EXPECT_TRUE(r.g.exists("PLAYED.TAP"));
    EXPECT_EQ(r.g.exists("LOADED.TAP"), c.link != nullptr);
    EXPECT_FALSE(r.g.exists("ONE.TAP"));
    EXPECT_FALSE(r.g.exists("TWO.TAP"));
    ASSERT_GE(r.seen.size(), 3u);
    EXPECT_EQ(r.seen[1], "LD");  // the loaded tape: ABCh
    EXPECT_EQ(r.seen[2], "D");   // no such tape: ABDh
    EXPECT_EQ(r.rec.of("alert_modal").size(), 1u);  // 3B61:0000 for the loaded tape
    // The list became empty and the dialog closed; PLAYED.TAP, another
    // name of the loaded tape's file, stays listed (refused when picked).
    EXPECT_EQ(r.next, 4u);
    if (c.link != nullptr) continue;
    r.polls.clear();
    r.next = 0;
    EXPECT_EQ(tape_menu_delete(), 0);
    EXPECT_EQ(r.rec.of("alert_modal").back(), "alert_modal " + std::to_string(codeptr_far(0x3B5C'0000)) + " " +
                                                  std::to_string(codeptr_far(0x3B57'0000)));
    EXPECT_EQ(r.next, 0u);
  }
}

// A tape the recorder writes is refused in the delete dialog as the loaded
// tape is (alert 3B61:0000, field text ABCh), whatever the image names the
// temporary tape and however the name is typed; the dialog stays and
// deletes another tape. The edited replay goes on: keeping the edit then
// puts it in the played tape's place whole. With nothing recording onto
// it, the temporary tape is deleted as any other.
TEST(TapeMenuDelete, TheTapeTheRecorderWritesIsRefusedAndTheEditIsKeptWhole) {
  struct Case {
    std::string what;
    std::string tmp;  // the image's temporary tape
    bool replaying;   // an edited replay re-recording onto it
    std::string typed;
    const TmpLink* link = nullptr;  // typed names the temporary tape's file by this link
  };
  std::vector<Case> cases = {
      {"edited replay", "TMP.TAP", true, "TMP"},
      {"edited replay, typed in lower case", "TMP.TAP", true, "tmp"},
      {"edited replay onto SCRATCH.TAP", "SCRATCH.TAP", true, "SCRATCH"},
      {"nothing recording", "TMP.TAP", false, "TMP"},
  };
  for (const TmpLink& l : TMP_LINKS) cases.push_back({std::string("edited replay, ") + l.what, "TMP.TAP", true, "LINK", &l});
  for (const Case& c : cases) {
    Rig r;
    r.temporary(c.tmp);
    r.g.folder({{"PLAYED.TAP", kit::TapeKind::playable, 6}, {"OTHER.TAP"}});
    r.loaded("PLAYED.TAP");
    if (c.link != nullptr) link_before_recording(r, *c.link, c.tmp);
    if (c.replaying) {
      kit::start_edited_replay(r.rec, r.g, "PLAYED.TAP", 2);
    } else {
      r.g.write(c.tmp, kit::tape_of_kind({c.tmp}));
    }
    if (c.link != nullptr) link_after_recording(r, *c.link, c.tmp);
    r.rec.clear();
    r.polls = {{c.typed, LIST_OK}, {"OTHER", LIST_OK}};  // then Esc
    const kit::Stop stop = r.g.f().run([] { EXPECT_EQ(tape_menu_delete(), 0); });
    EXPECT_EQ(stop.fatal, "") << c.what;
    EXPECT_EQ(r.next, 2u) << c.what;
    EXPECT_FALSE(r.g.exists("OTHER.TAP")) << c.what;
    EXPECT_EQ(r.g.exists(c.tmp), c.replaying) << c.what;
    if (c.link != nullptr) {
      EXPECT_TRUE(r.g.exists("LINK.TAP")) << c.what;
    }
    ASSERT_GE(r.seen.size(), 2u) << c.what;
    // Refused: the loaded tape's text (ABCh); deleted: the list anew on its one tape.
    EXPECT_EQ(r.seen[1], c.replaying ? "LD" : "OTHER") << c.what;
    EXPECT_EQ(r.rec.of("alert_modal"),
              c.replaying ? Strings{"alert_modal " + std::to_string(codeptr_far(0x3B61'0000)) + " " +
                                    std::to_string(codeptr_far(0x3B57'0000))}
                          : Strings{})
        << c.what;
    if (!c.replaying) continue;

    r.rec.result("alert_modal", 1);  // keep the changes
    const kit::Stop kept = r.g.f().run([] { EXPECT_EQ(tape_save_changes(), 3); });
    EXPECT_EQ(kept.fatal, "") << c.what;
    EXPECT_EQ(kept.console, "") << c.what;  // nothing said about a save that failed
    EXPECT_EQ(r.alert_texts, Strings{}) << c.what;
    const kit::TapeRead edited = kit::read_tape(r.g.file("PLAYED.TAP"));
    EXPECT_EQ(edited.tape.header.flags & 1, 1) << c.what;
    EXPECT_EQ(edited.tape.header.frames, 6u) << c.what;
    const auto& records = edited.tape.records;
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const kit::TapeRecord& t) { return t.type == 0; }), 6)
        << c.what;  // six controls records
    EXPECT_EQ(records.back().type, 4) << c.what;  // and the end
    EXPECT_FALSE(r.g.exists(c.tmp)) << c.what;  // it took the played tape's place
  }
}

// tape_save_changes: without re-recording 2; re-recording without an edit
// aborts, 2; with an edit the question decides: 1 keeps it (3), 2 aborts
// (2), Esc cancels (0).
TEST(TapeSaveChanges, Answers) {
  struct Case {
    uint8_t rerecord, edited;
    int answer;  // the question's, -1 not asked
    int16_t want;
    int aborts;
  };
  for (const Case& c : {Case{0, 1, -1, 2, 0}, Case{1, 0, -1, 2, 1}, Case{1, 1, 1, 3, 0}, Case{1, 1, 2, 2, 1},
                        Case{1, 1, 0, 0, 0}}) {
    Rig r;
    r.g.write("PLAYED.TAP", "old tape");
    r.g.write(kit::TAPE_TMP_NAME, "edited tape");
    r.loaded("PLAYED.TAP");
    ds_wr8(KV_DIRECTOR_RERECORD, c.rerecord);
    ds_wr8(KV_TAPE_EDITED, c.edited);
    r.rec.result("alert_modal", c.answer);
    EXPECT_EQ(tape_save_changes(), c.want) << int(c.rerecord) << int(c.edited) << c.answer;
    EXPECT_EQ(r.rec.of("alert_modal").size(), c.answer < 0 ? 0u : 1u);
    EXPECT_EQ(static_cast<int>(r.rec.of("rec_abort").size()), c.aborts);
    const bool kept = c.want == 3;
    EXPECT_EQ(r.g.file("PLAYED.TAP"), kept ? "edited tape" : "old tape");
    EXPECT_EQ(r.g.exists(kit::TAPE_TMP_NAME), !kept);
    EXPECT_EQ(r.rec.of("vcr_finish_recording").size(), kept ? 1u : 0u);
    EXPECT_EQ(r.rec.of("play_close").size(), kept ? 1u : 0u);
  }
}

// The edited recording's temporary tape is gone: the save is refused
// before anything is finished or closed, the alert names no recording and
// the answer is 0 (nothing changed).
TEST(TapeSaveChanges, WithoutARecordingToKeepTheSaveIsRefused) {
  Rig r;
  r.g.write("PLAYED.TAP", "old tape");
  r.loaded("PLAYED.TAP");
  ds_wr8(KV_DIRECTOR_RERECORD, 1);
  ds_wr8(KV_TAPE_EDITED, 1);
  r.rec.result("alert_modal", 1);
  const std::string err = kit::stderr_of([] { EXPECT_EQ(tape_save_changes(), 0); });
  EXPECT_EQ(r.g.file("PLAYED.TAP"), "old tape");
  EXPECT_EQ(r.alert_texts, Strings{"The recording could not be saved as PLAYED.TAP; nothing was changed."});
  EXPECT_EQ(err, r.alert_texts[0] + "\n");
  EXPECT_EQ(folder_tapes(r), Strings{"PLAYED.TAP"});
  for (const char* untouched : {"vcr_finish_recording", "play_close", "play_open", "rec_abort"})
    EXPECT_EQ(r.rec.of(untouched), Strings{}) << untouched;
  EXPECT_EQ(ds_rd8(KV_TAPE_EDITED), 1);
}

// The folder refuses every change from the moment the read tape closes
// until the pilot is told, so the edited re-recording cannot replace the
// played tape. Followed into a rewind, a load and a save's reopen, all
// with re-recording on and the real codec: the played tape stays whole,
// open and playable, and the finished edited recording stays whole under
// the name the alert gives while new re-recordings start.
TEST(TapeSaveChanges, AFailedReplaceKeepsThePlayedTapeOpenAndTheRecordingWhole) {
  for (const std::string follow : {"rewind", "load", "save"}) {
    Rig r;
    r.g.folder({{"PLAYED.TAP", kit::TapeKind::playable, 6}, {"OTHER.TAP", kit::TapeKind::playable, 4}});
    r.loaded("PLAYED.TAP");
    const std::string played = r.g.file("PLAYED.TAP");
    kit::start_edited_replay(r.rec, r.g, "PLAYED.TAP", 2);
    r.rec.result("alert_modal", 1);  // keep the changes
    kit::RefuseWrites refusal;
    bool closed = false;  // the first close only: the load closes again
    r.rec.on("play_close", [&] {
      if (!closed) refusal.on(r.g.f().dir().path());
      closed = true;
    });
    std::string kept, kept_bytes;
    r.on_alert = [&] {
      refusal.off();
      const std::string& text = r.alert_texts.back();
      kept = text.substr(text.rfind(' ') + 1);
      if (!kept.empty() && kept.back() == '.') kept.pop_back();  // the closing '.'
      kept_bytes = r.g.file(kept);
    };
    std::string tape_after;
    const kit::Stop stop = r.g.f().run([&] {
      if (follow == "rewind") {
        EXPECT_EQ(vcr_rewind_prompt(), 4);
      } else if (follow == "load") {
        r.polls = {{"OTHER", LIST_OK}};
        EXPECT_EQ(tape_menu_load(), 1);
      } else {
        r.polls = {{"NEWNAME", LIST_OK}};
        EXPECT_EQ(tape_menu_save(), 1);
      }
      tape_after = ds_text(KV_VCR_TAPE_NAME);
      EXPECT_EQ(vcr_play(), 0);  // the tape in the player plays
    });
    EXPECT_EQ(stop.fatal, "") << follow;
    EXPECT_EQ(stop.console, r.alert_texts.at(0) + "\n") << follow;  // the alert's text, told on the console too
    EXPECT_FALSE(stop.exit_code.has_value()) << follow;
    EXPECT_EQ(tape_after, follow == "load" ? "OTHER.TAP" : "PLAYED.TAP") << follow;
    EXPECT_EQ(r.g.file("PLAYED.TAP"), played) << follow;
    ASSERT_EQ(r.alert_texts.size(), 1u) << follow;
    // The alert named the tape it kept the recording as: the edited
    // re-recording finished with all six frames, still whole after the
    // re-recording that the rewind, the load or the reopen started.
    ASSERT_TRUE(r.g.exists(kept)) << follow << ": " << kept;
    const kit::TapeRead edited = kit::read_tape(kept_bytes);
    EXPECT_EQ(edited.tape.header.flags & 1, 1) << follow;
    EXPECT_EQ(edited.tape.header.frames, 6u) << follow;
    const auto& records = edited.tape.records;
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const kit::TapeRecord& t) { return t.type == 0; }), 6)
        << follow;  // six controls records
    EXPECT_EQ(records.back().type, 4) << follow;  // and the end
    EXPECT_TRUE(r.g.file(kept) == kept_bytes) << follow << ": " << kept << " was written over";
    EXPECT_TRUE(r.g.exists(kit::TAPE_TMP_NAME)) << follow;  // the new re-recording
  }
}

// The folder's entries are fixed while the edited recording is saved (as
// when every free name is taken): the recording cannot leave the temporary
// tape, so the save is refused before anything is finished or closed, and
// the alert's "nothing was changed" holds on the rewind, the load and the
// menu's save alike: the player plays on, the edit still being recorded,
// and once the folder takes changes again the same road saves it whole.
TEST(TapeSaveChanges, ARecordingThatCannotLeaveTheTemporaryTapeIsNotSavedAndNothingChanges) {
  for (const std::string follow : {"rewind", "load", "save"}) {
    Rig r;
    r.g.folder({{"PLAYED.TAP", kit::TapeKind::playable, 6}, {"OTHER.TAP", kit::TapeKind::playable, 4}});
    r.g.write(kit::TL_LIST_FILE, "");  // there already: the dialogs rewrite it in place
    r.loaded("PLAYED.TAP");
    const std::string played = r.g.file("PLAYED.TAP");
    kit::start_edited_replay(r.rec, r.g, "PLAYED.TAP", 2);
    r.rec.result("alert_modal", 1);  // keep the changes
    const std::string target = follow == "save" ? "NEWNAME.TAP" : "PLAYED.TAP";
    const auto road = [&]() -> int16_t {
      r.polls = {{follow == "load" ? "OTHER" : "NEWNAME", LIST_OK}};
      r.next = 0;
      if (follow == "rewind") return vcr_rewind_prompt();
      return follow == "load" ? tape_menu_load() : tape_menu_save();
    };
    const Strings tapes = folder_tapes(r);
    kit::RefuseWrites refusal;
    refusal.entries(r.g.f().dir().path());
    int16_t answer = -1, ended = -1;
    const kit::Stop stop = r.g.f().run([&] {
      answer = road();
      ended = vcr_play();
    });
    EXPECT_EQ(stop.fatal, "") << follow;
    EXPECT_EQ(answer, 0) << follow;  // the player stays where it was
    EXPECT_EQ(r.alert_texts, Strings{"The recording could not be saved as " + target + "; nothing was changed."})
        << follow;
    EXPECT_EQ(stop.console, r.alert_texts.at(0) + "\n") << follow;
    EXPECT_EQ(folder_tapes(r), tapes) << follow;
    EXPECT_EQ(r.g.file("PLAYED.TAP"), played) << follow;
    EXPECT_EQ(r.rec.of("play_close"), Strings{}) << follow;
    EXPECT_EQ(ds_text(KV_VCR_TAPE_NAME), "PLAYED.TAP") << follow;
    EXPECT_EQ(ended, 0) << follow;
    EXPECT_EQ(ds_rd32(KV_VCR_PLAY_FRAMES), 3u) << follow;  // the third frame, re-recorded
    EXPECT_EQ(ds_rd8(KV_TAPE_EDITED), 1) << follow;

    refusal.off();
    answer = -1;
    const kit::Stop again = r.g.f().run([&] { answer = road(); });
    EXPECT_EQ(again.fatal, "") << follow;
    EXPECT_EQ(answer, follow == "rewind" ? 4 : 1) << follow;
    EXPECT_EQ(r.alert_texts.size(), 1u) << follow;
    const kit::TapeRead edited = kit::read_tape(r.g.file(target));
    EXPECT_EQ(edited.tape.header.flags & 1, 1) << follow;
    EXPECT_EQ(edited.tape.header.frames, 6u) << follow;
    const auto& records = edited.tape.records;
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const kit::TapeRecord& t) { return t.type == 0; }), 6)
        << follow;
  }
}

// The picked tape is refused by the tape check after the played tape's
// changes were settled (kept: it was replaced and closed; dropped: its
// re-recording was abandoned): the played tape goes back into the player
// and plays on.
TEST(TapeMenuLoad, ARefusedTapeAfterTheChangesWereSettledPutsThePlayedTapeBack) {
  for (const int keep : {1, 2}) {
    Rig r;
    r.g.folder({{"PLAYED.TAP", kit::TapeKind::playable, 6}, {"OTHER.TAP", kit::TapeKind::playable, 4}});
    r.loaded("PLAYED.TAP");
    kit::start_edited_replay(r.rec, r.g, "PLAYED.TAP", 2);
    r.rec.result("alert_modal", keep);
    const auto other = static_cast<int64_t>(KV_CHOSEN_TAPE);
    r.rec.on("tape_check", [&] { r.rec.result("tape_check", r.rec.last_args().at(0) == other ? 1 : 0); });
    r.polls = {{"OTHER", LIST_OK}};
    int16_t loaded = 0, played = -1;
    const kit::Stop stop = r.g.f().run([&] {
      loaded = tape_menu_load();
      played = vcr_play();
    });
    EXPECT_EQ(stop.fatal, "") << keep;
    EXPECT_EQ(loaded, 1) << keep;
    EXPECT_EQ(played, 0) << keep;
    EXPECT_EQ(ds_text(KV_VCR_TAPE_NAME), "PLAYED.TAP") << keep;
  }
}

// An edited tape whose data cannot be flushed to the disk does not take
// the played one's place either.
TEST(TapeSaveChanges, AFailedFlushKeepsBothAndSaysSo) {
  Rig r;
  r.g.write("PLAYED.TAP", "old tape");
  r.g.write(kit::TAPE_TMP_NAME, "edited tape");
  r.loaded("PLAYED.TAP");
  ds_wr8(KV_DIRECTOR_RERECORD, 1);
  ds_wr8(KV_TAPE_EDITED, 1);
  r.rec.result("alert_modal", 1);
  kit::stderr_of([] {
    const kit::FailFlushes failing;
    EXPECT_EQ(tape_save_changes(), 2);
  });
  EXPECT_EQ(r.g.file("PLAYED.TAP"), "old tape");
  EXPECT_EQ(r.g.file("PLAYED1.TAP"), "edited tape");  // set aside under a free name
  EXPECT_EQ(r.alert_texts, Strings{"The tape PLAYED.TAP could not be replaced; it is unchanged and the edited "
                                   "recording is kept as PLAYED1.TAP."});
}

TEST(TapeMenuSave, RefusedWithoutDirectorModeOrAnEdit) {
  Rig r;
  r.loaded("PLAYED.TAP");
  ds_wr8(KV_DIRECTOR_92D, 0);
  EXPECT_EQ(tape_menu_save(), 0);
  ds_wr8(KV_DIRECTOR_92D, 1);
  ds_wr8(KV_TAPE_EDITED, 0);
  EXPECT_EQ(tape_menu_save(), 0);
  const auto far_arg = [](uint32_t a) { return std::to_string(codeptr_far(a)); };
  EXPECT_EQ(r.rec.of("alert_modal"),
            (Strings{"alert_modal " + far_arg(0x3B5F'0000) + " " + far_arg(0x3B57'0000),
                     "alert_modal " + far_arg(0x3B60'0000) + " " + far_arg(0x3B57'0000)}));
  EXPECT_EQ(r.rec.of("tape_ask_name"), Strings{});
}

TEST(TapeCommitCopy, CopiesTheHeaderAndFinishes) {
  Rig r;
  for (uint16_t i = 0; i < 66; ++i) ds_wr8(static_cast<uint16_t>(KV_PLAY_HEADER + i), static_cast<uint8_t>(i + 1));
  for (uint16_t i = 0; i < 66; ++i) ds_wr8(static_cast<uint16_t>(KV_REC_HEADER + i), 0xEE);
  ds_wr32(KV_VCR_PLAY_FRAMES, ds_rd32(KV_PLAY_HEADER + TH_FRAMES));  // nothing left to play
  tape_commit_copy();
  for (uint16_t i = 0; i < 66; ++i) {
    const bool copied = (i >= 22 && i < 30) || (i >= 36 && i < 64);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_REC_HEADER + i)), copied ? i + 1 : 0xEE) << i;
  }
  EXPECT_EQ(r.rec.of("vcr_finish_recording").size(), 1u);
  r.rec.result("vcr_finish_recording", 0);
  const kit::Stop s = r.g.f().run([] { tape_commit_copy(); });
  EXPECT_NE(s.console.find(std::string(kit::TL_MODULE_COMMIT) + ":353"), std::string::npos) << s.console;
}

// The modal level acts only while the panel is shown: the panel's region
// and polling change at the outermost level alone.
TEST(ModalLevel, OnlyWithThePanelAndAtTheOutermostLevel) {
  Rig r;
  ds_wr8(KV_VCR_PANEL_SHOWN, 0);
  modal_enter();
  EXPECT_EQ(ds_rd8(KV_MODAL_DEPTH), 0);
  ds_wr8(KV_VCR_PANEL_SHOWN, 1);
  modal_enter();
  modal_enter();
  EXPECT_EQ(ds_rd8(KV_MODAL_DEPTH), 2);
  modal_leave();
  EXPECT_EQ(r.rec.of("vcr_panel_region"), Strings{});
  modal_leave();
  EXPECT_EQ(ds_rd8(KV_MODAL_DEPTH), 0);
  EXPECT_EQ(r.rec.of("vcr_panel_region0").size(), 1u);
  EXPECT_EQ(r.rec.of("vcr_panel_poll_off").size(), 1u);
  EXPECT_EQ(r.rec.of("vcr_panel_region").size(), 1u);
  EXPECT_EQ(r.rec.of("vcr_panel_poll_on").size(), 1u);
  modal_leave();  // never below 0
  EXPECT_EQ(ds_rd8(KV_MODAL_DEPTH), 0);
  ds_wr8(KV_VCR_PANEL_SHOWN, 0);
}

}  // namespace test_flight_tape_list_menu
