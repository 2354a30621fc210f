#include "core/geodesy.h"
#include "core/random.h"
#include "core/settings/parameters.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <thread>
#include <vector>

TEST(Geodesy, Distances) {
  EXPECT_NEAR(gf_distanceNm({0, 0}, {0, 1}), 60.0, 1e-9);
  EXPECT_NEAR(gf_distanceNm({0, 0}, {1, 0}), 60.0, 1e-9);
  EXPECT_EQ(gf_distanceNm({33.94, -118.4}, {33.94, -118.4}), 0.0);
  // KLAX to KJFK, about 2146 nm on this sphere.
  EXPECT_NEAR(gf_distanceNm({33.9425, -118.4081}, {40.6398, -73.7789}), 2146.0, 3.0);
}

TEST(Geodesy, AntipodalPointsAreHalfTheCircumferenceApart) {
  // Half the circumference: 180 degrees of 60 nm. Rounding puts some of these just past
  // the antipode's haversine limit.
  const GeoPosition points[] = {{0, 0}, {-19.9, -179.9}, {5.7, -179.9}, {41.1, -179.9}, {69.3, -179.9}};
  for (const auto& p : points) {
    const GeoPosition opposite{-p.latitude, p.longitude > 0 ? p.longitude - 180 : p.longitude + 180};
    EXPECT_NEAR(gf_distanceNm(p, opposite), 10800.0, 1e-3) << p.latitude << ", " << p.longitude;
  }
}

