/*
 * Applies Windows' naming rules in portable code for the livery scan: configuration path texts are
 * parsed, joined and checked as Windows would, and names compare without case and without trailing
 * dots and blanks. FolderListing reads one folder once into a hash map whose hash and equality
 * both apply those rules, so a lookup under any spelling finds the entry. gf_entryKind answers
 * from that listing for a plain name and falls back to a status query for a name with separators.
 * gf_folderKey and gf_folderWithin turn folders into upper-case generic texts and compare them by
 * prefix at a separator.
 */
#include "liveries/windows_names.h"

#include "core/files.h"
#include "core/text.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A missing path, or one whose status could not be had, is none; every type except directory and
// regular file is other.
FolderListing::Kind lf_kindOf(const fs::file_status& status) {
  switch (status.type()) {
  case fs::file_type::directory:
    return FolderListing::Kind::directory;
  case fs::file_type::regular:
    return FolderListing::Kind::regular;
  case fs::file_type::not_found:
  case fs::file_type::none:
    return FolderListing::Kind::none;
  default:
    return FolderListing::Kind::other;
  }
}

bool lf_isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only an ASCII letter followed by a colon counts, e.g. "d:AI" but not "1:".
bool lf_hasDrive(std::string_view text) { return text.size() >= 2 && text[1] == ':' && lf_isDriveLetter(text[0]); }

} // namespace

fs::path gf_configPath(std::string_view text) {
  std::string generic(text);
  // On Windows backslashes already separate; elsewhere they would be taken as part of a name, so
  // they are turned into slashes first.
  if constexpr (fs::path::preferred_separator == '/') std::replace(generic.begin(), generic.end(), '\\', '/');
  return gf_pathFromText(generic);
}

bool gf_isAbsoluteConfigPath(std::string_view text) {
  if (text.empty()) return false;
  // A leading separator such as "\AI" counts as absolute, and so does a drive-relative "D:AI"; the
  // drive is checked as text because a POSIX path has no drives.
  if (gf_isPathSeparator(text.front())) return true;
  return lf_hasDrive(text) || gf_configPath(text).is_absolute();
}

