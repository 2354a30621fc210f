/*
 * Collects the folders of active add-on scenery from the simulator's two configuration files and
 * appends each to the caller's list as UTF-8 path text. scenery.cfg is parsed line by line into
 * [Area.N] sections. Those sections are sorted by layer and filtered twice for stock scenery: once
 * by folder name and once by whether the folder lies inside the stock folder. scenery_add-ons.xml
 * is parsed with pugixml, and a document that fails to parse is read again line by line for its
 * Path elements. Both readers pass folder text through lf_folderText, which drops and reports text
 * that names no file.
 */
#include "airports/scenery_lists.h"

#include "airports/bgl_scan_report.h"
#include "airports/scenery_paths.h"
#include "core/file_text_paths.h"
#include "core/files.h"
#include "core/foreign_xml.h"
#include "core/log.h"
#include "core/readable_text.h"
#include "core/text.h"
#include "core/text_files.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>
#include <pugixml.hpp>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The simulator's own areas, written as it writes them: an add-on folder such as "Asia" or
// "base" is no stock area.
constexpr std::string_view stockAreaNames[] = {
    "Cities", "CITIES", "cities", "World", "BASE", "0006", "0007", "0103",   "0106",      "0107", "0206", "0207",
    "0307",   "0407",   "0505",   "0506",  "0507", "0606", "0607", "0706",   "0707",      "0805", "0806", "0807",
    "0900",   "0906",   "0907",   "1000",  "1006", "1007", "1100", "1102",   "1107",      "AFRI", "ASIA", "AUST",
    "EURE",   "EURW",   "NAMC",   "NAME",  "NAMW", "OCEN", "SAME", "Global", "Bathymetry"};

// With equal lengths, one text containing the other without letter case means the two are equal
// ignoring case.
bool lf_equalsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && gf_containsNoCase(a, b); }

// "[Area.001]": the header of one scenery area; any other "[...]" line starts a section
// that is no area.
std::optional<std::int64_t> lf_areaNumber(std::string_view line) {
  // Example: "[Area.001]" gives 1. "[Area.]" is too short to hold a digit, and "[Area.1x]" fails
  // because from_chars stops before the closing bracket.
  constexpr std::string_view prefix = "[Area.";
  if (line.size() < prefix.size() + 2 || line.back() != ']' || !lf_equalsNoCase(line.substr(0, prefix.size()), prefix))
    return std::nullopt;
  const auto digits = line.substr(prefix.size(), line.size() - prefix.size() - 1);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// One [Area.N] section as read: its layer for sorting, active only after Active=TRUE (a section
// without that key stays inactive), and its Local folders in file order.
struct Area {
  std::int64_t layer = 0;
  bool active = false;
  std::vector<std::string> locals;
};

// "Key=Value" with the key compared without letter case.
std::optional<std::string> lf_keyValue(std::string_view line, std::string_view key) {
  // Only the first '=' splits, so "Local=a=b" yields "a=b". Example: " layer = 12 " matches key
  // Layer with value "12".
  const auto equals = line.find('=');
  if (equals == std::string_view::npos || !lf_equalsNoCase(gf_trim(line.substr(0, equals)), key)) return std::nullopt;
  return gf_trim(line.substr(equals + 1));
}

// The text of a <Path> element as the XML parser would give it: the five predefined
// entities resolved, any other '&' kept.
std::string lf_unescapeXmlText(std::string_view text) {
  constexpr std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string plain;
  plain.reserve(text.size());
  // A single pass, so "&amp;lt;" becomes "&lt;", not "<". A numeric reference such as "&#38;" is
  // copied unchanged.
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : entities) {
        if (text.substr(i, entity.size()) == entity) {
          plain += c;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) plain += text[i++];
  }
  return plain;
}

