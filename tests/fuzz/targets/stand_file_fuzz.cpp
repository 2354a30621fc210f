// The park airport's stand file and its learned file under libFuzzer (the input: the stand
// file, the separator line, the learned file), through the reader, the learned file's
// saving and the static parking (stand_files.h).
#include "stand_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  fuzz_support::setUpStandFiles(fuzz_support::dataFolder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz_support::splitParts(data, size, 2);
  fuzz_support::readStandFiles(parts[0], parts[1]);
  return 0;
}
