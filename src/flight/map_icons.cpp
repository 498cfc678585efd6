// The in-flight map's icons (flight_map.h): the player, the home base or
// the other flights, ship groups and places, and the map target, gathered
// into the 128-byte icon buffer and drawn from the map's icon bitmap set.
// The buffer holds 9 icons: the player and the target always get theirs,
// flights and places fill the rest in table order.
#include "core/mem.h"
#include "dos/res_bitmap.h"
#include "flight/flight_map.h"
#include "gfx/pages.h"
#include "sim/object_rec.h"

namespace {

uint16_t mi_at(uint16_t base, int off) { return static_cast<uint16_t>(base + off); }

// Frame n of the icon set, 0 when the set lacks it.
uint16_t mi_frame(int n) {
  const uint16_t set = ds_rd16(KV_MAP_ICON_SET);
  if (set == 0 || n < 0 || n >= kv_bmp_count(set)) return 0;
  return ds_rd16(mi_at(set, 2 * n));
}

struct mi_list {
  uint16_t buf;
  int count, room;
  // One icon from a near or far lvec; nothing once the room is used up.
  void add(uint8_t kind, uint8_t dir, far_ptr pos) {
    if (count >= room) return;
    const auto icon = static_cast<uint16_t>(buf + ICON_BYTES * count++);
    ds_wr8(mi_at(icon, ICON_KIND), kind);
    ds_wr8(mi_at(icon, ICON_DIR), dir);
    for (uint32_t i = 0; i < 12; ++i) ds_wr8(mi_at(icon, ICON_POS + static_cast<int>(i)), far_rd8(far_add(pos, i)));
  }
};

far_ptr mi_near(uint16_t p) { return make_far(cur_dgroup, p); }

}  // namespace

int16_t map_icons(uint16_t buf) {
  const uint16_t plane = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t own = ds_rd16(mi_at(plane, OBJ_FLIGHT));
  const uint8_t type = ds_rd8(KV_MAP_MISSION_TYPE);
  const bool target = ds_rd8(KV_MAP_TARGET_SET) != 0;
  const far_ptr player_pos = mi_near(mi_at(plane, OBJ_POS));
  const uint8_t player_dir = ds_rd8(mi_at(own, MAP_FLT_DIR));
  // The room for everything but the player and the target.
  mi_list list{buf, 0, MAP_ICONS_MAX - 1 - (target ? 1 : 0)};
  if (type == 0 || type == 1 || type == 4) {
    list.add(ICON_PLAYER, player_dir, player_pos);
    const uint8_t home = static_cast<uint8_t>(ICON_SHIPS + (ds_rd8(mi_at(own, FLT_BASE_KIND)) == 0 ? 2 : 0) +
                                              (ds_rd8(mi_at(plane, OBJ_SIDE)) == 1 ? 1 : 0));
    list.add(home, 0, mi_near(mi_at(ds_rd16(mi_at(own, FLT_BASE)), OBJ_POS)));
  } else {
    const uint16_t flights = ds_rd16(KV_MAP_FLIGHTS);
    const auto nflights = static_cast<int16_t>(ds_rd16(KV_MAP_FLIGHT_COUNT));
    for (int16_t i = 0; i < nflights; ++i) {
      const auto f = static_cast<uint16_t>(flights + FLT_SIZE * i);
      if (f == own) continue;
      const uint8_t kind = ds_rd8(mi_at(f, FLT_KIND)), task = ds_rd8(mi_at(f, FLT_TASK));
      const uint8_t second = ds_rd8(mi_at(f, MAP_FLT_FLAG)) == 1 ? 1 : 0;
      uint8_t icon = 0xFF;
      if (kind == KIND_PLANE && (task == 2 || task == 3)) icon = static_cast<uint8_t>(ICON_FLIGHT + second);
      if (kind == KIND_SHIP) icon = static_cast<uint8_t>(ICON_SHIPS + second);
      const uint16_t members = ds_rd16(mi_at(f, FLT_MEMBERS));
      const uint16_t first = members != 0 ? ds_rd16(members) : uint16_t{0};
      if (icon == 0xFF || first == 0) continue;
      list.add(icon, ds_rd8(mi_at(f, MAP_FLT_DIR)), mi_near(mi_at(first, OBJ_POS)));
    }
    const uint16_t places = ds_rd16(KV_MAP_PLACES);
    const auto nplaces = static_cast<int16_t>(ds_rd16(KV_MAP_PLACE_COUNT));
    const far_ptr table = ds_rd32(KV_MAP_WORLD_POS);
    for (int16_t i = 0; i < nplaces; ++i) {
      const auto p = static_cast<uint16_t>(places + MAP_PLACE_BYTES * i);
      const auto index = static_cast<int16_t>(ds_rd16(mi_at(p, MAP_PLACE_WPOS)));
      const auto kind = static_cast<uint8_t>(ICON_PLACE + (ds_rd8(mi_at(p, MAP_PLACE_NATION)) == 3 ? 1 : 0));
      list.add(kind, 0, far_add(table, static_cast<uint32_t>(MAP_WPOS_BYTES * index + MAP_WPOS_POS)));
    }
    list.room = MAP_ICONS_MAX - (target ? 1 : 0);
    list.add(ICON_PLAYER, player_dir, player_pos);
  }
  if (target) {
    list.room = MAP_ICONS_MAX;
    list.add(ICON_TARGET, 0, mi_near(map_target()));
  }
  return static_cast<int16_t>(list.count);
}

void map_icons_draw(uint16_t buf, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    const auto icon = static_cast<uint16_t>(buf + ICON_BYTES * i);
    const uint8_t kind = ds_rd8(mi_at(icon, ICON_KIND));
    const uint16_t pos = mi_at(icon, ICON_POS);
    const int16_t mx = world_to_map_x(static_cast<int32_t>(ds_rd32(pos)));
    const int16_t my = world_to_map_y(static_cast<int32_t>(ds_rd32(mi_at(pos, 4))));
    int frame = 0, dx = 0, dy = 0;
    if (kind <= 2) {
      frame = kind * 8 + dir8(ds_rd8(mi_at(icon, ICON_DIR)));
      dx = dy = -4;
    } else if (kind <= 4) {
      frame = 21 + kind, dx = -8, dy = -3;
    } else if (kind <= 6) {
      frame = 21 + kind, dx = -4, dy = -2;
    } else {
      frame = 28, dx = dy = -1;
    }
    if (const uint16_t f = mi_frame(frame))
      bmp_draw(f, static_cast<int16_t>(mx + dx), static_cast<int16_t>(my + dy), 0);
  }
}
