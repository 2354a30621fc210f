#pragma once
// What the whole-recording settings show that a pilot would not accept, by rule and aircraft,
// and what each setting is known to show today (recorded_offenders.txt): the offenders the
// motion's mends are to take out, each bounded by its count and its worst figure, so that a
// new fault, in a new aircraft or in one the table names, fails.
//
// To see every setting's offenders as the table's rows instead of testing them (after a
// mend, to shrink the table), scripts/motion-offenders, or by hand
//   HVM_OFFENDERS=print scripts/wine-run build/win64/tests/hvm_recorded_tests.exe
// (HVM_OFFENDERS=detail adds what each rule's first and worst offences were; a folder for
// HVM_OFFENDERS has each setting write its rows there).
#include "motion_harness.h"

#include <cstdint>
#include <string>
#include <vector>

namespace motion_harness {

struct Offender {
  std::string check;    // the rule's short name: a pilot check's key, or one of the harness's
  std::string aircraft; // its name in the harness
  std::int64_t count = 0;
  double worst = 0.0; // in the rule's measure
};

// Every rule an aircraft broke in the harness and the pilot checks, with how often and how
// badly, by rule and then aircraft. The harness's rules: "too-fast" (the move as a multiple
// of what its leg allows), "jump" (m), "ground-turn" and "air-turn" (deg/s), "climb", "sink"
// and "hard-touchdown" (ft/min), "vanish" (s away), "slide" (deg), "altitude-off" (ft).
std::vector<Offender> gf_offenders(const MotionHarness& h);

// The offenders a setting ("setting/recording") is known to show today; none for a setting
// the table does not name. Throws std::runtime_error when the table cannot be read.
const std::vector<Offender>& gf_knownOffenders(const std::string& setting);

// With HVM_OFFENDERS set, shows the setting's offenders as rows of the table (printed, or
// written into the folder HVM_OFFENDERS names) and says so: the setting then expects nothing
// of them.
bool gf_offendersShownOnly(const std::string& setting, const std::vector<Offender>& offenders);

} // namespace motion_harness
