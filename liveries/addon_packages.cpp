/*
 * Collects the aircraft folders of the simulator's add-ons from two record files and appends them
 * to the caller's vector. In add-ons.cfg, PACKAGE sections name package folders, and the
 * SimObjects components of each package's add-on.xml are the folders. In simobjects.cfg, ENTRY
 * sections name the folders directly, and the simulator's stock folders are left out.
 * gf_addOnRecords gives the two file locations, and gf_setAddOnRecords can replace them under a
 * mutex. gf_readP3DAddOnsAircraft logs and swallows every std::exception, while
 * gf_readSimObjectsCfg lets a status error other than not-found escape as filesystem_error.
 */
#include "liveries/addon_packages.h"

#include "core/file_text_paths.h"
#include "core/files.h"
#include "core/foreign_xml.h"
#include "core/log.h"
#include "core/readable_text.h"
#include "core/settings/parameters.h"
#include "core/shell/appdata.h"
#include "core/shell/simulator_install.h"
#include "core/text.h"
#include "core/text_files.h"
#include "liveries/cfg_lines.h"
#include "liveries/windows_names.h"

#include <array>
#include <fmt/format.h>
#include <mutex>
#include <pugixml.hpp>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Guards recordsOverride, which gf_addOnRecords and gf_setAddOnRecords may touch from different
// threads.
std::mutex recordsMutex;
// When set, gf_addOnRecords returns it in place of the default locations.
std::optional<AddOnRecords> recordsOverride;

// A simobjects.cfg path that holds "SimObjects" and any of these names as a substring counts as a
// stock folder candidate.
constexpr std::array<std::string_view, 10> stockCategories{
    "Airplanes", "Avatars", "Rotorcraft",  "GroundVehicles", "Boats",
    "Animals",   "Misc",    "Submersible", "Weapons",        "Countermeasures"};
// A component folder whose resolved text holds either name anywhere is skipped.
constexpr std::array<std::string_view, 2> excludedComponents{"Lights Reborn", "Aerosoft Geneva Professional"};

// "[name]": the name.
std::optional<std::string> lf_sectionName(std::string_view line) {
  // Trimming first lets blanks around the brackets pass: " [Package.3] " yields "PACKAGE.3",
  // upper-cased so callers can compare with an upper-case prefix.
  const auto trimmed = gf_trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return gf_toUpper(gf_trim(std::string_view(trimmed).substr(1, trimmed.size() - 2)));
}

// A folder named in a record file as the UTF-8 text of its path; nothing, with a warning,
// when its text names no file.
std::optional<std::string> lf_folderText(const fs::path& file, std::string_view value, TextEncoding encoding) {
  try {
    // Conversion uses the record file's own encoding and throws PathTextError for text that names
    // no file.
    return gf_fileTextToPathText(value, encoding);
  } catch (const PathTextError& e) {
    gf_logWarning(fmt::format("{}: the folder {} is skipped, its text {}", gf_pathText(file),
                              gf_readableText(value, encoding), e.what()));
    return std::nullopt;
  }
}

// The Path= values of the sections whose names begin with `prefix` (upper case), in order.
std::vector<std::string> lf_sectionPaths(const fs::path& file, const std::vector<std::string>& lines,
                                         TextEncoding encoding, std::string_view prefix, bool logFound) {
  std::vector<std::string> paths;
  // Lines before the first header belong to no section and are never read.
  bool inside = false;
  for (const auto& line : lines) {
    if (const auto name = lf_sectionName(line)) {
      // Any header ends the previous section, so a non-matching header stops collection until the
      // next matching one.
      inside = name->starts_with(prefix);
      continue;
    }
    if (!inside) continue;
    // The key match ignores letter case and blanks around '=', and gives empty for lines that set
    // no path.
    const auto value = gf_keyValue(line, "path");
    if (value.empty()) continue;
    // gf_keyValue found a value, so the line holds '=' and the raw text after the first one is
    // logged.
    if (logFound) gf_log(fmt::format("path found:{}", gf_readableText(line.substr(line.find('=') + 1), encoding)));
    // A value that fails conversion is dropped, with the warning from lf_folderText.
    if (auto text = lf_folderText(file, value, encoding)) paths.push_back(std::move(*text));
  }
  return paths;
}

