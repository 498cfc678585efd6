// Ready-made missions: mission files in the script's form, loaded whole,
// parsed into the loaded-mission and generated-mission models, and copied
// unchanged as the mission script.
#pragma once

#include <cstdint>

// ---- Image data ------------------------------------------------------------------
inline constexpr uint16_t LM_RM_SIZES = 0x1024;        // u16[10]: record size per section type
inline constexpr uint16_t LM_RM_READ_MODE = 0x1038;    // open mode of the mission file
inline constexpr uint16_t LM_RM_SCRIPT_NAME = 0x103B;  // the mission script's name
inline constexpr uint16_t LM_RM_SCRIPT_MODE = 0x1046;  // its open mode (writing)
inline constexpr uint16_t LM_RM_SCRIPT_NOTE = 0x1049;  // the name the open failure reports

// ---- Loaded file and parser state (5042h..5271h cleared at every load) ------------
inline constexpr uint16_t LM_RM_CLEAR_FROM = 0x5042, LM_RM_CLEAR_BYTES = 0x5272 - 0x5042;
inline constexpr uint16_t LM_RM_DISTINCT = 0x5042;     // u16: 2 + distinct aircraft types + ship classes of the records
inline constexpr uint16_t LM_RM_FILE_SIZE = 0x5044;    // u16 bytes
inline constexpr uint16_t LM_RM_FILE_PTR = 0x5046;     // u16 near pointer to the bytes
inline constexpr uint16_t LM_RM_PER_CLASS = 0x5048;    // u16[115] records per ship class
inline constexpr uint16_t LM_RM_PER_TYPE = 0x512E;     // u16[159] records per aircraft type
inline constexpr uint16_t LM_RM_WP_BYTES = 0x526C;     // u16
inline constexpr uint16_t LM_RM_WP_COUNT = 0x526E;     // u16
inline constexpr uint16_t LM_RM_TEXT_OFFSETS = 0x5272; // far pointer: copy of section 8
inline constexpr uint16_t LM_RM_TEXTS = 0x5276;        // far pointer: copy of section 9
inline constexpr int RM_SHIP_CLASSES = 115, RM_AIRCRAFT_TYPES = 159;
static_assert(LM_RM_PER_CLASS + 2 * RM_SHIP_CLASSES == LM_RM_PER_TYPE, "per-class counts");
static_assert(LM_RM_PER_TYPE + 2 * RM_AIRCRAFT_TYPES == LM_RM_WP_BYTES, "per-type counts");

inline constexpr uint16_t LM_RM_MS_LEFT = 0x4FD2;      // i16 bytes left in the stream
inline constexpr uint16_t LM_RM_MS_PTR = 0x4FD4;       // u16 near read pointer
inline constexpr uint16_t LM_RM_RECS_LEFT = 0x4FD6;    // u16 records left in the section
inline constexpr uint16_t LM_RM_SECTION = 0x4FD8;      // u16 current section type
inline constexpr uint16_t LM_RM_N_GROUPS = 0x4FDD;     // u16 counts of the first pass
inline constexpr uint16_t LM_RM_N_PLACES = 0x4FDF;
inline constexpr uint16_t LM_RM_N_OBJ3 = 0x4FE1;
inline constexpr uint16_t LM_RM_N_SHIPS = 0x4FE3;
inline constexpr uint16_t LM_RM_N_AIRCRAFT = 0x4FE5;
inline constexpr uint16_t LM_RM_HEADER_COPY = 0x4FE8;  // 90 bytes: the header of the first pass

// ---- Loaded-mission model: arrays in the near heap ------------------------------
inline constexpr uint16_t LM_RM_OBJ3_PTR = 0x61B6, LM_RM_GROUP_PTR = 0x61B8, LM_RM_WP_PTR = 0x61BA;
inline constexpr uint16_t LM_RM_PLACE_PTR = 0x61BC, LM_RM_SHIP_PTR = 0x61BE, LM_RM_AIRCRAFT_PTR = 0x61C0;
inline constexpr uint16_t LM_RM_OBJ3_N = 0x61C2, LM_RM_WP_N = 0x61C4, LM_RM_GROUP_N = 0x61C6;
inline constexpr uint16_t LM_RM_PLACE_N = 0x61C8, LM_RM_SHIP_N = 0x61CA, LM_RM_AIRCRAFT_N = 0x61CC;
inline constexpr uint16_t LM_RM_PLAYER_REC = 0x61CE;   // i16 index of the record with pilot code 44
inline constexpr uint16_t LM_RM_NAME = 0x61D0;         // u16 near pointer to the file's name
inline constexpr uint16_t LM_RM_PLAYER_SERVICE = 0x61D2;  // u8
inline constexpr uint16_t LM_RM_MESSAGES = 0x61A2;     // i16[11]: the player's waypoint messages
inline constexpr int RM_MESSAGES = 11;
// The eleventh word would lie on the section-3 array's pointer: it is kept
// apart (see wp_message).
inline constexpr int RM_MESSAGES_IN_DS = 10;
static_assert(LM_RM_MESSAGES + 2 * RM_MESSAGES_IN_DS == LM_RM_OBJ3_PTR, "the messages run into the model's pointers");

