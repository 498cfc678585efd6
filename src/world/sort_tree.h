// The depth-sort tree of the scene: a binary tree of at most 256 nodes over
// the depth list's entries, nearer and farther children per node, with an
// arbitration between close objects of different kinds, and the walks that
// draw or flatten it farthest first. The trees live in host memory, not in
// the emulated PC. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// One node: the entry (replaced by the entry's object before a flatten
// walk), its parent and children, and its flags.
struct sort_node {
  far_ptr entry;
  uint8_t parent;
  uint8_t nearer;
  uint8_t farther;
  uint8_t flags;
};
static_assert(sizeof(sort_node) == 8);
inline constexpr uint8_t SNODE_HAS_PARENT = 1, SNODE_HAS_NEARER = 2, SNODE_HAS_FARTHER = 4, SNODE_VISITED = 8;
inline constexpr int SORT_TREE_NODES = 256;
using sort_tree = sort_node[SORT_TREE_NODES];

// Arbitration record, as sort_compare reads it (in the emulated memory's
// layout: draw types, key difference, the two objects).
struct sort_arbitration {
  uint16_t new_type;
  uint16_t node_type;
  int32_t key_diff;  // newcomer - node
  far_ptr new_obj;
  far_ptr node_obj;
};
static_assert(sizeof(sort_arbitration) == 16);

inline constexpr int32_t SORT_CLOSE_KEYS = 9999;
inline constexpr int32_t SORT_HIGH_EYE = 1000;

// Inserts min(n, 256) scene entries (the first at far pointer first) into
// tree, which the caller has cleared.
void tree_build(int16_t n, far_ptr first, sort_node* tree);
// 1 when the newcomer is to be drawn nearer (later) than the node.
int16_t sort_compare(const sort_arbitration* rec);
// The n nodes' entry pointers replaced by the entries' object pointers.
void tree_entries_to_objects(sort_node* tree, int16_t n);

// Draws one node's entry's object through draw_entry.
void visit_draw(const sort_node* node);
// Writes one node's object pointer at the flatten cursor (36A4h), which
// moves on by one scene entry.
void visit_flatten(const sort_node* node);
// The walks from node 0, farthest first: drawing each entry, or writing
// each object pointer from the cursor at 36A4h.
void tree_draw(sort_node* tree);
void tree_draw_body(sort_node* tree);
void tree_flatten(sort_node* tree);
void tree_flatten_body(sort_node* tree);
