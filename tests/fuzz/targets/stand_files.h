#pragma once
// The park airport's stand file and its learned file, read as static parking reads them
// when it chooses KLAX: the stands are read or refused; the learned file saved from what
// was read gives, read again, the very stands of the first read, and saved again, the same
// file; and the static parking plans, places and renews its aircraft on them, with a
// stand-in simulator creating them (live_traffic_setup.h). No two staying static aircraft
// ever share a stand.
#include "airports/airport_file.h"
#include "airports/airport_files.h"
#include "airports/learned_notes.h"
#include "airports/learned_writer.h"
#include "airports/park_airport.h"
#include "airports/stand_file_reader.h"
#include "core/geodesy.h"
#include "core/random.h"
#include "core/shell/requests.h"
#include "core/shell/week_clock.h"
#include "core/time.h"
#include "feeds/realtraffic_link.h"
#include "feeds/traffic_reader.h"
#include "live_traffic_setup.h"
#include "traffic/parking/static_placement.h"
#include "traffic/parking/static_renewal.h"
#include "traffic/traffic_tick.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <pugixml.hpp>
#include <set>
#include <vector>

namespace fuzz_support {

// Whether two reads made the same stands: the same names, flags and options, and the same
// places, sizes and headings within what the file's texts keep: a millionth of a degree, a
// tenth of a degree of heading and a tenth of a metre of radius.
inline bool sameStands(const StandList& a, const StandList& b) {
  // Within half the last decimal written, and the rounding of a double beside it.
  const auto within = [](double x, double y, double decimal) {
    return std::abs(x - y) <= decimal / 2 + 1e-9 * std::max(1.0, std::abs(x));
  };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    if (x.name != y.name || x.options != y.options || x.cargo != y.cargo || x.ramp != y.ramp || x.heli != y.heli ||
        x.manual != y.manual || x.radius_change != y.radius_change || x.cargo_change != y.cargo_change ||
        !within(x.lat, y.lat, 1e-6) || !within(x.lon, y.lon, 1e-6) ||
        !within(x.heading * radToDeg, y.heading * radToDeg, 0.1) ||
        !within(x.radius * metresPerNm, y.radius * metresPerNm, 0.1))
      return false;
  }
  return true;
}

// The stand file readers hand over what a plain load of the file gives, looked up by XPath as
// the document's lookups look: the same refusal, or the same meta entries, header values and
// `parkpos` elements of the first top-level `parkpositions` with their `opt` children.
inline void sameAsDocument(const std::filesystem::path& path) {
  pugi::xml_document document;
  const auto loaded = document.load_file(path.c_str());
  auto standFile = gf_loadStandFile(path);
  const auto head = gf_readStandFileHead(standFile);
  HVM_REQUIRE(head.status == loaded.status);
  if (!loaded) return;

  // Names that an XPath literal can hold.
  const auto quotable = [](std::string_view name) { return name.find('\'') == std::string_view::npos; };
  // Every name an entry gives, also the second of an entry that gives two.
  const auto namesOf = [&](const char* block, const char* entry, std::vector<std::string> names) {
    for (const auto element : document.child(block).children(entry))
      for (const auto attribute : element.attributes())
        if (std::string_view(attribute.name()) == "name") names.push_back(attribute.value());
    return names;
  };
  const auto metaNames = namesOf("meta", "info", {"author", "date", "version", "copyright", "P3D"});
  for (const auto& name : metaNames) {
    if (!quotable(name)) continue;
    const auto info = document.select_node(fmt::format("/meta/info[@name='{}']", name).c_str()).node();
    StringParameter key(name, "?");
    HVM_REQUIRE(gf_readMetaInfo(head, key) == static_cast<bool>(info));
    HVM_REQUIRE(key.get() == (info ? info.attribute("value").as_string() : ""));
  }
  const auto names = namesOf("parameters", "parameter",
                             {"altitude", "publisher", "airport_name", "handmade", "Qf_real", "RT_traffic_week"});
  for (const auto& name : names) {
    if (!quotable(name)) continue;
    HVM_REQUIRE(gf_getStringParameter(document, name) == gf_getStringParameter(head, name));
    HVM_REQUIRE(gf_getIntParameter(document, name) == gf_getIntParameter(head, name));
    HVM_REQUIRE(gf_getBoolParameter(document, name) == gf_getBoolParameter(head, name));
  }

  using Attributes = std::vector<std::pair<std::string, std::string>>;
  const auto ofDocument = [](pugi::xml_node element) {
    Attributes attributes;
    for (const auto a : element.attributes()) attributes.emplace_back(a.name(), a.value());
    return attributes;
  };

  std::vector<Attributes> fromDocument;
  for (const auto& parkpos : document.select_nodes("/parkpositions[1]/parkpos")) {
    fromDocument.push_back(ofDocument(parkpos.node()));
    for (const auto& opt : parkpos.node().select_nodes("opt")) fromDocument.push_back(ofDocument(opt.node()));
    fromDocument.push_back({}); // the end of the stand
  }
  std::vector<Attributes> fromReader;
  gf_forEachParkpos(standFile, [&](pugi::xml_node parkpos) {
    fromReader.push_back(ofDocument(parkpos));
    for (const auto opt : parkpos.children("opt")) fromReader.push_back(ofDocument(opt));
    fromReader.push_back({});
  });
  HVM_REQUIRE(fromReader == fromDocument);
}

