// The registration-code files under libFuzzer: the program's AIG-regcodes file (enciphered
// as the build enciphers it) and two of the user's my_regcodes files, merged into the
// livery tables of a fixed scanned-liveries file. Every registration then leads to an
// installed title, and a live aircraft with that registration gets that very title.
#include "core/errors.h"
#include "core/refdata/dbase_tables.h"
#include "core/refdata/stream_cipher.h"
#include "core/settings/file_names.h"
#include "fuzz_support.h"
#include "liveries/livery_tables.h"
#include "liveries/matching.h"
#include "liveries/regcodes.h"
#include "liveries/traffic_hooks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::readReferenceDataInWorkFolder(fuzz_support::dataFolder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz_support::splitParts(data, size, 3);
  gf_clearLiveryTables();
  std::filesystem::remove_all(myRegcodesFolder);
  std::filesystem::remove_all(outputFolder);
  std::filesystem::create_directories(outputFolder);
  std::filesystem::copy_file(fuzz_support::dataFolder() / "LiveriesScanned.xml", liveriesScannedFile);
  fuzz_support::writeFile(aigRegcodesXmlFile, parts[0]);
  gf_streamEncrypt(aigRegcodesXmlFile, aigRegcodesEncFile);
  std::filesystem::remove(aigRegcodesXmlFile);
  fuzz_support::writeFile(myRegcodesFolder / "a.TXT", parts[1]);
  fuzz_support::writeFile(myRegcodesFolder / "b.txt", parts[2]);

  gf_processScannedLiveries();
  HVM_REQUIRE(!std::filesystem::exists(aigRegcodesXmlFile));
  for (const auto title : SpecialTitles) HVM_REQUIRE(gf_findLiveryTitle(title).data() == title.data());
  std::size_t matched = 0;
  for (const auto& [registration, title] : RegcodeMap) {
    HVM_REQUIRE(gf_findLiveryTitle(title).data() == title.data());
    if (++matched > 200) break;
    AircraftInfoData aircraft;
    aircraft.registration = registration;
    gf_matchLiveAcLivery(aircraft);
    HVM_REQUIRE(!registration.empty());
    if (!gf_isUncreatableTitle(title)) HVM_REQUIRE(aircraft.liveryTitle == title);
  }
  return 0;
}
