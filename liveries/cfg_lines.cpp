/*
 * Parses the key lines and [fltsim.N] headers of configuration files with local ASCII comparisons.
 * gf_keyValue does all key matching, and the gf_match wrappers copy its non-empty result into the
 * caller's string, leaving that string untouched on no match. gf_fltsimSectionNumber classifies
 * one line, and gf_checkFltsimNumbers applies it to every line of a file before the file is
 * scanned.
 */
#include "liveries/cfg_lines.h"

#include "core/files.h"
#include "core/log.h"
#include "core/text.h"
#include "liveries/scan_reports.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <limits>

namespace {

// The blanks of the configuration files' grammar: blank, tab, the line ends, vertical tab
// and form feed.
constexpr std::string_view cfgBlanks = " \t\n\r\v\f";

// Only ASCII letters change, so bytes of other scripts compare exactly.
char lf_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` equals the lower-case `word` in any letter case.
bool lf_equalsNoCase(std::string_view text, std::string_view word) {
  // Only `text` is lowered, so `word` must already be lower case: "Title" matches "title" but
  // never the word "Title".
  return text.size() == word.size() &&
         std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) { return lf_lower(a) == b; });
}

std::string_view lf_skipBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(cfgBlanks);
  // An all-blank input gives an empty view.
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// A key with an empty value counts as no match, and `value` is then left as it was.
bool lf_assignValue(std::string_view line, std::string_view key, std::string& value) {
  const auto found = gf_keyValue(line, key);
  if (found.empty()) return false;
  value.assign(found);
  return true;
}

} // namespace

std::string_view gf_keyValue(std::string_view line, std::string_view key) {
  // Trace "  Title = My Plane  " with key "title": the blanks are skipped, "Title" matches, " = "
  // is passed, and the trailing blanks are cut, giving "My Plane".
  auto rest = lf_skipBlanks(line);
  if (rest.size() < key.size() || !lf_equalsNoCase(rest.substr(0, key.size()), key)) return {};
  rest = lf_skipBlanks(rest.substr(key.size()));
  // The key must be followed by blanks and then '=', so with key "title" a line "titles=x" gives
  // empty.
  if (rest.empty() || rest.front() != '=') return {};
  rest = lf_skipBlanks(rest.substr(1));
  const auto last = rest.find_last_not_of(cfgBlanks);
  // A key followed by only blanks gives empty, the same as a line without the key.
  if (last == std::string_view::npos) return {};
  const auto value = rest.substr(0, last + 1);
  // A value never spans a line end.
  if (value.find_first_of("\r\n") != std::string_view::npos) return {};
  return value;
}

bool gf_matchTitle(std::string_view line, std::string& value) { return lf_assignValue(line, "title", value); }
bool gf_matchSim(std::string_view line, std::string& value) { return lf_assignValue(line, "sim", value); }
bool gf_matchModel(std::string_view line, std::string& value) { return lf_assignValue(line, "model", value); }
bool gf_matchTexture(std::string_view line, std::string& value) { return lf_assignValue(line, "texture", value); }
bool gf_matchAtcId(std::string_view line, std::string& value) { return lf_assignValue(line, "atc_id", value); }
bool gf_matchAtcParkingTypes(std::string_view line, std::string& value) {
  return lf_assignValue(line, "atc_parking_types", value);
}
std::string gf_atcModelValue(std::string_view line) { return std::string(gf_keyValue(line, "atc_model")); }

bool gf_matchAtcParkingCode(std::string_view line, std::string& code) {
  const auto value = gf_keyValue(line, "atc_parking_codes");
  if (value.empty()) return false;
  // For example, "atc_parking_codes = BAW,BA" yields "BAW", and a value without a comma yields the
  // whole value.
  code.assign(value.substr(0, value.find(',')));
  return true;
}

// This is a case-sensitive substring test, so only the exact text "atc_id=" with no blank before
// '=' counts, anywhere in the line.
bool gf_hasAtcIdKey(std::string_view line) { return line.find("atc_id=") != std::string_view::npos; }
bool gf_hasAtcParkingTypesKey(std::string_view line) {
  return line.find("atc_parking_types") != std::string_view::npos;
}

// Leading blanks are allowed before the "//".
bool gf_isCommentLine(std::string_view line) { return lf_skipBlanks(line).starts_with("//"); }

std::string gf_fltsimSectionNumber(std::string_view line) {
  // This catches only a "//" in the very first column, so an indented comment holding "[fltsim."
  // reaches the test below.
  if (line.starts_with("//")) return {};
  constexpr std::string_view head = "[fltsim.";
  auto rest = lf_skipBlanks(line);
  // The size check ensures at least one character follows the dot.
  if (rest.size() > head.size() && lf_equalsNoCase(rest.substr(0, head.size()), head)) {
    rest = rest.substr(head.size());
    // Using min makes an all-digit rest, where the search returns npos, keep all of its digits.
    const auto digits = rest.substr(0, std::min(rest.size(), rest.find_first_not_of("0123456789")));
    const auto tail = rest.substr(digits.size());
    // For example, " [FLTSIM.12] " gives "12", while "[fltsim.12] x" and "[fltsim.]" fall through.
    if (!digits.empty() && !tail.empty() && tail.front() == ']' && lf_skipBlanks(tail.substr(1)).empty())
      return std::string(digits);
  }
  // Only these two spellings count: "[fltsim.x]" gives "10000", and "[Fltsim.x]" gives empty, so
  // it is no header at all.
  if (line.find("[fltsim.") != std::string_view::npos || line.find("[FLTSIM.") != std::string_view::npos)
    return std::to_string(maxFltsimNumber);
  return {};
}

bool gf_checkFltsimNumbers(const CfgLines& lines, const std::filesystem::path& path) {
  std::vector<std::int32_t> numbers;
  for (const auto& line : lines) {
    const auto text = gf_fltsimSectionNumber(line);
    if (text.empty()) continue;
    std::int32_t number = 0;
    // Digits beyond the int32 range, such as "99999999999", fail with result_out_of_range, which
    // rejects the file.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end == text.data()) {
      gf_logWarning(fmt::format("fltsim num {} incorrect", line));
      return false;
    }
    numbers.push_back(number);
  }
  if (numbers.empty()) {
    gf_addNoFltsimFile(gf_pathText(path));
    return true;
  }
  // A malformed header is numbered 10000, which is in range, so it passes this check.
  if (std::any_of(numbers.begin(), numbers.end(), [](auto n) { return n < 0 || n > maxFltsimNumber; })) {
    gf_addInvalidCfgLine(
        fmt::format("{} contains a [fltsim.x] section with a number < 0 or > {}", gf_pathText(path), maxFltsimNumber));
    return false;
  }
  return true;
}

bool gf_checkAtcIdList(std::string_view value, std::string& registration) {
  // The value is split at commas, and a list with no pieces is rejected.
  const auto pieces = gf_splitTrim(value, ',');
  if (pieces.empty()) return false;
  // A NUL would end the registration in the scanned-liveries file and in the simulator.
  for (const auto& piece : pieces)
    if (piece.empty() || piece.size() > 12 || piece.find('*') != std::string::npos ||
        piece.find('\0') != std::string::npos)
      return false;
  // For example, "N123AB" yields "N123AB", while "N1,N2" passes with an empty registration.
  registration = pieces.size() == 1 ? pieces.front() : std::string{};
  return true;
}
