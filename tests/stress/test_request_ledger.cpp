// The stress host's oracle: each broken promise of the index callback must
// be caught, and what a correct plug-in may do must not be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "request_ledger.h"

namespace lorvane::stress {
namespace {

// Each case issues requests and feeds callback values, then states whether no violation should be
// found.
struct Case {
  const char* name;
  std::vector<int> marks_per_request;  // requests 1, 2, ... with these mark counts
  // A value encodes request * 10 + mark index, so 12 is mark 2 of request 1; -1 is an end.
  std::vector<int> heard;              // in mark values of request * 10 + k, and -1
  bool holds;
};

// In the case {2, 2, 1} with {31, -1}, requests 1 and 2 are never heard, so only request 3 needs
// an end. In {1} with {13, -1}, mark 3 exceeds request 1's single mark, so it is a violation.
const Case kCases[] = {
    {"marks in order then the end", {2}, {11, 12, -1}, true},
    {"a stopped request ends early, the next runs whole", {3, 1}, {11, -1, 21, -1}, true},
    {"a request that never sounded still ends", {2, 2}, {-1, 21, 22, -1}, true},
    {"a request dropped unstarted has no end of its own", {2, 2, 1}, {31, -1}, true},
    {"SetCallback's own call is no value of a request", {1}, {0, 11, 0, -1}, true},
    {"marks out of order", {2}, {12, 11, -1}, false},
    {"a mark repeated", {2}, {11, 11, -1}, false},
    {"two requests without an end between", {1, 1}, {11, 21, -1, -1}, false},
    {"a mark after its request ended", {2}, {11, -1, 12}, false},
    {"an older request after a newer one", {1, 1}, {21, -1, 11, -1}, false},
    {"one request, two ends", {1}, {11, -1, -1}, false},
    {"a mark of no request", {1}, {51, -1}, false},
    {"a mark beyond the request's marks", {1}, {13, -1}, false},
    {"a negative value other than -1", {1}, {-2}, false},
};

// Every case gets a fresh ledger and epoch, so no case's requests leak into the next.
TEST(RequestLedger, CatchesEveryBrokenPromiseAndNothingElse) {
  for (const Case& c : kCases) {
    RequestLedger ledger;
    ledger.BeginEpoch();
    for (std::size_t i = 0; i < c.marks_per_request.size(); ++i) {
      // Ids start at 1 to match the tens digit in the heard values.
      ledger.Issued(static_cast<std::uint32_t>(i + 1), c.marks_per_request[i]);
    }
    for (int value : c.heard) ledger.Heard(value);
    // Holding means an empty violation list; the case name labels the failing row.
    EXPECT_EQ(ledger.Violations().empty(), c.holds) << c.name;
  }
}

// Request 1 is issued in the first epoch, and its missing end is not reported. Once the next epoch
// begins, a late 11 counts as a mark of no request.
TEST(RequestLedger, AnEpochForgetsTheRequestsOfTheOneBefore) {
  RequestLedger ledger;
  ledger.BeginEpoch();
  ledger.Issued(1, 1);
  ledger.Heard(11);  // termination dropped its end
  ledger.EndEpoch();
  ledger.BeginEpoch();
  ledger.Issued(2, 1);
  ledger.Heard(21);
  ledger.Heard(-1);
  // The unended request 1 from the closed epoch raises no violation here.
  EXPECT_TRUE(ledger.Violations().empty());
  ledger.Heard(11);
  EXPECT_EQ(ledger.Violations().size(), 1u);
}

TEST(RequestLedger, ValuesLostWhileTheCallbackWasClearedAreNoFault) {
  RequestLedger ledger;
  ledger.BeginEpoch();
  ledger.Issued(1, 2);
  ledger.Issued(2, 1);
  ledger.Heard(11);  // then 12 and -1 went while no callback was set
  // After the restore, request 2 may start without request 1's remaining mark and end.
  ledger.CallbackRestored();
  ledger.Heard(21);
  ledger.Heard(-1);
  EXPECT_TRUE(ledger.Violations().empty());
  ledger.Heard(12);  // what went missing never comes later
  EXPECT_FALSE(ledger.Violations().empty());
}

// A complete request needs every issued mark and its end; dropping either one fails the wait.
TEST(RequestLedger, ACompleteRequestHasAllItsMarksAndItsEnd) {
  RequestLedger whole;
  whole.BeginEpoch();
  whole.Issued(1, 2);
  for (int value : {11, 12, -1}) whole.Heard(value);
  EXPECT_TRUE(whole.WaitForCompleteRequest(1, 0));

  RequestLedger cut;
  cut.BeginEpoch();
  cut.Issued(1, 2);
  for (int value : {11, -1}) cut.Heard(value);
  EXPECT_FALSE(cut.WaitForCompleteRequest(1, 0));

  RequestLedger unended;
  unended.BeginEpoch();
  unended.Issued(1, 2);
  for (int value : {11, 12}) unended.Heard(value);
  EXPECT_FALSE(unended.WaitForCompleteRequest(1, 0));
  // After the failed wait, the unended request also shows up as a violation.
  EXPECT_FALSE(unended.Violations().empty());
}

}  // namespace
}  // namespace lorvane::stress
