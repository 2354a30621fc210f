/*
 * Makes the symbolic link with std::filesystem, records whether that succeeded, and removes the
 * link on destruction only when made.
 */
#include "support/file_links.h"

#include <system_error>

namespace testing_support {

FileLink::FileLink(std::filesystem::path link, std::string_view target) : link_(std::move(link)) {
  std::error_code error;
  std::filesystem::create_symlink(std::filesystem::path(target), link_, error);
  made_ = !error;
}

FileLink::~FileLink() {
  std::error_code ignored;
  if (made_) std::filesystem::remove(link_, ignored);
}

} // namespace testing_support
