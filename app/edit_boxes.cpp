/*
 * Takes the text the user enters in the window's edit boxes and turns it into settings.
 * gf_enterEditText picks a handler by control id. Each handler checks the text, stores and saves
 * the parameter, refreshes its control and shows a message. Numbers are read by parsers that throw
 * as std::stoi and std::stof do, but ignore the locale. A change reaches the run through atomic
 * flags (blockRequested, replanRequested, learnedParamChanged) or through a stop request. The
 * per-second code serves those flags. Destinations are resolved by a lookup installed through
 * gf_setAirportLookup; until one is installed, every destination is unknown.
 */
#include "app/edit_boxes.h"

#include "core/files.h"
#include "core/log.h"
#include "core/settings/control_port.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"
#include "core/shell/control_refresh.h"
#include "core/shell/requests.h"
#include "core/shell/run_state.h"
#include "core/shell/status_line.h"
#include "core/text.h"
#include "core/version.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace {

// Stored and loaded atomically, so the lookup can be installed from one thread and used from
// another; nullptr means no airport can be found.
std::atomic<AirportLookup> airportLookup{nullptr};

// The white space that std::stoi and std::stof skip in front of a number.
std::string_view lf_skipLeadingSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  return text.substr(i);
}

// Reads a number the way std::stoi does (leading white space and a sign, then digits up
// to the first other character), without its locale and without undefined behaviour:
// no digit throws std::invalid_argument, a number outside int32 std::out_of_range.
std::int32_t lf_parseInt(std::string_view text) {
  auto rest = lf_skipLeadingSpace(text);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  std::int64_t value = 0;
  std::size_t digits = 0;
  // Stops at the first non-digit, so "12abc" reads as 12.
  for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
    value = value * 10 + (rest[digits] - '0');
    // Any value past 2^32 is already outside int32, and the check keeps value*10 far from int64
    // overflow. For example, "9999999999" throws at its tenth digit.
    if (value > std::int64_t{1} << 32) throw std::out_of_range("stoi");
  }
  if (digits == 0) throw std::invalid_argument("stoi");
  // The sign is applied before the range check, so "-2147483648" is accepted and "2147483648"
  // throws out_of_range.
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw std::out_of_range("stoi");
  return static_cast<std::int32_t>(value);
}

// Reads a decimal number the way std::stof does. "nan", "inf" and the like are no
// number a setting can take: they count as no number at all.
float lf_parseFloat(std::string_view text) {
  auto rest = lf_skipLeadingSpace(text);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // from_chars reads a minus of its own: a second sign would slip through as a number.
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) throw std::invalid_argument("stof");
  float value = 0.0f;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // Reads the longest decimal prefix, so "1.5x" gives 1.5; an empty or sign-only rest gives end ==
  // data and counts as no number.
  if (end == rest.data() || error == std::errc::invalid_argument) throw std::invalid_argument("stof");
  // Takes a number too large for a float, such as "1e50".
  if (error == std::errc::result_out_of_range) throw std::out_of_range("stof");
  if (!std::isfinite(value)) throw std::invalid_argument("stof");
  // The sign is applied last because the second-sign check above leaves from_chars only unsigned
  // text.
  return negative ? -value : value;
}

void lf_saveInt(IntParameter& parameter) {
  // The percentage lives in the airport files' header, not in parameters.xml.
  if (&parameter != &parking_percentage) gf_saveIntParameter(parameter);
}

// Returns true only when the stored value was set. Empty text restores the default, clamped;
// parking_percentage restores 0 instead. Text that does not parse shows "invalid input". An
// out-of-range number is only logged. The control is refreshed in every case, so the box always
// shows the stored value again.
bool lf_processTbInt(IntEditParameter& parameter, const std::string& text) {
  bool changed = false;
  try {
    if (text.empty()) {
      parameter.set(&parameter == &parking_percentage ? 0 : parameter.clamp(parameter.defaultValue));
      lf_saveInt(parameter);
      changed = true;
    } else {
      const auto n = lf_parseInt(text);
      // The raw number is compared, not the clamped one: an entry beyond the limit, with the value
      // already at that limit, is stored clamped and reported as the new value.
      if (n == parameter.get()) {
        gf_showMessage(fmt::format("Same {} value {}, no changes made", parameter.name, n), true);
      } else {
        parameter.set(parameter.clamp(n));
        lf_saveInt(parameter);
        changed = true;
      }
    }
    if (changed) gf_showMessage(fmt::format("The new {} is {}", parameter.name, parameter.get()), false);
  } catch (const std::invalid_argument&) {
    gf_showMessage(fmt::format("invalid input: {}", text), true);
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("{}: {}, h={} ", "lf_processTbInt", e.what(), text));
  }
  gf_refreshIntControl(parameter);
  return changed;
}

