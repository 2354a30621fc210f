// scenery.cfg and scenery_add-ons.xml under libFuzzer (the input: scenery.cfg, the
// separator line, scenery_add-ons.xml): whatever they hold, the add-on airport scan's list
// of scenery folders is read from them without a crash, and holds no empty folder and
// nothing of the simulator's stock scenery folder.
#include "airports/scenery_lists.h"
#include "core/files.h"
#include "fuzz_support.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  std::filesystem::create_directories("P3D/Scenery");
  std::filesystem::create_directories("config");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz_support::splitParts(data, size, 2);
  fuzz_support::writeFile("config/scenery.cfg", parts[0]);
  fuzz_support::writeFile("config/scenery_add-ons.xml", parts[1]);
  const auto install = std::filesystem::current_path() / "P3D";
  std::vector<std::string> folders;
  lf_readSceneryCfgAreas(folders, "config", install, install / "Scenery");
  lf_readSceneryAddOnsXml(folders, "config");
  for (const auto& folder : folders) {
    HVM_REQUIRE(!folder.empty());
    const auto path = gf_pathFromText(folder);
    HVM_REQUIRE(path.lexically_normal() != (install / "Scenery").lexically_normal());
  }
  return 0;
}
