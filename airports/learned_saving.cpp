#include "airports/park_airport.h"

#include "airports/learned_notes.h"
#include "airports/learned_writer.h"
#include "airports/quality.h"
#include "core/files.h"
#include "core/log.h"
#include "core/settings/meta_block.h"
#include "core/shell/requests.h"
#include "core/shell/status_line.h"
#include "core/text.h"
#include "core/time.h"

#include <algorithm>
#include <fmt/format.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Default occupants are made anew at every visit; a handmade file keeps every other option.
bool lf_isDefaultOccupant(const StandOptionData& option) {
  return option.base == 1 && !option.real && option.registration.starts_with("REGFAKE");
}

// Fills `data` anew; the stands and options of what it held before are copied into where
// they lie, so a renewal of a large airport touches no fresh memory.
void lf_fillFileData(AirportFileData& data) {
  auto stands = std::move(data.stands);
  data = {};
  data.stands = std::move(stands);
  data.code = currentParkAirport.code;
  data.airport_name = parkAirportFileInfo.airport_name;
  data.publisher = parkAirportFileInfo.publisher;
  data.altitude = parkAirportFileInfo.altitude;
  data.handmade = parkFileHandmade;
  data.settings = gf_learnedFileSettings();
  if (parkFileHandmade) {
    const auto quality = gf_computeQualityFactors(standList);
    data.Qf_real = quality.Qf_real;
    data.Qf_soft = quality.Qf_soft;
  }
  // The meta block of a learned file carries this simulator's entry.
  simulatorName.set("P3D");
  // The park file's own options are in the park file already; only what was learned here
  // goes into the learned file (all of a handmade file's, which replaces the park file).
  const auto saved = [](const StandOptionData& option) {
    return parkFileHandmade ? !lf_isDefaultOccupant(option) : option.base != 1;
  };
  std::size_t taken = 0;
  for (const auto& stand : standList) {
    const bool withOptions = std::any_of(stand.options.begin(), stand.options.end(), saved);
    const bool keptOptions = parkLearnedFile.keptOptions.contains(stand.name);
    if (!parkFileHandmade && !stand.manual && !withOptions && !stand.radius_change && !stand.cargo_change &&
        !keptOptions && stand.extraAttributes.empty() && !parkLearnedFile.notes.stands.contains(stand.name))
      continue;
    // What the file shows of the stand, without the stays and marks of live traffic: the
    // snapshot is taken inside a tick, so it copies no more than it must.
    if (taken == data.stands.size()) data.stands.emplace_back();
    StandData& copy = data.stands[taken++];
    copy.name = stand.name;
    copy.lat = stand.lat;
    copy.lon = stand.lon;
    copy.heading = stand.heading;
    copy.radius = stand.radius;
    copy.number = stand.number;
    copy.cargo = stand.cargo;
    copy.ramp = stand.ramp;
    copy.heli = stand.heli;
    copy.manual = stand.manual;
    copy.radius_change = stand.radius_change;
    copy.cargo_change = stand.cargo_change;
    copy.extraAttributes = stand.extraAttributes;
    copy.optionAttributes = stand.optionAttributes;
    copy.options.clear();
    copy.options.reserve(stand.options.size());
    std::copy_if(stand.options.begin(), stand.options.end(), std::back_inserter(copy.options), saved);
  }
  data.stands.resize(taken);
  // What could be read of the file but not used goes back into it; of a file that could not
  // be kept aside too, as the next visit goes on from this snapshot until it can be.
  data.keptParkpos = parkLearnedFile.keptParkpos;
  data.keptOptions = parkLearnedFile.keptOptions;
  data.parkpositionsAttributes = parkLearnedFile.parkpositionsAttributes;
}

} // namespace

void gf_takeLearnedSnapshot(LearnedSnapshot& into) {
  lf_fillFileData(into.data);
  into.notes = parkLearnedFile.notes;
  into.path = parkLearnedFile.path;
  into.notMerged = parkLearnedFile.state == LearnedFileState::NotMerged;
  into.updates = standUpdateCount;
  into.paramChanged = learnedParamChanged.load();
}

LearnedSnapshot gf_learnedSnapshot() {
  LearnedSnapshot snapshot;
  gf_takeLearnedSnapshot(snapshot);
  return snapshot;
}

bool gf_writeLearnedSnapshot(const LearnedSnapshot& snapshot) {
  const auto& path = snapshot.path;
  bool saved = false;
  try {
    if (path.empty()) throw std::runtime_error("no learned file path");
    if (snapshot.notMerged)
      throw std::runtime_error(fmt::format("'{}' could not be read whole nor kept aside", gf_pathText(path)));
    fs::create_directories(path.parent_path());
    const auto text = gf_learnedFileText(snapshot.data, snapshot.notes);
    saved = text && gf_writeBytesReplacing(path, *text);
  } catch (const std::exception& e) {
    gf_log(fmt::format("{}: {}", "gf_saveLearnedAirport", e.what()));
  }
  const auto time = gf_utcTimeOfDay();
  if (!saved) {
    gf_showMessage(fmt::format("{} saving '{}' did not succeed", time, gf_pathText(path)), true);
  } else {
    gf_showMessage(fmt::format("{}{} '{}' saved with {} update{} {}", time, snapshot.data.handmade ? " handmade" : "",
                               gf_pathText(path), snapshot.updates, gf_plural(snapshot.updates),
                               snapshot.paramChanged ? "and one or more parameter changes" : ""),
                   true);
  }
  return saved;
}

void gf_saveLearnedAirport() {
  auto snapshot = learnedWriter.takeSpare();
  gf_takeLearnedSnapshot(snapshot);
  learnedWriter.handOver(std::move(snapshot));
  // The snapshot carries the count: what it holds is saved, or kept to be saved, with it.
  standUpdateCount = 0;
  learnedParamChanged.store(false);
}
