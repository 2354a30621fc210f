#include "core/geodesy.h"

#include <algorithm>
#include <cmath>

double gf_distanceNm(const GeoPosition& a, const GeoPosition& b) {
  return gf_distanceNm(a, std::cos(a.latitude * degToRad), b, std::cos(b.latitude * degToRad));
}

double gf_distanceNm(const GeoPosition& a, double cosA, const GeoPosition& b, double cosB) {
  const double dPhi = b.latitude * degToRad - a.latitude * degToRad;
  const double dLambda = (b.longitude - a.longitude) * degToRad;
  const double sinPhi = std::sin(dPhi / 2);
  const double sinLambda = std::sin(dLambda / 2);
  // Rounding can lift h just above 1 for antipodal points, and the root of 1 - h would be NaN.
  const double h = std::min(1.0, sinPhi * sinPhi + cosA * cosB * sinLambda * sinLambda);
  return earthDiameterNm * std::atan2(std::sqrt(h), std::sqrt(1 - h));
}

bool gf_isWithinNm(const GeoPosition& from, const GeoPosition& to, double rangeNm) {
  constexpr double earthRadiusNm = earthDiameterNm / 2;
  const double dPhi = (to.latitude - from.latitude) * degToRad;
  // The arc along the meridian is never longer than the great circle.
  if (std::fabs(dPhi) * earthRadiusNm > rangeNm * (1 + 1e-9)) return false;

  // A flat map around the midpoint's latitude; its error grows with the square of the range
  // measured in earth radii and with the reference's closeness to a pole. Where that error
  // stays well inside the margin, only the points close to the edge need the exact formula.
  // The callers measure from one or two places (the user aircraft, the park airport) line
  // after line: their cosines are kept.
  struct Reference {
    double latitude = 1000.0, cosine = 0.0, sine = 0.0;
  };
  thread_local Reference references[2];
  thread_local int older = 0;
  Reference* reference = &references[0];
  if (references[1].latitude == from.latitude)
    reference = &references[1];
  else if (references[0].latitude != from.latitude) {
    reference = &references[older];
    older = 1 - older;
    *reference = {from.latitude, std::cos(from.latitude * degToRad), std::sin(from.latitude * degToRad)};
  }
  const double cosine = reference->cosine, sine = reference->sine;
  constexpr double margin = 0.01;
  const double rangeRad = rangeNm / earthRadiusNm;
  if (rangeRad * rangeRad <= 0.02 * cosine * cosine) {
    double dLambda = to.longitude - from.longitude;
    if (dLambda > 180 || dLambda < -180) dLambda = std::remainder(dLambda, 360.0);
    dLambda *= degToRad;
    // cos(phi + dPhi/2), dPhi being small within the band.
    const double half = dPhi / 2;
    const double cosMid = cosine * (1 - half * half / 2) - sine * half * (1 - half * half / 6);
    const double x = dLambda * cosMid;
    const double flatSquared = x * x + dPhi * dPhi; // in earth radii
    if (flatSquared < rangeRad * rangeRad * ((1 - margin) * (1 - margin))) return true;
    if (flatSquared > rangeRad * rangeRad * ((1 + margin) * (1 + margin))) return false;
  }
  return gf_distanceNm(from, to) <= rangeNm;
}

double gf_initialBearing(const GeoPosition& from, const GeoPosition& to) {
  const double phiA = from.latitude * degToRad;
  const double phiB = to.latitude * degToRad;
  const double dLambda = (to.longitude - from.longitude) * degToRad;
  double theta = std::atan2(std::sin(dLambda) * std::cos(phiB),
                            std::cos(phiA) * std::sin(phiB) - std::sin(phiA) * std::cos(phiB) * std::cos(dLambda));
  if (theta < 0) theta += twoPi;
  return theta;
}

GeoPosition gf_destinationPoint(const GeoPosition& start, double bearing, double distanceFt) {
  const double delta = distanceFt * inverseEarthRadiusFt;
  const double phi1 = start.latitude * degToRad;
  const double lambda1 = start.longitude * degToRad;
  // Rounding can lift the sine just past 1 on a course over a pole, and its arc sine would be NaN.
  const double phi2 = std::asin(
      std::clamp(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(bearing), -1.0, 1.0));
  double lambda2 = lambda1 + std::atan2(std::sin(bearing) * std::sin(delta) * std::cos(phi1),
                                        std::cos(delta) - std::sin(phi1) * std::sin(phi2));
  lambda2 = std::remainder(lambda2, twoPi);
  return {phi2 * radToDeg, lambda2 * radToDeg};
}

double gf_longitudeDelta(double fromLon, double toLon) {
  // The motion asks it of nearby places every tick: within a turn of the earth the remainder
  // is the difference itself, and fmod is slow.
  double d = toLon - fromLon;
  if (!(d > -360.0 && d < 360.0)) d = std::fmod(d, 360.0);
  if (d > 180.0)
    d -= 360.0;
  else if (d <= -180.0)
    d += 360.0;
  return d;
}

double gf_normalLongitude(double lon) {
  double shifted = lon + 180.0;
  if (!(shifted > -360.0 && shifted < 360.0)) shifted = std::fmod(shifted, 360.0);
  if (shifted < 0) shifted += 360.0;
  return shifted - 180.0;
}
