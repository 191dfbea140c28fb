/*
 * Checks values from the index callback as they arrive and records each broken rule as a
 * violation, keeping all state under one mutex. Heard puts each value in a ring of recent values,
 * then hands it to HeardEndLocked or HeardMarkLocked. Those two track the open segment (marks seen
 * since the last -1) and the closed request (the newest one a -1 ended). WaitForCompleteRequest
 * sleeps on the condition variable until a -1 closes the request it names. BeginEpoch resets
 * everything per epoch, while CallbackRestored forgets only the open segment.
 */
#include "request_ledger.h"

#include <chrono>
#include <utility>

namespace lorvane::stress {

namespace {

constexpr std::size_t kRecentValues = 64;
// A report names the first faults; a broken run repeats them endlessly.
constexpr std::size_t kMaxViolations = 32;

}  // namespace

// MarkValue(3, 2) is 3 * 10 + 2 = 32.
int MarkValue(std::uint32_t request, int k) { return static_cast<int>(request) * kMarksPerRequest + k; }

void RequestLedger::Issued(std::uint32_t request, int marks) {
  std::lock_guard lock(mutex_);
  requests_[request] = marks;
  ++epoch_requests_;
  ++totals_.requests;
}

void RequestLedger::Heard(int value) {
  {
    std::lock_guard lock(mutex_);
    // Zero goes neither into the ring nor into any count, and no waiter is woken for it.
    if (value == 0) return;  // SetCallback's own call
    // The ring grows to 64 values, then overwrites; recent_next_ advances either way, so once the
    // ring is full it points at the oldest value.
    if (recent_.size() < kRecentValues) {
      recent_.push_back(value);
    } else {
      recent_[recent_next_] = value;
    }
    recent_next_ = (recent_next_ + 1) % kRecentValues;
    ++epoch_heard_;
    if (value == -1) {
      HeardEndLocked();
    } else if (value > 0) {
      HeardMarkLocked(value);
    } else {
      ViolationLocked("the callback got " + std::to_string(value) + ", neither a mark nor -1");
    }
  }
  // Waiters are woken after the lock is released.
  changed_.notify_all();
}

void RequestLedger::HeardEndLocked() {
  ++epoch_ends_;
  ++totals_.ends;
  // For example, a fourth -1 after three requests means some request ended twice.
  if (epoch_ends_ > epoch_requests_) {
    ViolationLocked("end number " + std::to_string(epoch_ends_) + " with only " + std::to_string(epoch_requests_) +
                    " requests made: a request ended twice");
  }
  // A -1 with no marks open, from a request without marks, leaves the closed request as it was.
  if (open_request_ != 0) {
    closed_request_ = open_request_;
    closed_mark_count_ = open_mark_count_;
  }
  open_request_ = 0;
  open_last_mark_ = 0;
  open_mark_count_ = 0;
}

void RequestLedger::HeardMarkLocked(int value) {
  ++totals_.marks;
  // Value 32 gives request 3 and k 2; value 30 gives k 0, which no mark has, since k starts at 1.
  const auto request = static_cast<std::uint32_t>(value / kMarksPerRequest);
  const int k = value % kMarksPerRequest;
  const auto found = requests_.find(request);
  if (k == 0 || found == requests_.end() || k > found->second) {
    ViolationLocked("mark " + std::to_string(value) + " belongs to no request of this epoch");
    return;
  }
  if (open_request_ == 0) {
    // Requests are spoken in the order they were made, each after the end
    // of the one before.
    if (request <= closed_request_) {
      ViolationLocked("mark " + std::to_string(value) + " of request " + std::to_string(request) +
                      " after the end of request " + std::to_string(closed_request_));
    }
    open_request_ = request;
    open_last_mark_ = k;
    open_mark_count_ = 1;
    return;
  }
  if (request != open_request_) {
    ViolationLocked("mark " + std::to_string(value) + " while request " + std::to_string(open_request_) +
                    " had not ended");
    // The new request is adopted so its later marks are checked against it; the mark count goes on
    // from the old one.
    open_request_ = request;
  } else if (k <= open_last_mark_) {
    ViolationLocked("mark " + std::to_string(value) + " after mark " +
                    std::to_string(MarkValue(request, open_last_mark_)) + ": out of order");
  }
  open_last_mark_ = k;
  ++open_mark_count_;
}

void RequestLedger::ViolationLocked(std::string what) {
  // Only the first 32 violations are kept.
  if (violations_.size() < kMaxViolations) violations_.push_back(std::move(what));
}

void RequestLedger::BeginEpoch() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  epoch_requests_ = 0;
  epoch_ends_ = 0;
  epoch_heard_ = 0;
  open_request_ = 0;
  open_last_mark_ = 0;
  open_mark_count_ = 0;
  // Resetting the closed request lets the first request of the new epoch pass the order check.
  closed_request_ = 0;
  closed_mark_count_ = 0;
  ++totals_.epochs;
}

void RequestLedger::CallbackRestored() {
  std::lock_guard lock(mutex_);
  // closed_request_ is kept, so marks of requests that ended before the gap are still caught.
  open_request_ = 0;
  open_last_mark_ = 0;
  open_mark_count_ = 0;
}

void RequestLedger::EndEpoch() {
  std::lock_guard lock(mutex_);
  // What termination dropped may be missing; nothing may be in excess,
  // which Heard has checked value by value.
  requests_.clear();
}

bool RequestLedger::WaitForCompleteRequest(std::uint32_t request, int timeout_ms) {
  std::unique_lock lock(mutex_);
  const bool ended = changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                       [&] { return closed_request_ >= request && open_request_ == 0; });
  if (!ended) {
    ViolationLocked("request " + std::to_string(request) + " did not end within " + std::to_string(timeout_ms) + " ms");
    return false;
  }
  const auto found = requests_.find(request);
  const int expected = found != requests_.end() ? found->second : 0;
  // If a later request closed first, closed_request_ exceeds `request`, and the request fails here
  // as well.
  if (closed_request_ != request || closed_mark_count_ != expected) {
    ViolationLocked("request " + std::to_string(request) + " ended with " + std::to_string(closed_mark_count_) +
                    " of its " + std::to_string(expected) + " marks");
    return false;
  }
  return true;
}

std::size_t RequestLedger::HeardCount() {
  std::lock_guard lock(mutex_);
  return epoch_heard_;
}

std::vector<std::string> RequestLedger::Violations() {
  std::lock_guard lock(mutex_);
  return violations_;
}

RequestLedger::Totals RequestLedger::GetTotals() {
  std::lock_guard lock(mutex_);
  return totals_;
}

std::vector<int> RequestLedger::RecentValues() {
  std::lock_guard lock(mutex_);
  if (recent_.size() < kRecentValues) return recent_;
  // When full, the ring is rotated so the oldest comes first: with recent_next_ at 5, indices 5 to
  // 63 come first, then 0 to 4.
  std::vector<int> ordered(recent_.begin() + static_cast<std::ptrdiff_t>(recent_next_), recent_.end());
  ordered.insert(ordered.end(), recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(recent_next_));
  return ordered;
}

}  // namespace lorvane::stress