namespace {

// "D:" or "\\host\share" at the start of the text; empty when it has neither.
std::string_view lf_rootName(std::string_view text) {
  if (lf_hasDrive(text)) return text.substr(0, 2);
  // A host root needs two separators and then a character that is not one: "\\host\share\AI" gives
  // "\\host\share", "\\host" gives all of it, and "\\\x" gives nothing.
  if (text.size() < 3 || !gf_isPathSeparator(text[0]) || !gf_isPathSeparator(text[1]) || gf_isPathSeparator(text[2]))
    return {};
  auto end = std::find_if(text.begin() + 2, text.end(), gf_isPathSeparator);
  // The second search skips past the host's name to the end of the share's name; with no separator
  // after the host, end stays at the end of the text.
  if (end != text.end()) end = std::find_if(end + 1, text.end(), gf_isPathSeparator);
  return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

char lf_upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

std::string gf_joinWindowsPath(std::string_view folder, std::string_view value) {
  // With no folder, the value stands as it is, whatever its form.
  if (folder.empty()) return std::string(value);
  const auto valueRoot = lf_rootName(value);
  const auto folderRoot = lf_rootName(folder);
  if (!valueRoot.empty()) {
    const bool sameDrive =
        lf_hasDrive(value) && lf_hasDrive(folder) && lf_upperLetter(value[0]) == lf_upperLetter(folder[0]);
    // "D:AI" below the folder when the folder is on D:; a drive with its root, or a host, stands alone.
    if (!sameDrive || (value.size() > 2 && gf_isPathSeparator(value[2]))) return std::string(value);
    // A same-drive "C:AI" below "C:\FS" loses its "C:" and becomes "C:\FS\AI"; a bare "C:" becomes
    // empty and yields the folder itself.
    value.remove_prefix(2);
  } else if (!value.empty() && gf_isPathSeparator(value.front())) {
    // Folder "C:\FS" with "\AI" gives "C:\AI"; a relative folder has no root, so the value comes
    // back alone.
    return std::string(folderRoot) + std::string(value);
  }
  std::string joined(folder);
  // No backslash is added after a folder that already ends in a separator or before an empty
  // value, so "C:\FS\" and "AI" give "C:\FS\AI".
  if (!value.empty() && !gf_isPathSeparator(joined.back())) joined += '\\';
  joined += value;
  return joined;
}

std::string gf_windowsNameKey(std::string_view name) {
  // A name made only of dots and blanks gives an empty key, so "..", " " and "" all compare equal.
  const auto end = name.find_last_not_of(". ");
  return gf_toUpper(end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1));
}

bool gf_sameWindowsName(std::string_view a, std::string_view b) { return gf_windowsNameKey(a) == gf_windowsNameKey(b); }

fs::path gf_aircraftFolderOf(const fs::path& file) { return file.parent_path(); }

bool gf_isInsideFolderName(std::string_view value) {
  if (value.empty()) return true;
  if (gf_isPathSeparator(value.front())) return false;
  // Any ':' or any "..", even inside a name such as "v1..2", makes the value count as leaving the
  // folder.
  return value.find(':') == std::string_view::npos && value.find("..") == std::string_view::npos;
}

std::string gf_folderKey(const fs::path& folder) {
  std::error_code error;
  auto absolute = fs::absolute(folder, error);
  // When the path cannot be made absolute, it is used as given, possibly still relative.
  if (error) absolute = folder;
  const auto generic = absolute.lexically_normal().generic_u8string();
  // generic_u8string yields char8_t text, hence the cast before the char-based upper-casing.
  auto text = gf_toUpper(std::string_view(reinterpret_cast<const char*>(generic.data()), generic.size()));
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool gf_folderWithin(std::string_view innerKey, std::string_view outerKey) {
  if (innerKey.size() < outerKey.size() || innerKey.substr(0, outerKey.size()) != outerKey) return false;
  // The prefix must end at a separator: "/A/B/C" lies within "/A/B" but "/A/BC" does not. An outer
  // key that ends in '/' is the root, so anything that starts with it is within.
  return innerKey.size() == outerKey.size() || innerKey[outerKey.size()] == '/' || outerKey.ends_with('/');
}

FolderListing::Kind gf_entryKind(const fs::directory_entry& entry) {
  // The listing's own idea of the entry's type costs no status query unless it is a link.
  std::error_code error;
  if (entry.is_directory(error)) return FolderListing::Kind::directory;
  if (error)
    return error == std::errc::no_such_file_or_directory ? FolderListing::Kind::none : FolderListing::Kind::other;
  if (entry.is_regular_file(error)) return FolderListing::Kind::regular;
  return entry.exists(error) ? FolderListing::Kind::other : FolderListing::Kind::none;
}

FolderListing::FolderListing(const fs::path& folder) {
  std::error_code error;
  // An error opening or advancing the iterator ends the loop and keeps the entries read so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) add(*it);
}

void FolderListing::add(const fs::directory_entry& entry) {
  add(gf_pathText(entry.path().filename()), gf_entryKind(entry));
}

// emplace keeps the first entry when a second name maps to the same key, e.g. "Foo" and "FOO" on a
// case-sensitive file system.
void FolderListing::add(std::string_view name, Kind kind) { entries_.emplace(std::string(name), kind); }

namespace {

std::string_view lf_significant(std::string_view name) {
  const auto end = name.find_last_not_of(". ");
  return end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
}

char lf_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

std::size_t FolderListing::NameHash::operator()(std::string_view name) const {
  std::size_t hash = 14695981039346656037ull;
  // Only the significant part, upper-cased, is hashed, exactly what NameEqual compares, so names
  // equal under Windows' rules always land in the same bucket.
  for (const char c : lf_significant(name)) hash = (hash ^ static_cast<unsigned char>(lf_upper(c))) * 1099511628211ull;
  return hash;
}

bool FolderListing::NameEqual::operator()(std::string_view a, std::string_view b) const {
  a = lf_significant(a);
  b = lf_significant(b);
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lf_upper(x) == lf_upper(y); });
}

FolderListing::Kind FolderListing::kindOf(std::string_view name) const {
  // Both functors are transparent, so the string_view is looked up without building a std::string.
  const auto found = entries_.find(name);
  return found == entries_.end() ? Kind::none : found->second;
}

FolderListing::Kind gf_entryKind(const FolderListing& listing, const fs::path& folder, std::string_view name) {
  // A name without separators is one entry of the listed folder and costs no file system call.
  if (std::none_of(name.begin(), name.end(), gf_isPathSeparator)) return listing.kindOf(name);
  // The name comes from a file written by hand: one the file system cannot look up (too
  // long, characters it refuses) names nothing usable, and costs the section that wrote it,
  // not the other sections of its file.
  std::error_code error;
  const auto status = fs::status(folder / gf_configPath(name), error);
  // A missing path is none, like any other absent entry; any other failure is other, so callers
  // can tell it from a missing file.
  if (error && status.type() != fs::file_type::not_found) return FolderListing::Kind::other;
  return lf_kindOf(status);
}
