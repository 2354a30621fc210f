/*
 * Collects the texts of live aircraft that got no livery in NoMatchSet and writes two log reports:
 * those texts, and the per-step match counters. newNoMatches holds only texts added since the last
 * list. The full list empties newNoMatches and the periodic list takes it over, so a text appears
 * in at most one periodic list until gf_clearNoLiveryMatches runs.
 */
#include "liveries/matching_summary.h"

#include "core/log.h"
#include "core/settings/parameters.h"
#include "core/text.h"
#include "liveries/matching.h"
#include "liveries/traffic_hooks.h"

#include <algorithm>
#include <fmt/format.h>

std::unordered_set<std::string> NoMatchSet;

namespace {

// The texts added to NoMatchSet since the last list was written.
std::vector<std::string> newNoMatches;

// Sorted, so that two reports of the same texts read alike.
void lf_logSorted(std::vector<std::string> entries) {
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) gf_log(entry);
  gf_log("");
}

} // namespace

void gf_addNoLiveryMatch(std::string text) {
  // The set's own copy is queued, and only when the insert added it, so a repeat is never queued
  // twice.
  if (const auto [entry, added] = NoMatchSet.insert(std::move(text)); added) newNoMatches.push_back(*entry);
}

void gf_clearNoLiveryMatches() {
  NoMatchSet.clear();
  newNoMatches.clear();
}

void gf_logNoLiveryMatches() {
  // Pending texts are dropped even with LOG off; the full list covers them.
  newNoMatches.clear();
  if (NoMatchSet.empty() || !LOG.get()) return;
  gf_log("\nNo match found for:");
  lf_logSorted({NoMatchSet.begin(), NoMatchSet.end()});
}

void gf_logNewNoLiveryMatches() {
  std::vector<std::string> entries;
  // The swap empties the queue before the LOG check, so with logging off the texts are not saved
  // up for a later list.
  entries.swap(newNoMatches);
  if (entries.empty() || !LOG.get()) return;
  gf_log(fmt::format("\nNo match found for {} more ({} in all):", entries.size(), NoMatchSet.size()));
  lf_logSorted(std::move(entries));
}

std::vector<std::string> gf_listUncreatableModels() {
  auto models = gf_uncreatableModels();
  std::sort(models.begin(), models.end());
  std::vector<std::string> lines;
  lines.reserve(models.size());
  for (const auto& model : models) lines.push_back("  " + model);
  return lines;
}

void gf_logLiveryMatchingSummary() {
  // Nothing is written until at least one counter is above zero.
  if (std::none_of(LiveryMatchCounters.begin(), LiveryMatchCounters.end(), [](auto count) { return count > 0; }))
    return;
  std::vector<std::string> lines;
  lines.reserve(256);
  lines.push_back(gf_makeBanner(64, 0, true, false, "live traffic livery matching summary"));
  lines.push_back("Matches at step: ");
  for (std::size_t step = 0; step < LiveryMatchCounters.size(); ++step)
    lines.push_back(fmt::format("  {}: {}", step + 1, LiveryMatchCounters[step]));
  if (auto models = gf_listUncreatableModels(); !models.empty()) {
    lines.push_back(fmt::format("\nCould not be created by {}:", "P3D"));
    lines.insert(lines.end(), models.begin(), models.end());
  }
  lines.push_back(gf_makeBanner(64, 36, false, true, ""));
  for (const auto& line : lines) gf_log(line);
}
