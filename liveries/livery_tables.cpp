/*
 * Builds the livery lookup tables from ScannedLiveryList: AirlineLiveryTable groups titles by
 * airline and then model, and from it come the per-airline and global model-to-title tables (split
 * into pax and cargo), the title index, the category model lists and the state of the category
 * display switches. gf_buildLiveryTables runs the steps in a fixed order. The airline table comes
 * first because it fills titleIndex, which the registration-code steps look titles up in. The
 * model tables, similar models and category reports follow, and then the scanned records are
 * dropped. titleIndex, and the registration map filled through gf_findLiveryTitle, hold
 * string_views into the title strings owned by AirlineLiveryTable, so those strings must outlive
 * every view and all of them are cleared together. liveriesProcessed keeps the build to once until
 * gf_clearLiveryTables runs.
 */
#include "liveries/livery_tables.h"

#include "core/log.h"
#include "core/refdata/lookups.h"
#include "core/refdata/similar_models.h"
#include "core/settings/control_port.h"
#include "core/settings/parameters.h"
#include "core/shell/main_window.h"
#include "core/shell/repaint.h"
#include "core/text.h"
#include "liveries/scanned_liveries.h"
#include "records/aircraft.h"

#include <algorithm>
#include <fmt/format.h>
#include <iterator>
#include <tuple>

// Airline code, then model code, then every title of that pair with its cargo flag; this table
// owns the title strings that the other tables view.
TextMap<TextMap<std::vector<LiveryTitleEntry>>> AirlineLiveryTable;
// Indexed by paxKind and cargoKind; holds only kinds that have titles, so an airline with cargo
// liveries only has no pax entry.
std::array<TextMap<ModelTitles>, 2> AirlineModelTitleTable;
// Model to titles over all airlines, per kind, with titles in sorted order within a model.
std::array<ModelTitles, 2> ModelTitleTable;
std::vector<std::string> LightModels;
std::vector<std::string> BuzjetsModels;
std::vector<std::string> RotorcraftModels;
// Set at the end of a build, reset by gf_clearLiveryTables; it makes a second start-up in the same
// process skip the work.
bool liveriesProcessed = false;

namespace {

// Every installed title by its text: the registration codes look their titles up by text.
std::unordered_map<std::string_view, std::string_view> titleIndex;

// The reservations are made once per process; clearing the lists later keeps their capacity.
bool listsReserved = false;

// The display switches turned off here for want of liveries, to be turned on again when a
// later scan finds some. The user's saved choice is never touched.
struct CategorySwitch {
  SizeCategory category;
  // Refers to the global setting itself, so set() changes the value that the rest of the program
  // reads.
  CheckBoxParameter& parameter;
  const char* what;
  // Set only when this code turned the switch off, so a switch the user turned off is never turned
  // back on here.
  bool switchedOff = false;
};
// Only these three categories have a switch; a report for any other category stops after logging
// and filling its list.
std::array<CategorySwitch, 3> categorySwitches{{{SizeCategory::Light, LIGHT_AIRCRAFT, "light aircraft"},
                                                {SizeCategory::HighPerf, HIGH_PERF_AIRCRAFT, "High Perf aircraft"},
                                                {SizeCategory::Rotorcraft, HELICOPTERS, "Helicopters"}}};

// Groups consecutive records, so ScannedLiveryList must come grouped by airline and, within it, by
// model. try_emplace leaves an existing key untouched, so a later run of an airline or model
// already put is cleared away and not added.
void lf_buildAirlineLiveryTable() {
  std::vector<LiveryTitleEntry> titles;
  // Each put moves the buffer into the map, so the vector is reserved again after each clear.
  titles.reserve(4048);
  TextMap<std::vector<LiveryTitleEntry>> models;
  std::string model, airline;
  auto putTitles = [&] {
    if (!titles.empty()) models.try_emplace(model, std::move(titles));
    titles.clear();
    titles.reserve(4048);
  };
  auto putModels = [&] {
    if (!models.empty()) AirlineLiveryTable.try_emplace(airline, std::move(models));
    models.clear();
  };
  for (const auto& livery : ScannedLiveryList) {
    // The simulator creates no aircraft without a title, and an empty title means no livery
    // to matching: such a record from a damaged file would be drawn and leave the aircraft bare.
    // A record without a model would put an empty model first in its category's model list,
    // where a pick without RANDOM always takes it and finds nothing.
    if (livery.title.empty() || livery.type.empty()) continue;
    // The model check runs before the airline check, so a change of both puts the old model's
    // titles first and then closes the airline. For example, with (AAL,B738,t1), (AAL,B738,t2),
    // (BAW,B738,t3): at t3 the model is unchanged, the airline differs, and B738:[t1,t2] goes
    // under AAL before BAW starts.
    if (livery.type != model) {
      putTitles();
      model = livery.type;
    }
    if (livery.airl != airline) {
      putTitles();
      putModels();
      airline = livery.airl;
    }
    titles.push_back({livery.title, livery.cargo});
    titles.back().title.shrink_to_fit();
  }
  putTitles();
  putModels();
  // The views are taken only after every vector is in place and shrunk: shrink_to_fit reallocates,
  // which would leave earlier views pointing into freed memory. A title found under two airlines
  // keeps the view of the first one met.
  for (auto& [airlineCode, byModel] : AirlineLiveryTable)
    for (auto& [modelCode, entries] : byModel) {
      entries.shrink_to_fit();
      for (const auto& entry : entries) titleIndex.try_emplace(entry.title, entry.title);
    }
}

void lf_buildAirlineModelTitleTables() {
  for (const auto& [airline, byModel] : AirlineLiveryTable) {
    std::array<ModelTitles, 2> kinds;
    for (const auto& [model, entries] : byModel) {
      std::array<TitleViews, 2> views;
      // Each title goes to the pax or cargo list by its flag; only non-empty lists are stored.
      for (const auto& entry : entries) views[entry.cargo ? cargoKind : paxKind].push_back(entry.title);
      for (std::size_t kind : {paxKind, cargoKind})
        if (!views[kind].empty()) {
          views[kind].shrink_to_fit();
          kinds[kind].try_emplace(model, std::move(views[kind]));
        }
    }
    for (std::size_t kind : {paxKind, cargoKind})
      if (!kinds[kind].empty()) AirlineModelTitleTable[kind].try_emplace(airline, std::move(kinds[kind]));
  }
}

// Flattens the airline table, sorts it, and splits the sorted records into one run per model.
void lf_buildModelTitleTables() {
  struct ModelTitle {
    std::string_view model;
    std::string_view title;
    bool cargo;
  };
  std::vector<ModelTitle> records;
  for (const auto& [airline, byModel] : AirlineLiveryTable)
    for (const auto& [model, entries] : byModel)
      for (const auto& entry : entries) records.push_back({model, entry.title, entry.cargo});
  // By model, and by title within a model, so that a pick without RANDOM is the same in every run.
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return std::tie(a.model, a.title) < std::tie(b.model, b.title); });
  // last is the first record of the next model. For example, sorted models A,A,B give the run
  // [A,A] and then [B].
  for (auto first = records.begin(); first != records.end();) {
    const auto last =
        std::find_if(first, records.end(), [&](const ModelTitle& record) { return record.model != first->model; });
    std::array<TitleViews, 2> views;
    for (auto it = first; it != last; ++it) views[it->cargo ? cargoKind : paxKind].push_back(it->title);
    for (std::size_t kind : {paxKind, cargoKind})
      if (!views[kind].empty()) ModelTitleTable[kind].try_emplace(std::string(first->model), std::move(views[kind]));
    first = last;
  }
}