// Records of the file (and of the loaded arrays).
inline constexpr uint16_t RM_AIRCRAFT_BYTES = 22, RM_SHIP_BYTES = 16, RM_OBJ3_BYTES = 6;
inline constexpr uint16_t RM_PLACE_BYTES = 10, RM_GROUP_BYTES = 58, RM_WP_SLOT_BYTES = 14;
inline constexpr uint16_t RA_TYPE = 0, RA_SERVICE = 1, RA_PILOT = 2, RA_OWN_WP = 10;   // aircraft
inline constexpr uint16_t RS_CLASS = 0, RS_SERVICE = 1, RS_OWN_WP = 4;                 // ship
inline constexpr uint16_t R3_OWN_WP = 2;                                               // section 3
inline constexpr uint16_t RP_KIND = 0, RP_SERVICE = 1, RP_X = 2, RP_Y = 6;             // place
static_assert(RP_Y + 4 == RM_PLACE_BYTES, "place record");
inline constexpr uint16_t RW_KIND = 0, RW_MESSAGE = 1, RW_DATA = 2;                    // waypoint slot
inline constexpr uint16_t RW_INDEX = 2;                // kinds 1-5: u16 index, u16 altitude / 4
static_assert(RW_DATA + 12 == RM_WP_SLOT_BYTES, "waypoint slot");
inline constexpr uint16_t RG_KIND = 0, RG_FORMATION = 1, RG_HEADING = 4, RG_BASE_SHIP = 5, RG_LOADOUT = 7;
inline constexpr uint16_t RG_BASE = 8, RG_MEMBERS = 10, RG_FIRST = 12, RG_HOME_WP = 14, RG_ROUTE_N = 26;
inline constexpr uint16_t RG_ROUTE_FIRST = 28;
static_assert(RG_ROUTE_FIRST + 30 == RM_GROUP_BYTES, "group record");

inline constexpr uint8_t RM_PILOT_PLAYER = 44, RM_PILOT_ACE0 = 45;
inline constexpr int RM_ROUTE_MAX = 10;

// Report lines (the snario and script modules, whose texts are not ported).
inline constexpr uint16_t RM_LINE_OPEN = 192, RM_LINE_NO_MEMORY = 199, RM_LINE_READ = 202, RM_LINE_VERSION = 259;
inline constexpr uint16_t RM_LINE_NO_COUNT = 134, RM_LINE_TYPE_PASS1 = 380, RM_LINE_TYPE_PASS2 = 511;
inline constexpr uint16_t RM_LINE_AIRCRAFT = 316, RM_LINE_SHIP_CLASS = 333, RM_LINE_WP_KIND_LOAD = 302;
inline constexpr uint16_t RM_LINE_GROUP_KIND = 358, RM_LINE_SKIP_TYPE = 161, RM_LINE_SKIP_6 = 162;
inline constexpr uint16_t RM_LINE_WRITE_OPEN = 230;
inline constexpr uint16_t RM_LINE_NO_PLAYER = 2655, RM_LINE_ROUTE = 2603, RM_LINE_FIND_GROUP = 2414;
inline constexpr uint16_t RM_LINE_WP_NEGATIVE = 2424, RM_LINE_WP_KIND = 2475, RM_LINE_BAD_GROUP = 2433;
inline constexpr uint16_t RM_LINE_BAD_HOME = 2435, RM_LINE_BAD_PLANE = 2440, RM_LINE_BAD_SHIP = 2449;
inline constexpr uint16_t RM_LINE_BAD_OBJ3 = 2458, RM_LINE_BAD_PLACE = 2467, RM_LINE_BAD_WP = 2479;

// Loads the file (a near name); with parse, fills the models from it.
void lm_mission_load(uint16_t name, int16_t parse);
// Writes the loaded bytes unchanged as the mission script, through a
// temporary that replaces it whole: a failed copy stops the shell with
// RM_MSG_NOT_SAVED (its cause on the trace and standard error), the
// previous script kept.
void mission_write_script();
inline constexpr const char* RM_MSG_NOT_SAVED = "mission_write_script: %s could not be saved; the old file is kept";
// Frees the loaded bytes.
void lm_mission_free_1f06();
// Frees the six arrays of the loaded-mission model.
void load_free();
// Message number of the player's waypoint i (home first); bit 15 set: none.
int16_t wp_message(int16_t i);
// Home waypoint of the loaded group of the kind (0 planes, 1 ships, 2
// section-3 objects) whose members hold the index.
int16_t find_group(int16_t member, int16_t kind);
// The absolute position of a group's waypoint i (0 the home waypoint) into
// the 12 bytes at out.
void resolve_wp(uint16_t out, int16_t i, int16_t first_route, int16_t home);

// The reading stream over the loaded bytes.
void ms_open(uint16_t p, uint16_t length);
void ms_skip(uint16_t n);
// Whole items read (count at most).
uint16_t ms_read(uint16_t buf, uint16_t size, uint16_t count);
uint16_t ms_tell();
// Steps over one record of the current section.
void mr_skip();

// The parse's steps.
void load_alloc(uint16_t n_obj3, uint16_t n_groups, uint16_t n_waypoints, uint16_t n_places, uint16_t n_ships,
                uint16_t n_aircraft);
void load_add_aircraft(uint16_t rec);
void load_add_ship(uint16_t rec);
void load_add_place(uint16_t rec);
void load_add_waypoint(uint16_t rec);
void load_add_group(uint16_t rec);
void load_add3(uint16_t rec);
// Fills the generated-mission model from the loaded one.
void load_finish(uint16_t name);
