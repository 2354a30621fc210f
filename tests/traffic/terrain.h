#pragma once
// Ground that differs from place to place, for the harness's simulator: a few fields, each a
// position and an elevation. Around each field the ground lies flat at its elevation, far
// enough out to hold its runways, taxiways and stands; between fields it blends smoothly, so
// that nothing rolling or flying over it meets a step.
#include "core/geodesy.h"

#include <string>
#include <vector>

namespace motion_harness {

struct Field {
  std::string code;
  GeoPosition position;
  double elevationFt = 0.0;
};

class Terrain {
public:
  explicit Terrain(std::vector<Field> fields);

  // The ground's elevation at a place, feet.
  double elevationAt(double lat, double lon) const;
  // The field nearest to a place and how far it is, for messages.
  std::string placeName(double lat, double lon) const;
  // The same terrain, every field `feet` higher.
  Terrain raisedBy(double feet) const;
  const std::vector<Field>& fields() const { return fields_; }

  // The ground lies flat within this distance of a field, unless another field is so near
  // that the two flats would leave no room to blend between them.
  static constexpr double flatNm = 2.0;

private:
  // What the ground under every aircraft on every tick is worked out from, packed close.
  struct Flat {
    double lat = 0.0;
    double lon = 0.0;
    double elevationFt = 0.0;
    double radiusNm = 0.0;
  };
  std::vector<Field> fields_;
  std::vector<Flat> flats_; // by field
};

} // namespace motion_harness