// Appends every model to the list and logs the models 20 to a line, indented by two blanks and
// comma-separated, with the trailing comma removed. For example, 45 models give three lines of 20,
// 20 and 5.
void lf_fillCategoryModelList(const std::vector<std::string>& models, std::vector<std::string>& list) {
  std::string line = "  ";
  std::size_t onLine = 0;
  auto logLine = [&] {
    if (line.ends_with(',')) line.pop_back();
    gf_log(line);
    line = "  ";
    onLine = 0;
  };
  for (const auto& model : models) {
    list.push_back(model);
    line += model + ",";
    if (++onLine == 20) logLine();
  }
  if (onLine > 0) logLine();
}

// Counts the liveries of one category and shows or hides its display switch to match. The switch
// and its control are turned off when the category has no livery, and back on only if this code
// turned them off.
void lf_reportCategoryLiveries(SizeCategory category) {
  std::size_t counts[2] = {0, 0};
  std::vector<std::string> models;
  for (std::size_t kind : {paxKind, cargoKind})
    for (const auto& [model, titles] : ModelTitleTable[kind])
      if (gf_aircraftCategory(model) == category) {
        counts[kind] += titles.size();
        // A model with both pax and cargo liveries is pushed twice; the sort and unique below
        // remove the repeat.
        models.push_back(model);
      }
  const auto name = gf_categoryName(category);
  const auto categorySwitch = std::find_if(categorySwitches.begin(), categorySwitches.end(),
                                           [&](const CategorySwitch& s) { return s.category == category; });
  if (counts[paxKind] + counts[cargoKind] == 0) {
    gf_log(fmt::format("Category {}: No livery found", name));
    // A category without a switch is only logged.
    if (categorySwitch == categorySwitches.end()) return;
    auto& parameter = categorySwitch->parameter;
    if (parameter.get()) {
      // Off for this process only: a later install of such liveries brings them back.
      parameter.set(false);
      categorySwitch->switchedOff = true;
      gf_setControlCheck(parameter.controlId, false);
      gf_log(fmt::format("{} temporarily switched off because you do not have {} installed", parameter.name,
                         categorySwitch->what));
    }
    // The control is disabled even when the switch was already off.
    gf_enableControl(parameter.controlId, false);
    return;
  }
  const auto cargoPart = counts[cargoKind] > 0
                             ? fmt::format(" and {} cargo liverie{}", counts[cargoKind], gf_plural(counts[cargoKind]))
                             : std::string{};
  gf_log(fmt::format("Category {}: {} pax liverie{}{}", name, counts[paxKind], gf_plural(counts[paxKind]), cargoPart));
  std::sort(models.begin(), models.end());
  models.erase(std::unique(models.begin(), models.end()), models.end());
  // Only these three categories keep a model list. The lists are appended to, so
  // gf_clearLiveryTables must empty them before another build.
  if (category == SizeCategory::Light)
    lf_fillCategoryModelList(models, LightModels);
  else if (category == SizeCategory::Buzjets)
    lf_fillCategoryModelList(models, BuzjetsModels);
  else if (category == SizeCategory::Rotorcraft)
    lf_fillCategoryModelList(models, RotorcraftModels);
  if (categorySwitch == categorySwitches.end()) return;
  if (categorySwitch->switchedOff) {
    categorySwitch->parameter.set(true);
    categorySwitch->switchedOff = false;
    gf_setControlCheck(categorySwitch->parameter.controlId, true);
  }
  gf_enableControl(categorySwitch->parameter.controlId, true);
}

