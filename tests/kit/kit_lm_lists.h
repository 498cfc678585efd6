// Kit for the mission shell's counted-stream lists: an independent writer
// of the stored form (a u16 count, low byte first, then the elements) with
// raw elements, dated elements whose 3-byte date is written from its month,
// day and year bytes, and elements of any other form for a read callback;
// damaged forms; and list files placed in the game folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"

namespace kit {

class LmGame;

// A date as the data files store it: month 0-11, day 1-31, year - 1900.
struct LmDate {
  uint8_t month = 0;
  uint8_t day = 1;
  uint8_t year = 0;
};

// An element of a dated list: its date, then size - 2 further bytes.
struct LmDatedElem {
  LmDate date;
  Bytes rest;
};

// Count, then the elements; every element must be `size` bytes.
Bytes lm_raw_list(uint16_t size, const std::vector<Bytes>& elems);
// Count, then per element 3 date bytes and its size - 2 bytes.
Bytes lm_dated_list(uint16_t size, const std::vector<LmDatedElem>& elems);
// Count, then the elements as they are (for a read callback).
Bytes lm_callback_list(const std::vector<Bytes>& elems);
// A raw list of 2-byte elements holding the given days (a dated list as
// it lies in memory, written without dates to convert).
Bytes lm_day_words(const std::vector<uint16_t>& days);
// Count word only, whatever the elements that follow.
Bytes lm_count_only(uint16_t count);

// Damaged forms: the last n bytes dropped; n bytes of fill appended.
Bytes lm_cut(Bytes b, size_t n);
Bytes lm_trailing(Bytes b, size_t n, uint8_t fill = 0xEE);

// Joins stored pieces (several lists in one file).
Bytes lm_join(const std::vector<Bytes>& parts);

// Writes the bytes as a file of the game folder and plants its name in the
// data segment; returns the name's offset.
uint16_t lm_list_file(LmGame& g, const std::string& name, const Bytes& bytes);

}  // namespace kit
