// A learned file under libFuzzer, beside KLAX's stock file as the stand-in archive makes it
// from the real parking positions: read, saved and read again, the learned file gives the
// stands of the first read, and the static parking uses them (stand_files.h).
#include "stand_files.h"

namespace {

std::string stockFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  fuzz_support::setUpStandFiles(fuzz_support::dataFolder());
  stockFile = fuzz_support::readFile(fuzz_support::dataFolder() / "KLAX.xml");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::readStandFiles(stockFile, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
