// The mission shell's historical missions (module flyhist): the screen that
// offers the ready-made missions of the war, grouped in historical
// campaigns. The player picks a service and a campaign, browses that
// campaign's missions of the service with each one's picture and synopsis,
// may open the realism screen, and flies the chosen one: its mission file
// becomes the mission script, the briefing runs and its fly request starts
// the flight program. The historical tables belong to the campaign data;
// the bitmaps, texts and the hotspot table are the shell's own data. Main
// thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) --------------------------------------------------------
inline constexpr uint16_t LM_FH_INSIGNIA = 0x424C;   // u16: insignia bitmap (frames by service)
inline constexpr uint16_t LM_FH_PICTURE = 0x424E;    // u16: mission-picture bitmap
inline constexpr uint16_t LM_FH_NAMES = 0x4250;      // u16 x 11: near pointers to the services' names
inline constexpr uint16_t LM_FH_CAMPAIGN = 0x4266;   // i8: the historical campaign shown, -1 none
inline constexpr uint16_t LM_FH_SERVICE = 0x4267;    // u8: the service
inline constexpr uint16_t LM_FH_ACTION = 0x4268;     // u8: the clicked button's index, also the focus
inline constexpr int FH_SERVICES = 11;
static_assert(LM_FH_NAMES + 2 * FH_SERVICES == LM_FH_CAMPAIGN);
static_assert(LM_FH_CAMPAIGN + 2 == LM_FH_ACTION);
inline constexpr uint16_t LM_FH_NONE_DUE = 0x053A;   // u8: the chosen service has no campaign
inline constexpr uint16_t LM_FH_NONE_WAIT = 0x053B;  // u8: the message waits one frame
inline constexpr uint16_t LM_FH_NO_CAMPAIGN = 0x053C;  // text: the campaign button's label without one
inline constexpr int8_t FH_NO_CAMPAIGN = -1;

// Image data: the bitmaps' name parts (base, extension), the service
// names' string table (a whole name), the mission files' name parts.
inline constexpr uint16_t LM_FH_PICTURE_BASE = 0x0554, LM_FH_PICTURE_EXT = 0x055C;
inline constexpr uint16_t LM_FH_INSIGNIA_BASE = 0x0560, LM_FH_INSIGNIA_EXT = 0x0569;
inline constexpr uint16_t LM_FH_NAMES_FILE = 0x056D;
inline constexpr uint16_t LM_FH_MISSION_BASE = 0x0579, LM_FH_MISSION_EXT = 0x057E;
// The services' names: strings 133-143 of group 0, copied into 30-byte
// slots on the software stack.
inline constexpr int16_t FH_NAME_FIRST = 133;
inline constexpr uint16_t FH_NAME_BYTES = 30;
inline constexpr uint16_t FH_STACK_BYTES = FH_SERVICES * FH_NAME_BYTES;  // 330
// The campaign button's label buffer (the flowed text's word buffer).
inline constexpr uint16_t LM_FH_LABEL_BUF = 0x419A;
inline constexpr uint16_t FH_LABEL_BYTES = 128;
// Mission files numbered above this one belong to data module 1.
inline constexpr uint16_t FH_LAST_BASE_FILE = 58;

// ---- The screen ------------------------------------------------------------------------
inline constexpr far_ptr LM_FH_MODULE = make_far(0x4B92, 0x0000);  // module text of the assertions
inline constexpr far_ptr LM_FH_TABLE = make_far(0x4B92, 0x0010);
inline constexpr int16_t FH_ENTRIES = 17;
inline constexpr int16_t FH_SCREEN = 23;
inline constexpr uint16_t FH_STRINGS_BYTES = 918;
// Entries: 4 campaign, 6 service, 8 the list (10 its up arrow), 12 the
// picture, 13 the synopsis; buttons 14 leave, 15 realism, 16 fly.
inline constexpr uint8_t FH_CAMPAIGN_BTN = 4, FH_SERVICE_BTN = 6, FH_LEAVE = 14, FH_REALISM = 15, FH_FLY = 16;
inline constexpr int16_t FH_E_LIST = 8, FH_E_PICTURE = 12, FH_E_SYNOPSIS = 13;
inline constexpr uint8_t FH_E_UP = 10;
inline constexpr int16_t FH_ROWS = 5;
inline constexpr uint16_t FH_WORD_CAMPAIGN = 1;  // entry word +16 of the campaign button
// Event masks: drawn again at the next dispatch; drawn on a redraw only.
inline constexpr uint8_t FH_MASK_AGAIN = 0x03, FH_MASK_REDRAW = 0x40;
// Message 23 with button label 8 when a service has no campaign.
inline constexpr int16_t FH_MSG_NO_CAMPAIGN = 23, FH_MSG_LABEL = 8;
// Drawing: places, colours, the synopsis' flow and the title.
inline constexpr int16_t FH_ROW_DX = 4, FH_PICTURE_D = 2, FH_INSIGNIA_NARROWER = 4;
// The synopsis's pop-up box is 4 pixels larger than its entry: 2 on every
// side, as the ace biography's box.
inline constexpr int16_t FH_SYNOPSIS_GROW = 2;
inline constexpr uint16_t FH_FLOW_ENGRAVE = 0xFFFD;  // -3
inline constexpr uint16_t FH_FLOW_LINE_H = 8;
inline constexpr uint8_t FH_C1 = 0xC7, FH_C2 = 0xB1, FH_C3 = 0xC0;
inline constexpr int16_t FH_TITLE_SIDE = 1, FH_STR_TITLE = 6;  // the title bar: side 1, no day
// Assertions: a bitmap that fails to load or an unknown action; a
// negative name index.
inline constexpr uint16_t FH_LINE_RUN = 401, FH_LINE_NAME = 328;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_FH_BTN_CB = 0x05830009, FA_FH_SERVICE_BTN_CB = 0x0583005F,
                          FA_FH_DRAW_SCROLL_FRAME = 0x05830095, FA_FH_DRAW_LABEL = 0x0583009F,
                          FA_FH_DRAW_INSIGNIA = 0x058300DD, FA_FH_DRAW_PICTURE = 0x0583014F,
                          FA_FH_DRAW_SYNOPSIS = 0x058301A9, FA_FH_DRAW_ROW = 0x0583027C,
                          FA_FH_DRAW_BG = 0x05830322, FA_FH_FRAME = 0x05830345;

// Runs the screen until the player leaves it; a mission flown does not
// return.
void flyhist_run();

// Hotspot callbacks, the row drawing and the frame step.
int16_t flyhist_btn_cb();
int16_t flyhist_service_btn_cb();
void flyhist_draw_scroll_frame();
void flyhist_draw_label();
void flyhist_draw_insignia();
void flyhist_draw_picture();
void flyhist_draw_synopsis();
void flyhist_draw_row(int16_t row, int16_t y);
void flyhist_draw_bg();
void flyhist_frame();

// The module's code pointers; returns how many were registered.
int flyhist_codeptrs();
