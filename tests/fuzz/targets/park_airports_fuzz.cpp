// my_park_airports.txt under libFuzzer, with the world's airports of input/airports_p3d.xml:
// whatever the file holds, the list is read, and the first park airport written back
// into the file is read again from it.
#include "airports/airport_list.h"
#include "core/settings/file_names.h"
#include "fuzz_support.h"
#include "traffic/parking/park_airports.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  std::filesystem::create_directories(inputFolder);
  std::filesystem::copy_file(fuzz_support::dataFolder() / airportsFileName, inputFolder / airportsFileName);
  gf_readAirports(airportsFileName);
  std::filesystem::create_directories(myThirdpartyFolder);
  fuzz_support::writeFile(myThirdpartyFolder / "KSFO.xml", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::writeFile(myParkAirportsFile, std::string_view(reinterpret_cast<const char*>(data), size));
  lf_readMyParkAirports();
  for (const auto& entry : parkAirportList) HVM_REQUIRE(gf_findAirport(entry.code) != nullptr);
  if (parkAirportList.empty()) return 0;

  const auto first = parkAirportList.front();
  gf_addMyParkAirport();
  lf_readMyParkAirports();
  HVM_REQUIRE(std::any_of(parkAirportList.begin(), parkAirportList.end(),
                          [&](const ParkAirportData& entry) { return entry.code == first.code; }));
  return 0;
}
