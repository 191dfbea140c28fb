// The critical section's storage is a CRITICAL_SECTION; these are the only
// functions that look inside it.
#include <windows.h>

#include "platform/critical_section.h"

namespace platform::native {
namespace {

static_assert(sizeof(CriticalSection::storage) == sizeof(CRITICAL_SECTION));
static_assert(alignof(CriticalSection) >= alignof(CRITICAL_SECTION));

CRITICAL_SECTION* Native(CriticalSection& section) { return reinterpret_cast<CRITICAL_SECTION*>(section.storage); }

}  // namespace

void InitCriticalSection(CriticalSection& section) { ::InitializeCriticalSection(Native(section)); }
void DestroyCriticalSection(CriticalSection& section) { ::DeleteCriticalSection(Native(section)); }
void EnterCriticalSection(CriticalSection& section) { ::EnterCriticalSection(Native(section)); }
bool TryEnterCriticalSection(CriticalSection& section) { return ::TryEnterCriticalSection(Native(section)) != FALSE; }
void LeaveCriticalSection(CriticalSection& section) { ::LeaveCriticalSection(Native(section)); }

}  // namespace platform::native
