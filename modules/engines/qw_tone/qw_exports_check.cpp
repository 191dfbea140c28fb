// Takes the address of every wrapper entry point, so that one the wrapper
// forgot to define fails the link (-z defs).
#include "qw_exports.h"

namespace {

#define QW_ADDRESS_OF(name) reinterpret_cast<const void*>(&qwwrapper_##name),
__attribute__((used)) const void* const kWrapperAddresses[] = {QW_WRAPPER_ENTRY_POINTS(QW_ADDRESS_OF)};
#undef QW_ADDRESS_OF

}  // namespace
