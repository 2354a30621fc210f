/*
 * Checks the log lines written about livery matching: the full list of texts without a match, the
 * periodic list of only the new ones, and the summary of match counts per step. The fixture's
 * logged helper returns just the lines a report call adds. NoMatchSet, LiveryMatchCounters and LOG
 * are shared state that the tests set directly.
 */
#include "liveries/matching_summary.h"

#include "liveries_fixture.h"

using namespace liveries_testing;

namespace {
// The refusal hook returns these two models out of order, so the summary is shown to sort them.
std::vector<std::string> lf_refusedModels() { return {"B738 SWA", "A320 DAL"}; }
} // namespace

class MatchingSummary : public LiveriesTest {
protected:
  // Counts the log lines before the call and returns only the ones the call added.
  std::vector<std::string> logged(void (*report)()) {
    const auto before = logLines().size();
    report();
    const auto lines = logLines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
  }
};

TEST_F(MatchingSummary, NoMatchListWithLogOnly) {
  EXPECT_TRUE(logged(gf_logNoLiveryMatches).empty());
  NoMatchSet.insert("DAL A320 N2HV");
  NoMatchSet.insert("AAL A321 N1HV");
  // A repeated text is stored once, and the list prints the texts sorted, between blank lines.
  NoMatchSet.insert("AAL A321 N1HV");
  EXPECT_EQ(logged(gf_logNoLiveryMatches),
            (std::vector<std::string>{"", "No match found for:", "AAL A321 N1HV", "DAL A320 N2HV", ""}));
  EXPECT_EQ(NoMatchSet.size(), 2u);
  LOG.set(false);
  // With LOG off, the list writes nothing.
  EXPECT_TRUE(logged(gf_logNoLiveryMatches).empty());
}

// Every 20 minutes only what is new, so the log grows with the aircraft, not with the time;
// the list at the end of a run names them all.
TEST_F(MatchingSummary, ThePeriodicListNamesOnlyTheNewTexts) {
  EXPECT_TRUE(logged(gf_logNewNoLiveryMatches).empty());
  gf_addNoLiveryMatch("DAL A320 N2HV");
  gf_addNoLiveryMatch("AAL A321 N1HV");
  EXPECT_EQ(
      logged(gf_logNewNoLiveryMatches),
      (std::vector<std::string>{"", "No match found for 2 more (2 in all):", "AAL A321 N1HV", "DAL A320 N2HV", ""}));
  // A second call with nothing added logs nothing.
  EXPECT_TRUE(logged(gf_logNewNoLiveryMatches).empty()) << "nothing new";
  // The repeated AAL text is not new, so the next list has one new text and three in all.
  gf_addNoLiveryMatch("AAL A321 N1HV");
  gf_addNoLiveryMatch("UAL B738 N3HV");
  EXPECT_EQ(logged(gf_logNewNoLiveryMatches),
            (std::vector<std::string>{"", "No match found for 1 more (3 in all):", "UAL B738 N3HV", ""}));
  // The full list still names every text, including those already sent in the periodic lists.
  EXPECT_EQ(logged(gf_logNoLiveryMatches), (std::vector<std::string>{"", "No match found for:", "AAL A321 N1HV",
                                                                     "DAL A320 N2HV", "UAL B738 N3HV", ""}));

  // With LOG off nothing is written, and what came meanwhile is not held back for later.
  LOG.set(false);
  gf_addNoLiveryMatch("KLM B744 PHBFA");
  EXPECT_TRUE(logged(gf_logNewNoLiveryMatches).empty());
  LOG.set(true);
  // The text added while LOG was off is dropped from the periodic list and never comes later.
  EXPECT_TRUE(logged(gf_logNewNoLiveryMatches).empty());
  gf_clearNoLiveryMatches();
  EXPECT_TRUE(NoMatchSet.empty());
}

TEST_F(MatchingSummary, SummaryOnceAnyLiveAircraftWasMatched) {
  gf_setLiveryTrafficHooks({nullptr, lf_refusedModels});
  // With every counter at zero, no summary is written.
  EXPECT_TRUE(logged(gf_logLiveryMatchingSummary).empty()) << "nothing matched yet";
  LiveryMatchCounters = {5, 0, 2, 0, 0, 1};
  // The summary ignores LOG, unlike both lists.
  LOG.set(false); // written all the same
  const std::vector<std::string> expected{"",
                                          std::string(31, '*') + " live traffic livery matching summary " +
                                              std::string(31, '*'),
                                          "Matches at step: ",
                                          "  1: 5",
                                          "  2: 0",
                                          "  3: 2",
                                          "  4: 0",
                                          "  5: 0",
                                          "  6: 1",
                                          "",
                                          "Could not be created by P3D:",
                                          "  A320 DAL",
                                          "  B738 SWA",
                                          std::string(100, '*'),
                                          ""};
  EXPECT_EQ(logged(gf_logLiveryMatchingSummary), expected);
  // Writing the summary leaves the counters as they are.
  EXPECT_EQ(LiveryMatchCounters, (std::array<std::int32_t, 6>{5, 0, 2, 0, 0, 1})) << "totals since the start";
}