inline SimulatorStandIn standSimulator;

// Turns of the main loop, each with a simulator frame.
inline void runTicks(int count) {
  for (int tick = 0; tick < count; ++tick) {
    lf_handleAddingStack();
    standSimulator.frame();
  }
}

inline void resetParkAirport() {
  gf_resetTraffic();
  standSimulator.clear();
  gf_resetStaticParking();
  gf_clearRenewalLists();
  gf_resetSimLink(5);
  fuzz_support::clearLinkQueues();
  standList.clear();
  parkLearnedFile = {};
  standUpdateCount = 0;
  // The learned file's header sets these for its airport.
  for (auto* p : {&LEARN_SOFT, &PARK_SOFT, &AUTO_RANGE}) p->set(true);
  for (auto* p : {&INITIAL_LOAD_ONLY, &PARK_FAKE, &WEEK}) p->set(false);
  MAX_FIT.set(MAX_FIT.defaultValue);
  parking_percentage.set(parking_percentage.defaultValue);
  MAX_LIVE_SEL.set(MAX_LIVE_SEL.defaultValue);
  currentParkAirport = *gf_findAirport("KLAX");
  // The reset forgets the week's half-hour; the run's clock gives it again at once.
  currentWeekTime.store(gf_weekTime());
  // Default occupants are drawn at random: every read draws the same.
  gf_randomEngine().seed(7);
}

// The traffic clock stands at Wednesday 3 January 2024, 10:00 UTC (day 3, half-hour 20), as
// a replay of RealTraffic's professional edition sets it.
inline void setUpStandFiles(const std::filesystem::path& dataFolder) {
  setUpLiveTraffic(dataFolder);
  realTrafficLink.professional = true;
  trafficReader.lineTimestamp = 1704276000.0;
}

// The stand file of KLAX in airports/my_thirdparty, the learned file where the stand
// file's publisher puts it.
inline void readStandFiles(std::string_view parkFile, std::string_view learnedFile) {
  std::filesystem::remove_all(airportsFolder);
  const auto standFile = myThirdpartyFolder / "KLAX.xml";
  fuzz_support::writeFile(standFile, parkFile);
  pugi::xml_document document;
  document.load_buffer(parkFile.data(), parkFile.size());
  const auto publisher = gf_getStringParameter(document, "publisher").value_or("");
  const auto learned = gf_learnedFilePath(gf_findAirportFile("KLAX"), publisher);
  if (!learned.empty()) fuzz_support::writeFile(learned, learnedFile);
  sameAsDocument(standFile);
  if (!learned.empty()) sameAsDocument(learned);

  resetParkAirport();
  const auto firstError = lf_readParkedFile();
  const auto first = standList;
  if (firstError.empty() && parkLearnedFile.state != LearnedFileState::NotMerged) {
    standUpdateCount = 1;
    HVM_REQUIRE(gf_writeLearnedSnapshot(gf_learnedSnapshot()));
    resetParkAirport();
    HVM_REQUIRE(lf_readParkedFile().empty());
    HVM_REQUIRE(sameStands(standList, first));
    // Saved again, the file is what the first save made of it (but for the day it was saved
    // on): what was read of it went back as it was, and reads whole.
    HVM_REQUIRE(parkLearnedFile.state == LearnedFileState::Merged);
    const auto undated = [](std::string text) {
      const auto date = text.find("<info name=\"date\"");
      if (date != std::string::npos) text.erase(date, text.find('\n', date) - date);
      return text;
    };
    const auto again = gf_learnedSnapshot();
    const auto text = gf_learnedFileText(again.data, again.notes);
    HVM_REQUIRE(text && undated(*text) == undated(fuzz_support::readFile(parkLearnedFile.path)));
  }
  if (!firstError.empty()) return;

  for (const auto& stand : standList) {
    HVM_REQUIRE(stand.adjacent.size() <= maxAdjacentStands);
    HVM_REQUIRE(std::isfinite(stand.lat) && std::isfinite(stand.lon) && std::isfinite(stand.radius));
  }
  // The plan's aircraft go to the simulator one every half second as the tick sends them,
  // become active and stand; the renewal then takes away and adds what the time asks for.
  lf_planStaticParking();
  runTicks(1500);
  gf_adjustParking();
  runTicks(1500);
  std::set<std::int32_t> taken;
  for (const auto& ac : traffic.staticList) {
    HVM_REQUIRE(gf_standByNumber(ac.standNumber) != nullptr);
    if (ac.state != LiveState::RemovingFromSim) HVM_REQUIRE(taken.insert(ac.standNumber).second);
  }
  resetParkAirport();
}

} // namespace fuzz_support
