// The area's target lists in the flight program: target groups with their
// member positions, three further keyed lists and their states by game day,
// read from the area's chunk file into linked lists in the mission arena,
// and the lookup of a group's state on a day by its position.
#pragma once

#include <cstdint>

// Variables of the flight program's data segment.
inline constexpr uint16_t KV_TGT_POSITIONS = 0x0C1C;  // u16 K: positions per target
inline constexpr uint16_t KV_TGT_GROUP_CUR = 0x0C1E;  // near: the current group node
inline constexpr uint16_t KV_TGT_ENTRY_CUR = 0x0C20;  // near: the current entry
inline constexpr uint16_t KV_TGT_MARK = 0x0C22;       // u16: mission-arena mark before loading
inline constexpr uint16_t KV_TGT_HEADER_TAG = 0x0C24; // text: tag path of the header chunk
inline constexpr uint16_t KV_TGT_LISTS_TAG = 0x0C29;  // text: tag path of the target-list chunk
inline constexpr uint16_t KV_TGT_LIST_SEL = 0x511E;   // i16: the list new entries go to (0..4)
inline constexpr uint16_t KV_TGT_FIRST = 0x5120;      // near: first group node

// target_group: next, id, heads of lists 0-4.
inline constexpr uint16_t TGROUP_NEXT = 0;
inline constexpr uint16_t TGROUP_ID = 2;
inline constexpr uint16_t TGROUP_LISTS = 4;
inline constexpr uint16_t TGROUP_SIZE = 14;
static_assert(TGROUP_LISTS + 5 * 2 == TGROUP_SIZE);
// target_node: next, key, value (list 0: near pointer to K lvecs).
inline constexpr uint16_t TNODE_NEXT = 0;
inline constexpr uint16_t TNODE_KEY = 2;
inline constexpr uint16_t TNODE_VALUE = 4;
inline constexpr uint16_t TNODE_SIZE = 8;
static_assert(TNODE_VALUE + 4 == TNODE_SIZE);

inline constexpr uint16_t TGT_LIST_POSITIONS = 0;
inline constexpr uint16_t TGT_LIST_STATES = 3;  // key: game day, value: the state from then on
inline constexpr uint16_t TGT_MATCH_RANGE = 10; // per axis
inline constexpr uint16_t TGT_LINE_OPEN = 339;

// Reads the target lists of the area file named at near offset name. The
// target-list chunk is checked whole (every count against the bytes left
// in it) before the arena is asked for anything; a bad one stops the game
// naming file, group and field.
void target_load(uint16_t name);
void target_free();
// The state recorded on or before `day` for the first group (file order)
// whose first position lies within 10 units of pos on every axis; -1 when
// none.
int16_t target_at_date(uint16_t pos, uint16_t day);

void wd_list_insert2(uint16_t id);
void wd_list3(int16_t list);
void wd_list_insert(uint16_t key);
void wd_list0(uint16_t k, uint16_t lvec);
void wd_list1(uint16_t value32);
void wd_list2(uint16_t value);
