// Takes the address of every entry point the SDK requires, so that one the
// module forgot to define fails the link (-z defs) instead of the SDK's
// binding. The optional ones the module serves are listed by hand.
#include "espeak_exports.h"

namespace {

#define ESPEAK_REQUIRED_NX_ENTRY_REQUIRED(name) reinterpret_cast<const void*>(&name),
#define ESPEAK_REQUIRED_NX_ENTRY_OPTIONAL(name)
#define ESPEAK_REQUIRED_NX_ENTRY_OPTIONAL_WARN(name)
#define ESPEAK_ADDRESS_OF(stem, form, need, suffix) ESPEAK_REQUIRED_##need(ESPEAK_NAME_##suffix(stem))
__attribute__((used)) const void* const kRequiredAddresses[] = {NX_ENGINE_ENTRY_POINTS(ESPEAK_ADDRESS_OF)};
#undef ESPEAK_ADDRESS_OF

__attribute__((used)) const void* const kServedOptional[] = {
    reinterpret_cast<const void*>(&ESPEAK_NX(TextToBufferEX_UserConfig)),
    reinterpret_cast<const void*>(&ESPEAK_NX(LOAD_UserConfig)),
    reinterpret_cast<const void*>(&ESPEAK_NX(LOAD_UserConfig_EXT)),
    reinterpret_cast<const void*>(&ESPEAK_NX(UNLOAD_UserConfig)),
    reinterpret_cast<const void*>(&ESPEAK_NX(UNLOAD_UserConfig_EXT)),
    reinterpret_cast<const void*>(&ESPEAK_NX(TextToPhoneme)),
    reinterpret_cast<const void*>(&ESPEAK_NX(TextToPron)),
    reinterpret_cast<const void*>(&ESPEAK_NX(TextToTranscription)),
    reinterpret_cast<const void*>(&ESPEAK_NX(SetFirstLastPause)),
    reinterpret_cast<const void*>(&ESPEAK_NX(GetFirstLastPause)),
    reinterpret_cast<const void*>(&ESPEAK_NX(SetMemoryFuncPtr)),
    reinterpret_cast<const void*>(&ESPEAK_NX(gVersionFirst)),
    reinterpret_cast<const void*>(&ESPEAK_NX(gVersionSecond)),
    reinterpret_cast<const void*>(&ESPEAK_NX(gVersionThird)),
    reinterpret_cast<const void*>(&ESPEAK_NX(gVersionFourth)),
};

}  // namespace
