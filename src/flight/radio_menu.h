// The radio orders menu of the flight program: its state in the data
// segment (what the loop, the view input and the drawing read of it), the
// item codes and the menu's routines. Items are order codes, each also the
// index of its text in string-pool group 7; the menu lists at most seven of
// them (F1-F7) and a last line (F8). Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_RADIO_MENU_SHOWN = 0x1206;  // u8: the radio menu is shown
inline constexpr uint16_t KV_RADIO_MENU_SEL = 0x1207;    // i16: RADIO_SEL_NONE, RADIO_SEL_LAST or an item
inline constexpr uint16_t KV_RADIO_MENU_DRAWN = 0x1209;  // u8: the box is drawn on the pages
inline constexpr uint16_t KV_RADIO_MENU_REBUILD = 0x523E;  // i16: rebuild the menu
inline constexpr uint16_t KV_RADIO_MENU_LINES = 0x5240;  // i16: items + 2
inline constexpr uint16_t KV_RADIO_MENU_BOX = 0x5242;    // 4 x i16: height, width, y, x (as cur_rect)
inline constexpr uint16_t KV_RADIO_MENU_TITLE = 0x524A;  // the title line
inline constexpr uint16_t KV_RADIO_MENU_ITEMS = 0x5288;  // item lines, then the last line
inline constexpr uint16_t RADIO_LINE_BYTES = 62;
static_assert(KV_RADIO_MENU_TITLE + RADIO_LINE_BYTES == KV_RADIO_MENU_ITEMS);
static_assert(KV_RADIO_MENU_BOX + 8 == KV_RADIO_MENU_TITLE);
// The menu lays out at most seven items: an eighth would put the last line
// at 5478h, over the next variables of the data segment.
inline constexpr int16_t RADIO_MENU_ITEMS_MAX = 7;
inline constexpr uint16_t RADIO_MENU_LINES_END = KV_RADIO_MENU_ITEMS + RADIO_LINE_BYTES * (RADIO_MENU_ITEMS_MAX + 1);
static_assert(RADIO_MENU_LINES_END == 0x5478);

inline constexpr int16_t RADIO_SEL_NONE = -2;
inline constexpr int16_t RADIO_SEL_LAST = -1;

// The orders' state.
inline constexpr uint16_t KV_RADIO_REPEAT = 0x5BCC;  // i16: contact reports without contact, 0-2
inline constexpr uint16_t KV_RADIO_PAGE = 0x5BCE;    // i16: the orders page shows targets
inline constexpr uint16_t KV_RADIO_WHO = 0x5BD0;     // i16: addressee, RADIO_WHO_*
inline constexpr uint16_t KV_RADIO_LEVEL = 0x5BD2;   // i16: RADIO_LEVEL_*
inline constexpr int16_t RADIO_WHO_UNCHOSEN = -2;
inline constexpr int16_t RADIO_WHO_ANY = -1;
inline constexpr int16_t RADIO_WHO_PARTNER = 0;
inline constexpr int16_t RADIO_WHO_OTHERS = 1;
inline constexpr int16_t RADIO_WHO_ALL = 2;
inline constexpr int16_t RADIO_LEVEL_ORDERS = 0;
inline constexpr int16_t RADIO_LEVEL_CONTACT = 1;
inline constexpr int16_t RADIO_LEVEL_ADDRESSEE = 2;
inline constexpr int16_t RADIO_REPEAT_MAX = 2;

