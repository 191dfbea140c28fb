// A registry of discovered resources by key. Lookups hand out copies; the
// orchestrator walks the entries in the order they were added (discovery
// order) and stores handles into them.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "log/log.h"

// An entry whose handle could not be released, and why.
struct ReleaseFailure {
  std::string key;
  std::string message;
};

template <typename T>
class ResourceManager {
 public:
  virtual ~ResourceManager() = default;

  // A copy of the entry, or a default entry (null handle) with a warning.
  virtual T GetResourceByKey(const std::string& key) const { return Lookup(key); }

  // Keys in the order their entries were added.
  const std::vector<std::string>& Keys() const { return keys_in_order_; }
  bool Empty() const { return resources_.empty(); }
  std::size_t Size() const { return resources_.size(); }
  bool Contains(const std::string& key) const { return resources_.count(key) != 0; }

  // The entry itself; throws std::out_of_range when the key is missing.
  T& At(const std::string& key) { return resources_.at(key); }
  const T& At(const std::string& key) const { return resources_.at(key); }

  // Removes the entry; false when the key is missing.
  bool Erase(const std::string& key) {
    if (resources_.erase(key) == 0) return false;
    std::erase(keys_in_order_, key);
    return true;
  }

  // Hands every entry's handle to `release` in key order, then nulls every
  // handle. A release that throws costs only its own entry: the others are
  // still released, and the failures come back in order.
  template <typename Release>
  std::vector<ReleaseFailure> ReleaseHandles(Release release) {
    std::vector<ReleaseFailure> failures;
    for (const std::string& key : keys_in_order_) {
      try {
        release(resources_.at(key).handle);
      } catch (const std::exception& e) {
        failures.push_back({key, e.what()});
      }
    }
    for (auto& [key, entry] : resources_) entry.handle = nullptr;
    return failures;
  }

 protected:
  T Lookup(const std::string& key) const {
    const auto found = resources_.find(key);
    if (found != resources_.end()) return found->second;
    LV_WARN("GetResourceByKey '{}' not found", key);
    return T{};
  }

  // Adds the entry unless its key is present; the first one stays.
  bool Insert(const std::string& key, const T& entry) {
    if (!resources_.emplace(key, entry).second) return false;
    keys_in_order_.push_back(key);
    return true;
  }

  std::unordered_map<std::string, T> resources_;

 private:
  std::vector<std::string> keys_in_order_;
};
