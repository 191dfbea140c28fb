// The buffer call: decode the input by the handle's encoding, run the
// effect pipeline on the handle's context, encode the result. The output is
// the context's and stays valid until the handle's next call or its close.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "effect_codec.h"
#include "effect_context.h"
#include "effect_errors.h"
#include "effect_exports.h"
#include "effect_handles.h"

namespace nxeffect {
namespace {

// The decoded samples of the call. 16-bit input is read in place when it
// is aligned for samples; anything else is decoded into the context.
const int16_t* DecodeInput(const VEAPI_HANDLE& handle, EffectContext& context, const uint8_t* bytes, std::size_t length,
                           std::size_t* count) {
  if (handle.encoding == VEAPI_ENCODING_PCM16 && reinterpret_cast<std::uintptr_t>(bytes) % alignof(int16_t) == 0) {
    *count = length / sizeof(int16_t);
    return reinterpret_cast<const int16_t*>(bytes);
  }
  DecodeSamples(handle.encoding, context.coder, bytes, length, context.input);
  *count = context.input.size();
  return context.input.data();
}

// The output bytes of the call, or null with errno set.
void* EncodeOutput(VEAPI_HANDLE& handle, EffectContext& context, int32_t* outputLength) {
  const std::size_t length = EncodedLength(handle.encoding, context.output.size());
  if (length > static_cast<std::size_t>(INT32_MAX)) {
    errno = kErrnoBadArgument;  // more than one call can hand out
    return nullptr;
  }
  void* bytes = context.output.data();
  if (handle.encoding != VEAPI_ENCODING_PCM16) {
    EncodeSamples(handle.encoding, context.coder, context.output.data(), context.output.size(), context.encodedOutput);
    bytes = context.encodedOutput.data();
  }
  handle.outputLength = static_cast<int32_t>(length);
  *outputLength = handle.outputLength;
  return length > 0 ? bytes : &context.emptyOutput;
}

void* ProcessBuffer(VEAPI_HANDLE& handle, EffectContext& context, const void* input, int32_t length,
                    int32_t* outputLength) {
  handle.input = input;
  handle.inputLength = length;
  // Callers may rewrite any field between calls; these two must stay usable.
  if (!IsValidEncoding(handle.encoding) || !std::isfinite(handle.samplingRate) || handle.samplingRate <= 0.0f) {
    errno = kErrnoBadArgument;
    return nullptr;
  }
  std::size_t count = 0;
  const int16_t* samples =
      DecodeInput(handle, context, static_cast<const uint8_t*>(input), static_cast<std::size_t>(length), &count);
  if (!RunEffectPipeline(handle, context.dsp, samples, count, context.output)) {
    // No room for the output: memory is short, or a duration factor asked
    // for more than one call can hand out.
    errno = kErrnoNoMemory;
    return nullptr;
  }
  void* output = EncodeOutput(handle, context, outputLength);
  if (output != nullptr) errno = kErrnoOk;
  return output;
}

}  // namespace
}  // namespace nxeffect

using namespace nxeffect;

void* VEAPI_BUFFER(VEAPI_HANDLE* handle, const void* input, int32_t length, int32_t* outputLength) {
  if (handle == nullptr || input == nullptr || length <= 0 || outputLength == nullptr) {
    errno = kErrnoBadArgument;
    return nullptr;
  }
  const int index = HandleIndex(handle);
  if (index < 0) {
    errno = kErrnoBadArgument;
    return nullptr;
  }
  if (!IsHandleOpen(index)) {
    errno = kErrnoNotOpen;
    return nullptr;
  }
  try {
    return ProcessBuffer(*handle, ContextAt(index), input, length, outputLength);
  } catch (const std::bad_alloc&) {
    errno = kErrnoNoMemory;
  } catch (...) {
    errno = kErrnoBadArgument;
  }
  return nullptr;
}
