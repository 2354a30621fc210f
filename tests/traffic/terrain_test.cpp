// The harness's terrain: flat around each field, smooth between fields, no step anywhere.
#include "terrain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace motion_harness;

namespace {

// Two fields 3.8 nm apart, like Los Angeles and Hawthorne, and a third far off and high.
const std::vector<Field> fields{
    {"LOW", {33.9425, -118.4081}, 125.0}, {"NEAR", {33.9228, -118.3352}, 66.0}, {"HIGH", {34.2098, -118.4900}, 802.0}};

GeoPosition lf_toward(const GeoPosition& from, const GeoPosition& to, double share) {
  return {from.latitude + (to.latitude - from.latitude) * share,
          from.longitude + (to.longitude - from.longitude) * share};
}

TEST(Terrain, IsFlatAtEachFieldsElevationAroundIt) {
  const Terrain terrain(fields);
  for (const Field& field : fields) {
    EXPECT_DOUBLE_EQ(terrain.elevationAt(field.position.latitude, field.position.longitude), field.elevationFt)
        << field.code;
    // A mile east of it, where its runways end.
    const double lonMile = 1.0 / (60.0 * std::cos(field.position.latitude * degToRad));
    EXPECT_DOUBLE_EQ(terrain.elevationAt(field.position.latitude, field.position.longitude + lonMile),
                     field.elevationFt)
        << field.code;
  }
}

TEST(Terrain, BlendsBetweenFieldsWithoutAStepOrASteepSlope) {
  const Terrain terrain(fields);
  for (const auto& [from, to] : {std::pair{fields[0], fields[1]}, std::pair{fields[0], fields[2]}}) {
    const double distanceFt = gf_distanceNm(from.position, to.position) * 6076.11549;
    constexpr int steps = 4000;
    double previous = terrain.elevationAt(from.position.latitude, from.position.longitude);
    double steepest = 0.0;
    for (int i = 1; i <= steps; ++i) {
      const GeoPosition at = lf_toward(from.position, to.position, static_cast<double>(i) / steps);
      const double elevation = terrain.elevationAt(at.latitude, at.longitude);
      // A blend of the fields never lies beyond their elevations.
      EXPECT_GE(elevation, 66.0 - 1e-9) << from.code << " " << i;
      EXPECT_LE(elevation, 802.0 + 1e-9) << from.code << " " << i;
      steepest = std::max(steepest, std::fabs(elevation - previous) / (distanceFt / steps));
      previous = elevation;
    }
    EXPECT_DOUBLE_EQ(previous, to.elevationFt) << from.code;
    // Steeper than 1 in 10 no road or runway climbs; a taxiing aircraft would feel it.
    EXPECT_LT(steepest, 0.1) << from.code << " to " << to.code;
  }
}

TEST(Terrain, RaisedByMovesEveryPlaceTogether) {
  const Terrain terrain(fields);
  const Terrain raised = terrain.raisedBy(2075.0);
  for (const GeoPosition& at : {fields[0].position, lf_toward(fields[0].position, fields[1].position, 0.5),
                                lf_toward(fields[0].position, fields[2].position, 0.4), GeoPosition{33.5, -118.9}})
    EXPECT_NEAR(raised.elevationAt(at.latitude, at.longitude), terrain.elevationAt(at.latitude, at.longitude) + 2075.0,
                1e-9);
}

TEST(Terrain, NamesTheNearestField) {
  const Terrain terrain(fields);
  EXPECT_EQ(terrain.placeName(fields[1].position.latitude, fields[1].position.longitude), "0.0 nm from NEAR");
}

} // namespace