// A folder named in a file, as the UTF-8 text of its path; nothing, with a line in the
// scan's report and the log, when its text names no file.
std::optional<std::string> lf_folderText(const fs::path& file, std::string_view entry, TextEncoding encoding) {
  // The entry is converted in the file's own encoding; a PathTextError skips this one folder
  // instead of ending the whole read.
  try {
    return gf_fileTextToPathText(entry, encoding);
  } catch (const PathTextError& e) {
    const auto line = fmt::format("{}: the folder {} is skipped, its text {}", gf_pathText(file),
                                  gf_readableText(entry, encoding), e.what());
    gf_addScanReportLine("===> " + line);
    gf_logWarning(line);
    return std::nullopt;
  }
}

// A document the parser refuses (an add-on installer wrote a bare '&', or the file was cut
// short) still names its folders: each line's <Path>...</Path> is taken as it stands.
std::vector<std::string> lf_pathsOfDamagedDocument(const fs::path& file, TextEncoding& encoding) {
  std::vector<std::string> lines;
  lines.reserve(4048);
  std::vector<std::string> paths;
  // The read sets encoding and hands it back, so the caller converts these paths in the same
  // encoding. A file that cannot be read yields no paths.
  if (!gf_readExtTextFileToStringVector(file, lines, encoding)) return paths;
  for (const auto& line : lines) {
    // Lines without a Path element give empty text and are dropped.
    const auto text = gf_trim(lf_unescapeXmlText(gf_extractPathElement(line)));
    if (!text.empty()) paths.push_back(text);
  }
  return paths;
}

} // namespace

fs::path gf_sceneryConfigFolder(std::string_view majorVersion) {
  // The program data folder is on the system drive, which need not be C:.
  const char* programData = std::getenv("PROGRAMDATA");
  // An unset or empty PROGRAMDATA falls back to the usual location. Example: majorVersion "5" ends
  // the path in a folder named "... v5".
  const fs::path root = programData != nullptr && *programData != '\0' ? gf_pathFromText(programData)
                                                                       : gf_pathFromConfigText("C:\\ProgramData");
  return root / "Lockheed Martin" / gf_pathFromText(fmt::format("Prepar3D v{}", majorVersion));
}

bool lf_isStockAreaLine(std::string_view localValue) {
  std::size_t start = 0;
  // Splits on both slash kinds and tests each trimmed component with letter case:
  // "Scenery\World\scenery" matches at World, while "Addons\world" matches nothing. Running until
  // start exceeds the size also tests the empty piece after a trailing separator, which matches no
  // name.
  while (start <= localValue.size()) {
    const auto end = std::min(localValue.find_first_of("\\/", start), localValue.size());
    const auto component = gf_trim(localValue.substr(start, end - start));
    for (const auto name : stockAreaNames)
      if (component == name) return true;
    start = end + 1;
  }
  return false;
}

