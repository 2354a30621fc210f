#pragma once
// A full disk, as far as this process's writes go: past the limit a write fails.
#include <csignal>
#include <sys/resource.h>

namespace testing_support {

// Lowers the size limit of the files this process writes; a write past it fails.
class SmallFileLimit {
public:
  explicit SmallFileLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit small = previous_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  SmallFileLimit(const SmallFileLimit&) = delete;
  SmallFileLimit& operator=(const SmallFileLimit&) = delete;
  ~SmallFileLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

} // namespace testing_support
