// aircraft.cfg and sim.cfg under libFuzzer, through both variants of the section reader (the
// ordinary one and the one of the IVAO model library). The first byte chooses the variant
// and the file's name; the rest is the file. The model and texture folders and the air
// files its lines name are made beside it, so that its sections can be complete. Every
// livery that comes out has an airline, a model and a title the simulator can create.
#include "core/refdata/dbase_tables.h"
#include "fuzz_support.h"
#include "liveries/cfg_file.h"
#include "liveries/fltsim_section.h"
#include "liveries/folder_walk.h"
#include "liveries/scan_reports.h"

#include <string>

namespace {

// A folder or file name the aircraft folder may hold.
bool lf_plainName(const std::string& name) {
  return !name.empty() && name.size() < 64 && name.find_first_of("/\\:\0", 0, 4) == std::string::npos && name != "." &&
         name != "..";
}

void lf_makeWhatTheLinesName(const std::filesystem::path& file) {
  const auto cfg = gf_readCfgFile(file);
  const auto folder = file.parent_path();
  // A section without model= or texture= uses the folder without suffix.
  std::filesystem::create_directories(folder / "model");
  std::filesystem::create_directories(folder / "texture");
  std::size_t made = 0;
  for (const auto line : cfg.lines) {
    if (made > 16) break;
    std::string value;
    if (gf_matchModel(line, value) && lf_plainName("model." + value)) {
      std::filesystem::create_directories(folder / ("model." + value));
      ++made;
    } else if (gf_matchTexture(line, value) && lf_plainName("texture." + value)) {
      std::filesystem::create_directories(folder / ("texture." + value));
      ++made;
    } else if (gf_matchSim(line, value) && lf_plainName(value + ".air")) {
      fuzz_support::writeFile(folder / (value + ".air"), "");
      ++made;
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::readReferenceDataInWorkFolder(fuzz_support::dataFolder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool ivao = data[0] & 1;
  // The IVAO library takes the model from its folder's name.
  const std::filesystem::path aircraft = ivao ? "SimObjects/IVAO_MTL/IVAO_B738w" : "SimObjects/Airplanes/B738";
  std::filesystem::remove_all("SimObjects");
  const auto file = aircraft / ((data[0] & 2) ? "sim.cfg" : "aircraft.cfg");
  fuzz_support::writeFile(file, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  lf_makeWhatTheLinesName(file);

  gf_resetScanReports();
  const auto liveries = ivao ? gf_searchIvaoLiveriesinFile(1, file) : gf_searchLiveriesinFile(1, file);
  for (const auto& livery : liveries) {
    HVM_REQUIRE(!livery.record.airl.empty() && !livery.record.type.empty());
    HVM_REQUIRE(!livery.record.title.empty() && livery.record.title.size() <= maxTitleBytes);
    HVM_REQUIRE(livery.record.atcid.size() <= 12);
  }
  return 0;
}
