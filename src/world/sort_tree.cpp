// The scene's depth-sort tree: insertion with the arbitration between close
// objects of different kinds, and the walks that draw or flatten it
// farthest first.
#include "world/sort_tree.h"

#include "world/draw_object.h"
#include "world/render_view.h"
#include "world/scene.h"
#include "world/scene_internal.h"
#include "world/shape_attr.h"

using namespace scene_detail;

namespace {

inline constexpr uint16_t ST_EYE_Z = 10;  // i32 z of the eye instance's position

// The low 5 bits of the object's first word; the other bits are masked off before types are
// compared.
uint16_t draw_type(far_ptr obj) { return far_rd16(obj) & 0x1F; }
int32_t altitude(far_ptr obj) { return static_cast<int32_t>(far_rd32(far_add(obj, 12))); }
int16_t raw_radius(far_ptr obj) { return shape_radius_cached(far_rd16(far_add(obj, 2)) & 0x1FFF); }
far_ptr entry_obj(far_ptr entry) { return far_rd32(entry); }
int32_t entry_key(far_ptr entry) { return static_cast<int32_t>(far_rd32(far_add(entry, SENTRY_KEY))); }

// Follows two near pointers: the sort's view record, then the eye instance that the view names.
int32_t st_eye_altitude() {
  const uint16_t eye = ds_rd16(static_cast<uint16_t>(ds_rd16(KV_SORT_VIEW) + VIEW_EYE));
  return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(eye + ST_EYE_Z)));
}

bool smoke_like(uint16_t t) { return t == DT_SMOKE || t == DT_EFFECT; }
bool ship_like(uint16_t t) { return t == DT_SHIP || t == DT_SHIP_LIKE; }

// Whether the eye's sight line to `to` passes through the boxes of `boxes`.
bool sight_hits(far_ptr to, far_ptr boxes) { return seg_hits(to, boxes, boxes) != 0; }

// Which side of node the newcomer i goes to: true for the nearer side.
bool goes_nearer(far_ptr new_entry, far_ptr node_entry) {
  const far_ptr a = entry_obj(new_entry), b = entry_obj(node_entry);
  const auto r = static_cast<int32_t>(static_cast<uint32_t>(entry_key(new_entry)) -
                                      static_cast<uint32_t>(entry_key(node_entry)));
  const uint16_t t = draw_type(a), u = draw_type(b);
  if (t != u && r >= -SORT_CLOSE_KEYS && r <= SORT_CLOSE_KEYS) {
    const int32_t mag = r < 0 ? -r : r;
    if (int32_t{raw_radius(a)} + raw_radius(b) >= mag) {
      const sort_arbitration rec{t, u, r, a, b};
      return sort_compare(&rec) != 0;
    }
  }
  return r < 0;
}

// Walks without recursion or a stack, using parent links and flags: a root with farther child 1
// and nearer child 2 is visited as 1, 0, 2. Node 0 is visited without a check for an empty tree,
// so there must be at least one entry. The walk uses up the flags, and a second walk needs a
// rebuilt tree.
void st_walk(sort_node* tree, void (*visit)(const sort_node*)) {
  uint8_t i = 0;
  for (;;) {
    // Down the farther side first.
    while (tree[i].flags & SNODE_HAS_FARTHER) {
      // Cleared on the way down, so that coming back up to this node does not enter the farther
      // side again.
      tree[i].flags = static_cast<uint8_t>(tree[i].flags & ~SNODE_HAS_FARTHER);
      i = tree[i].farther;
    }
    if (!(tree[i].flags & SNODE_VISITED)) {
      visit(&tree[i]);
      // Marks the node before its nearer side is entered; on the return from there it is passed
      // over on the way to the parent.
      tree[i].flags = static_cast<uint8_t>(tree[i].flags | SNODE_VISITED);
      if (tree[i].flags & SNODE_HAS_NEARER) {
        i = tree[i].nearer;
        continue;
      }
    }
    if (!(tree[i].flags & SNODE_HAS_PARENT)) return;
    i = tree[i].parent;
  }
}

}  // namespace

