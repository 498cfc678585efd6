// Writer of counted-stream lists for the mission shell's tests (no product
// code: the stored form is assembled byte by byte here).
#include "kit/kit_lm_lists.h"

#include <stdexcept>

#include "kit/kit_lm.h"

namespace kit {

// Each element must match size exactly, or the call throws and returns nothing. Two elements of
// size 4 give 10 bytes: the count word, then 8.
Bytes lm_raw_list(uint16_t size, const std::vector<Bytes>& elems) {
  Bytes b;
  push16(b, static_cast<uint32_t>(elems.size()));
  for (const Bytes& e : elems) {
    if (e.size() != size) throw std::invalid_argument("lm_raw_list: element of the wrong size");
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

// The size is the element's size in memory, where the date takes 2 bytes against 3 in the file.
// With size 6, rest must be 4 bytes and the element is stored as 7.
Bytes lm_dated_list(uint16_t size, const std::vector<LmDatedElem>& elems) {
  Bytes b;
  push16(b, static_cast<uint32_t>(elems.size()));
  for (const LmDatedElem& e : elems) {
    // Testing size < 2 first matters because size - 2u is unsigned: for 0 or 1 it would wrap to a
    // huge number.
    if (size < 2 || e.rest.size() != size - 2u) throw std::invalid_argument("lm_dated_list: rest of the wrong size");
    b.push_back(e.date.month);
    b.push_back(e.date.day);
    b.push_back(e.date.year);
    b.insert(b.end(), e.rest.begin(), e.rest.end());
  }
  return b;
}

// Elements may differ in length, so no size is checked.
Bytes lm_callback_list(const std::vector<Bytes>& elems) {
  Bytes b;
  push16(b, static_cast<uint32_t>(elems.size()));
  for (const Bytes& e : elems) b.insert(b.end(), e.begin(), e.end());
  return b;
}

Bytes lm_day_words(const std::vector<uint16_t>& days) {
  Bytes b;
  push16(b, static_cast<uint32_t>(days.size()));
  for (uint16_t d : days) push16(b, d);
  return b;
}

Bytes lm_count_only(uint16_t count) {
  Bytes b;
  push16(b, count);
  return b;
}

// Cutting as many bytes as there are, or more, gives an empty result, since the unsigned
// subtraction must not wrap.
Bytes lm_cut(Bytes b, size_t n) {
  b.resize(n < b.size() ? b.size() - n : 0);
  return b;
}

Bytes lm_trailing(Bytes b, size_t n, uint8_t fill) {
  b.insert(b.end(), n, fill);
  return b;
}

Bytes lm_join(const std::vector<Bytes>& parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

uint16_t lm_list_file(LmGame& g, const std::string& name, const Bytes& bytes) {
  g.dir().write(name, std::string(bytes.begin(), bytes.end()));
  return g.str(name);
}

}  // namespace kit