bool lf_containsAny(std::string_view text, const auto& parts) {
  for (const auto part : parts)
    if (text.find(part) != std::string_view::npos) return true;
  return false;
}

// A folder of the simulator's records below the folder it is relative to: joined by
// Windows' rules, in the platform's form unless it names its own drive or host.
std::string lf_resolvedFolder(std::string_view base, const std::string& value) {
  // An absolute value is returned as joined, and a relative one is converted into the platform's
  // path form.
  const auto joined = gf_joinWindowsPath(base, value);
  return gf_isAbsoluteConfigPath(value) ? joined : gf_pathText(gf_configPath(joined));
}

// Stock folders are the simulator's own: relative to its installation, or inside it.
bool lf_isStockFolder(const std::string& value, const std::string& folder) {
  // Both substring tests are case-sensitive, and a path missing either is never stock.
  if (value.find("SimObjects") == std::string::npos || !lf_containsAny(value, stockCategories)) return false;
  // A relative entry resolves below the installation, so it counts as stock without a file-system
  // check.
  if (!gf_isAbsoluteConfigPath(value)) return true;
  const auto installation = SIM_INSTALL_PATH.get();
  // An absolute entry is stock only when its resolved folder lies within the installation, and
  // with no known installation it never is.
  return !installation.empty() &&
         gf_folderWithin(gf_folderKey(gf_configPath(folder)), gf_folderKey(gf_configPath(installation)));
}

// The SimObjects components of one package's add-on.xml.
void lf_explorePackage(const std::string& packageText, std::vector<std::string>& folders) {
  const auto package = gf_configPath(packageText);
  const auto addOnXml = package / "add-on.xml";
  std::error_code error;
  // With an error_code, a missing add-on.xml is reported through status rather than thrown.
  const auto status = fs::status(addOnXml, error);
  // Other status errors throw, and the caller catches them per package so that only this package
  // is lost.
  if (error && status.type() != fs::file_type::not_found) throw fs::filesystem_error("exists", addOnXml, error);
  if (status.type() == fs::file_type::not_found) return;
  const auto xmlText = gf_pathText(addOnXml);
  gf_log(fmt::format("   exploring {}", xmlText));
  pugi::xml_document document;
  // The encoding detected for the XML is kept so component paths convert from the same text form.
  const auto [loaded, encoding] = gf_loadForeignXml(document, addOnXml);
  if (!loaded) {
    // An unopenable file is logged as not found, and a parse failure is logged with the parser's
    // description.
    if (loaded.status == pugi::status_file_not_found || loaded.status == pugi::status_io_error)
      gf_log(xmlText + " not found!");
    else
      gf_log(fmt::format("{} not readable: {}", xmlText, loaded.description()));
    return;
  }
  // Only direct children of the root element named AddOn.Component are read.
  for (const auto component : document.document_element().children("AddOn.Component")) {
    // The category is compared trimmed and in upper case, so " simobjects " matches.
    if (gf_toUpper(gf_trim(component.child_value("Category"))) != "SIMOBJECTS") continue;
    const auto value = gf_trim(component.child_value("Path"));
    if (value.empty()) continue;
    const auto path = lf_folderText(addOnXml, value, encoding);
    if (!path) continue;
    // A relative path is relative to its package.
    const auto folder = lf_resolvedFolder(packageText, *path);
    // The test runs on the resolved folder, so a package path holding an excluded name also
    // excludes its components.
    if (lf_containsAny(folder, excludedComponents)) continue;
    gf_log(fmt::format("      Simobjects found:{}", folder));
    folders.push_back(folder);
  }
}

} // namespace

