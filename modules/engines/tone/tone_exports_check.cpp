// Takes the address of every declared entry point, so that one the module
// forgot to define fails the link (-z defs) instead of the SDK's binding.
#include "tone_exports.h"

namespace {

#define TONE_ADDRESS_OF(stem, form, need, suffix) reinterpret_cast<const void*>(&TONE_NAME_##suffix(stem)),
__attribute__((used)) const void* const kEntryAddresses[] = {NX_ENGINE_ENTRY_POINTS(TONE_ADDRESS_OF)};
#undef TONE_ADDRESS_OF

}  // namespace
