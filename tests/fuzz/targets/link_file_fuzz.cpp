// A link file of airports/my_thirdparty and the publisher name of a stand file under
// libFuzzer: the link's target is located as the reader locates stand files, and the
// learned file of whatever it names lies below airports/learned, never in place of the
// stand file itself. Input: the link file, the separator line, the publisher's name.
#include "airports/airport_files.h"
#include "core/settings/file_names.h"
#include "fuzz_support.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  // A local stand file the search finds when the link gives none, so it never asks the archive.
  fuzz_support::writeFile(myOrbxFolder / "EHAM.xml", "<parkpositions/>");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz_support::splitParts(data, size, 2);
  const auto link = myThirdpartyFolder / "EHAM.txt";
  fuzz_support::writeFile(link, parts[0]);
  const std::string publisher(parts[1]);

  const auto target = gf_readLinkFile(link);
  const auto name = gf_findAirportFile("EHAM");
  if (target) {
    HVM_REQUIRE(name == *target);
    HVM_REQUIRE(name.ends_with(".xml"));
  }
  HVM_REQUIRE(!name.empty());

  const auto folderName = gf_publisherFolderName(publisher);
  HVM_REQUIRE(folderName.size() <= 64);
  HVM_REQUIRE(folderName.find_first_of("/\\:") == std::string::npos);

  const auto learned = gf_learnedFilePath(name, publisher);
  if (learned.empty()) return 0;
  const auto normal = learned.lexically_normal();
  HVM_REQUIRE(std::none_of(normal.begin(), normal.end(), [](const auto& part) { return part == ".."; }));
  HVM_REQUIRE(std::mismatch(learnedFolder.begin(), learnedFolder.end(), normal.begin(), normal.end()).first ==
              learnedFolder.end());
  HVM_REQUIRE(normal != gf_localAirportPath(name).lexically_normal());
  return 0;
}
