#pragma once
#include <cmath>
#include <limits>

// Great-circle formulas on a spherical earth. Positions in degrees, distances in
// nautical miles (feet for gf_destinationPoint), bearings in radians from true north.
struct GeoPosition {
  double latitude = 0.0;
  double longitude = 0.0;
  bool operator==(const GeoPosition&) const = default;
};

inline constexpr double degToRad = 0.017453292519943295;
inline constexpr double radToDeg = 57.29577951308232;
inline constexpr double earthDiameterNm = 6875.493541569878;
inline constexpr double inverseEarthRadiusFt = 4.787404208238998e-08;
inline constexpr double twoPi = 6.283185307179586;
// The most metres one nautical mile of these formulas (an arc of 1/3437.75 of the earth's
// radius) can span on the simulator's earth: on the WGS84 ellipsoid the earth's radius of
// curvature is largest at the poles, 6,399,593.6 m. A radius in metres asked of the simulator
// with it takes in everything these formulas put within the same number of miles.
inline constexpr double longestNmMetres = 6399593.626 / (earthDiameterNm / 2);

double gf_distanceNm(const GeoPosition& a, const GeoPosition& b);
// The same, given the cosines of the two latitudes where they are known already.
double gf_distanceNm(const GeoPosition& a, double cosA, const GeoPosition& b, double cosB);
// Always the same answer as gf_distanceNm(from, to) <= rangeNm, but without trigonometry for
// the points clearly inside or outside: the traffic feed asks it of every line it reads.
bool gf_isWithinNm(const GeoPosition& from, const GeoPosition& to, double rangeNm);
double gf_initialBearing(const GeoPosition& from, const GeoPosition& to);
GeoPosition gf_destinationPoint(const GeoPosition& start, double bearing, double distanceFt);
// Degrees east from one longitude to another the short way round, in (-180, 180]: across
// the antimeridian 179.9 to -179.9 is 0.2, not -359.8.
double gf_longitudeDelta(double fromLon, double toLon);
// A longitude brought into [-180, 180).
double gf_normalLongitude(double lon);

// An angle in radians brought into [0, 2 pi). The same as fmod and a turn added below zero,
// but without fmod for an angle within a turn of that range: the motion wraps headings and
// tracks several times a tick for every aircraft.
inline double gf_wrapTwoPi(double radians) {
  if (radians >= 0.0 && radians < twoPi) return radians;
  if (radians >= twoPi && radians < 2.0 * twoPi) return radians - twoPi;
  if (radians < 0.0 && radians > -twoPi) return radians + twoPi;
  const double wrapped = std::fmod(radians, twoPi);
  return wrapped < 0.0 ? wrapped + twoPi : wrapped;
}

// The angle between two directions in radians, 0 to pi: the same as the magnitude of the
// remainder of their difference by a turn, without the remainder for directions that are
// each within [0, 2 pi).
inline double gf_angleBetween(double a, double b) {
  constexpr double halfTurn = twoPi / 2;
  const double d = a - b;
  if (d >= -halfTurn && d <= halfTurn) return std::fabs(d);
  if (d > halfTurn && d <= twoPi) return std::fabs(d - twoPi);
  if (d < -halfTurn && d >= -twoPi) return std::fabs(d + twoPi);
  return std::fabs(std::remainder(d, twoPi));
}

// The cosine of a latitude in degrees, kept while the latitude asked stays the same: the
// motion measures from an aircraft's place several times a tick, and from a curve's origin on
// every tick of the curve. A latitude a few hundred metres from the last one worked out in
// full takes its cosine from that one's cosine and sine, without a cosine on every tick of a
// moving aircraft: off the poles within two parts in 1e15 of std::cos(latitude * degToRad), as
// close as the rounding of latitude * degToRad itself leaves that.
class LatitudeCosine {
public:
  double of(double latitudeDeg) {
    if (latitudeDeg == latitude_) return cosine_;
    latitude_ = latitudeDeg;
    // Taylor's series to the cube; the next term, below d^4 / 24, is under 5e-18.
    const double d = (latitudeDeg - reference_) * degToRad;
    if (std::fabs(d) <= nearRad && std::fabs(latitudeDeg) <= nearPoleDeg) {
      cosine_ = referenceCosine_ * (1.0 - d * d / 2.0) - referenceSine_ * d * (1.0 - d * d / 6.0);
      return cosine_;
    }
    reference_ = latitudeDeg;
    referenceCosine_ = std::cos(latitudeDeg * degToRad);
    referenceSine_ = std::sin(latitudeDeg * degToRad);
    cosine_ = referenceCosine_;
    return cosine_;
  }

private:
  static constexpr double nearRad = 1e-4; // about 640 m
  // Nearer the poles the cosine is so small that the series' rounding would show.
  static constexpr double nearPoleDeg = 80.0;
  double latitude_ = std::numeric_limits<double>::quiet_NaN();
  double cosine_ = std::numeric_limits<double>::quiet_NaN();
  double reference_ = std::numeric_limits<double>::quiet_NaN();
  double referenceCosine_ = std::numeric_limits<double>::quiet_NaN();
  double referenceSine_ = std::numeric_limits<double>::quiet_NaN();
};

// The cosine and sine of a direction in radians, kept while the direction asked stays the
// same to the bit: an aircraft running on along its nose moves the same way tick after tick.
class DirectionCosine {
public:
  struct Pair {
    double cosine = std::numeric_limits<double>::quiet_NaN();
    double sine = std::numeric_limits<double>::quiet_NaN();
  };

  Pair of(double radians) {
    // -0 equals 0, but its sine is -0.
    if (radians != radians_ || std::signbit(radians) != std::signbit(radians_)) {
      radians_ = radians;
      pair_ = {std::cos(radians), std::sin(radians)};
    }
    return pair_;
  }

private:
  double radians_ = std::numeric_limits<double>::quiet_NaN();
  Pair pair_;
};

// A direction in radians clockwise from north, in [0, 2 pi): set, or taken from an offset
// north and east whose arc tangent is worked out only when the direction is first asked. The
// motion measures every move, and asks the direction of few.
class LazyTrack {
public:
  LazyTrack() = default;
  LazyTrack(double radians) : radians_(radians) {}
  static LazyTrack of(double north, double east) {
    LazyTrack track;
    track.north_ = north;
    track.east_ = east;
    track.pending_ = true;
    return track;
  }
  double radians() const {
    if (pending_) {
      radians_ = gf_wrapTwoPi(std::atan2(east_, north_));
      pending_ = false;
    }
    return radians_;
  }

private:
  double north_ = 0.0;
  double east_ = 0.0;
  mutable double radians_ = 0.0;
  mutable bool pending_ = false;
};
