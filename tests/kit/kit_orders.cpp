/*
 * Plants strings and captures radio messages by swapping function pointers in the program's call
 * tables. The replacements are plain functions, so their state sits at file scope and each guard's
 * constructor clears it; two guards of one kind therefore cannot be alive together. Each guard
 * keeps the pointer it found, forwards to it, and puts it back in its destructor.
 */
#include "kit/kit_orders.h"

#include <map>
#include <utility>

#include "core/mem.h"
#include "sim/flight_calls.h"
#include "sim/shell_calls.h"

namespace kit {

namespace {

std::map<std::pair<int16_t, int16_t>, far_ptr> ord_texts;
far_ptr (*ord_prev_str)(int16_t, int16_t) = nullptr;
std::vector<std::string> ord_radio_texts;
void (*ord_prev_queue7)(int16_t, uint16_t, int16_t) = nullptr;

far_ptr ord_str(int16_t group, int16_t index) {
  const auto it = ord_texts.find({group, index});
  if (it != ord_texts.end()) return it->second;
  return ord_prev_str != nullptr ? ord_prev_str(group, index) : 0;
}

void ord_queue7(int16_t index, uint16_t record, int16_t flag) {
  const far_ptr text = ds_rd32(static_cast<uint16_t>(record + 14));
  std::string s;
  // The text is copied before the call is forwarded, so a later change to the record or its string
  // does not alter the log. Copying stops at the zero byte or after 400h characters.
  for (uint16_t k = 0; text != 0 && far_rd8(text + k) != 0 && k < 0x400; ++k) s += static_cast<char>(far_rd8(text + k));
  ord_radio_texts.push_back(s);
  if (ord_prev_queue7 != nullptr) ord_prev_queue7(index, record, flag);
}

}  // namespace

ShellTexts::ShellTexts(SynthFlight& f) : f_(f) {
  ord_texts.clear();
  ord_prev_str = shell_calls().str;
  shell_calls().str = ord_str;
}

ShellTexts::~ShellTexts() {
  shell_calls().str = ord_prev_str;
  ord_texts.clear();
}

void ShellTexts::set(int16_t group, int16_t index, const std::string& text) {
  ord_texts[{group, index}] = make_far(cur_dgroup, f_.str(text));
}

RadioTexts::RadioTexts() {
  ord_radio_texts.clear();
  ord_prev_queue7 = flight_calls().radio_queue7;
  flight_calls().radio_queue7 = ord_queue7;
}

RadioTexts::~RadioTexts() {
  flight_calls().radio_queue7 = ord_prev_queue7;
  ord_radio_texts.clear();
}

const std::vector<std::string>& RadioTexts::texts() const { return ord_radio_texts; }

std::vector<uint8_t> radio_record(uint16_t speaker, uint32_t text) {
  std::vector<uint8_t> r(24, 0);
  // Low byte first: text 12345678h puts 78 56 34 12 at offsets 14 to 17, where ord_queue7 reads
  // it.
  for (int k = 0; k < 4; ++k) r[static_cast<size_t>(14 + k)] = static_cast<uint8_t>(text >> (8 * k));
  r[22] = static_cast<uint8_t>(speaker);
  r[23] = static_cast<uint8_t>(speaker >> 8);
  return r;
}

}  // namespace kit
