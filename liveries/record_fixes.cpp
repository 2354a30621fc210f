/*
 * Turns a section of an aircraft.cfg file into a model code and a LiveryData record. The model
 * comes from the IVAO_MTL folder name or the first atc_model= line, and is then checked against
 * the known aircraft types and the reference data's type fixes; each fix and each failure goes to
 * the scan reports. Titles are claimed in a shared set under a mutex, so each title yields one
 * record per scan even with concurrent callers. DontUseTitles is filled from the decrypted AIG
 * file and the user's files, and after the walk gf_applyRegistrationData overwrites the cargo
 * flag, airline and model of scanned liveries from registration data, listing each change.
 */
#include "liveries/record_fixes.h"

#include "core/files.h"
#include "core/log.h"
#include "core/refdata/dbase_tables.h"
#include "core/refdata/lookups.h"
#include "core/refdata/stream_cipher.h"
#include "core/settings/file_names.h"
#include "core/text.h"
#include "liveries/cfg_lines.h"
#include "liveries/regcodes.h"
#include "liveries/scan_reports.h"
#include "liveries/windows_names.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// ASCII letters, digits and underscore only; letters with accents do not count.
bool lf_isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The index of the last separator strictly before end, or npos. For example, "a\b\c" with end 5
// gives 3.
std::size_t lf_lastSeparatorBefore(std::string_view text, std::size_t end) {
  for (auto i = end; i > 0; --i)
    if (gf_isPathSeparator(text[i - 1])) return i - 1;
  return std::string_view::npos;
}

// "...\IVAO_MTL\IVAO_<code>\aircraft.cfg", letter case ignored, any character in place of
// the dot of the file name: the code, or nothing.
std::optional<std::string> lf_ivaoLibraryCode(std::string_view text) {
  // A path with a line break in it is never taken.
  if (text.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  const auto fileStart = lf_lastSeparatorBefore(text, text.size());
  if (fileStart == std::string_view::npos) return std::nullopt;
  const auto name = gf_toUpper(text.substr(fileStart + 1));
  // Twelve characters with any character at position 8: "aircraft.cfg" becomes "AIRCRAFT.CFG" and
  // passes.
  if (name.size() != 12 || name.substr(0, 8) != "AIRCRAFT" || name.substr(9) != "CFG") return std::nullopt;
  const auto folderStart = lf_lastSeparatorBefore(text, fileStart);
  if (folderStart == std::string_view::npos) return std::nullopt;
  const auto folder = text.substr(folderStart + 1, fileStart - folderStart - 1);
  // Requiring at least six characters keeps the code after "IVAO_" from being empty.
  if (folder.size() < 6 || gf_toUpper(folder.substr(0, 5)) != "IVAO_") return std::nullopt;
  const auto code = folder.substr(5);
  if (!std::all_of(code.begin(), code.end(), lf_isWordChar)) return std::nullopt;
  const auto libraryStart = lf_lastSeparatorBefore(text, folderStart);
  // IVAO_MTL needs a separator before it that is not the first character, so "\IVAO_MTL\..." with
  // nothing in front is rejected. For example, "D:\AI\IVAO_MTL\IVAO_B744F\aircraft.cfg" gives
  // "B744F".
  if (libraryStart == std::string_view::npos || libraryStart == 0) return std::nullopt;
  if (gf_toUpper(text.substr(libraryStart + 1, folderStart - libraryStart - 1)) != "IVAO_MTL") return std::nullopt;
  return std::string(code);
}

// The model renames of the IVAO library's folder names; case-sensitive, the first that applies.
std::string lf_renameIvaoModel(std::string code) {
  static const std::array<std::pair<std::string_view, std::size_t>, 9> renames{{{"B744F", 1},
                                                                                {"T154M", 1},
                                                                                {"T154B2", 2},
                                                                                {"GLID_SH", 3},
                                                                                {"GLID_A13", 4},
                                                                                {"GLID_A25", 4},
                                                                                {"GLID_KA6", 4},
                                                                                {"GLID_KA8", 4},
                                                                                {"GLID_L13", 4}}};
  // A trailing lowercase 'w' is dropped and the table is not consulted. For example, "A320w" gives
  // "A320".
  if (!code.empty() && code.back() == 'w') {
    code.pop_back();
    return code;
  }
  // Only exact names are renamed. For example, "T154B2" drops 2 characters to "T154" and
  // "GLID_KA6" drops 4 to "GLID".
  for (const auto& [name, drop] : renames)
    if (code == name) return code.substr(0, code.size() - drop);
  return code;
}

} // namespace

