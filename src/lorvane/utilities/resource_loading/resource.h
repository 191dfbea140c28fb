// What discovery records have in common: the SDK handle the orchestrator
// gives them, and where the plug-in itself lives.
#pragma once

#include <string>

namespace resource {

// Root of the record hierarchy; abstract.
class ResourceInfoBase {
 public:
  virtual ~ResourceInfoBase() = 0;
};

inline ResourceInfoBase::~ResourceInfoBase() = default;

// A record with its SDK handle. The record does not own the handle: the
// orchestrator creates and releases it; a copy is only a snapshot.
template <typename T>
class ResourceInfo : public ResourceInfoBase {
 public:
  ~ResourceInfo() override = default;

  T handle = nullptr;
};

// The folder that holds the plug-in library, without a trailing separator;
// empty when it cannot be determined. The first successful answer is kept.
std::string GetDllLocation();

}  // namespace resource
