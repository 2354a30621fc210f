#pragma once
// RealTraffic is found on this PC by its program file in the application-data folder, which
// the whole machine shares: a demo may have left one there, another run may have none. A test
// that looks for RealTraffic makes it installed or not for its length, and leaves the folder
// as it found it: a file it made goes, a file it kept aside comes back.
#include "core/settings/file_names.h"
#include "core/shell/appdata.h"
#include "support/test_support.h"

#include <filesystem>
#include <system_error>

namespace testing_support {

class RealTrafficOnThisPc {
public:
  explicit RealTrafficOnThisPc(bool installed) {
    const auto folder = gf_getAppDataPath();
    if (folder.empty()) return;
    file_ = folder / insideSystemsFolder / "RealTraffic.jar";
    aside_ = file_;
    aside_ += ".kept-by-test";
    const bool there = std::filesystem::exists(file_);
    if (installed && !there) {
      std::filesystem::create_directories(file_.parent_path());
      testing_support::writeFile(file_, "jar");
      made_ = true;
    } else if (!installed && there) {
      std::filesystem::rename(file_, aside_);
      keptAside_ = true;
    }
  }
  RealTrafficOnThisPc(const RealTrafficOnThisPc&) = delete;
  RealTrafficOnThisPc& operator=(const RealTrafficOnThisPc&) = delete;
  ~RealTrafficOnThisPc() {
    std::error_code ignored;
    if (made_) std::filesystem::remove(file_, ignored);
    if (keptAside_) std::filesystem::rename(aside_, file_, ignored);
  }

private:
  std::filesystem::path file_;
  std::filesystem::path aside_;
  bool made_ = false;
  bool keptAside_ = false;
};

} // namespace testing_support
