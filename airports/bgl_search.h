#pragma once
// The search of one scenery folder for BGL files with airports, and the workers that read
// them, one per file, no more at once than the shared worker counter allows.
#include "airports/addon_outputs.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Larger files are not read: no airport scenery comes near it, and eight workers must fit
// in memory at once.
inline constexpr std::uintmax_t bglMaxFileSize = std::uintmax_t{256} << 20;

// What one worker did with its file.
struct BglFileResult {
  std::vector<std::string> report; // its lines of the scan report
  std::string error;               // the error that ended it, empty when none
  bool problem = false;            // a damaged airport, a failed write, a file not read
  bool stopped = false;            // a stop request ended the file's work: its airports not yet written stay
                                   // as the last scan left them
  bool airportFile = false;        // the file has an airport section
};

struct FolderSearch {
  bool complete = true;      // not cut short by a stop
  std::int32_t files = 0;    // airport files handed to workers
  std::int32_t problems = 0; // files not processed without problems
};

// Reads the header and the section table only.
bool lf_hasAirportSection(const std::filesystem::path& path);
// A worker's part for one file: reads its header and section table and, for a file with
// an airport section, the rest through the same handle, and writes what its airports
// leave behind.
BglFileResult lf_processBGLfile(const std::filesystem::path& path, std::int32_t folderRank, std::int32_t fileRank);
// Searches a folder with a fixed number of workers, no more than the shared worker
// counter allows, and returns when every worker has ended.
FolderSearch lf_searchBGLfiles(const std::filesystem::path& folder, std::int32_t folderRank,
                               const std::filesystem::path& stockFolder);