AddOnRecords gf_addOnRecords() {
  {
    std::lock_guard lock(recordsMutex);
    // A copy of the override is returned while the lock is held.
    if (recordsOverride) return *recordsOverride;
  }
  // The folder name is built from the version string the settings report.
  const auto simulator = fs::path("Lockheed Martin") / gf_pathFromText("Prepar3D v" + gf_getP3DVersion());
  return {gf_getAppDataPath() / simulator / "add-ons.cfg",
          gf_configPath("C:\\ProgramData") / simulator / "simobjects.cfg"};
}

void gf_setAddOnRecords(std::optional<AddOnRecords> records) {
  // Passing nullopt restores the default locations.
  std::lock_guard lock(recordsMutex);
  recordsOverride = std::move(records);
}

void gf_readP3DAddOnsAircraft(std::vector<std::string>& folders) {
  // The count logged at the end covers only folders this call appended.
  const auto before = folders.size();
  try {
    // Everything from here is inside the outer try, so a failure is logged as a warning and never
    // reaches the caller.
    const auto addOnsCfg = gf_addOnRecords().addOnsCfg;
    gf_log(fmt::format("\nReading {} for AI add-on packages...", gf_pathText(addOnsCfg)));
    std::vector<std::string> lines;
    // Capacity hint only, since the reader appends as many lines as the file holds.
    lines.reserve(4048);
    TextEncoding encoding{};
    // A false return is logged as not found, and the count line still follows with zero.
    if (!gf_readExtTextFileToStringVector(addOnsCfg, lines, encoding)) {
      gf_log(gf_pathText(addOnsCfg) + " not found!");
    } else {
      for (const auto& package : lf_sectionPaths(addOnsCfg, lines, encoding, "PACKAGE.", true)) {
        // One package the system cannot look into costs only its own folders.
        try {
          lf_explorePackage(package, folders);
        } catch (const std::exception& e) {
          gf_logWarning(fmt::format("add-on package {} skipped: {}", package, e.what()));
        }
      }
    }
    const auto found = folders.size() - before;
    gf_log(fmt::format("{} AI add-on package{} found", found, gf_plural(found)));
  } catch (const std::exception& e) {
    gf_logWarning(
        fmt::format("sys error exception {} in {}, no AI add-on packages found", e.what(), "lf_readP3DAddOnsAircraft"));
  }
}

// Unlike gf_readP3DAddOnsAircraft, this function catches nothing, so a status error escapes to the
// caller.
void gf_readSimObjectsCfg(std::vector<std::string>& folders) {
  const auto simObjectsCfg = gf_addOnRecords().simObjectsCfg;
  std::error_code error;
  const auto status = fs::status(simObjectsCfg, error);
  if (error && status.type() != fs::file_type::not_found) throw fs::filesystem_error("exists", simObjectsCfg, error);
  // A missing file returns silently, with no count logged.
  if (status.type() == fs::file_type::not_found) return;
  const auto text = gf_pathText(simObjectsCfg);
  gf_log(fmt::format("\nReading {} for AI add-on packages...", text));
  const auto before = folders.size();
  std::vector<std::string> lines;
  lines.reserve(4048);
  TextEncoding encoding{};
  if (!gf_readExtTextFileToStringVector(simObjectsCfg, lines, encoding)) {
    gf_log(text + " not found!");
    return;
  }
  for (const auto& path : lf_sectionPaths(simObjectsCfg, lines, encoding, "ENTRY.", false)) {
    // Relative entries lie in the simulator's installation, as the simulator reads them.
    auto folder = lf_resolvedFolder(SIM_INSTALL_PATH.get(), path);
    // The stock test needs both the raw value, to tell relative from absolute, and the resolved
    // folder, for the containment check.
    if (!lf_isStockFolder(path, folder)) folders.push_back(std::move(folder));
  }
  gf_log(fmt::format("{} AI add-on packages found", folders.size() - before));
}
