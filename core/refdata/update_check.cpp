/*
 * Downloads a list of published versions, parses it as JSON and, for each of two reference data
 * files, compares the published version with the version stored in the settings.
 * gf_checkDataVersions fetches and parses versions.json, then passes each row to lf_checkRow.
 * lf_checkRow downloads the file again when the published version is newer, the file is absent or
 * it no longer deciphers, and only then stores the new version text. Every failure logs a warning
 * and ends that step, so a failed download leaves the stored version as it was and the next check
 * tries again.
 */
#include "core/refdata/update_check.h"

#include "core/files.h"
#include "core/log.h"
#include "core/refdata/downloader.h"
#include "core/refdata/stream_cipher.h"
#include "core/settings/file_names.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"
#include "core/version.h"

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Links a key of versions.json to the local data file and to the setting that stores its version;
// the references point at globals, so a row never outlives what it names.
struct DataFileRow {
  const char* key;
  const fs::path& localFile; // fetched under its file name
  StringParameter& version;
};

const fs::path versionsFile{"versions.json"};

// A version comes back only when the entry is an object and all three of major, minor and patch
// can be read; a partial entry gives none, and nothing is downloaded for it.
std::optional<VersionData> lf_publishedVersion(const nlohmann::json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto major = gf_jsonVersionField(entry, "major");
  const auto minor = gf_jsonVersionField(entry, "minor");
  const auto patch = gf_jsonVersionField(entry, "patch");
  if (!major || !minor || !patch) return std::nullopt;
  return VersionData(*major, *minor, *patch);
}

void lf_checkRow(const DataFileRow& row, const nlohmann::json& versions) {
  if (!versions.is_object() || !versions.contains(row.key)) {
    gf_logWarning(fmt::format("{} version not found", row.key));
    return;
  }
  const auto published = lf_publishedVersion(versions.at(row.key));
  if (!published) {
    gf_logWarning(fmt::format("{} version is not valid", row.key));
    return;
  }
  const VersionData recorded(row.version.get());
  std::error_code error;
  // When it cannot be learnt whether the file exists, the row is left alone rather than downloaded
  // blind.
  const bool present = fs::exists(row.localFile, error);
  if (error) {
    gf_logWarning(fmt::format("{} cannot be checked: {}", gf_pathText(row.localFile), error.message()));
    return;
  }
  // A file that no longer deciphers to its end counts as missing: called up to date, it
  // would stay unreadable and end every start.
  if (!(*published > recorded) && present && gf_streamDeciphers(row.localFile)) {
    gf_log(fmt::format("{} version up-to-date", row.key));
    return;
  }
  // The setting is written only after a successful download, so a failed one keeps the old version
  // and the next start compares again.
  if (!gf_downloadDataFile(row.localFile.filename(), row.localFile)) return;
  const auto text = gf_versionText(*published);
  gf_setStringParameter(row.version, text);
  gf_log(fmt::format("{} updated to {}", row.key, text));
}

} // namespace

void gf_checkDataVersions() {
  nlohmann::json versions;
  {
    // The block ends the downloader's life before versions.json is opened for reading.
    Downloader downloader(gf_downloadLimits());
    const auto base = gf_downloadBase();
    if (base.empty()) gf_log("No download address is built in");
    if (base.empty() || !downloader.download(base + gf_pathText(versionsFile), versionsFile, false)) {
      gf_logWarning("Downloading version info from my web site failed!");
      return;
    }
  }
  std::ifstream in(versionsFile);
  if (!in) {
    gf_logWarning("Cannot open versions.json");
    return;
  }
  // A file that does not parse ends the whole check: neither row is looked at.
  try {
    versions = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("versions.json is not valid: {}", e.what()));
    return;
  }
  const std::array rows = {DataFileRow{"aig", aigRegcodesEncFile, AIG_VERSION},
                           DataFileRow{"dbase", dbaseFile, DBASE_VERSION}};
  // Rows are checked one after the other and independently: a missing key or failed download for
  // "aig" still lets "dbase" be checked.
  for (const auto& row : rows) lf_checkRow(row, versions);
}
