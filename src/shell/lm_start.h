// The mission shell's start-up and its small services (modules lm_start,
// once, subst and glue): the five fonts, the UI parts and insignia sets,
// the once-only set-up of every screen, the "%" letter texts of flowed
// text, the folder changes and numbered name lists that know whether the
// game's files are in volumes or loose, the please-wait box, the
// screenshot hot key and the two sound switches of the preferences. The
// file names, texts and path pieces are the DOS program's own data, read
// where it keeps them. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells and data of the mission shell's data segment ---------------------------
// Font files in load order (slots 4222h, 4220h, 421Eh, 421Ch, 421Ah): names
// and extensions.
inline constexpr uint16_t LM_FONT_SLOT_ORDER[5] = {0x4222, 0x4220, 0x421E, 0x421C, 0x421A};
inline constexpr uint16_t LM_FONT_FILE_NAMES[5] = {0x0770, 0x077A, 0x0784, 0x078E, 0x0798};
inline constexpr uint16_t LM_FONT_FILE_EXTS[5] = {0x0776, 0x0780, 0x078A, 0x0794, 0x079D};
// The UI parts and insignia files.
inline constexpr uint16_t LM_PARTS_NAME = 0x07A1, LM_PARTS_EXT = 0x07A7;
inline constexpr uint16_t LM_INSIGNIA_NAME = 0x07AB, LM_INSIGNIA_EXT = 0x07B3;
inline constexpr int16_t LM_PARTS_MIN_FRAMES = 8;  // frames 0-7 are used (7 the busy pointer)
// The default realism file, read into the realism block at start-up.
inline constexpr uint16_t LM_REAL_DEFAULT_NAME = 0x07B7;
// The please-wait text and box.
inline constexpr uint16_t LM_WAIT_TEXT = 0x0161;
inline constexpr int16_t WAIT_MARGIN = 10, WAIT_H = 20, WAIT_Y = 80, WAIT_TEXT_DY = 7;
inline constexpr uint8_t WAIT_TEXT_COL = 0xC5, WAIT_ENGRAVE_C1 = 0xC7, WAIT_ENGRAVE_C2 = 0xB3,
                         WAIT_ENGRAVE_C3 = 0xC0;
// The screenshot file.
inline constexpr uint16_t LM_SNAP_NAME = 0x2188;
// Path pieces of the name lists. (The parent folder's text at 0E05h is not
// read: see dev_chdir_up.)
inline constexpr uint16_t LM_LIST_EXT = 0x0DF8, LM_LIST_MODE = 0x0DFC, LM_LIST1_SUFFIX = 0x0E08;
// The sound switches of the preferences.
inline constexpr uint16_t LM_CFG_MUSIC_ON = 0x43B9, LM_CFG_SFX_ON = 0x43B8;
inline constexpr int16_t SND_CLASS_MUSIC = -1, SND_CLASS_FX = -2;

// ---- The "%" letter texts -----------------------------------------------------------
inline constexpr uint16_t LM_SUBST_BUF = 0x43FA;        // texts built by the substitution
inline constexpr uint16_t LM_SUBST_BUF_BYTES = 30;      // the next cell is at DS:4418h
inline constexpr uint16_t LM_SUBST_DEFAULT = 0x0956;    // the text of an unknown letter
inline constexpr uint16_t LM_PILOT_NAME = 0x4754;       // the current pilot's name (+0 of pilot_rec)
inline constexpr uint16_t LM_SUBST_DAY = 0x477F;        // u16 game day
inline constexpr uint16_t LM_SUBST_SERVICE = 0x4775;    // u8: letters e and v
inline constexpr uint16_t LM_SUBST_G_INDEX = 0x4776;    // u8: letter g
inline constexpr uint16_t LM_SUBST_F_FLAGS = 0x4229;    // u8: letter f (10h, 20h)
inline constexpr uint16_t LM_SUBST_MEDAL = 0x0500;      // u8: letter h
inline constexpr uint16_t LM_SUBST_RANK = 0x0501;       // u8: letter i
inline constexpr uint16_t LM_SUBST_ACE = 0x4B89;        // u8: letters j and x
inline constexpr uint16_t LM_SUBST_SQUAD = 0x478E;      // u16: letter p
inline constexpr uint16_t LM_SUBST_CAMPAIGN = 0x4790;   // u16: letter q
inline constexpr uint16_t LM_SUBST_AIRCRAFT = 0x478A;   // u16: letter u
inline constexpr uint16_t LM_SUBST_STATION = 0x478C;    // u16: letter w
inline constexpr uint8_t SUBST_F_BIT_A = 0x10, SUBST_F_BIT_B = 0x20;
inline constexpr int16_t SUBST_F_STR_A = 6, SUBST_F_STR_B = 7, SUBST_F_STR_ELSE = 8;
inline constexpr int16_t SUBST_G_BASE = 9, SUBST_V_BASE = 20, SUBST_X_BASE = 26;

// ---- Reports --------------------------------------------------------------------------
inline constexpr far_ptr LM_MOD_LM_START = make_far(0x4C94, 0x0000);
inline constexpr uint16_t START_LINE_NO_FONT = 47, START_LINE_NO_PARTS = 64;
inline constexpr far_ptr LM_MOD_GLUE = make_far(0x4DE2, 0x0000);
inline constexpr uint16_t GLUE_LINE_CHDIR = 62, GLUE_LINE_EMPTY_NAME = 92, GLUE_LINE_NO_TABLE = 174,
                          GLUE_LINE_LONG_NAME = 190, GLUE_LINE_NO_LIST = 195, GLUE_LINE_NO_NAMES = 202,
                          GLUE_LINE_REOPEN = 219, GLUE_LINE_TOO_MANY = 223;
inline constexpr int NAMELIST_BASE_MAX = 8;  // characters of base + digit
inline constexpr int NAMELIST_MODULES = 8;

// Code pointers (program 2).
inline constexpr uint32_t FA_PLEASE_WAIT = 0x048E0112;
inline constexpr uint32_t FA_DISPLAY_SUBST = 0x0CFE0057;

// ---- Start-up (lm_start) --------------------------------------------------------------
// Loads the five fonts and selects font 0; a missing one is assertion 47.
void lm_fonts_load();
// The UI parts and insignia sets; a missing one, or one of fewer than 8
// frames, is assertion 64.
void parts_load();
void please_wait();
void snapshot();
int16_t snd_music_toggle();
int16_t snd_fx_toggle();

// ---- Once at start-up (once) ------------------------------------------------------------
void dialogs_init();

// ---- "%" letters (subst) -----------------------------------------------------------------
far_ptr display_subst(int16_t letter);

// ---- Folders and name lists (glue) -----------------------------------------------------
// Both do nothing with volumes. With loose files dev_chdir stops the game
// (line 62) unless dir is a folder of the game folder; dev_chdir_up always
// returns, the emulated DOS having no current folder to leave.
void dev_chdir(uint16_t dir);
void dev_chdir_up();
// A near table of total far pointers into one far block of the lists' names.
uint16_t lm_namelist_load(uint16_t base, uint16_t modules, int16_t total, int16_t per_module);
void namelist_free(uint16_t table);

int lm_start_codeptrs();
