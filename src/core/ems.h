// The emulated EMS board (LIM EMS 4.0): 256 pages of 16 KiB, 64 handles and
// a page frame of four 16 KiB windows at segment E000h.
//
// Pages live in host memory. Mapping works by copying: each frame window in
// `mem` holds a copy of the page mapped there, and whatever the program
// wrote into a window is copied back into its page before any mapping
// changes ("write back"); after a change the mapped pages are copied into
// their windows ("refresh").
//
// A journal lets a stretch of the flight program run a second time on a
// saved machine state and undo that run's page writes afterwards.
//
// Results are 0 for success, else the LIM status byte sign-extended to a
// negative int. Only host-memory exhaustion stops the game. Main thread only.
#pragma once

#include <cstdint>

inline constexpr int EMS_TOTAL_PAGES = 256;
inline constexpr int EMS_HANDLE_COUNT = 64;  // handle numbers 0-63; 0 is the system's
inline constexpr int EMS_PHYS_PAGES = 4;
inline constexpr uint32_t EMS_PAGE_BYTES = 0x4000;
inline constexpr uint16_t EMS_FRAME_SEG = 0xE000;
inline constexpr uint32_t EMS_FRAME_LIN = uint32_t{EMS_FRAME_SEG} * 16;
inline constexpr uint16_t EMS_LOGICAL_UNMAP = 0xFFFF;  // logical page that unmaps a window
inline constexpr uint8_t EMS_VERSION = 0x40;           // 4.0

// The driver header that the programs' presence test finds through
// interrupt vector 67h: an IRET at F800:0000 and the device name at F800:000A.
inline constexpr uint8_t EMS_INT = 0x67;
inline constexpr uint16_t EMS_DRIVER_SEG = 0xF800;
inline constexpr uint32_t EMS_DRIVER_LIN = uint32_t{EMS_DRIVER_SEG} * 16;
inline constexpr uint32_t EMS_DEVICE_NAME_OFF = 0x0A;
inline constexpr char EMS_DEVICE_NAME[] = "EMMXXXX0";  // 8 bytes, no NUL in memory
inline constexpr uint8_t EMS_IRET = 0xCF;

// Status results.
inline constexpr int EMS_OK = 0;
inline constexpr int EMS_ERR_BAD_HANDLE = -125;    // 83h
inline constexpr int EMS_ERR_NO_HANDLE = -123;     // 85h
inline constexpr int EMS_ERR_MAP_SAVED = -122;     // 86h (on deallocation)
inline constexpr int EMS_ERR_TOO_MANY = -121;      // 87h more than the board has
inline constexpr int EMS_ERR_NOT_FREE = -120;      // 88h more than are free
inline constexpr int EMS_ERR_ZERO_PAGES = -119;    // 89h
inline constexpr int EMS_ERR_LOGICAL = -118;       // 8Ah
inline constexpr int EMS_ERR_PHYSICAL = -117;      // 8Bh
inline constexpr int EMS_ERR_ALREADY_SAVED = -115; // 8Dh
inline constexpr int EMS_ERR_NOT_SAVED = -114;     // 8Eh

// Fatal messages.
inline constexpr char EMS_MSG_OUT_OF_MEMORY[] = "out of memory (EMS)";
inline constexpr char EMS_MSG_JOURNAL_OUT_OF_MEMORY[] = "out of memory (EMS journal)";

// Frees every page and the journal's page copies, clears every handle
// (handle 0 stays used, with no pages), unmaps the windows, ends any
// journal, and writes the driver header and vector 67h into `mem`.
void ems_init();

// LIM function 40h: 0.
int ems_status();
// 41h: the page-frame segment E000h.
int ems_get_frame(uint16_t* segment);
// 42h: free and total pages; either output may be null.
int ems_get_page_counts(uint16_t* free_pages, uint16_t* total_pages);
// 43h: n zeroed pages under the lowest unused handle 1-63.
int ems_alloc(uint16_t n, uint16_t* handle);
// 44h: maps logical page `logical` of the handle into window `physical`;
// logical FFFFh unmaps (the window keeps its bytes).
int ems_map(uint16_t physical, uint16_t logical, uint16_t handle);
// 45h: releases a handle (not handle 0, not while it holds a saved map).
int ems_dealloc(uint16_t handle);
// 46h: version byte 40h.
int ems_version(uint8_t* version);
// 47h, 48h: saves the four mappings in the handle / puts them back.
int ems_save_map(uint16_t handle);
int ems_restore_map(uint16_t handle);
// 4Bh: number of used handles, handle 0 included.
int ems_handle_count(uint16_t* count);
// 4Ch: the handle's page count.
int ems_handle_pages(uint16_t handle, uint16_t* pages);

// 50h: several mappings at once, all checked before any is applied.
struct ems_map_pair {
  uint16_t logical;   // FFFFh unmaps
  uint16_t physical;  // 0-3
};
int ems_map_multiple(uint16_t handle, const ems_map_pair* pairs, int count);

// 51h: resizes a handle to n pages (handle 0 accepted); new pages are zero,
// windows that showed removed pages are unmapped.
int ems_realloc(uint16_t handle, uint16_t n);

// Copies `length` bytes of a handle from byte `offset` without mapping: a
// page shown in a window is read from the window (its newest contents).
// False for a bad handle or a range past 10000h or past the handle's pages.
bool ems_peek(uint16_t handle, uint32_t offset, void* buffer, uint32_t length);

// Copies every window back into its page.
void ems_sync();

// Starts a journal; returns the pages in use. While it runs, the first
// write back over each page keeps that page's previous contents.
uint16_t ems_journal_begin();
// Ends it: every journaled page of a handle whose pages were not
// allocated, released or resized meanwhile gets its old contents back, as
// do those handles' states, and each window its old mapping when its page
// belongs to such a handle (else it is unmapped). True when no handle
// changed; false when some did, whose new state stays (new handles stay
// allocated). The frame windows in `mem` are not touched.
bool ems_journal_end();

// ---- Test seams (nothing in the game program calls these) ---------------

// After n more successful host allocations of page storage or journal
// copies, every further one fails as if host memory were exhausted; -1 (the
// default) never fails.
void ems_test_fail_host_alloc_after(int n);
