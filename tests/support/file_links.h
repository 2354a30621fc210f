#pragma once
// Symbolic links to files, as users make them to keep a file in a synced folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// `link` made a symbolic link naming `target` as given (a relative target is taken from the
// link's folder) for the life of the object. Not made when this system cannot make one:
// Windows without the right to, or Wine, which makes none of its own; there the file
// system's own links stand in, which Wine follows as Windows follows its own, for a target
// that exists.
class FileLink {
public:
  FileLink(std::filesystem::path link, std::string_view target);
  FileLink(const FileLink&) = delete;
  FileLink& operator=(const FileLink&) = delete;
  ~FileLink();
  bool made() const { return made_; }

private:
  std::filesystem::path link_;
  bool made_ = false;
  bool systemLink_ = false; // made by the file system beneath Wine
};

} // namespace testing_support
