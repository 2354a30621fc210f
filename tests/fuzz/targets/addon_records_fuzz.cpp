// The simulator's records of its add-ons under libFuzzer: add-ons.cfg, the add-on.xml of
// the package it names ("Package" beside it) and simobjects.cfg, joined by separator
// lines. Whatever they hold, the automatic livery scan's list of folders is read from them,
// and every folder in it has the key by which the scan tells folders apart.
#include "core/settings/parameters.h"
#include "fuzz_support.h"
#include "liveries/addon_packages.h"
#include "liveries/windows_names.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  gf_setAddOnRecords(AddOnRecords{folder.path() / "add-ons.cfg", folder.path() / "simobjects.cfg"});
  SIM_INSTALL_PATH.set((folder.path() / "P3D").string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz_support::splitParts(data, size, 3);
  fuzz_support::writeFile("add-ons.cfg", parts[0]);
  fuzz_support::writeFile("Package/add-on.xml", parts[1]);
  fuzz_support::writeFile("simobjects.cfg", parts[2]);
  std::vector<std::string> folders;
  gf_readP3DAddOnsAircraft(folders);
  try {
    gf_readSimObjectsCfg(folders);
  } catch (const std::filesystem::filesystem_error&) {}
  for (const auto& folder : folders) {
    HVM_REQUIRE(!folder.empty());
    HVM_REQUIRE(!gf_folderKey(gf_configPath(folder)).empty());
  }
  return 0;
}
