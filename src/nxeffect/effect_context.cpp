#include "effect_context.h"

#include <cstddef>
#include <new>

#include "nxeffect/veapi.h"

namespace nxeffect {
namespace {

// Raw bytes rather than objects, so that the table is zero-filled storage
// that no constructor touches: a context's pages are only paid for once its
// handle is opened (and its encoding tables only once they are built).
struct alignas(EffectContext) ContextStorage {
  std::byte bytes[sizeof(EffectContext)];
};

ContextStorage g_contexts[VEAPI_MAX_HANDLES];

void* StorageOf(int index) { return g_contexts[index].bytes; }

}  // namespace

bool OpenContext(int index, float rate, int32_t encoding) {
  // Default-initialized: the encoding tables stay unwritten until built.
  auto* context = ::new (StorageOf(index)) EffectContext;
  if (!OpenEffectState(context->dsp, rate)) {
    context->~EffectContext();
    return false;
  }
  PrepareEncoding(context->coder, encoding);
  return true;
}

void CloseContext(int index) { ContextAt(index).~EffectContext(); }

EffectContext& ContextAt(int index) { return *std::launder(reinterpret_cast<EffectContext*>(StorageOf(index))); }

}  // namespace nxeffect