// radio_target: 12 bytes, the target entry of the attack item at the same
// index of the item list.
inline constexpr uint16_t KV_RADIO_TARGETS = 0x5B6C;
inline constexpr uint16_t RTGT_CLASS = 0;    // u8: plane class, ship class or place kind
inline constexpr uint16_t RTGT_KIND = 1;     // u8: RTGT_KIND_*
inline constexpr uint16_t RTGT_ALT = 2;      // i32: RTGT_GROUND_ALT for ships and places, 0 for planes
inline constexpr uint16_t RTGT_BEARING = 6;  // i16: relative to the player's heading
inline constexpr uint16_t RTGT_COUNT = 8;    // i16: planes of the class, or 1
inline constexpr uint16_t RTGT_OBJECT = 10;  // i16: the ship or place, 0 for planes
inline constexpr uint16_t RTGT_SIZE = 12;
inline constexpr int16_t RADIO_TARGETS_MAX = 8;
static_assert(RTGT_OBJECT + 2 == RTGT_SIZE);
static_assert(KV_RADIO_TARGETS + RTGT_SIZE * RADIO_TARGETS_MAX <= KV_RADIO_REPEAT);
inline constexpr uint8_t RTGT_KIND_PLANES = 0;
inline constexpr uint8_t RTGT_KIND_SHIP = 1;
inline constexpr uint8_t RTGT_KIND_PLACE = 2;
inline constexpr int32_t RTGT_GROUND_ALT = -10000;

// The item lists the orders build hold at most this many codes.
inline constexpr int16_t RADIO_ITEMS_MAX = 8;

// Item codes (and group-7 texts).
inline constexpr int16_t RCODE_LAST_LINE = 45;
inline constexpr int16_t RCODE_WHO_PARTNER = 46;   // 46-48: addressees
inline constexpr int16_t RCODE_WHO_OTHERS = 47;
inline constexpr int16_t RCODE_WHO_ALL = 48;
inline constexpr int16_t RCODE_ATTACK = 49;        // 49, 50: the attack item
inline constexpr int16_t RCODE_ATTACK_BOMBERS = 50;
inline constexpr int16_t RCODE_SIDE0 = 51;         // 51-61: orders
inline constexpr int16_t RCODE_PARTNER = 52;
inline constexpr int16_t RCODE_PARTNER_F = 53;
inline constexpr int16_t RCODE_PAIR_A = 54;
inline constexpr int16_t RCODE_PAIR_B = 55;
inline constexpr int16_t RCODE_PAIR_F = 56;
inline constexpr int16_t RCODE_ALL_IN_STATE = 57;
inline constexpr int16_t RCODE_NOT_ALL_IN_STATE = 59;
inline constexpr int16_t RCODE_ORDER_61 = 61;
inline constexpr int16_t RCODE_TARGET_PLANES = 64; // 64-66: attack a target entry
inline constexpr int16_t RCODE_TARGET_FIGHTERS = 65;
inline constexpr int16_t RCODE_TARGET_BOMBERS = 66;
inline constexpr int16_t RCODE_TORPEDO_A = 67;
inline constexpr int16_t RCODE_TORPEDO_B = 68;
inline constexpr int16_t RCODE_CONTACT_FIRST = 69; // 69-72: contact report directions
inline constexpr int16_t RCODE_CONTACT_LAST = 72;
inline constexpr int16_t RCODE_CARRIER = 73;
inline constexpr int16_t RCODE_FURTHER = 80;

