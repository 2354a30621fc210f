#pragma once
// What the first start of a new version does to the settings, and the traffic range.
#include <cstdint>
#include <set>
#include <string>

// A range in nm mapped onto one of RANGE's choices.
std::int32_t gf_quantizeRange(std::int32_t nm);

// The radius in metres the simulator is asked for aircraft within a range of nm nautical
// miles: all the traffic filter admits at that range, on the simulator's earth (never less
// than nm x 1852), held within int32.
std::int32_t gf_rangeMetres(std::int32_t nm);

// Sets the traffic range in memory (nothing is saved): RANGE clamped to its limits, with
// its row selected when the value is a choice, and rangeNm and rangeMetres from the
// argument itself.
void gf_setRange(std::int32_t nm);

// Run by gf_loadParameters right after the file was read, with the names of the settings
// the file gave a value (an entry the loader added, or one whose value said nothing, is
// not among them). When the stored PROGRAM_VERSION is older than the running version, the
// installer an update left is removed and both scans are switched on; a file of a version
// before 11.0.2 also has the old settings it holds converted into the drop-down settings
// that replaced them (and removed, every entry of each), each only where the file holds no
// value of the drop-down. A stored version that is no version is no update (logged): the
// scans and the installer stay as they are, only old settings the file holds without their
// drop-downs are converted. A later
// stored version is a downgrade: logged, every setting kept, and the later version kept in
// NEWEST_PROGRAM_VERSION, so that a start of a version no later than it is no update. The
// stored version becomes the running one.
void gf_updateSettingsVersion(const std::set<std::string>& namesRead);
