// scenery.cfg and scenery_add-ons.xml under libFuzzer (the input: scenery.cfg, the
// separator line, scenery_add-ons.xml): whatever they hold, the add-on airport scan's list
// of scenery folders is read from them without a crash, and holds no empty folder and
// nothing of the simulator's stock scenery folder. Each folder of the list then goes where
// the scan takes it: made a path and checked as a folder to search, which raises no error
// but the file system's.
#include "airports/addon_scan.h"
#include "airports/scenery_lists.h"
#include "airports/scenery_paths.h"
#include "core/files.h"
#include "fuzz_support.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The path the checks look at: inside the work folder as it stands, anything else (another
// absolute path, a way up through "..") moved below the work folder's "elsewhere", so that
// they never look at the machine's own folders.
fs::path lf_keptInside(const fs::path& path, const fs::path& work) {
  const auto normal = (work / path).lexically_normal();
  if (std::mismatch(work.begin(), work.end(), normal.begin(), normal.end()).first == work.end()) return normal;
  return (work / "elsewhere" / normal.relative_path()).lexically_normal();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  fs::create_directories("P3D/Scenery/World");
  fs::create_directories("P3D/Addon Scenery/scenery");
  fs::create_directories("elsewhere");
  fs::create_directories("config");
  fuzz_support::writeFile("P3D/Addon Scenery/readme.txt", "no folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz_support::splitParts(data, size, 2);
  fuzz_support::writeFile("config/scenery.cfg", parts[0]);
  fuzz_support::writeFile("config/scenery_add-ons.xml", parts[1]);
  const auto work = fs::current_path();
  const auto install = work / "P3D";
  const auto stock = install / "Scenery";
  std::vector<std::string> folders;
  lf_readSceneryCfgAreas(folders, "config", install, stock);
  lf_readSceneryAddOnsXml(folders, "config");
  for (const auto& folder : folders) {
    HVM_REQUIRE(!folder.empty());
    const auto path = gf_pathFromConfigText(folder);
    HVM_REQUIRE(path.lexically_normal() != stock.lexically_normal());
    const auto looked = lf_keptInside(path, work);
    try {
      gf_isFolderToSearch(folder, looked, stock);
    } catch (const fs::filesystem_error&) {
      // A folder whose status cannot be read (a name too long, say): the scan ends with it.
    }
  }
  return 0;
}