void lf_readSceneryCfgAreas(std::vector<std::string>& list, const fs::path& configFolder, const fs::path& installFolder,
                            const fs::path& stockFolder) {
  const auto file = configFolder / "scenery.cfg";
  gf_log(fmt::format("\nReading: {} for airport add-ons ...", gf_pathText(file)));
  std::vector<std::string> lines;
  lines.reserve(4048);
  TextEncoding encoding{};
  // A missing or unreadable scenery.cfg leaves the list as it was.
  if (!gf_readExtTextFileToStringVector(file, lines, encoding)) {
    gf_log(fmt::format("{} not found!", gf_pathText(file)));
    return;
  }
  std::vector<Area> areas;
  bool inArea = false;
  for (const auto& raw : lines) {
    const auto line = gf_trim(raw);
    if (line.empty() || line.front() == ';') continue;
    // Every bracketed line starts a section, but only an [Area.N] header makes the keys that
    // follow count. Keys of any other section are ignored, and areas.back() always exists while
    // inArea is true.
    if (line.front() == '[') {
      const auto number = lf_areaNumber(line);
      inArea = number.has_value();
      if (inArea) areas.push_back(Area{*number, false, {}});
      continue;
    }
    if (!inArea) continue;
    auto& area = areas.back();
    if (const auto value = lf_keyValue(line, "Active"))
      area.active = lf_equalsNoCase(*value, "TRUE");
    else if (const auto layer = lf_keyValue(line, "Layer")) {
      std::int64_t number = 0;
      // from_chars stops at the first non-digit, so "Layer=12x" reads as 12. Text with no leading
      // number keeps the layer read before, or 0.
      if (std::from_chars(layer->data(), layer->data() + layer->size(), number).ec == std::errc{}) area.layer = number;
    } else if (const auto local = lf_keyValue(line, "Local")) {
      if (auto text = lf_folderText(file, *local, encoding)) area.locals.push_back(std::move(*text));
    }
  }
  // The simulator draws a higher layer over a lower one.
  std::stable_sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) { return a.layer < b.layer; });
  const InsideFolderTest isStock(stockFolder);
  const auto before = list.size();
  // Areas of equal layer stay in file order because the sort is stable. Inactive areas and empty
  // Local values add nothing.
  for (const auto& area : areas) {
    if (!area.active) continue;
    for (const auto& local : area.locals) {
      if (local.empty()) continue;
      // The name test comes first, before any path is built, wherever the folder lies.
      if (lf_isStockAreaLine(local)) {
        gf_log(fmt::format("      stock area skipped:{}", local));
        continue;
      }
      const auto path = gf_pathFromConfigText(local);
      // "D:\\..." names a drive even where tests read the file natively.
      const bool absolute = path.has_root_path() || local.find(":\\") != std::string::npos;
      // A relative folder is joined to the installation folder before the stock-folder test, so
      // stock folders named relatively are caught too.
      const auto folder = absolute ? path : installFolder / path;
      if (isStock(folder)) {
        gf_log(fmt::format("      stock area skipped:{}", local));
        continue;
      }
      const auto text = gf_pathText(folder);
      gf_log(fmt::format("      found:{}", text));
      list.push_back(text);
    }
  }
  // Only the folders this call added are counted; the list may already hold others.
  gf_log(fmt::format("{} scenery add-on paths found\n", list.size() - before));
}

void lf_readSceneryAddOnsXml(std::vector<std::string>& list, const fs::path& configFolder) {
  const auto file = configFolder / "scenery_add-ons.xml";
  gf_log(fmt::format("\nReading {} for add-on airport ...", gf_pathText(file)));
  pugi::xml_document document;
  auto [loaded, encoding] = gf_loadForeignXml(document, file);
  // Only a file that cannot be opened ends the read. A file that opens but does not parse falls
  // back to line-by-line reading.
  if (loaded.status == pugi::status_file_not_found || loaded.status == pugi::status_io_error) {
    gf_log(fmt::format("{} not found!", gf_pathText(file)));
    return;
  }
  std::vector<std::string> paths;
  if (loaded) {
    // "//Path" finds Path elements at any depth in document order; child_value takes the element's
    // first text child.
    for (const auto& node : document.select_nodes("//Path")) paths.push_back(gf_trim(node.node().child_value()));
  } else {
    gf_logWarning(fmt::format("{} is no XML document: {} at byte {}; its <Path> lines are read one by one",
                              gf_pathText(file), loaded.description(), loaded.offset));
    paths = lf_pathsOfDamagedDocument(file, encoding);
  }
  const auto before = list.size();
  for (const auto& entry : paths) {
    // Empty entries are dropped silently. Text that names no file is dropped with the report line
    // that lf_folderText writes.
    if (entry.empty()) continue;
    auto text = lf_folderText(file, entry, encoding);
    if (!text) continue;
    gf_log(fmt::format("found path:{}", *text));
    list.push_back(std::move(*text));
  }
  gf_log(fmt::format("{} scenery add-on paths found\n", list.size() - before));
}
