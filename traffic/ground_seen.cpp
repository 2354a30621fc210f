#include "traffic/ground_seen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// A cell of a hundredth of a degree: about 0.6 nm of latitude, within which the ground by a
// field varies little; where it does, the lowest seen never puts an aircraft above its own.
constexpr double cellDeg = 0.01;

std::unordered_map<std::int64_t, double> groundByCell;
std::uint64_t forgottenRounds = 0;

std::int64_t lf_cell(double lat, double lon) {
  const auto row = static_cast<std::int64_t>(std::floor((lat + 90.0) / cellDeg));
  const auto column = static_cast<std::int64_t>(std::floor((lon + 180.0) / cellDeg));
  return row * 100000 + column;
}

// The lowest ground the cell now holds.
double lf_note(std::int64_t cell, double groundFt) {
  const auto [entry, added] = groundByCell.try_emplace(cell, groundFt);
  if (!added) entry->second = std::min(entry->second, groundFt);
  return entry->second;
}

} // namespace

void gf_noteGroundSeen(double lat, double lon, double groundFt) {
  if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(groundFt)) return;
  lf_note(lf_cell(lat, lon), groundFt);
}

void gf_noteGroundSeen(double lat, double lon, double groundFt, LiveAircraft::GroundSeenMark& mark) {
  if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(groundFt)) return;
  const std::int64_t cell = lf_cell(lat, lon);
  // A cell's ground only ever goes down until the cells are forgotten.
  if (cell == mark.cell && mark.round == forgottenRounds && groundFt >= mark.groundFt) return;
  mark = {cell, lf_note(cell, groundFt), forgottenRounds};
}

std::optional<double> gf_groundSeenAt(double lat, double lon) {
  if (!std::isfinite(lat) || !std::isfinite(lon)) return std::nullopt;
  const auto found = groundByCell.find(lf_cell(lat, lon));
  if (found == groundByCell.end()) return std::nullopt;
  return found->second;
}

void gf_forgetGroundSeen() {
  groundByCell.clear();
  ++forgottenRounds;
}
