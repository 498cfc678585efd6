// Kit for the missions self-test: a synthetic game folder on which the
// test's own preparation runs (the generator world of the mini campaign
// with its bases, every file the shell's data load reads with the
// campaign's modules and services in the control record and the service
// table, the script writer's and the ready-made loader's facts), the
// ready-made "MISS" and "TRN" files, and a byte-wise folder comparison.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace kit {

// The mini campaign's services in the service table: A, then B.
inline constexpr int LMMT_SERVICES = 2;
// Adds the generator world (quick missions), the bases, the targets, the
// kamikaze file and service B's raid classes, so that every mission type
// builds for both services. Its aces are two duel aces of service A in
// module 0, both posted at station 0.
void add_missions_test(MiniCampaign& mc);
// After install: the shell's data files and names (roster, control
// record, strings, generator tables, service table), the generator's,
// the script writer's and the ready-made loader's facts. Opens the
// generator's tables as the quick-mission kit does.
void missions_test_prepare(LmGame& g, const MiniCampaign& mc);

// Ready-made files for the round trips: MISS0.DAT, MISS7.DAT and
// TRN2.DAT, each the kit's sample mission with its own header byte 89.
std::vector<std::pair<std::string, Bytes>> lmmt_ready_files();
void put_lmmt_ready_files(const LmGame& g);

// Every regular file of a folder by name with its bytes.
std::map<std::string, std::string> folder_files(const std::filesystem::path& dir);
// "" when both folders hold the same names with the same bytes, else the
// first difference.
std::string folder_difference(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kit
