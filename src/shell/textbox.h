// The mission shell's text boxes (module textbox): a titled panel that
// shows a longer message (career events, the viewer's notes, squadron
// information over a screen) and waits for a key, a click or a time-out.
// The panel starts from its template's size and shrinks or grows, keeping
// the template's proportions, until the flowed body fits; it is drawn once
// and has no buttons. The template is a two-entry hotspot table of the
// shell's data (the box, then its title bar); the fonts, the wait and the
// screens' strings are the DOS program's own data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) -------------------------------------------------------
inline constexpr uint16_t LM_TB_WAIT = 0x0E18;        // i16: ticks the box waits, 0 none
inline constexpr uint16_t LM_TB_TITLE = 0x0E1A;       // u16: near copy of the title, 0 none
inline constexpr uint16_t LM_TB_BODY = 0x0E1C;        // u16: near copy of the body, 0 none
inline constexpr uint16_t LM_TB_BOX_Y = 0x4D44;       // i16: the laid-out box
inline constexpr uint16_t LM_TB_BOX_X = 0x4D46;       // i16
inline constexpr uint16_t LM_TB_BOX_H = 0x4D48;       // i16
inline constexpr uint16_t LM_TB_BOX_W = 0x4D4A;       // i16
inline constexpr uint16_t LM_TB_BODY_FONT = 0x4D4C;   // i16: body font handle
inline constexpr uint16_t LM_TB_TITLE_FONT = 0x4D4E;  // i16: title font handle
static_assert(LM_TB_BOX_W + 2 == LM_TB_BODY_FONT && LM_TB_BODY_FONT + 2 == LM_TB_TITLE_FONT);

// The template: entry 0 the box (tbox_draw), entry 1 the title bar
// (tbox_draw_title, whose height is the title's in the layout).
inline constexpr far_ptr LM_TB_TABLE = make_far(0x4DEF, 0x0000);
inline constexpr int16_t TB_ENTRY_BOX = 0, TB_ENTRY_TITLE = 1;
// Where every call puts the box's template before laying it out.
inline constexpr int16_t TB_HOME_X = 58, TB_HOME_Y = 41;

// The screen of the career's text boxes with its strings block, and the
// title strings: killed in action, board of inquiry, squadron move (also
// the showing screen's own title of tbox_titled3), the title over a
// screen.
inline constexpr int16_t TB_SCREEN = 56;
inline constexpr uint16_t TB_SCREEN_STRINGS_BYTES = 202;
inline constexpr int16_t TB_TITLE_KIA = 1, TB_TITLE_INQUIRY = 2, TB_TITLE_MOVE = 3, TB_TITLE_OVER = 12;
// The end-of-campaign date text's buffer on the data-segment stack.
inline constexpr uint16_t TB_DATE_BYTES = 20;

// The layout: the text area lies 11 pixels inside the box's sides (22 in
// all), 4 below the title bar and 4 above the bottom (8 in all); a fitting
// step grows the area by at least 5 pixels down and 8 across; the box
// stays left of x 318 and above y 198.
inline constexpr int16_t TB_SIDE = 11, TB_SIDES = 22, TB_TOP = 4, TB_TOPS = 8;
inline constexpr int16_t TB_GROW_H = 5, TB_GROW_W = 8;
inline constexpr int16_t TB_RIGHT_MAX = 318, TB_BOTTOM_MAX = 198;
// Body text: engraved, line height 7.
inline constexpr uint16_t TB_ENGRAVE = 3;
inline constexpr uint16_t TB_LINE_H = 7;
// The title bar: rivets 4 pixels in from the left and 7 from the right,
// from 5 below the top, 7 apart, while 6 above the bottom; the title
// embossed centred 4 below the top.
inline constexpr int16_t TB_RIVET_LEFT_DX = 4, TB_RIVET_RIGHT_DX = 7, TB_RIVET_TOP = 5, TB_RIVET_DY = 7,
                         TB_RIVET_BOTTOM = 6, TB_TITLE_DY = 4;
inline constexpr uint8_t TB_TITLE_C1 = 193, TB_TITLE_C2 = 192, TB_TITLE_C3 = 177;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_TB_DRAW = 0x13050154, FA_TB_DRAW_TITLE = 0x13050222;

// ---- The fitting --------------------------------------------------------------------------
// The box as laid out by tbox_draw (before it is stored in the cells).
struct tbox_box {
  int16_t x, y, w, h;
  bool operator==(const tbox_box&) const = default;
};
// The layout of a body whose flowed height at a text width is measure(w)
// (a signed byte, as flow_text's height is read), for the template box
// (x, y, W0 x H0) and a title bar of height th: the fitting, the move
// that keeps the box's centre and the clamps to the screen. The fitting
// ends when a step gives a size it gave before (a body whose height does
// not shrink with the width would otherwise step for ever) and is skipped
// when the template leaves no text area (height 0 or less). Exposed for
// tests and the fuzz target; tbox_draw measures with flow_text.
tbox_box tbox_fit(tbox_box templ, int16_t th, int8_t (*measure)(int16_t w, void* ctx), void* ctx);

// ---- Boxes ------------------------------------------------------------------------------------
// Lays out and shows the box with the far title and body (either may be
// 0) in the two font handles, waits DS:0E18h ticks or a key, frees the
// copies.
void tbox_message(far_ptr title, far_ptr body, int16_t title_font, int16_t body_font);
// Screen 56 with the end date of the current campaign (LM_SUBST_CAMPAIGN)
// as the title, the squadron table open around the box.
void tbox_end_of_campaign(far_ptr body);
// Screen 56 with its string 1, 2 or 3 as the title (the station table
// open around the squadron move's box).
void tbox_kia(far_ptr body);
void tbox_inquiry(far_ptr body);
void tbox_squadron_move(far_ptr body);
// String 3 of the showing screen's strings as the title.
void tbox_titled3(far_ptr body);
// Over the showing screen, its string 12 as the title; the screen and its
// hotspot state come back afterwards.
void tbox_over_screen(far_ptr body);

// ---- Callbacks of the template -----------------------------------------------------------
void tbox_draw();
void tbox_draw_title();

// The module's code pointers; returns how many were registered.
int textbox_codeptrs();