TEST(Geodesy, BearingsAreInZeroToTwoPi) {
  EXPECT_NEAR(gf_initialBearing({0, 0}, {1, 0}), 0.0, 1e-12);
  EXPECT_NEAR(gf_initialBearing({0, 0}, {0, 1}), std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(gf_initialBearing({0, 0}, {0, -1}), 3 * std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(gf_initialBearing({0, 0}, {-1, 0}), std::numbers::pi, 1e-12);
}

TEST(Geodesy, DestinationPointWrapsTheLongitude) {
  const double arcFeet = 0.2 * degToRad / inverseEarthRadiusFt; // about 72913 ft
  const auto end = gf_destinationPoint({0, 179.9}, std::numbers::pi / 2, arcFeet);
  EXPECT_NEAR(end.latitude, 0.0, 1e-9);
  EXPECT_NEAR(end.longitude, -179.9, 1e-9);
  const auto north = gf_destinationPoint({10, 20}, 0, 60 * 6076.115485564304);
  EXPECT_NEAR(north.latitude, 11.0, 1e-3);
  EXPECT_NEAR(north.longitude, 20.0, 1e-9);
}

// A course that ends at or just past a pole: rounding must not give a NaN position.
TEST(Geodesy, DestinationPointOverAPoleIsAPosition) {
  for (double latitude = 80.0; latitude < 90.0; latitude += 0.0137)
    for (const double beyond : {1.0, 1.0000001})
      for (const double sign : {1.0, -1.0}) {
        const double toPoleFt = (90.0 - latitude) * degToRad / inverseEarthRadiusFt * beyond;
        const auto end = gf_destinationPoint({sign * latitude, 10.0}, sign > 0 ? 0.0 : std::numbers::pi, toPoleFt);
        ASSERT_TRUE(std::isfinite(end.latitude) && std::isfinite(end.longitude))
            << sign * latitude << " over " << toPoleFt << " ft";
        EXPECT_LE(std::fabs(end.latitude), 90.0);
        EXPECT_NEAR(std::fabs(end.latitude), 90.0, 1e-5);
      }
}

// The quick range test must never disagree with the exact distance, least of all at the edge,
// near the poles, across the antimeridian and for ranges large enough to leave the flat map.
TEST(Geodesy, QuickRangeTestAgreesWithTheExactDistance) {
  std::mt19937_64 engine(20261211);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double ranges[] = {0.5, 5, 40, 100, 250, 600, 3000};
  const double latitudes[] = {0, 33.9, 52.3, 69.9, 78.0, 85.0, 89.9};
  long checked = 0;
  for (const double range : ranges)
    for (const double latitude : latitudes)
      for (int i = 0; i < 4000; ++i) {
        const GeoPosition from{(i % 2 ? latitude : -latitude), unit(engine) * 360 - 180};
        // Half the points within a hair of the edge, the rest anywhere up to twice the range.
        const double distanceNm = i % 4 < 2 ? range * (1 + (unit(engine) - 0.5) * 0.03) : range * 2 * unit(engine);
        const double distanceFt = distanceNm / (earthDiameterNm / 2) / inverseEarthRadiusFt;
        const auto to = gf_destinationPoint(from, unit(engine) * twoPi, distanceFt);
        if (!(std::fabs(to.latitude) <= 90 && std::fabs(to.longitude) <= 180)) continue;
        ASSERT_EQ(gf_isWithinNm(from, to, range), gf_distanceNm(from, to) <= range)
            << from.latitude << "," << from.longitude << " to " << to.latitude << "," << to.longitude << " within "
            << range;
        ++checked;
      }
  EXPECT_GT(checked, 150000);
  EXPECT_TRUE(gf_isWithinNm({10, 179.99}, {10, -179.99}, 2));
  EXPECT_FALSE(gf_isWithinNm({10, 179.99}, {10, -179.99}, 1));
}

// The wraps skip fmod and remainder where the angle is near its range; every answer must
// still be the one fmod and remainder give, to the last bit, at the edges of those ranges
// above all.
TEST(Geodesy, QuickWrapsGiveWhatFmodAndRemainderGive) {
  const auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (std::signbit(a) == std::signbit(b) && a == b);
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double pi = std::numbers::pi;
  std::vector<double> angles{0.0,     -0.0,  1e-300, -1e-300, -1e-17, pi,   -pi, 3 * pi,
                             -3 * pi, 100.0, -100.0, 1e10,    inf,    -inf, nan};
  for (const double edge : {twoPi, 2 * twoPi, -twoPi, pi, -pi})
    for (const double at : {std::nextafter(edge, -inf), edge, std::nextafter(edge, inf)}) angles.push_back(at);
  for (const double a : angles) {
    double wrapped = std::fmod(a, twoPi);
    if (wrapped < 0) wrapped += twoPi;
    EXPECT_PRED2(same, gf_wrapTwoPi(a), wrapped) << a;
    for (const double b : angles)
      EXPECT_PRED2(same, gf_angleBetween(a, b), std::fabs(std::remainder(a - b, twoPi))) << a << " from " << b;
  }
  std::vector<double> longitudes{0.0, -0.0, 1e-300, -1e-300, 179.9, -179.9, 540.0, -540.0, 1e6, -1e6, inf, nan};
  for (const double edge : {180.0, -180.0, 360.0, -360.0, 540.0, -540.0})
    for (const double at : {std::nextafter(edge, -inf), edge, std::nextafter(edge, inf)}) longitudes.push_back(at);
  for (const double from : longitudes) {
    double shifted = std::fmod(from + 180.0, 360.0);
    if (shifted < 0) shifted += 360.0;
    EXPECT_PRED2(same, gf_normalLongitude(from), shifted - 180.0) << from;
    for (const double to : longitudes) {
      double d = std::fmod(to - from, 360.0);
      if (d > 180.0)
        d -= 360.0;
      else if (d <= -180.0)
        d += 360.0;
      EXPECT_PRED2(same, gf_longitudeDelta(from, to), d) << from << " to " << to;
    }
  }
}

// The kept cosine is the cosine of the latitude asked, whichever was asked before.
TEST(Geodesy, KeptLatitudeCosineFollowsTheLatitudeAsked) {
  LatitudeCosine kept;
  for (const double latitude : {33.9425, 33.9425, -12.5, 33.9425, 89.99, -0.0, 0.0, 51.4})
    EXPECT_EQ(kept.of(latitude), std::cos(latitude * degToRad)) << latitude;
  EXPECT_TRUE(std::isnan(kept.of(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(kept.of(51.4), std::cos(51.4 * degToRad));
}

// Moving on in small steps, as an aircraft does tick by tick, the kept cosine stays as close
// to the cosine worked out in full as the rounding of its argument lets that be, however far
// the steps take it north or south, on either side of the equator and into the polar regions.
TEST(Geodesy, KeptLatitudeCosineKeepsToTheCosineStepByStep) {
  for (const double start : {33.9425, -33.9425, 0.0, 64.1, -79.95, 79.0, 85.0}) {
    for (const double step : {1e-7, -3e-6, 2.5e-5, -1e-4}) {
      LatitudeCosine kept;
      double latitude = start;
      double worst = 0.0;
      for (std::int32_t tick = 0; tick < 20'000; ++tick) {
        const double exact = std::cos(latitude * degToRad);
        worst = std::max(worst, std::fabs(kept.of(latitude) - exact) / exact);
        latitude += step;
      }
      EXPECT_LT(worst, 2e-15) << start << " by " << step;
    }
  }
}

// The kept cosine and sine are those of the direction asked, to the sign of a zero, whichever
// direction was asked before.
TEST(Geodesy, KeptDirectionCosineFollowsTheDirectionAsked) {
  DirectionCosine kept;
  const auto same = [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); };
  for (const double radians : {1.25, 1.25, 4.0, 1.25, 0.0, -0.0, -0.0, 0.0, 6.283185307179586, -2.5, 1.25000000001}) {
    const DirectionCosine::Pair pair = kept.of(radians);
    EXPECT_PRED2(same, pair.cosine, std::cos(radians)) << radians;
    EXPECT_PRED2(same, pair.sine, std::sin(radians)) << radians;
  }
  EXPECT_TRUE(std::isnan(kept.of(std::numeric_limits<double>::quiet_NaN()).sine));
  EXPECT_EQ(kept.of(0.5).sine, std::sin(0.5));
}

TEST(Random, IndexAndJitter) {
  EXPECT_EQ(gf_randomIndex(0), 0u);
  EXPECT_EQ(gf_randomIndex(1), 0u);
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 200; ++i) {
    const auto index = gf_randomIndex(5);
    ASSERT_LT(index, 5u);
    seen.insert(index);
  }
  EXPECT_GT(seen.size(), 1u);
  for (int i = 0; i < 20; ++i) {
    const double v = gf_jitter(10, 5);
    EXPECT_TRUE(v == 9.5 || v == 10.5) << v;
  }
  EXPECT_EQ(gf_jitter(10, 0), 10);
  EXPECT_EQ(gf_jitter(10, -5), 10);
}

TEST(Random, EveryThreadHasItsOwnEngine) {
  const std::mt19937* mine = &gf_randomEngine();
  const std::mt19937* other = nullptr;
  std::thread([&] { other = &gf_randomEngine(); }).join();
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, &gf_randomEngine());
}

TEST(Random, ShuffleKeepsTheEntries) {
  std::vector<std::string> one{"A320"};
  gf_shuffleIfRandom(one);
  EXPECT_EQ(one, std::vector<std::string>{"A320"});
  std::vector<std::string> list{"A", "B", "C", "D", "E", "F"};
  auto sorted = list;
  gf_shuffleIfRandom(list);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, sorted);
}

TEST(Random, WithRandomOffChoicesAreTheFirstAndDrawNothing) {
  RANDOM.set(false);
  std::mt19937 copy = gf_randomEngine();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gf_randomIndex(5), 0u);
  std::vector<std::string> list{"C", "B", "A"};
  gf_shuffleIfRandom(list);
  EXPECT_EQ(list, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(copy, gf_randomEngine()); // the engine did not advance
  RANDOM.set(true);
}
