#pragma once
// Files and folders shared by several subsystems. Paths are held as std::filesystem
// paths; their texts are UTF-8 on every platform.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ios>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

std::filesystem::path gf_pathFromText(std::string_view utf8);
std::string gf_pathText(const std::filesystem::path& path);

// The document's text as it is saved: a tab for each level, a line for each element. A
// document nested deeper than any the program makes is saved without indentation, so that it
// stays about as long as it was read.
std::string gf_xmlDocumentText(const pugi::xml_document& document);
// The same appended to `text`, which keeps what it holds and the memory it has.
void gf_appendXmlDocumentText(const pugi::xml_document& document, std::string& text);
// An element's text as the document prints it `depth` levels below its top, appended to `text`.
void gf_appendXmlElementText(pugi::xml_node element, unsigned depth, std::string& text);
// Writes the document next to the path and replaces the old file in one step, so an
// interrupted save never leaves a half-written file. Logs "'{}' saved" or "could not save to '{}'".
bool gf_saveXmlDocument(const pugi::xml_document& document, const std::filesystem::path& path);
// The same without the log line.
bool gf_writeXmlDocument(const pugi::xml_document& document, const std::filesystem::path& path);
// Writes through `write` into a file beside the target (opened with `mode` added to
// out|trunc), then replaces the target in one step: a failed or interrupted write leaves
// the old file whole. A target that is a link is written through (gf_writeTarget). True
// only when all was written and the target replaced.
bool gf_writeReplacing(const std::filesystem::path& target, std::ios::openmode mode,
                       const std::function<void(std::ostream&)>& write);
// The same for a file of these bytes.
bool gf_writeBytesReplacing(const std::filesystem::path& target, std::string_view bytes);
// Writes a file the program can make again. A file new to its folder is written in place:
// a crash may leave it half written, so the caller must know it for its own before it
// writes, and must make it again before anything reads it. A file that exists is written
// beside and replaced, so what was there stays whole until the new one is. Flushed as
// gf_replaceFile flushes.
bool gf_writeRemakeableFile(const std::filesystem::path& target, std::string_view bytes);
enum class NewFileWrite { written, exists, failed };
// Creates the target with the bytes, unless a file or folder of that name exists. A write
// that fails removes the file again.
NewFileWrite gf_writeNewFile(const std::filesystem::path& target, std::string_view bytes);
// Where a write beside and replace of `path` is to go: the path itself, or, when it is a
// symbolic link (users keep files in a synced folder and link to them), the file the link
// names, followed through a chain of links, each relative one from its own folder. The link
// then stays a link and the file it names takes the new content. A link that names a file
// not made yet names where it is made, when that folder exists. None, said in the log, when
// no file can be written without replacing the link: a loop of links, a link into a folder
// that is not there, a link that cannot be read.
std::optional<std::filesystem::path> gf_writeTarget(const std::filesystem::path& path);
// Replaces target by source in one step (the old target stays when it fails). The new
// content reaches the disk before the name points at it, unless a FlushBatch is in force on
// the calling thread: then the batch takes the flush over.
bool gf_replaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Files that can be made again (the add-on airport scan's stand and link files) need not
// reach the disk one by one, two waits for the disk each. While a Scope of a batch lives on
// a thread, the files that thread replaces are still replaced in one step, so a crash of the
// program never leaves half of what was there, but their flush is left to the batch, as is
// that of the files it writes new with gf_writeRemakeableFile, and flush()
// brings all of them to the disk at once. Until it has, a power cut may cost a file of the
// batch: call it before anything records those files as done. Any thread may add.
class FlushBatch {
public:
  class Scope {
  public:
    explicit Scope(FlushBatch& batch);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

  private:
    FlushBatch* previous_;
  };

  void add(const std::filesystem::path& file);
  std::size_t pending();
  // Flushes and forgets every file added; a file removed since is passed by. False when
  // the disk reported a failure.
  bool flush();
  // Forgets the files without flushing them.
  void clear();

private:
  // The files added, each once (a file replaced twice is flushed once), and forgets them.
  std::vector<std::filesystem::path> take();

  std::mutex mutex_;
  std::vector<std::filesystem::path> files_;
};
// The batch in force on this thread, or none.
FlushBatch* gf_flushBatchOfThisThread();
// Copies source over target (created or replaced in one step, through a link as
// gf_writeTarget finds its file); throws filesystem_error.
void gf_copyFileOver(const std::filesystem::path& source, const std::filesystem::path& target);
// A file name beside the target for writing before the replace, unique per call.
std::filesystem::path gf_temporarySibling(const std::filesystem::path& target);

std::string gf_extractPathElement(std::string_view line);
void gf_cleanFolder(const std::filesystem::path& folder);
std::int64_t gf_countFiles(const std::filesystem::path& folder);
std::vector<std::string> gf_listXmlFiles(const std::filesystem::path& folder);
// `first` when nothing holds that name, else the first free one of `first` with "-2", "-3",
// ... before its extension (EHAM0.xml, EHAM0-2.xml, EHAM0-3.xml): a copy kept under it
// takes the place of no copy kept before, nor of anything else.
std::filesystem::path gf_freeNameBeside(const std::filesystem::path& first);
// A file that does not read may still hold what the user wrote: it goes aside under `kept`
// before a new one takes its place, with a warning (a link stays, and a copy of the file it
// names goes aside). False, with a warning, when it cannot go
// aside: nothing is then to be written over it.
bool gf_keepDamagedFile(const std::filesystem::path& path, const std::filesystem::path& kept, std::string_view problem);
// Removes the file when it exists; a failed removal is logged, not thrown.
void gf_removeFile(const std::filesystem::path& path);
