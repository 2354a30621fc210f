// LiveriesScanned.xml under libFuzzer, through the livery tables and the matching: whatever
// the file holds, it is read or refused with a user error, the tables are built from it,
// and every title a match gives is a view of a title text the tables own.
#include "core/errors.h"
#include "core/refdata/dbase_tables.h"
#include "core/settings/file_names.h"
#include "fuzz_support.h"
#include "liveries/livery_tables.h"
#include "liveries/matching.h"
#include "liveries/regcodes.h"
#include "liveries/scanned_liveries.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The texts the tables own: an aircraft's title must be a view of one of them.
std::set<const char*> ownTexts;

void lf_requireInstalled(const AircraftInfoData& aircraft) {
  if (aircraft.liveryTitle.empty()) return;
  HVM_REQUIRE(gf_findLiveryTitle(aircraft.liveryTitle) == aircraft.liveryTitle);
  HVM_REQUIRE(ownTexts.contains(aircraft.liveryTitle.data()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::readReferenceDataInWorkFolder(fuzz_support::dataFolder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::sameDraws();
  gf_clearLiveryTables();
  ScannedLiveryList.clear();
  fuzz_support::writeFile(liveriesScannedFile, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    gf_processScannedLiveries();
  } catch (const hvm::UserErrorException&) {
    return 0;
  }
  HVM_REQUIRE(liveriesProcessed);
  ownTexts.clear();
  for (const auto& [airline, models] : AirlineLiveryTable)
    for (const auto& [model, liveries] : models)
      for (const auto& livery : liveries) ownTexts.insert(livery.title.data());

  // Every airline and model of the tables, every registration and a few that are none.
  std::vector<AircraftInfoData> aircraft;
  for (const auto& [airline, models] : AirlineLiveryTable)
    for (const auto& [model, liveries] : models) {
      auto& a = aircraft.emplace_back();
      a.airline = airline;
      a.type = model;
      a.cargo = !liveries.empty() && liveries.front().cargo;
    }
  for (const auto& [registration, title] : RegcodeMap) {
    HVM_REQUIRE(gf_findLiveryTitle(title) == title && ownTexts.contains(title.data()));
    auto& a = aircraft.emplace_back();
    a.registration = registration;
  }
  aircraft.emplace_back().type = "B738";
  aircraft.emplace_back().airline = "KLM";
  aircraft.resize(std::min<std::size_t>(aircraft.size(), 200));
  for (auto& a : aircraft) {
    auto live = a;
    gf_matchLiveAcLivery(live);
    lf_requireInstalled(live);
    auto parked = a;
    gf_matchStaticAcLivery(parked, "A1", a.cargo);
    lf_requireInstalled(parked);
  }
  return 0;
}
