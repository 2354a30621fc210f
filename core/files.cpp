#include "core/files.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"

#include <algorithm>
#include <atomic>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <pugixml.hpp>

namespace fs = std::filesystem;

fs::path gf_pathFromText(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string gf_pathText(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

namespace {

thread_local FlushBatch* t_flushBatch = nullptr;

} // namespace

FlushBatch::Scope::Scope(FlushBatch& batch) : previous_(t_flushBatch) { t_flushBatch = &batch; }

FlushBatch::Scope::~Scope() { t_flushBatch = previous_; }

FlushBatch* gf_flushBatchOfThisThread() { return t_flushBatch; }

void FlushBatch::add(const fs::path& file) {
  std::lock_guard lock(mutex_);
  files_.push_back(file);
}

std::size_t FlushBatch::pending() {
  std::lock_guard lock(mutex_);
  return files_.size();
}

std::vector<fs::path> FlushBatch::take() {
  std::vector<fs::path> files;
  {
    std::lock_guard lock(mutex_);
    files.swap(files_);
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

void FlushBatch::clear() {
  std::lock_guard lock(mutex_);
  files_.clear();
}

fs::path gf_temporarySibling(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  auto name = target.filename();
  name += gf_pathFromText(fmt::format(".{}.tmp", counter++));
  return target.parent_path() / name;
}

// MinGW's copy_file refuses to overwrite ("File exists") even when asked to, so the copy
// goes beside the target and then replaces it.
void gf_copyFileOver(const fs::path& source, const fs::path& path) {
  const auto target = gf_writeTarget(path);
  if (!target)
    throw fs::filesystem_error("a link that cannot be written through", source, path,
                               std::make_error_code(std::errc::too_many_symbolic_link_levels));
  const auto temporary = gf_temporarySibling(*target);
  // A copy cut short by a crash leaves its file under the same name at the next start.
  std::error_code ignored;
  fs::remove(temporary, ignored);
  try {
    fs::copy_file(source, temporary);
  } catch (const fs::filesystem_error&) {
    // On a full disk a copy cut short would take yet more of the room left.
    fs::remove(temporary, ignored);
    throw;
  }
  if (!gf_replaceFile(temporary, *target)) {
    fs::remove(temporary, ignored);
    throw fs::filesystem_error("cannot replace file", source, *target, std::make_error_code(std::errc::io_error));
  }
}

bool gf_writeReplacing(const fs::path& path, std::ios::openmode mode, const std::function<void(std::ostream&)>& write) {
  const auto target = gf_writeTarget(path);
  if (!target) return false;
  const auto temporary = gf_temporarySibling(*target);
  bool written = false;
  {
    std::ofstream file(temporary, mode | std::ios::out | std::ios::trunc);
    if (!file) return false;
    write(file);
    file.close();
    written = !file.fail();
  }
  if (written) written = gf_replaceFile(temporary, *target);
  if (!written) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return written;
}

bool gf_writeBytesReplacing(const fs::path& target, std::string_view bytes) {
  return gf_writeReplacing(target, std::ios::binary, [&](std::ostream& file) {
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  });
}

bool gf_writeRemakeableFile(const fs::path& target, std::string_view bytes) {
  // A new file needs no name of its own beside it and no rename: two changes of the folder
  // fewer, for each of the thousand files of an airports scan.
  const auto made = gf_writeNewFile(target, bytes);
  if (made != NewFileWrite::exists) return made == NewFileWrite::written;
  return gf_writeBytesReplacing(target, bytes);
}

namespace {

// The document's text in memory first: one write to the file, rather than one through the
// stream for every piece of text the document is made of.
class TextWriter : public pugi::xml_writer {
public:
  explicit TextWriter(std::string& text) : text_(text) {}
  void write(const void* data, std::size_t size) override { text_.append(static_cast<const char*>(data), size); }

private:
  std::string& text_;
};

// Every level of an element is a tab more in front of its lines: content nested thousands
// deep, as a file may hold that the program keeps but never made, would grow with the square
// of its depth at every save. Nothing the program writes lies deeper than this.
constexpr int deepestIndented = 8;

bool lf_deeperThan(const pugi::xml_document& document, int levels) {
  int depth = 0;
  for (auto node = document.first_child(); node;) {
    if (depth > levels) return true;
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    while (!node.next_sibling() && depth > 0) {
      node = node.parent();
      --depth;
    }
    node = node.next_sibling();
  }
  return false;
}

} // namespace

std::string gf_xmlDocumentText(const pugi::xml_document& document) {
  std::string text;
  gf_appendXmlDocumentText(document, text);
  return text;
}

void gf_appendXmlDocumentText(const pugi::xml_document& document, std::string& text) {
  TextWriter writer(text);
  // A deep document is written without indentation, about as long as it was read.
  document.save(writer, "\t", lf_deeperThan(document, deepestIndented) ? pugi::format_raw : pugi::format_default);
}

void gf_appendXmlElementText(pugi::xml_node element, unsigned depth, std::string& text) {
  TextWriter writer(text);
  element.print(writer, "\t", pugi::format_default, pugi::encoding_auto, depth);
}

bool gf_writeXmlDocument(const pugi::xml_document& document, const fs::path& path) {
  return gf_writeBytesReplacing(path, gf_xmlDocumentText(document));
}

bool gf_saveXmlDocument(const pugi::xml_document& document, const fs::path& path) {
  const bool saved = gf_writeXmlDocument(document, path);
  if (saved)
    gf_log(fmt::format("'{}' saved", gf_pathText(path)));
  else
    gf_log(fmt::format("could not save to '{}'", gf_pathText(path)));
  return saved;
}

std::string gf_extractPathElement(std::string_view line) {
  if (line.size() < 6) return {};
  constexpr std::string_view open = "<Path>";
  constexpr std::string_view close = "</Path>";
  const auto start = line.find(open);
  const auto end = line.find(close);
  if (start == std::string_view::npos || end == std::string_view::npos) return {};
  const auto from = start + open.size();
  if (end < from) return {};
  return std::string(line.substr(from, end - from));
}

void gf_cleanFolder(const fs::path& folder) {
  gf_log(fmt::format("Cleaning folder: {}", gf_pathText(folder)));
  try {
    if (!fs::exists(folder) || !fs::is_directory(folder)) return;
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  } catch (const fs::filesystem_error& e) {
    throw hvm::UserErrorException(5, fmt::format("Filesystem error: {}", e.what()));
  } catch (const std::exception& e) {
    throw hvm::UserErrorException(5, e.what());
  }
}

std::int64_t gf_countFiles(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  std::int64_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (fs::is_regular_file(entry.status())) ++count;
  return count;
}

std::vector<std::string> gf_listXmlFiles(const fs::path& folder) {
  std::vector<std::string> stems;
  if (!fs::exists(folder)) return stems;
  stems.reserve(512);
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!fs::is_regular_file(entry.status())) continue;
    const auto& path = entry.path();
    const auto stem = gf_pathText(path.stem());
    if (gf_equalsUpperCase(".XML", gf_pathText(path.extension())) && stem.size() == 4) stems.push_back(stem);
  }
  return stems;
}

fs::path gf_freeNameBeside(const fs::path& first) {
  auto name = first;
  std::error_code unknown;
  // A name whose state cannot be learnt ends the search rather than looping for ever.
  for (int number = 2; fs::exists(fs::symlink_status(name, unknown)); ++number)
    name.replace_filename(first.stem().concat(fmt::format("-{}", number)).concat(first.extension().native()));
  return name;
}

namespace {

// A link is not moved aside: it would take the user's way to the file with it, and what is
// written next would be a file of its own. The file it names is copied aside instead; what
// is written next then goes through the link.
bool lf_moveAside(const fs::path& path, const fs::path& kept) {
  const auto target = gf_writeTarget(path);
  if (!target) return false;
  std::error_code unknown;
  if (fs::absolute(*target, unknown).lexically_normal() == fs::absolute(path, unknown).lexically_normal())
    return gf_replaceFile(path, kept);
  try {
    gf_copyFileOver(*target, kept);
    return true;
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

} // namespace

bool gf_keepDamagedFile(const fs::path& path, const fs::path& kept, std::string_view problem) {
  std::error_code ignored;
  if (fs::is_regular_file(path, ignored) && lf_moveAside(path, kept)) {
    gf_logWarning(
        fmt::format("'{}' could not be read ({}), kept as '{}'", gf_pathText(path), problem, gf_pathText(kept)));
    return true;
  }
  gf_logWarning(fmt::format("'{}' could not be read ({}) nor be kept as '{}'; it is left as it is", gf_pathText(path),
                            problem, gf_pathText(kept)));
  return false;
}

void gf_removeFile(const fs::path& path) {
  // A missing file is no error of the removal; a check of its own beforehand could throw on
  // a path the system refuses to look at.
  std::error_code error;
  if (!fs::remove(path, error) && error)
    gf_logWarning(fmt::format("Warning: could not remove {}, errorcode: {}", gf_pathText(path), error.message()));
}