// Installed means the model has a livery of either kind.
bool lf_isInstalledModel(const std::string& model) {
  return ModelTitleTable[paxKind].contains(model) || ModelTitleTable[cargoKind].contains(model);
}

} // namespace

void gf_buildLiveryTables() {
  // The count is shown before the build, while ScannedLiveryList still holds the records.
  mainWindow.update(topBandRect, [&](DisplayState& d) { d.liveryCount = ScannedLiveryList.size(); });
  lf_buildAirlineLiveryTable();
  lf_buildAirlineModelTitleTables();
  gf_addInlineRegcodes();
  gf_processOfflineRegcodes();
  gf_log(fmt::format("{} registration codes", RegcodeMap.size()));
  lf_buildModelTitleTables();
  gf_log(fmt::format("{} airlines, {} pax aircraft models and {} cargo aircraft models", AirlineLiveryTable.size(),
                     ModelTitleTable[paxKind].size(), ModelTitleTable[cargoKind].size()));
  // Similar models are worked out through these callbacks, which read the tables just built.
  gf_buildSimilarModels({lf_isInstalledModel, gf_getLiveryAirlines, gf_hasAirlineModelLivery});
  for (std::size_t category = 0; category < sizeCategoryCount; ++category)
    lf_reportCategoryLiveries(static_cast<SizeCategory>(category));
  liveriesProcessed = true;
  gf_requestRepaint(topBandRect);
  // The tables keep their own copies of the titles, so the scanned records can go.
  ScannedLiveryList.clear();
}

void gf_processScannedLiveries() {
  if (liveriesProcessed) {
    gf_log("Processing scanned liveries skipped; already done in previous start-up");
    // The file is not read again; anything already in the list is discarded.
    ScannedLiveryList.clear();
    return;
  }
  gf_readScannedLiveries();
  gf_buildLiveryTables();
}

void gf_reserveLiveryLists() {
  if (listsReserved) return;
  listsReserved = true;
  SpecialTitles.reserve(4096);
  LightModels.reserve(64);
  BuzjetsModels.reserve(128);
  RotorcraftModels.reserve(32);
}

// The tables holding views are emptied before AirlineLiveryTable, whose strings they point into.
// The category switches are left as they are.
void gf_clearLiveryTables() {
  LightModels.clear();
  BuzjetsModels.clear();
  RotorcraftModels.clear();
  gf_clearRegcodes();
  for (auto& table : ModelTitleTable) table.clear();
  for (auto& table : AirlineModelTitleTable) table.clear();
  titleIndex.clear();
  AirlineLiveryTable.clear();
  liveriesProcessed = false;
}

// Returns the table's own view, whose storage lives as long as the tables, rather than the
// caller's view; it is empty when no installed livery has the title.
std::string_view gf_findLiveryTitle(std::string_view title) {
  const auto found = titleIndex.find(title);
  return found == titleIndex.end() ? std::string_view{} : found->second;
}

bool gf_hasAirlineModelLivery(const std::string& airline, const std::string& model) {
  const auto byAirline = AirlineLiveryTable.find(airline);
  return byAirline != AirlineLiveryTable.end() && byAirline->second.contains(model);
}

std::vector<std::string> gf_getLiveryAirlines() {
  std::vector<std::string> airlines;
  airlines.reserve(AirlineLiveryTable.size());
  // The first three characters of each airline key; a shorter key is taken whole, and keys sharing
  // those characters give repeats.
  for (const auto& [airline, models] : AirlineLiveryTable) airlines.push_back(airline.substr(0, 3));
  return airlines;
}
