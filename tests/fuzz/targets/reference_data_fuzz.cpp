// The enciphered reference data under libFuzzer. The first byte chooses what the rest is:
// even, the plain dbase.xml, enciphered here as the build does it; odd, the bytes of
// dbase.enc themselves. Whatever they are, the read fills the tables or leaves them as they
// were, no plain file stays behind, and every question asked of the tables is answered.
#include "airports/bgl_scan_report.h"
#include "airports/publishers.h"
#include "core/errors.h"
#include "core/refdata/dbase_tables.h"
#include "core/refdata/lookups.h"
#include "core/refdata/stream_cipher.h"
#include "core/settings/file_names.h"
#include "fuzz_support.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

auto lf_fingerprint() {
  const auto& t = dbaseTables;
  return std::make_tuple(t.aircraftTypes.size(), t.similarGroups.size(), t.icaoAirlines.size(), t.publishers.size(),
                         t.halfSpans.size(), t.typeFixes.size(), t.thirdParties.size(), t.registrations.size(),
                         t.maxHalfSpanNm);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  std::filesystem::create_directories(inputFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    fuzz_support::writeFile(dbaseXmlFile, bytes);
    gf_streamEncrypt(dbaseXmlFile, dbaseFile);
    std::filesystem::remove(dbaseXmlFile);
  } else {
    fuzz_support::writeFile(dbaseFile, bytes);
  }
  const auto before = lf_fingerprint();
  try {
    gf_readDbase();
  } catch (const hvm::UserErrorException&) {
    HVM_REQUIRE(lf_fingerprint() == before);
  } catch (const std::runtime_error&) {
    HVM_REQUIRE(lf_fingerprint() == before);
  }
  HVM_REQUIRE(!std::filesystem::exists(dbaseXmlFile));

  // What the program asks of the tables.
  std::size_t asked = 0;
  for (const auto& type : dbaseTables.aircraftTypes) {
    if (++asked > 200) break;
    gf_aircraftCategory(type);
    HVM_REQUIRE(std::isfinite(gf_halfWingspanNm(type)) && gf_halfWingspanNm(type) >= 0);
  }
  asked = 0;
  for (const auto& [registration, record] : dbaseTables.registrations) {
    if (++asked > 200) break;
    HVM_REQUIRE(registration.empty() || gf_lookupRegistration(registration).has_value());
    gf_findRegistrationInText("flight " + registration + " to EHAM");
  }
  for (const auto& group : dbaseTables.publishers)
    for (const auto& alias : group) gf_publisherFromFileName("D:/Scenery/" + alias + "/scenery/APX.bgl");
  for (const auto& party : dbaseTables.thirdParties)
    for (const auto& entry : party.arpts) {
      ThirdPartyKey key{party.pub, entry.substr(0, 4)};
      HVM_REQUIRE(gf_matchThirdPartyEntry(key, entry));
    }
  gf_takeScanReport();
  return 0;
}
