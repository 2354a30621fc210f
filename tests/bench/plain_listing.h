#pragma once
// The plainest listing of a folder, the floor under the scans' own: the system's directory
// calls, each entry with the kind the listing gives, no path objects and no status query
// unless the file system leaves the kind out. With whole_file.h the floors of the scans
// are made of these.
#include <cstddef>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace bench_files {

enum class EntryKind { directory, regular, other };

// Calls visit(name, kind) for every entry of the folder but "." and "..". A link counts as
// other, as the scans do not follow a link to a folder. False when the folder cannot be read.
template <class Visit> bool forEachEntry(const std::string& folder, Visit&& visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    auto kind = entry->d_type == DT_DIR   ? EntryKind::directory
                : entry->d_type == DT_REG ? EntryKind::regular
                                          : EntryKind::other;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat status {};
      const auto path = folder + '/' + std::string(name);
      if (::lstat(path.c_str(), &status) == 0)
        kind = S_ISDIR(status.st_mode)   ? EntryKind::directory
               : S_ISREG(status.st_mode) ? EntryKind::regular
                                         : EntryKind::other;
    }
    visit(name, kind);
  }
  ::closedir(dir);
  return true;
}

} // namespace bench_files