std::string gf_settleModelCode(const std::string& code, const fs::path& file) {
  // A known code is kept as it is; otherwise it is fixed from typeFixes, and the fix is reported;
  // otherwise it is reported as invalid and empty is returned.
  if (gf_isKnownAircraftType(code)) return code;
  if (const auto fixed = dbaseTables.typeFixes.find(code); fixed != dbaseTables.typeFixes.end()) {
    gf_addFixLine(fmt::format("Model fix: {} found in {} changed into {}", code, gf_pathText(file), fixed->second));
    return fixed->second;
  }
  gf_addInvalidModelLine(code, file);
  return {};
}

std::string gf_ivaoModelFromPath(const fs::path& file) {
  const auto code = lf_ivaoLibraryCode(gf_pathText(file));
  if (!code) {
    // Two blanks stand for the code in the report when the path does not fit the library's layout.
    gf_addInvalidModelLine("  ", file);
    return {};
  }
  return gf_settleModelCode(lf_renameIvaoModel(*code), file);
}

std::string gf_modelFromAtcModel(const CfgLines& lines, const fs::path& file) {
  // The first line that yields a value decides; later atc_model lines are ignored.
  for (const auto& line : lines)
    if (auto value = gf_atcModelValue(line); !value.empty()) return gf_settleModelCode(value, file);
  gf_addInvalidCfgLine("Line atc_model= is missing in [General] section of " + gf_pathText(file));
  return {};
}

void gf_reserveTitles(std::size_t more) {
  std::lock_guard lock(scanReports.titlesMutex);
  scanReports.scannedTitles.reserve(scanReports.scannedTitles.size() + more);
}

bool gf_claimTitle(const std::string& title) {
  std::lock_guard lock(scanReports.titlesMutex);
  // The insert reports true only for the first claim of a title, so exactly one caller gets each
  // title.
  return scanReports.scannedTitles.insert(title).second;
}

LiveryData gf_makeLiveryData(std::int32_t folder, const std::string& airl, const std::string& type, bool passenger,
                             const std::string& title, const std::string& atcid) {
  // The claim is made before the record is built, so a title seen before gives an empty record.
  if (!gf_claimTitle(title)) return {};
  // The cargo flag is the opposite of passenger.
  return {airl, type, title, atcid, folder, !passenger};
}

bool gf_isDontUseTitle(std::string_view title) { return DontUseTitles.contains(title); }

// Exceptions are logged and never passed on, and the decrypted plain file is removed whether
// reading succeeds or throws.
void gf_loadDontUseTitles() {
  try {
    if (gf_streamDecrypt(aigRegcodesEncFile, aigRegcodesXmlFile)) {
      gf_readAigDontUseTitles();
      gf_removeFile(aigRegcodesXmlFile);
    }
    // User files are read only when the folder has any.
    if (gf_countFiles(myRegcodesFolder) > 0) gf_readMyDontUseTitles();
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("exception: {}", e.what()));
    gf_removeFile(aigRegcodesXmlFile);
  }
}

void gf_applyRegistrationData() {
  auto& lines = scanReports.registrationConversions;
  for (auto& livery : ScannedLiveryList) {
    if (livery.atcid.empty()) continue;
    const auto data = gf_lookupRegistration(livery.atcid);
    // Liveries without a registration, or with one the reference data does not know, stay as
    // scanned.
    if (!data) continue;
    if (livery.cargo != data->cargo) {
      // Each change is listed with the title padded to 80 characters, the registration and the old
      // and new values.
      lines.push_back(fmt::format("{:80} {} cargo {} => {}", livery.title, livery.atcid, livery.cargo, data->cargo));
      livery.cargo = data->cargo;
    }
    // A record without airline or model tells nothing about them.
    const auto& airline = data->opr.empty() ? data->airl : data->opr;
    if (!airline.empty() && livery.airl != airline) {
      lines.push_back(fmt::format("{:80} {} airl {} => {}", livery.title, livery.atcid, livery.airl, airline));
      livery.airl = airline;
    }
    if (!data->type.empty() && livery.type != data->type) {
      lines.push_back(fmt::format("{:80} {} model {} => {}", livery.title, livery.atcid, livery.type, data->type));
      livery.type = data->type;
    }
  }
}
