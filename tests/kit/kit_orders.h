// Kit for the wingman orders and the radio menu's queries: texts of the
// flight program's string pool answered by the shell's `str` for chosen
// (group, index) pairs, and a tap on radio_queue7 that keeps the name
// text each queued record points to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_synth.h"

namespace kit {

// While alive, shell_calls().str answers the planted texts (far pointers
// into the data segment) and passes every other pair to the str that was
// in place before; the destructor puts that one back.
class ShellTexts {
 public:
  explicit ShellTexts(SynthFlight& f);
  ~ShellTexts();
  void set(int16_t group, int16_t index, const std::string& text);
  ShellTexts(const ShellTexts&) = delete;
  ShellTexts& operator=(const ShellTexts&) = delete;

 private:
  SynthFlight& f_;
};

// While alive, every radio_queue7 call first records the text named by
// the record's far pointer at +14 ("" when it is 0), then goes on to the
// radio_queue7 that was in place before (a FlightRecorder made earlier).
class RadioTexts {
 public:
  RadioTexts();
  ~RadioTexts();
  const std::vector<std::string>& texts() const;
  RadioTexts(const RadioTexts&) = delete;
  RadioTexts& operator=(const RadioTexts&) = delete;
};

// The 24 bytes of a radio record naming speaker and text, all else 0.
std::vector<uint8_t> radio_record(uint16_t speaker, uint32_t text = 0);

}  // namespace kit
