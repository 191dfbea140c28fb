// What a host may rely on from the index callback, checked as the values
// arrive: every request it made that starts ends with exactly one -1, and
// the marks of a request come in order before that -1.
//
// Each request's marks are numbered request * kMarksPerRequest + k, with k
// from 1, so every value names its request. Speak calls are numbered in the
// order the plug-in receives them; an epoch runs from InitializeDLL to
// TerminateDLL (termination drops callbacks still queued, so an epoch that
// ends that way may leave its last request without its -1).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace lorvane::stress {

inline constexpr int kMarksPerRequest = 10;  // k runs from 1 to 9

// The value of mark `k` of `request`.
int MarkValue(std::uint32_t request, int k);

class RequestLedger {
 public:
  struct Totals {
    std::uint64_t requests = 0;
    std::uint64_t ends = 0;
    std::uint64_t marks = 0;
    std::uint64_t epochs = 0;
  };

  // `request` (numbered upwards, never reused) with `marks` marks was handed
  // to Speak; recorded before the call, so its marks always find it.
  void Issued(std::uint32_t request, int marks);
  // A value the index callback received (0 from SetCallback is ignored).
  void Heard(int value);
  // The callback was cleared for a while and is set again: values of that
  // time are lost, so the request whose marks were coming is forgotten.
  void CallbackRestored();
  // A new epoch begins (after InitializeDLL).
  void BeginEpoch();
  // The current epoch ended by termination.
  void EndEpoch();

  // Waits until `request` has delivered all its marks and its -1, with
  // nothing of another request in between; false on time-out (the
  // violation is recorded).
  bool WaitForCompleteRequest(std::uint32_t request, int timeout_ms);
  // Number of values heard so far in this epoch.
  std::size_t HeardCount();

  // Each broken promise once, in words; empty while all is well.
  std::vector<std::string> Violations();
  Totals GetTotals();
  // The last values heard, oldest first, for a report.
  std::vector<int> RecentValues();

 private:
  void HeardEndLocked();
  void HeardMarkLocked(int value);
  void ViolationLocked(std::string what);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::unordered_map<std::uint32_t, int> requests_;  // this epoch's, with their mark counts
  std::uint64_t epoch_requests_ = 0;
  std::uint64_t epoch_ends_ = 0;
  std::size_t epoch_heard_ = 0;
  // The segment since the last -1: whose marks it holds (0: none yet) and
  // the last mark number it showed.
  std::uint32_t open_request_ = 0;
  int open_last_mark_ = 0;
  int open_mark_count_ = 0;
  // The newest request whose marks were ended by a -1.
  std::uint32_t closed_request_ = 0;
  int closed_mark_count_ = 0;
  std::vector<int> recent_;  // ring of the last values
  std::size_t recent_next_ = 0;
  std::vector<std::string> violations_;
  Totals totals_;
};

}  // namespace lorvane::stress