// Data of the flight program read by the orders and the menu.
inline constexpr uint16_t KV_RADIO_TITLE_IDS = 0x1900;    // i16 by radio_who: the title's group-7 entry
inline constexpr uint16_t KV_RADIO_CLASS_ORDER = 0x18EC;  // 9 x i16: ship classes in listing order
inline constexpr int16_t RADIO_CLASS_ORDER_COUNT = 9;
inline constexpr uint16_t KV_RADIO_DIRECTIONS = 0x187C;   // i16 at + 2 x code: a contact report's direction
inline constexpr uint16_t KV_RADIO_STATE_ALL = 0x1809;    // the brain state that gives item 57
inline constexpr uint16_t KV_RADIO_LABEL = 0x120A;        // 4 bytes: an item line's label ("F?" ...)
inline constexpr uint16_t RADIO_LABEL_BYTES = 4;
inline constexpr uint16_t KV_RADIO_WIDTH_TEXT = 0x11F2;   // the text the box is at least as wide as
inline constexpr uint16_t KV_RADIO_TITLE_FONT = 0x3F30;   // font slot of the title
inline constexpr uint16_t KV_RADIO_MSG_FONT = 0x3F2E;     // font slot of the lines
// Mates and targets are counted within these ldist2 distances.
inline constexpr int32_t RADIO_MATE_RANGE = 79999;
inline constexpr int32_t RADIO_TARGET_RANGE = 48999;
inline constexpr uint8_t RADIO_PLACE_KIND_MAX = 7;
// Ship +30: torpedo orders already given.
inline constexpr uint8_t RADIO_SHIP30_TORPEDO_A = 0x40;
inline constexpr uint8_t RADIO_SHIP30_TORPEDO_B = 0x80;
inline constexpr uint8_t RADIO_FLT_TASK_SHIPS = 3;
// Contact reports: group-5 answers.
inline constexpr int16_t RADIO_CONTACT_ENEMY = 5;   // + 1 for side 1
inline constexpr int16_t RADIO_CONTACT_FRIENDS = 7; // + 1 for side 1
inline constexpr int16_t RADIO_CONTACT_NONE = 9;    // + 6 for side 1 + repeat + 3 when not leading

// The box.
inline constexpr int16_t RADIO_BOX_Y = 25;
inline constexpr int16_t RADIO_BOX_SPAN = 308;
inline constexpr int16_t RADIO_BOX_MARGIN = 12;
inline constexpr int16_t RADIO_BOX_PAD_H = 16;
inline constexpr int16_t RADIO_ITEM_PAD = 2;
inline constexpr int16_t RADIO_TITLE_PAD = 24;
inline constexpr uint8_t RADIO_TITLE_C1 = 193, RADIO_TITLE_C2 = 177, RADIO_TITLE_C3 = 192;
inline constexpr uint8_t RADIO_TEXT_COLOUR = 193;
inline constexpr uint8_t RADIO_BAR_FILL = 190, RADIO_BAR_EDGE = 185;
inline constexpr int16_t RADIO_BAR_NARROWER = 9;

// ---- Orders ----------------------------------------------------------------------
// Addressee not chosen, first page, level 0.
void orders_reset();
// The menu's items for the current level into the near i16 list (at most
// max and RADIO_ITEMS_MAX); their number.
int16_t orders_items(uint16_t list, int16_t max);
// The orders for the b mates of the near list; their number.
int16_t orders_list(uint16_t list, int16_t ignored, uint16_t mates, int16_t b);
// Attack items from index first on, each with its target entry; the
// number of items (first included). Stops at RADIO_TARGETS_MAX.
int16_t targets_list(uint16_t list, int16_t first, int16_t fighters);
// 1 when targets_list would find targets.
int16_t targets_exist(int16_t fighters);
// count, plus the attack item (49 for fighters, else 50) when targets exist.
int16_t add_attack_item(uint16_t list, int16_t count, int16_t fighters);
// Fills target entry index (kind, class, the ship or place); 1.
int16_t set_target(int16_t entry, uint8_t kind, uint8_t cls, uint16_t object);
// The text of code (with target entry index for 64-66) expanded into the
// near 150-byte out.
void order_text(int16_t code, int16_t index, uint16_t out);
// Carries out the item; 0 when the menu changes level, 1 when an order was
// sent.
int16_t order_send(uint16_t code, int16_t index);
// The title's group-7 entry for the current addressee.
int16_t orders_title();

// ---- The menu --------------------------------------------------------------------
// Lines and box for count items of the near list; opens the menu.
void radio_menu_build(int16_t count, uint16_t list);
// Draws the box (mode 2: anew) and the highlighted selection.
void radio_menu_draw(int16_t mode);
// The selection after the command (function keys 24-31).
int16_t radio_menu_key(int16_t command);
void radio_menu_reset();
void radio_menu_rebuild();
