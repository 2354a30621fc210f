#include "support/file_links.h"

#include <system_error>

namespace testing_support {

bool makeFileLink(const std::filesystem::path& link, std::string_view target) {
  std::error_code error;
  std::filesystem::create_symlink(std::filesystem::path(target), link, error);
  return !error;
}

} // namespace testing_support
