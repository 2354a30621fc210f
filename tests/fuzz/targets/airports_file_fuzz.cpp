// input/airports_p3d.xml under libFuzzer: whatever it holds, it is read or refused with a
// user error; a list that is read is sorted by code, every airport in it is found by its
// code and has a position on the earth.
#include "airports/airport_list.h"
#include "core/errors.h"
#include "core/settings/file_names.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gf_forgetAirports();
  fuzz_support::writeFile(inputFolder / airportsFileName, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    gf_readAirports(airportsFileName);
  } catch (const hvm::UserErrorException&) {
    HVM_REQUIRE(airportList.empty());
    return 0;
  }
  HVM_REQUIRE(!airportList.empty());
  HVM_REQUIRE(std::is_sorted(airportList.begin(), airportList.end(),
                             [](const AirportData& a, const AirportData& b) { return a.code < b.code; }));
  for (const auto& airport : airportList) {
    HVM_REQUIRE(gf_findAirport(airport.code) != nullptr && gf_findAirport(airport.code)->code == airport.code);
    HVM_REQUIRE(std::isfinite(airport.lat) && std::isfinite(airport.lon) && std::isfinite(airport.alt));
    HVM_REQUIRE(std::abs(airport.lat) <= 90 && std::abs(airport.lon) <= 180);
    HVM_REQUIRE(!gf_formatAirportCode(airport).empty());
  }
  return 0;
}
