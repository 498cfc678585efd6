// The dogfight states of the computer pilots: the 23 state descriptors of
// the flight program's data (20 bytes apart), listed for registration by
// the near-pointer list at 1881h.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_DF_CLIMB = 0x16B5;
inline constexpr uint16_t KV_DF_PURSUE = 0x16C9;
inline constexpr uint16_t KV_DF_DIVE = 0x16DD;
inline constexpr uint16_t KV_DF_GUNS = 0x16F1;
inline constexpr uint16_t KV_DF_DIVE2 = 0x1705;
inline constexpr uint16_t KV_DF_HEADON_A = 0x1719;
inline constexpr uint16_t KV_DF_HEADON_B = 0x172D;
inline constexpr uint16_t KV_DF_MANOEUVRE = 0x1741;
inline constexpr uint16_t KV_DF_MNV_EXTEND = 0x1755;
inline constexpr uint16_t KV_DF_DEFEND = 0x1769;
inline constexpr uint16_t KV_DF_DOGFIGHT = 0x177D;
inline constexpr uint16_t KV_DF_LEVEL = 0x1791;
inline constexpr uint16_t KV_DF_EXTEND = 0x17A5;
inline constexpr uint16_t KV_DF_RECOVER = 0x17B9;
inline constexpr uint16_t KV_DF_HEADON = 0x17CD;
inline constexpr uint16_t KV_DF_LEVEL2 = 0x17E1;
inline constexpr uint16_t KV_DF_REGROUP = 0x17F5;
inline constexpr uint16_t KV_DF_COVER = 0x1809;
inline constexpr uint16_t KV_DF_REJOIN = 0x181D;
inline constexpr uint16_t KV_DF_CROSS = 0x1831;
inline constexpr uint16_t KV_DF_WEAVE = 0x1845;
inline constexpr uint16_t KV_DF_BANK = 0x1859;
inline constexpr uint16_t KV_DF_PULLUP = 0x186D;
inline constexpr uint16_t KV_DF_LIST = 0x1881;  // 23 near pointers
inline constexpr int16_t DF_STATE_COUNT = 23;
static_assert(KV_DF_PULLUP + 20 == KV_DF_LIST && KV_DF_CLIMB + 20 * (DF_STATE_COUNT - 1) == KV_DF_PULLUP);

// class_register_n over the 23 dogfight descriptors (list 1881h).
void dogfight_register();
