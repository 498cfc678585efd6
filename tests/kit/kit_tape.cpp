// Kit: tapes written and read from the file layout and the record codings
// (see kit_tape.h). Free of the game.
#include "kit/kit_tape.h"

#include <stdexcept>

#include "kit/kit_bytes.h"

namespace kit {

namespace {

// Turns a tape held as values into the bytes of a tape file and back. tape_file puts down the
// header, the module block, the script's length word and the script, then packs the records into a
// bit stream; read_tape takes the same steps in the same order. tpk_encode and tpk_decode mirror
// each other field by field, so a change to one needs the same change in the other. The previous
// frame length runs by reference from record to record and has to start at the same value on both
// sides.
void tpk_put16(std::string& b, size_t pos, uint32_t v) {
  b[pos] = static_cast<char>(v & 0xFF);
  b[pos + 1] = static_cast<char>(v >> 8 & 0xFF);
}
uint32_t tpk_get16(const std::string& b, size_t pos) {
  return static_cast<uint8_t>(b[pos]) | static_cast<uint32_t>(static_cast<uint8_t>(b[pos + 1])) << 8;
}

// The type code comes first, then flags that say which fields follow; a field left at its neutral
// value costs no bits of its own. Types other than 0, 1 and 2 end after the type code.
void tpk_encode(TapeBitWriter& w, const TapeRecord& r, uint16_t& prev) {
  tape_book(TapeTable::type).put(w, static_cast<int16_t>(r.type));
  if (r.type == 0) {
    const TapeControls& c = r.controls;
    // Read as a signed byte, an absolute throttle of 0 to 127 is present and 255 is -1, none. When
    // a step is set as well, the absolute value is the one written.
    const bool throttle = static_cast<int8_t>(c.throttle_abs) >= 0 || c.throttle_step != 0;
    const int flags = (c.stick_x != 0 || c.stick_y != 0 ? 1 : 0) | (c.command != 0 ? 2 : 0) | (c.buttons != 0 ? 4 : 0) |
                      (c.rudder != 0 ? 8 : 0) | (throttle ? 16 : 0);
    tape_book(TapeTable::controls_flags).put(w, static_cast<int16_t>(flags));
    if (flags & 1) {
      tape_book(TapeTable::stick).put(w, c.stick_x);
      tape_book(TapeTable::stick).put(w, c.stick_y);
    }
    if (flags & 2) w.put(c.command, 7);
    if (flags & 4) tape_book(TapeTable::buttons).put(w, static_cast<int16_t>(c.buttons));
    // Written in every controls record, without a flag, as the XOR with the previous length, so a
    // steady rate codes as 0: lengths 4 and 4 after 15 give 11, then 0.
    tape_book(TapeTable::frame_xor).put(w, static_cast<int16_t>(c.frame_len ^ prev));
    prev = c.frame_len;
    if (flags & 8) tape_book(TapeTable::rudder).put(w, c.rudder);
    if (flags & 16) {
      if (static_cast<int8_t>(c.throttle_abs) >= 0) {
        w.put(1, 1);
        w.put(c.throttle_abs, 7);
      } else {
        w.put(0, 1);
        const int s = c.throttle_step;
        // Four bits hold the steps 1 to 8 as 0 to 7 and -8 to -1 as 8 to 15. Step 0 has no code
        // but cannot get here: without an absolute value, only a non-zero step sets the throttle
        // flag.
        w.put(static_cast<uint32_t>(s > 0 ? s - 1 : s + 16), 4);
      }
    }
  } else if (r.type == 1) {
    const TapeView& v = r.view;
    const int flags = (v.axis_x != 0 || v.axis_y != 0 ? 1 : 0) | (v.command != 0 ? 2 : 0) | (v.look_mode != 0 ? 4 : 0);
    tape_book(TapeTable::view_flags).put(w, static_cast<int16_t>(flags));
    if (flags & 1) {
      tape_book(TapeTable::view_axes).put(w, v.axis_x);
      tape_book(TapeTable::view_axes).put(w, v.axis_y);
    }
    if (flags & 2) w.put(v.command, 6);
    if (flags & 4) w.put(v.look_mode, 2);
  } else if (r.type == 2) {
    w.put(r.subtype, 16);
    w.put(static_cast<uint32_t>(r.data.size()), 16);
    for (const char ch : r.data) w.put(static_cast<uint8_t>(ch), 8);
  }
}

// Fields whose flag is clear keep the defaults of a new TapeRecord, so an absent throttle reads
// back as absolute 255 and step 0.
TapeRecord tpk_decode(TapeBitReader& rd, uint16_t& prev) {
  TapeRecord r;
  r.type = tape_book(TapeTable::type).get(rd);
  if (r.type == 0) {
    TapeControls& c = r.controls;
    const int flags = tape_book(TapeTable::controls_flags).get(rd);
    if (flags & 1) {
      c.stick_x = tape_book(TapeTable::stick).get(rd);
      c.stick_y = tape_book(TapeTable::stick).get(rd);
    }
    if (flags & 2) c.command = static_cast<uint16_t>(rd.get(7));
    if (flags & 4) c.buttons = static_cast<uint16_t>(tape_book(TapeTable::buttons).get(rd));
    // Undone with the same prev the encoder had; a record that left prev behind would spoil the
    // lengths of those after it.
    c.frame_len = static_cast<uint16_t>(static_cast<uint16_t>(tape_book(TapeTable::frame_xor).get(rd)) ^ prev);
    prev = c.frame_len;
    if (flags & 8) c.rudder = tape_book(TapeTable::rudder).get(rd);
    if (flags & 16) {
      if (rd.get(1) != 0) {
        c.throttle_abs = static_cast<uint8_t>(rd.get(7));
      } else {
        const int b = static_cast<int>(rd.get(4));
        c.throttle_step = static_cast<int8_t>(b >= 8 ? b - 16 : b + 1);
      }
    }
  } else if (r.type == 1) {
    TapeView& v = r.view;
    const int flags = tape_book(TapeTable::view_flags).get(rd);
    if (flags & 1) {
      v.axis_x = tape_book(TapeTable::view_axes).get(rd);
      v.axis_y = tape_book(TapeTable::view_axes).get(rd);
    }
    if (flags & 2) v.command = static_cast<uint16_t>(rd.get(6));
    if (flags & 4) v.look_mode = static_cast<uint16_t>(rd.get(2));
  } else if (r.type == 2) {
    r.subtype = static_cast<uint16_t>(rd.get(16));
    const uint32_t n = rd.get(16);
    for (uint32_t i = 0; i < n; ++i) r.data += static_cast<char>(rd.get(8));
  }
  return r;
}

}  // namespace

// The bytes at 6, 7 and 10 to 13 belong to no field here and stay zero.
std::string controls_bytes(const TapeControls& c) {
  std::string b(20, '\0');
  tpk_put16(b, 0, static_cast<uint16_t>(c.stick_x));
  tpk_put16(b, 2, static_cast<uint16_t>(c.stick_y));
  tpk_put16(b, 4, static_cast<uint16_t>(c.rudder));
  b[8] = static_cast<char>(c.throttle_abs);
  b[9] = static_cast<char>(c.throttle_step);
  tpk_put16(b, 14, c.buttons);
  tpk_put16(b, 16, c.command);
  tpk_put16(b, 18, c.frame_len);
  return b;
}

std::string view_bytes(const TapeView& v) {
  std::string b(8, '\0');
  tpk_put16(b, 0, v.command);
  tpk_put16(b, 2, v.look_mode);
  tpk_put16(b, 4, static_cast<uint16_t>(v.axis_x));
  tpk_put16(b, 6, static_cast<uint16_t>(v.axis_y));
  return b;
}

TapeRecord rec_controls(const TapeControls& c) {
  TapeRecord r;
  r.type = 0;
  r.controls = c;
  return r;
}
TapeRecord rec_view(const TapeView& v) {
  TapeRecord r;
  r.type = 1;
  r.view = v;
  return r;
}
TapeRecord rec_data(uint16_t subtype, const std::string& bytes) {
  TapeRecord r;
  r.type = 2;
  r.subtype = subtype;
  r.data = bytes;
  return r;
}
TapeRecord rec_end() { return TapeRecord{}; }

std::string header_bytes(const TapeHeader& h) {
  // Fixed sizes keep the later fields in place: 6 + 16 + 8 + 6 + 13 + 17 makes the 66 bytes.
  if (h.realism.size() != 16 || h.launch.size() != 13 || h.tail.size() != 17)
    throw std::invalid_argument("header_bytes: a field of the wrong size");
  std::string b;
  push16(b, h.flags);
  push16(b, h.version);
  push16(b, static_cast<uint16_t>(h.time_scale));
  b += h.realism;
  push32(b, h.frames);
  push32(b, h.clock);
  b += std::string(6, '\0');
  b += h.launch;
  b += h.tail;
  return b;
}

TapeHeader header_of(const std::string& b) {
  if (b.size() < TAPE_HEADER_BYTES) throw std::invalid_argument("header_of: short");
  TapeHeader h;
  h.flags = static_cast<uint16_t>(tpk_get16(b, 0));
  h.version = static_cast<uint16_t>(tpk_get16(b, 2));
  h.time_scale = static_cast<int16_t>(tpk_get16(b, 4));
  h.realism = b.substr(6, 16);
  h.frames = tpk_get16(b, 22) | tpk_get16(b, 24) << 16;
  h.clock = tpk_get16(b, 26) | tpk_get16(b, 28) << 16;
  h.launch = b.substr(36, 13);
  h.tail = b.substr(49, 17);
  return h;
}

std::string tape_file(const Tape& t) {
  if (t.modules.size() != TAPE_MODULE_BYTES) throw std::invalid_argument("tape_file: module block not 364 bytes");
  std::string f = header_bytes(t.header) + t.modules;
  push16(f, static_cast<uint32_t>(t.script.size()));
  f += t.script;
  TapeBitWriter w;
  uint16_t prev = 15;
  for (const TapeRecord& r : t.records) tpk_encode(w, r, prev);
  return f + w.bytes();
}

TapeRead read_tape(const std::string& file) {
  if (file.size() < TAPE_SCRIPT_LEN_OFFSET + 2) throw std::runtime_error("read_tape: shorter than the header");
  TapeRead out;
  out.tape.header = header_of(file);
  out.tape.modules = file.substr(TAPE_HEADER_BYTES, TAPE_MODULE_BYTES);
  const size_t l = tpk_get16(file, TAPE_SCRIPT_LEN_OFFSET);
  // Checked before the cut, because substr would quietly return a shorter script if the file ended
  // early.
  if (file.size() < TAPE_SCRIPT_LEN_OFFSET + 2 + l) throw std::runtime_error("read_tape: the script is cut");
  out.tape.script = file.substr(TAPE_SCRIPT_LEN_OFFSET + 2, l);
  TapeBitReader rd(file, TAPE_SCRIPT_LEN_OFFSET + 2 + l);
  uint16_t prev = 15;
  for (;;) {
    try {
      TapeRecord r = tpk_decode(rd, prev);
      // Reached only after a complete decode, so a record broken off by out_of_range leaves
      // nothing in the list. The end record is stored before the loop stops, and what follows it
      // is not looked at.
      out.tape.records.push_back(r);
      if (r.type == 4) break;
    } catch (const std::out_of_range&) {
      out.ended_by_data = true;
      break;
    }
  }
  return out;
}

}  // namespace kit