// MAX_FIT_FL shows MAX_FIT (half-hours) in hours; only MAX_FIT is stored.
bool lf_processTbFloat(FloatEditParameter& parameter, const std::string& text) {
  bool changed = false;
  try {
    if (text.empty()) {
      // The shown value and MAX_FIT are each reset to their own defaults; the shown value is not
      // derived from MAX_FIT here.
      parameter.set(std::clamp(parameter.defaultValue, parameter.min, parameter.max));
      MAX_FIT.set(MAX_FIT.clamp(MAX_FIT.defaultValue));
      gf_saveIntParameter(MAX_FIT);
      changed = true;
    } else {
      const auto f = lf_parseFloat(text);
      if (f == parameter.get()) {
        gf_showMessage(fmt::format("Same {} value {}, no changes made", parameter.name, f), true);
      } else {
        const auto hours = std::clamp(f, parameter.min, parameter.max);
        MAX_FIT.set(MAX_FIT.clamp(static_cast<std::int32_t>(std::lround(2.0f * hours)) - 1));
        gf_saveIntParameter(MAX_FIT);
        parameter.set(std::clamp(static_cast<float>(MAX_FIT.get()) * 0.5f + 0.5f, parameter.min, parameter.max));
        changed = true;
      }
    }
    if (changed) gf_showMessage(fmt::format("The new {} is {:.1f}", parameter.name, parameter.get()), false);
  } catch (const std::invalid_argument&) {
    gf_showMessage(fmt::format("invalid input: {}", text), true);
  } catch (const std::exception& e) {
    // An out-of-range float goes to the log, not to the window; nothing changes.
    gf_log(fmt::format("{}: {}, h={}", "lf_processTbFloat", e.what(), text));
  }
  gf_refreshFloatControl(parameter);
  return changed;
}

// The simulator's install folder: a new one that exists restarts the run.
void lf_applyInstallPath(const std::string& text) {
  gf_clearError();
  gf_clearMessage();
  if (text.empty()) {
    // An empty box clears a stored path but asks for no restart.
    if (!SIM_INSTALL_PATH.get().empty()) gf_setStringParameter(SIM_INSTALL_PATH, "");
    return;
  }
  std::error_code error;
  // The error_code overload reports failure through error instead of throwing.
  const auto status = std::filesystem::status(gf_pathFromText(text), error);
  // not_found is tested before the error code, so a missing path gets its own message whatever the
  // code holds.
  if (status.type() == std::filesystem::file_type::not_found) {
    gf_showMessage(fmt::format("This install path does not exist: {}", text), true);
    return;
  }
  if (error) {
    gf_showMessage(fmt::format("This install path cannot be checked: {} ({})", text, error.message()), true);
    return;
  }
  // The simulator is a folder; a file there would only fail later, far from the cause.
  if (status.type() != std::filesystem::file_type::directory) {
    gf_showMessage(fmt::format("This install path is not a folder: {}", text), true);
    return;
  }
  gf_setStringParameter(SIM_INSTALL_PATH, text);
  gf_showMessage(fmt::format("Install path exists, {} will restart", programName), true);
  // NewSettings makes gf_closingPlan choose a restart, and closing down counts a taken port anew.
  gf_requestStop(ExitReason::NewSettings, 3);
}

// The callsign must be 4 to 8 characters; it is stored upper-case. Empty text unblocks. The
// per-second step serves blockRequested.
void lf_blockCallsign(const std::string& text) {
  gf_clearMessage();
  if (text.empty()) {
    if (!BLOCK_CALLSIGN.get().empty()) gf_unblockCallsign();
    return;
  }
  // The length is checked on the text as typed, before it is made upper-case.
  if (text.size() < 4 || text.size() > 8) {
    gf_showMessage(fmt::format("callsign '{}' is not valid", text), true);
    gf_refreshStringControl(BLOCK_CALLSIGN);
    return;
  }
  const auto callsign = gf_toUpper(text);
  if (callsign == BLOCK_CALLSIGN.get()) {
    gf_showMessage(fmt::format("callsign '{}' was already set ...", callsign), true);
    gf_refreshStringControl(BLOCK_CALLSIGN);
    return;
  }
  BLOCK_CALLSIGN.set(callsign);
  gf_saveStringParameter(BLOCK_CALLSIGN);
  gf_refreshStringControl(BLOCK_CALLSIGN);
  gf_enableControl(UNBLOCK_BUTTON.controlId, true);
  gf_showMessage(fmt::format("live aircraft with callsign '{}' will be blocked", callsign), true);
  blockRequested.exchange(true);
}

