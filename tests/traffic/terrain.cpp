#include "terrain.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace motion_harness {

namespace {

// Two fields' flats end this share of the way between them, so that the rest, a tenth of the
// distance, is left to blend across.
constexpr double flatShare = 0.45;

// The fields lie within a few tens of miles of each other: a flat projection measures them
// to well within a foot of ground. The harness asks for the ground under every aircraft on
// every tick, so the cosine of the latitude is worked out once per place.
double lf_flatDistanceNm(double lat, double lon, double cosLat, const GeoPosition& to) {
  const double north = (to.latitude - lat) * 60.0;
  const double east = gf_longitudeDelta(lon, to.longitude) * 60.0 * cosLat;
  return std::sqrt(north * north + east * east);
}

} // namespace

Terrain::Terrain(std::vector<Field> fields) : fields_(std::move(fields)) {
  if (fields_.empty()) throw std::invalid_argument("a terrain needs a field");
  for (const Field& field : fields_) {
    double nearest = std::numeric_limits<double>::infinity();
    for (const Field& other : fields_)
      if (&other != &field)
        nearest = std::min(nearest, lf_flatDistanceNm(field.position.latitude, field.position.longitude,
                                                      std::cos(field.position.latitude * degToRad), other.position));
    flats_.push_back(
        {field.position.latitude, field.position.longitude, field.elevationFt, std::min(flatNm, flatShare * nearest)});
  }
}

// Within a field's flat the ground is that field's; outside every flat it is the mean of the
// fields' elevations, each weighed by the inverse square of the distance to its flat. A
// field's weight grows without bound at the edge of its flat, and the slope of the blend is
// zero there, so the flat runs into the blend without a step or a kink.
// It runs for every moving aircraft on every tick of the unoptimised test build: plain
// arithmetic over a packed array, no call per field.
double Terrain::elevationAt(double lat, double lon) const {
  const double eastPerDegree = 60.0 * std::cos(lat * degToRad);
  double weights = 0.0;
  double sum = 0.0;
  for (const Flat *flat = flats_.data(), *end = flat + flats_.size(); flat != end; ++flat) {
    double lonDelta = flat->lon - lon;
    if (lonDelta > 180.0) lonDelta -= 360.0;
    if (lonDelta < -180.0) lonDelta += 360.0;
    const double north = (flat->lat - lat) * 60.0;
    const double east = lonDelta * eastPerDegree;
    const double beyond = std::sqrt(north * north + east * east) - flat->radiusNm;
    if (beyond <= 0.0) return flat->elevationFt;
    const double weight = 1.0 / (beyond * beyond);
    weights += weight;
    sum += weight * flat->elevationFt;
  }
  return sum / weights;
}

std::string Terrain::placeName(double lat, double lon) const {
  const double cosLat = std::cos(lat * degToRad);
  const Field* nearest = nullptr;
  double nearestNm = std::numeric_limits<double>::infinity();
  for (const Field& field : fields_) {
    const double d = lf_flatDistanceNm(lat, lon, cosLat, field.position);
    if (d < nearestNm) {
      nearestNm = d;
      nearest = &field;
    }
  }
  return fmt::format("{:.1f} nm from {}", nearestNm, nearest->code);
}

Terrain Terrain::raisedBy(double feet) const {
  std::vector<Field> raised = fields_;
  for (Field& field : raised) field.elevationFt += feet;
  return Terrain(std::move(raised));
}

} // namespace motion_harness
