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

std::int64_t lf_cell(double lat, double lon) {
  const auto row = static_cast<std::int64_t>(std::floor((lat + 90.0) / cellDeg));
  const auto column = static_cast<std::int64_t>(std::floor((lon + 180.0) / cellDeg));
  return row * 100000 + column;
}

} // namespace

void gf_noteGroundSeen(double lat, double lon, double groundFt) {
  if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(groundFt)) return;
  const auto [entry, added] = groundByCell.try_emplace(lf_cell(lat, lon), groundFt);
  if (!added) entry->second = std::min(entry->second, groundFt);
}

std::optional<double> gf_groundSeenAt(double lat, double lon) {
  if (!std::isfinite(lat) || !std::isfinite(lon)) return std::nullopt;
  const auto found = groundByCell.find(lf_cell(lat, lon));
  if (found == groundByCell.end()) return std::nullopt;
  return found->second;
}

void gf_forgetGroundSeen() { groundByCell.clear(); }