int16_t sort_compare(const sort_arbitration* rec) {
  const uint16_t t = rec->new_type, u = rec->node_type;
  if (t == DT_PLANE && smoke_like(u)) {
    const int32_t z = altitude(rec->node_obj);
    if (z == 0) return 1;
    if (z == 1) return 0;
    // If the sight line to the smoke passes through the plane's boxes, the plane is in front and
    // is drawn later.
    return sight_hits(rec->node_obj, rec->new_obj) ? 1 : 0;
  }
  // The mirror of the case above with every answer reversed, so the pair ends up in the same order
  // whichever of the two was inserted first.
  if (smoke_like(t) && u == DT_PLANE) {
    const int32_t z = altitude(rec->new_obj);
    if (z == 0) return 0;
    if (z == 1) return 1;
    return sight_hits(rec->new_obj, rec->node_obj) ? 0 : 1;
  }
  if (ship_like(t)) {
    if (st_eye_altitude() > SORT_HIGH_EYE) return 0;
    return sight_hits(rec->node_obj, rec->new_obj) ? 0 : 1;
  }
  if (t == DT_SHADOW) return 0;
  if (smoke_like(t)) return 1;
  if (ship_like(u)) {
    // Seen from above 1000, the ship is drawn before the object compared with it.
    if (st_eye_altitude() > SORT_HIGH_EYE) return 1;
    return sight_hits(rec->new_obj, rec->node_obj) ? 0 : 1;
  }
  if (u == DT_SHADOW || smoke_like(u)) return 0;
  return static_cast<int16_t>(rec->key_diff < 0 ? 1 : 0);
}

void tree_build(int16_t n, far_ptr first, sort_node* tree) {
  if (n <= 0) return;
  // Links are 8-bit indices, so 256 nodes is the limit; entries beyond it are left out of the
  // tree.
  const int count = n < SORT_TREE_NODES ? n : SORT_TREE_NODES;
  tree[0] = sort_node{first, 0, 0, 0, 0};
  for (int i = 1; i < count; ++i) {
    const far_ptr e = far_add(first, static_cast<uint32_t>(i) * SCENE_ENTRY_SIZE);
    tree[i] = sort_node{e, 0, 0, 0, 0};
    uint8_t at = 0;
    for (;;) {
      sort_node& node = tree[at];
      const bool nearer = goes_nearer(e, node.entry);
      // The flag, not the index, tells whether a child exists, as the link fields of a new node
      // are 0.
      const uint8_t has = nearer ? SNODE_HAS_NEARER : SNODE_HAS_FARTHER;
      uint8_t& child = nearer ? node.nearer : node.farther;
      if (node.flags & has) {
        at = child;
        continue;
      }
      child = static_cast<uint8_t>(i);
      node.flags = static_cast<uint8_t>(node.flags | has);
      tree[i].parent = at;
      tree[i].flags = SNODE_HAS_PARENT;
      break;
    }
  }
}

// Needed before a flatten walk, because visit_flatten writes node->entry as it stands. Not to be
// used before tree_draw: visit_draw still expects a scene entry and reads the object pointer out
// of it.
void tree_entries_to_objects(sort_node* tree, int16_t n) {
  const int count = n < SORT_TREE_NODES ? n : SORT_TREE_NODES;
  for (int i = 0; i < count; ++i) tree[i].entry = entry_obj(tree[i].entry);
}

void visit_draw(const sort_node* node) { draw_entry(entry_obj(node->entry)); }

void visit_flatten(const sort_node* node) {
  // Only the object pointer of each slot is written; the key beside it keeps its old value.
  const far_ptr cursor = ds_rd32(KV_SCENE_FLAT_CURSOR);
  far_wr32(cursor, node->entry);
  ds_wr32(KV_SCENE_FLAT_CURSOR, far_add(cursor, SCENE_ENTRY_SIZE));
}

void tree_draw_body(sort_node* tree) { st_walk(tree, visit_draw); }
void tree_draw(sort_node* tree) { tree_draw_body(tree); }
void tree_flatten_body(sort_node* tree) { st_walk(tree, visit_flatten); }
void tree_flatten(sort_node* tree) { tree_flatten_body(tree); }
