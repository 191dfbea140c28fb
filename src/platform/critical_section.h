// Re-entrant critical sections: a thread that holds one may enter it again,
// as event callbacks do when they call back into the library that raised them.
#pragma once

#include "platform/native.h"

namespace platform {

class CriticalSection {
 public:
  CriticalSection() { native::InitCriticalSection(section_); }
  ~CriticalSection() { native::DestroyCriticalSection(section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { native::EnterCriticalSection(section_); }
  bool TryEnter() { return native::TryEnterCriticalSection(section_); }
  void Leave() { native::LeaveCriticalSection(section_); }

 private:
  native::CriticalSection section_;
};

class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~CriticalSectionGuard() { section_.Leave(); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace platform