// A destination is four characters, made upper-case, and must be known to the installed lookup.
// Only then is it applied through gf_applyDestination.
void lf_enterDestination(const std::string& text) {
  gf_clearMessage();
  if (text.empty()) {
    // Saved: a restart keeps the destination and would otherwise apply the emptied one again.
    gf_setStringParameter(DESTINATION, "");
    // With no destination, the re-read of the park airports is offered again.
    gf_enableControl(REREAD_BUTTON.controlId, true);
    gf_showMessage("destination set to empty", true);
    return;
  }
  if (text.size() != 4) {
    gf_showMessage(fmt::format("destination '{}' is not valid", text), true);
    gf_refreshStringControl(DESTINATION);
    return;
  }
  const auto code = gf_toUpper(text);
  if (code == DESTINATION.get()) {
    gf_showMessage(fmt::format("destination '{}' was already set ...", code), true);
    gf_refreshStringControl(DESTINATION);
    return;
  }
  const auto lookup = airportLookup.load();
  // With no lookup installed, every code falls to the "unknown" message.
  const auto position = lookup != nullptr ? lookup(code) : std::nullopt;
  if (!position) {
    gf_showMessage(fmt::format("destination '{}' is unknown ...", code), true);
    gf_refreshStringControl(DESTINATION);
    return;
  }
  gf_applyDestination(code, *position);
}

} // namespace

// Ids of other controls are ignored. The two parking settings are taken only while a park airport
// is loaded, and a re-plan follows only when the value actually changed.
void gf_enterEditText(std::uint16_t controlId, const std::string& text) {
  gf_clearMessage();
  if (controlId == ALL_INSTALL_PATH.controlId) {
    lf_applyInstallPath(text);
  } else if (controlId == BLOCK_CALLSIGN.controlId) {
    lf_blockCallsign(text);
  } else if (controlId == DESTINATION.controlId) {
    lf_enterDestination(text);
  } else if (controlId == parking_percentage.controlId) {
    // As the maximum fit: it acts on the park airport's statics by a re-plan and is kept in
    // the park airport's learned file.
    if (parkAirportLoaded.load() && lf_processTbInt(parking_percentage, text)) gf_parkingSettingChanged();
  } else if (controlId == MAX_FIT_FL.controlId) {
    if (parkAirportLoaded.load() && lf_processTbFloat(MAX_FIT_FL, text)) gf_parkingSettingChanged();
  }
}

// Does nothing when nothing is blocked. The raised blockRequested then finds an empty callsign in
// the per-second step and removes nothing.
void gf_unblockCallsign() {
  const auto callsign = BLOCK_CALLSIGN.get();
  if (callsign.empty()) return;
  BLOCK_CALLSIGN.set("");
  gf_saveStringParameter(BLOCK_CALLSIGN);
  gf_refreshStringControl(BLOCK_CALLSIGN);
  gf_enableControl(UNBLOCK_BUTTON.controlId, false);
  gf_showMessage(fmt::format("no more blocking of live aircraft '{}'", callsign), true);
  blockRequested.exchange(true);
}

// Saves the code, then requests it as the first park airport. The re-read button stays off until
// gf_handleRereadRequest or an emptied destination turns it on again.
void gf_applyDestination(const std::string& code, const GeoPosition& position) {
  DESTINATION.set(code);
  gf_saveStringParameter(DESTINATION);
  gf_refreshStringControl(DESTINATION);
  gf_showMessage(fmt::format("New destination: {}", code), true);
  gf_requestFirstParkAirport({code, position});
  gf_enableControl(REREAD_BUTTON.controlId, false);
}

// learnedParamChanged is raised even with INITIAL_LOAD_ONLY; only the re-plan is skipped then.
void gf_parkingSettingChanged() {
  if (!parkAirportLoaded.load()) return;
  learnedParamChanged.exchange(true);
  if (INITIAL_LOAD_ONLY.get()) {
    gf_clearMessage();
    return;
  }
  // Seconds until the next multiple of 15, when gf_scheduledJobs reaches the re-plan. For example,
  // 37 s gives 15 - 7 = 8, and 45 s gives 15.
  const std::int32_t r = 15 - runState.seconds.load() % 15;
  gf_showMessage(fmt::format("{} will respond in {} second{} ...", programName, r, gf_plural(r)), false);
  replanRequested.exchange(true);
}

void gf_setAirportLookup(AirportLookup lookup) { airportLookup.store(lookup); }
