/*
 * Sets up a running flight program in which the area loaders can work on files made by the kit's
 * writers. The constructor plants the names and tags, installs the shapes and builds their caches;
 * after that, files are written to the program's folder and load() runs area_load on them. The
 * results are read back from program memory, so counts() and entry() describe the state the last
 * load left.
 */
#include <stdexcept>

#include "core/codeptr.h"
#include "dos/file_load.h"
#include "dos/res_name.h"
#include "kit/kit_area_files.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_layout.h"
#include "kit/kit_maths.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_stdlib.h"
#include "world/area_file.h"
#include "world/ground.h"
#include "world/macros.h"
#include "world/shape_access.h"
#include "world/shape_attr.h"
#include "world/shape_table.h"
#include "world/target_list.h"

namespace kit {

namespace {

void put_area_text(uint16_t off, const std::string& s) { put_far_str(make_far(cur_dgroup, off), s); }

}  // namespace

// "ISLA" gives "TARGET.LA". A missing character becomes a NUL and the name is cut there, so "ISL"
// and "ISL.WLD" both give "TARGET.L".
std::string area_target_name(const std::string& area) {
  std::string t = AREA_TEMPLATE;
  t[7] = area.size() > 2 ? area[2] : '\0';
  t[8] = area.size() > 3 && area[3] != '.' ? area[3] : '\0';
  return t.substr(0, t.find('\0'));
}

// Writes through cur_dgroup, so a flight program must already be running.
void plant_area_texts() {
  auto put_area_text = [](uint16_t off, const std::string& s) { put_far_str(make_far(cur_dgroup, off), s); };
  put_area_text(KV_HEADER_TAG, WORLD_HEADER_PATH);
  put_area_text(KV_OBJECT_TAG, WORLD_OBJECT_PATH);
  put_area_text(KV_GROUP_TAG, WORLD_GROUP_PATH);
  put_area_text(KV_PRECOUNT_TAG, WORLD_GROUP_PATH);
  put_area_text(KV_GID_TAG, GID_PATH);
  put_area_text(KV_TGT_HEADER_TAG, "THD:");
  put_area_text(KV_TGT_LISTS_TAG, "TGL:");
  put_area_text(KV_KIND_WORLD, AREA_WORLD_KIND);
  put_area_text(KV_KIND_DETAIL, AREA_DETAIL_KIND);
  put_area_text(KV_DETAIL_MODE, "rb");
  put_area_text(KV_TARGET_TEMPLATE, AREA_TEMPLATE);
  put_far_str(AREA_MODULE, AREA_MODULE_TEXT);
  put_far_str(CLASS_MODULE, CLASS_MODULE_TEXT);
  const far_ptr stub = codeptr_far(KV_RECORD_HANDLER_STUB);
  plant_far_jump(far_seg(stub), far_off(stub), codeptr_far(KV_RECORD_HANDLER_FN));
}

// The order matters: the tables must be installed before the shape and attribute caches are built
// from them, and area_init comes after both.
AreaGame::AreaGame(const std::vector<ShapeDef>& shapes, const FlightSpec& program)
    : f_(std::make_unique<SynthFlight>(program)) {
  chunks_ = std::make_unique<ChunkVars>(f_->prog());
  plant_area_texts();
  put_area_text(KV_READ_MODE, "rb");
  ds_wr16(KV_DATA_FLAT, 1);
  put_area_text(KV_EXT_SEPARATOR, ".");
  install_tables({shape_table(shapes)});
  ds_wr16(KV_TS_FILE_STATE, static_cast<uint16_t>(TS_FILE_NONE));  // no table file open
  shape_cache_build();
  shape_attr_build();
  area_init();
  // One buffer of ATTACK_MAX words serves every load, so no load may pass more positions than
  // that.
  counts_ = f_->plant(std::vector<uint8_t>(2 * ATTACK_MAX, 0));
}

// Defined here because the header only declares ChunkVars, and unique_ptr needs the complete type
// to delete it.
AreaGame::~AreaGame() = default;

void AreaGame::write(const std::string& name, const Bytes& bytes) const {
  f_->dir().write(name, std::string(bytes.begin(), bytes.end()));
}
void AreaGame::write(const std::string& name, const std::string& bytes) const { f_->dir().write(name, bytes); }

void AreaGame::macros(const std::vector<MacroGroup>& groups) {
  write("AREA.MAC", macro_file(groups));
  macros_load(f_->str("AREA.MAC"));
}

void AreaGame::targets(const std::string& area, const std::vector<TargetGroup>& groups) {
  write(area_target_name(area), target_area_file(1, target_lists_body(groups)));
}

void AreaGame::world(const std::string& area, const WorldFile& w) const {
  write(area.substr(0, area.find('.')) + "." + AREA_WORLD_KIND, world_file(w));
}

uint32_t AreaGame::load(const std::string& area, const std::vector<Lvec>& positions) {
  // A position takes 12 bytes, three 32-bit values. The extra byte keeps the block from being
  // empty when no positions are given.
  const uint16_t p = f_->plant(std::vector<uint8_t>(12 * positions.size() + 1, 0));
  for (size_t i = 0; i < positions.size(); ++i)
    put_lvec(static_cast<uint16_t>(p + 12 * i), {positions[i][0], positions[i][1], positions[i][2]});
  n_ = static_cast<int16_t>(positions.size());
  return area_load(f_->str(area), p, counts_, n_);
}

std::vector<int16_t> AreaGame::counts() const {
  std::vector<int16_t> c;
  for (int16_t i = 0; i < n_; ++i) c.push_back(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(counts_ + 2 * i))));
  return c;
}

// The variable holds a far pointer to the list, whose entries are 4 bytes each: entry 3 is 12
// bytes in. The index is not checked, so the caller keeps it within the list.
far_ptr AreaGame::entry(uint16_t i) const { return lin_rd32(far_lin(ds_rd32(KV_OBJ_LIST)) + 4u * i); }

}  // namespace kit
