/*
 * Builds the three programs in memory from the rows of `progs_release`, which must stand in the
 * order intro, shell, flight program. `write_cd_release` starts from `cd_release` and returns the
 * same structures it wrote to disk, so a test can compare files against them. The flight program
 * also gets its expected flat form, which `flat_reference` can turn back into an MZ file.
 */
#include "kit/kit_release.h"

#include <cctype>

#include "core/prog.h"

namespace kit {

namespace {

void put_signature(MzProgram& s, const program_desc& row) {
  const std::string sig = row.signature;
  mz_put(s, uint32_t{row.dgroup_para} * 16 + row.signature_off, Bytes(sig.begin(), sig.end()));
}

// A program without overlays whose header fills the file to its size.
MzProgram plain_program(const program_desc& row, long file_size) {
  MzProgram s;
  s.image.assign(row.image_size, 0);
  mz_put_far(s, 0x10, x86_far_call(0x0020, 0x0001));  // one relocation
  put_signature(s, row);
  // The header takes up whatever the image leaves of the file, in 16-byte paragraphs. The
  // difference must be a positive multiple of 16, as the division drops a remainder.
  s.header_paras = static_cast<uint16_t>((static_cast<uint32_t>(file_size) - row.image_size) / 16);
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

ReleaseFiles cd_release() {
  ReleaseFiles f;
  f.intro = plain_program(progs_release[0], CD_INTRO_SIZE);
  f.lm = plain_program(progs_release[1], CD_LM_SIZE);
  MzShape sh = mz_flight_shape();
  sh.resident_refs = 500;
  f.kv = mz_overlaid_program(sh);
  // Planted before `mz_expect` runs, so the flattened image carries the signature too.
  put_signature(f.kv, progs_release[2]);
  f.kv_flat = mz_expect(f.kv, true);
  return f;
}

ReleaseFiles write_cd_release(const TempDir& dir, bool lower_case) {
  ReleaseFiles f = cd_release();
  const MzProgram* programs[3] = {&f.intro, &f.lm, &f.kv};
  for (int i = 0; i < 3; ++i) {
    std::string name = progs_release[i].exe_name;
    dir.write(lower_case ? lower(name) : name, as_string(mz_build(*programs[i]).bytes));
  }
  return f;
}

Bytes flat_reference(const MzExpected& flat) {
  MzProgram s;
  s.image = flat.image;
  for (uint32_t p = 0; p < flat.map.size(); ++p)
    if (flat.map[p]) s.relocs.push_back({static_cast<uint16_t>(p & 0xF), static_cast<uint16_t>(p >> 4)});
  return mz_build(s).bytes;
}

void write_sized(const TempDir& dir, const std::string& name, long size) {
  dir.write(name, std::string(static_cast<size_t>(size), 'x'));
}

}  // namespace kit
