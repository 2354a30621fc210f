#pragma once
// Reading a learned file on top of the park airport file: its per-airport settings, its
// learned options, hand-made stands and changed radius and cargo marks, or, for a handmade
// file, stands that replace the park airport file's.
#include "airports/park_airport.h"

#include <filesystem>
#include <string_view>

// Applies and merges the learned file at `path` (which exists). Everything that goes wrong
// is logged here; the stands and settings read until then stay, and a file not read whole
// (one that does not load, or that holds stands or options where the reader does not look)
// is kept aside (KeptAside), or left NotMerged when no copy of it can be made.
void gf_readLearned(const std::filesystem::path& path, const ParkAirportFileInfo& info, StandList& stands,
                    ParkLearnedFile& learned);

// The same for the text of a snapshot of the learned file at `path` that could not be written
// yet: the file holds less than the snapshot. When the file could neither be read whole
// nor kept aside then (`fileNotKept`), it is kept aside now, or left NotMerged again;
// should the text not read whole, the file is not to be replaced (NotMerged).
void gf_readUnsavedLearned(const std::filesystem::path& path, std::string_view text, bool fileNotKept,
                           const ParkAirportFileInfo& info, StandList& stands, ParkLearnedFile& learned);

// The choice of MAX_LIVE_SEL for a learned MAX_LIVE value.
std::int32_t gf_quantizeMaxLive(std::int32_t value);
