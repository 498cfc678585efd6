// Kit: the tape list's game and tape folders (kit_tape_list.h).
#include "kit/kit_tape_list.h"

#include <stdexcept>
#include <utility>

#include "core/mem.h"
#include "flight/director.h"
#include "flight/tape_files.h"
#include "flight/tape_reader.h"
#include "flight/tape_writer.h"
#include "flight/vcr_play.h"
#include "flight/vcr_session.h"
#include "kit/kit_lm.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_seam.h"
#include "kit/kit_vcr_session.h"

namespace kit {

namespace {

// The image's places (the system's constants are not used, so that a
// wrong one shows).
constexpr uint16_t KTL_LIST_NAME_AT = 0x0254, KTL_WMODE_AT = 0x0260, KTL_RWMODE_AT = 0x061C;
constexpr uint16_t KTL_TAPE_MODE_AT = 0x0619, KTL_READ_MODE_AT = 0x05EB, KTL_PATTERN_AT = 0x0AAC;
constexpr uint16_t KTL_DEMO_PATTERN_AT = 0x0A12, KTL_DEMO_NAME_AT = 0x0A22, KTL_EXT_AT = 0x060A;
constexpr uint16_t KTL_EXT_SEP_AT = 0x3723, KTL_CLASS_AT = 0x372F, KTL_DATA_FLAT_AT = 0x06F8;
// The places lie four bytes apart, so a name of more than three characters would run into the next
// one.
constexpr uint16_t KTL_RESERVED_AT[6] = {0x0263, 0x0267, 0x026B, 0x026F, 0x0273, 0x0277};
constexpr uint16_t KTL_EDIT_MAX_AT = 0x0744, KTL_KEYS_AT = 0x074A, KTL_SILENT_AT = 0x0750;
constexpr uint16_t KTL_EDIT_AT = 0x4EF0, KTL_EDIT_LEN_AT = 0x0748, KTL_EDIT_CURSOR_AT = 0x0746;
constexpr uint16_t KTL_EDIT_TEXTS_AT = 0x0AB9;  // five strings one byte apart: only the first bytes differ
// The header's frame count is at +22, where header_of reads it too: 504Ah + 22 is 5060h.
constexpr uint16_t KTL_REC_FRAMES_AT = 0x0887, KTL_REC_HEADER_FRAMES_AT = 0x504A + 22, KTL_PLAY_FRAMES_AT = 0x4E3B;
constexpr int64_t KTL_DISK_FREE = 30000;  // no low-disk warning

}  // namespace

// Builds a good tape first and then spoils one thing, so that a test sees the effect of that fault
// alone: version 17 in place of the default 18, flags 0 in place of 1, or a cut file.
std::string tape_of_kind(const TapeFile& t) {
  Tape tape;
  tape.script = "synthetic mission script";
  for (uint32_t i = 0; i < t.frames; ++i) tape.records.push_back(rec_controls({.frame_len = 4}));
  tape.records.push_back(rec_end());
  tape.header.frames = t.frames;
  if (t.kind == TapeKind::other_version) tape.header.version = 17;
  if (t.kind == TapeKind::unfinished) tape.header.flags = 0;
  std::string bytes = tape_file(tape);
  // Leaves 66 + 364 - 1 = 429 bytes, one short of the header and module block, so neither the
  // script's length nor any record remains.
  if (t.kind == TapeKind::truncated) bytes.resize(TAPE_HEADER_BYTES + TAPE_MODULE_BYTES - 1);
  return bytes;
}

TapeListGame::TapeListGame(int16_t edit_max) { plant_tape_list_texts(*this, edit_max); }

void plant_tape_list_texts(TapeGame& g, int16_t edit_max) { plant_tape_list_texts(g.f().prog(), edit_max); }

// The overloads for a game end up here; this one needs just the running program, so other fixtures
// can plant the same texts.
void plant_tape_list_texts(SynthProgram& p, int16_t edit_max) {
  p.put_str(KTL_LIST_NAME_AT, TL_LIST_FILE);
  p.put_str(KTL_WMODE_AT, "wb");
  p.put_str(KTL_RWMODE_AT, "r+b");
  p.put_str(KTL_TAPE_MODE_AT, "rb");
  p.put_str(KTL_READ_MODE_AT, "rb");
  p.put_str(KTL_PATTERN_AT, TL_PATTERN);
  p.put_str(KTL_DEMO_PATTERN_AT, TL_PATTERN);
  p.put_str(KTL_DEMO_NAME_AT, TL_DEMO_FILE);
  p.put_str(KTL_EXT_AT, TL_TAPE_EXT);
  p.put_str(KTL_EXT_SEP_AT, ".");
  ds_wr16(KTL_DATA_FLAT_AT, 1);
  for (int i = 0; i < 4; ++i) p.put_str(KTL_RESERVED_AT[i], TL_RESERVED[i]);
  for (int i = 0; i < 2; ++i) p.put_str(KTL_RESERVED_AT[4 + i], TL_RESERVED_NUMBERED[i]);
  // The ten digits get 02h and the other 246 entries 0, so a class test on any other character
  // finds no bit set.
  for (int c = 0; c < 256; ++c)
    ds_wr8(static_cast<uint16_t>(KTL_CLASS_AT + c), c >= '0' && c <= '9' ? 0x02 : 0x00);
  ds_wr16(KTL_EDIT_MAX_AT, static_cast<uint16_t>(edit_max));
  // Six bytes from 74Ah end just before 750h, where the silent keys start.
  for (int i = 0; i < 6; ++i) ds_wr8(static_cast<uint16_t>(KTL_KEYS_AT + i), TL_CONTROL_KEYS[i]);
  for (int i = 0; i < 10; ++i) ds_wr8(static_cast<uint16_t>(KTL_SILENT_AT + i), TL_SILENT_KEYS[i]);
  // The edit texts lie one byte apart in the image: the strings overlap,
  // so each is planted as its first letter followed by the next one's.
  const char* firsts = "MNRLD";
  for (int i = 0; i < 5; ++i) ds_wr8(static_cast<uint16_t>(KTL_EDIT_TEXTS_AT + i), static_cast<uint8_t>(firsts[i]));
  // Ends all five overlapping strings: the one at +0 reads "MNRLD", the one at +4 just "D".
  ds_wr8(KTL_EDIT_TEXTS_AT + 5, 0);
  put_kv_far_text(0x3A56'0000, TL_MODULE_LIST);
  put_kv_far_text(0x3A7F'0000, TL_MODULE_VERSION);
  put_kv_far_text(0x3ADC'0000, TL_MODULE_DEMO);
  put_kv_far_text(0x3AE3'0000, TL_MODULE_COMMIT);
}

// Leaves a replay that has played the given number of frames while re-recording and is marked as
// edited. The tape needs more frames than that, or at least as many as vcr_play can take without
// reporting the end; otherwise this throws.
void start_edited_replay(SeamRecorder& rec, TapeListGame& g, const std::string& played, int frames) {
  for (const char* name : {"rec_begin", "vcr_put", "vcr_put_data", "rec_finish", "rec_abort", "play_open",
                           "play_rewind", "play_close", "vcr_get", "vcr_take", "tape_path", "vcr_prime",
                           "vcr_finish_recording", "tape_save_changes", "vcr_rewind"})
    rec.pass(name);
  rec.result("tape_check", 0);
  ds_wr8(KV_VCR_SESSION_MODE, VCR_MODE_PLAYER);
  const uint16_t name = g.name(played);
  vcr_set_name(name);
  if (play_open(name) == 0) throw std::runtime_error(played + " does not open");
  vcr_set_director(1);
  // Begun after the played tape has opened, so a tape that does not open leaves no re-recording
  // under way.
  if (rec_begin(tape_tmp_name()) == 0) throw std::runtime_error("the re-recording does not start");
  vcr_prime();
  for (int i = 0; i < frames; ++i)
    if (vcr_play() != 0) throw std::runtime_error(played + " ended early");
  // Marked after the frames have been played, so they count as replay from before the edit.
  vcr_mark_edited();
}

void start_recorded_session(SeamRecorder& rec, TapeListGame& g) {
  for (const char* name : {"rec_begin", "vcr_put", "vcr_put_data", "rec_finish", "rec_abort", "tape_path",
                           "tape_tmp_name", "vcr_offer_save"})
    rec.pass(name);
  rec.result("disk_free", KTL_DISK_FREE);
  // Comes before the extension is planted below, so that the tape list's extension is what stands
  // at 60Ah afterwards.
  plant_vcr_image();
  // The image's one string at 60Ah names the panel's box file and is the
  // tapes' extension: here the tape list's, so that a name the dialog
  // takes is a tape's.
  g.f().prog().put_str(KTL_EXT_AT, TL_TAPE_EXT);
  plant_vcr_actions({0, 1, 2, 3, 4});
  plant_vcr_script_name(g.f().prog());
  g.write(VCR_SCRIPT_FILE, "synthetic mission script");
  g.write(VCR_SIMIN_FILE, simin_record(0x40, 0x01));
}

// Builds on the recorded session, so its image, script and disk space hold here too; what is added
// are the calls for choosing and playing a tape, with the tape check fixed at 0.
void start_player_session(SeamRecorder& rec, TapeListGame& g) {
  start_recorded_session(rec, g);
  for (const char* name : {"tape_pick", "tape_read_script", "play_open", "play_close", "vcr_get", "vcr_take",
                           "vcr_prime", "tape_save_changes"})
    rec.pass(name);
  rec.result("tape_check", 0);
}

// The work is done by vcr_play in the loop's condition, which stops at the first non-zero result
// or after limit calls. The result is the program's own count of played frames, not the number of
// calls made here.
uint32_t play_to_end(uint32_t limit) {
  for (uint32_t i = 0; i < limit && vcr_play() == 0; ++i) {
  }
  return ds_rd32(KTL_PLAY_FRAMES_AT);
}

// Gives the records the frame lengths 1, 2, 3 and so on, so that each differs from the one before
// it and a lost or swapped record shows.
void record_frames(int n) {
  for (int i = 0; i < n; ++i) {
    const std::string bytes = controls_bytes({.frame_len = static_cast<uint16_t>(i + 1)});
    StackMark mark;
    // vcr_put takes the record by its near offset, so the 20 bytes are first copied into the data
    // segment.
    const uint16_t record = stk_alloc(static_cast<uint16_t>(bytes.size()));
    for (size_t k = 0; k < bytes.size(); ++k) ds_wr8(static_cast<uint16_t>(record + k), static_cast<uint8_t>(bytes[k]));
    if (vcr_put(0, record) == 0) throw std::runtime_error("record_frames: a controls record without a code");
    // Nothing else in this loop counts frames, so the recorder's count and the header's are raised
    // here together, once the record has been accepted.
    ds_wr32(KTL_REC_FRAMES_AT, ds_rd32(KTL_REC_FRAMES_AT) + 1);
    ds_wr32(KTL_REC_HEADER_FRAMES_AT, ds_rd32(KTL_REC_HEADER_FRAMES_AT) + 1);
  }
}

// Answers each dialog poll with the next step of the script. The handler holds references to rec,
// g and script, so all three must live as long as it can be called.
void script_list_polls(SeamRecorder& rec, TapeListGame& g, ListPolls& script) {
  rec.on("dlg_poll", [&rec, &g, &script] {
    if (script.next >= script.polls.size()) {
      rec.result("dlg_poll", 9);  // the script is over: Esc
      return;
    }
    // Taken before the step changes the text, so seen[i] is what the dialog had left in the field
    // when poll i came.
    script.seen.push_back(g.edit_text());
    const auto& [text, result] = script.polls[script.next++];
    // "-" leaves the field as it is, while an empty text clears it.
    if (text != "-") g.set_edit(text);
    rec.result("dlg_poll", result);
  });
}

// Adds one string per alert, its lines joined by "|": lines "A" and "B" give "A|B". The handler
// keeps a reference to texts, which must outlive it, and calls then after storing, so that then
// can already look at the new entry.
void collect_alert_lines(SeamRecorder& rec, std::vector<std::string>& texts, std::function<void()> then) {
  rec.on("alert_lines", [&rec, &texts, then = std::move(then)] {
    const auto list = static_cast<uint16_t>(rec.last_args().at(0));
    std::string joined;
    // The list is a row of 4-byte far pointers ended by a zero one; an empty list gives "".
    for (uint16_t at = list; ds_rd32(at) != 0; at = static_cast<uint16_t>(at + 4))
      joined += (joined.empty() ? "" : "|") + far_cstr(ds_rd32(at));
    texts.push_back(joined);
    if (then) then();
  });
}

void TapeListGame::folder(const std::vector<TapeFile>& tapes) {
  for (const TapeFile& t : tapes) write(t.name, tape_of_kind(t));
}

// Splits the file into 32-byte entries, 28 for the name and 4 for the extension. A missing file
// reads as "" and so gives an empty list, but a broken last entry throws.
std::vector<std::string> TapeListGame::list_entries(const std::string& file) {
  const std::string bytes = this->file(file);
  if (bytes.size() % 32 != 0) throw std::runtime_error("list file of " + std::to_string(bytes.size()) + " bytes");
  std::vector<std::string> out;
  for (size_t at = 0; at < bytes.size(); at += 32) {
    // Going through c_str() cuts the field at its first zero, so whatever bytes pad it after that
    // do not get into the name.
    const std::string name = bytes.substr(at, 28).c_str();
    const std::string ext = bytes.substr(at + 28, 4).c_str();
    out.push_back(name + "." + ext);
  }
  return out;
}

// Stops at the zero or after 11 characters, whichever comes first, so a field without its zero
// cannot run on into other data.
std::string TapeListGame::edit_text() {
  std::string s;
  for (uint16_t i = 0; i < 11 && ds_rd8(static_cast<uint16_t>(KTL_EDIT_AT + i)) != 0; ++i)
    s += static_cast<char>(ds_rd8(static_cast<uint16_t>(KTL_EDIT_AT + i)));
  return s;
}

// Writes one byte more than the text has, the closing zero, then sets length and cursor alike,
// which puts the cursor at the end: "AB" writes 41h, 42h, 0 and then 2 in both words.
void TapeListGame::set_edit(const std::string& text) {
  for (size_t i = 0; i <= text.size(); ++i)
    ds_wr8(static_cast<uint16_t>(KTL_EDIT_AT + i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  ds_wr16(KTL_EDIT_LEN_AT, static_cast<uint16_t>(text.size()));
  ds_wr16(KTL_EDIT_CURSOR_AT, static_cast<uint16_t>(text.size()));
}

}  // namespace kit
