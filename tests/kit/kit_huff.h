// Kit for the tape's bit stream and Huffman tables, written from the file
// formats and the tree rule alone: a table-file writer; a bit writer and
// reader in the stream's order (bit i of a stream is bit i mod 8 of byte
// i / 8, a value's bits low first); a tree builder by the tables' rule
// (lowest weights in index order, ties by the signed +6 field) giving a
// code book; the weighted length of an optimal code for comparison; and
// the eight synthetic tape tables, covering every value the recorder
// writes, with their code books so that an independent tape writer can
// encode. kit_huff.cpp is free of the game (the fuzz targets use it);
// plant_tape_tables (kit_huff_game.cpp) puts the tables into a game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

class TypesGame;
class SynthProgram;
class TempDir;

// ---- Table files ---------------------------------------------------------------------

struct HuffEntry {
  int16_t symbol;
  int32_t weight;
};
// u16 N (the entries' number unless given), then each entry's i16 symbol
// and i32 weight, little-endian.
std::string huff_table_file(const std::vector<HuffEntry>& entries, int count = -1);

// ---- Bits in the stream's order ----------------------------------------------------------

class TapeBitWriter {
 public:
  // The low n bits of v (n <= 32), lowest first.
  void put(uint32_t v, int n);
  void put_bit(bool b);
  size_t bits() const { return bits_; }
  // The bytes so far, the last one padded with zero bits.
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  size_t bits_ = 0;
};

class TapeBitReader {
 public:
  // Reads bytes from byte start on; total_bits limits the data (default:
  // every bit of the bytes).
  explicit TapeBitReader(std::string bytes, size_t start = 0, size_t total_bits = SIZE_MAX);
  // The next n bits (n <= 32) as an unsigned value; throws
  // std::out_of_range past the end of the data.
  uint32_t get(int n);
  bool get_bit();
  size_t pos() const { return pos_; }
  size_t left() const { return end_ - pos_; }

 private:
  std::string bytes_;
  size_t pos_, end_;
};

// ---- Trees and code books ----------------------------------------------------------------

// A code: bit 0 the branch taken at the root (1 = right).
struct HuffCode {
  std::vector<uint8_t> bits;
  size_t length() const { return bits.size(); }
};

// The tree of a table file's entries by the tables' rule: leaves sorted by
// symbol (a repeated symbol's weights added), leaves - n extra leaves of
// weight 0 and symbol 0 when symbols repeat, inner nodes from index N.
class HuffBook {
 public:
  // leaves: the table's N (the entries' number unless given).
  explicit HuffBook(const std::vector<HuffEntry>& entries, int leaves = -1);
  int leaves() const { return n_; }
  bool has(int16_t symbol) const;
  // The symbol's code; throws std::out_of_range when it has none.
  const HuffCode& code(int16_t symbol) const;
  // Writes the symbol's code; throws when it has none.
  void put(TapeBitWriter& w, int16_t symbol) const;
  // Decodes one symbol (throws at the end of the data).
  int16_t get(TapeBitReader& r) const;
  // Sum over the leaves of weight x code length.
  int64_t weighted_length() const;
  // The symbol of leaf i (sorted), and the tree's node fields.
  struct Node {
    int32_t weight = 0;
    int16_t parent = 0, f6 = 0, f8 = 0;  // f6: symbol or left child; f8: length or right child
  };
  const std::vector<Node>& nodes() const { return nodes_; }

 private:
  int n_ = 0;
  std::vector<Node> nodes_;
  std::vector<HuffCode> codes_;  // per leaf
};

// The weighted length of an optimal prefix code for the weights (the
// classic two-smallest merge over a priority queue).
int64_t huff_optimal_length(const std::vector<int32_t>& weights);

// ---- The eight tape tables ------------------------------------------------------------------

enum class TapeTable : uint8_t { buttons, stick, view_axes, rudder, controls_flags, type, frame_xor, view_flags };
inline constexpr size_t TAPE_TABLE_COUNT = 8;

struct TapeTableSpec {
  TapeTable which;
  uint16_t name_at;      // the flight program's name string
  uint16_t slot;         // the flight program's word holding the loaded table
  const char* name;      // the planted name (fits its place)
  int16_t lo, hi;        // every symbol lo..hi has a code
};
// In the order the flight program loads them.
extern const std::array<TapeTableSpec, TAPE_TABLE_COUNT> TAPE_TABLES;
// The kind string's place and the planted kind: files are name + "." + kind.
inline constexpr uint16_t TAPE_TABLE_KIND_AT = 0x0BDE;
inline constexpr const char* TAPE_TABLE_KIND = "HUF";

const TapeTableSpec& tape_table_spec(TapeTable t);
// The table's entries (synthetic weights: small magnitudes frequent, with
// ties) in their file order.
std::vector<HuffEntry> tape_table_entries(TapeTable t);
// The table's file name ("HBU.HUF" ...) and bytes.
std::string tape_table_file_name(TapeTable t);
std::string tape_table_file(TapeTable t);
// The table's code book (built once).
const HuffBook& tape_book(TapeTable t);

// Plants the eight name strings and the kind string at their places in the
// running flight program and writes the eight table files into the game's
// folder (flat data, "." between name and kind: as TypesGame plants).
void plant_tape_tables(TypesGame& g);
// The same into a running flight program adopted by `p` (a whole-game
// run's), the files into `dir`.
void plant_tape_tables(SynthProgram& p, const TempDir& dir);

}  // namespace kit
