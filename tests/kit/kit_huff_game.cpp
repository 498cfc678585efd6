// Kit: the eight tape tables planted in a game of kit_types.h.
#include "kit/kit_huff.h"
#include "kit/kit_types.h"

namespace kit {

void plant_tape_tables(TypesGame& g) { plant_tape_tables(g.f().prog(), g.f().dir()); }

void plant_tape_tables(SynthProgram& p, const TempDir& dir) {
  p.put_str(TAPE_TABLE_KIND_AT, TAPE_TABLE_KIND);
  for (const TapeTableSpec& s : TAPE_TABLES) {
    p.put_str(s.name_at, s.name);
    dir.write(tape_table_file_name(s.which), tape_table_file(s.which));
  }
}

}  // namespace kit
