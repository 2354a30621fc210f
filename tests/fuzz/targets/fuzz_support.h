#pragma once
// What the fuzzers share: a working folder of their own (the program reads and writes its
// files relative to it), the fuzzer's bytes cut into the files of one input, and a check
// that stops the run with the broken property in the report.
#include "core/random.h"
#include "core/refdata/dbase_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#define HVM_REQUIRE(condition)                                                                                         \
  do {                                                                                                                 \
    if (!(condition)) {                                                                                                \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);                            \
      std::abort();                                                                                                    \
    }                                                                                                                  \
  } while (false)

namespace fuzz_support {

// The fuzzer's working folder for its life, removed at its end; the inputs' files are named
// relative to it. The program sees its absolute name (it compares and upper-cases folder
// names), and with it what a run does: a random name gives each run of the same inputs other
// coverage. The suite's run names one in HVM_FUZZ_FOLDER, the same on every machine, and
// holds a lock beside it for its life, so that another checkout's run of the same fuzzer
// waits instead of sharing it; without it, a fresh folder of a random name below the system's
// temporary folder.
class WorkFolder {
public:
  WorkFolder() {
    if (const char* fixed = std::getenv("HVM_FUZZ_FOLDER"); fixed != nullptr && *fixed != '\0') {
      path_ = fixed;
      lock_ = open((path_.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
      if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) std::abort();
      // What a run that crashed left there.
      std::filesystem::remove_all(path_);
      std::filesystem::create_directories(path_);
    } else {
      std::string pattern = (std::filesystem::temp_directory_path() / "hvm-fuzz-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      path_ = pattern;
    }
    std::filesystem::current_path(path_);
  }
  ~WorkFolder() {
    std::error_code ignored;
    std::filesystem::current_path(path_.parent_path(), ignored);
    std::filesystem::remove_all(path_, ignored);
    if (lock_ >= 0) close(lock_);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
  int lock_ = -1;
};

// The fixed files the fuzzers read beside their inputs, as the seed maker made them: the
// folder named in HVM_FUZZ_DATA. The fuzzers hold no folder of the checkout, whose name
// would move what they keep in memory, and with it the inputs they make.
inline std::filesystem::path dataFolder() {
  const char* folder = std::getenv("HVM_FUZZ_DATA");
  if (folder == nullptr || *folder == '\0') {
    std::fprintf(stderr, "HVM_FUZZ_DATA names no folder of the fuzzers' data\n");
    std::abort();
  }
  return folder;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program draws some of its choices (a livery among several, a stand, a pitch) from an
// engine seeded at random. Each input of a fuzzer that reaches them starts from one seed:
// the same input takes the same way whatever ran before it, alone too, as a find is run again.
inline void sameDraws() { gf_randomEngine().seed(1); }

// The line that separates the files of one input; the seed maker joins files with it.
inline constexpr std::string_view partSeparator = "\n--8<--\n";

// The input cut at the separators into exactly `count` files (missing ones empty, the last
// one taking the rest).
inline std::vector<std::string_view> splitParts(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const auto at = rest.find(partSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + partSeparator.size());
  }
  parts.push_back(rest);
  parts.resize(count);
  return parts;
}

} // namespace fuzz_support

namespace fuzz_support {

// The program's enciphered reference data, as the build made it, in the working folder's
// input folder.
inline void copyReferenceData(const std::filesystem::path& from) {
  std::filesystem::create_directories("input");
  for (const char* name : {"dbase.enc", "AIG-regcodes.enc"})
    std::filesystem::copy_file(from / name, std::filesystem::path("input") / name,
                               std::filesystem::copy_options::overwrite_existing);
}

// For the fuzzers of what matching reads: a working folder of its own for the whole run,
// with the reference data copied from `from` and read once.
inline void readReferenceDataInWorkFolder(const std::filesystem::path& from) {
  static WorkFolder folder;
  copyReferenceData(from);
  gf_readDbase();
}

} // namespace fuzz_support
