#pragma once
// Symbolic links to files, as users make them to keep a file in a synced folder.
#include <filesystem>
#include <string_view>

namespace testing_support {

// Makes `link` a symbolic link naming `target` as given (a relative target is taken from the
// link's folder). False when this system cannot make one: Windows without the right to, or
// Wine, which makes none of its own (there the file system's links stand in, which Wine
// follows as Windows follows its own).
bool makeFileLink(const std::filesystem::path& link, std::string_view target);

} // namespace testing_support
