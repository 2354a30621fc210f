#pragma once
// The park airport's stand file: read into the stand list together with its learned file,
// with the quality of what was learned, and saved again as the learned file when live
// traffic leaves the airport. Worker thread only; the window shows what it needs through
// the display state (and core/shell/requests.h: parkAirportLoaded, learnedParamChanged).
#include "airports/airport_file.h"
#include "airports/airport_list.h"
#include "airports/learned_notes.h"
#include "airports/stands.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

struct ParkAirportFileInfo {
  std::string airport_name;
  std::string publisher;
  std::int32_t altitude = 0; // feet
};

// What became of the park airport's learned file when it was read.
enum class LearnedFileState {
  None,      // there was none: saving starts one
  Merged,    // read and merged whole: saving replaces it
  KeptAside, // it could not be read whole and a copy of it is kept: saving replaces it
  NotMerged, // it could not be read whole nor kept aside: saving must not replace it
};

struct ParkLearnedFile {
  std::filesystem::path path; // where it was looked for, and where it is saved
  LearnedFileState state = LearnedFileState::None;
  // Its `parkpos` elements that matched no stand or that no stand can take (a handmade
  // stand without a place or out of range, a radius change out of range), written back
  // when it is saved.
  std::vector<std::string> keptParkpos;
  // Its `opt` elements that no option holds whole, by stand name, written back likewise.
  std::unordered_map<std::string, std::vector<std::string>> keptOptions = {};
  // The attributes of its `parkpositions`, written back likewise.
  AttributeList parkpositionsAttributes = {};
  // Its comments, text and the entries of the user's own, written back likewise.
  LearnedNotes notes = {};
};

extern ParkAirportFileInfo parkAirportFileInfo;
extern QualityFactors qualityFactors;
// The current park airport (chosen by live traffic; its altitude becomes the file's).
extern AirportData currentParkAirport;
// The learned file was a handmade file that replaced the park airport file's stands.
extern bool parkFileHandmade;
extern std::int32_t rtTrafficWeek; // the file's RT_traffic_week, 0 when absent
// Stand option updates since the file was read; the learned file is saved when above 0.
extern std::int32_t standUpdateCount;
extern ParkLearnedFile parkLearnedFile;

// Reads the park airport's stand file `name` (as gf_findAirportFile gives it) and its
// learned file into the stands, numbers the stands and links the ones that overlap, and
// shows the airport in the window. The caller empties the stands and the info first.
// Returns an error text, empty on success ("no stands found" when no stand is left, the
// airport still counting as loaded). Throws UserErrorException 65 when the file has no
// altitude and 94 when a stand id appears twice.
std::string gf_readApf(const std::string& name, ParkAirportFileInfo& info, QualityFactors& quality, StandList& stands);

// Numbers the stands 1..n and fills each stand's adjacent list with the numbers of the
// stands it overlaps: their radii together exceed 1.1 times their distance.
void gf_numberAndLinkStands(StandList& stands);
// No stand keeps more neighbours than this; a file that stacks more is broken.
inline constexpr std::size_t maxAdjacentStands = 64;

struct LearnedSnapshot;
// What the learned file is to hold now, with the update count and the parameter-changed
// flag it saves.
LearnedSnapshot gf_learnedSnapshot();
// The same taken into an earlier snapshot, whose memory it uses again.
void gf_takeLearnedSnapshot(LearnedSnapshot& into);
// Writes a snapshot into the learned file and says so in the message line. Never replaces a
// learned file that was neither merged whole nor kept aside. False when nothing could be
// written. Any thread: it reads nothing but the snapshot.
bool gf_writeLearnedSnapshot(const LearnedSnapshot& snapshot);
// Hands what was learned at the park airport to the learned file's writer and starts
// counting updates and parameter changes anew (learned_writer.h).
void gf_saveLearnedAirport();
