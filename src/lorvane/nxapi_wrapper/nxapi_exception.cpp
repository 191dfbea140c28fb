/*
 * Builds the SDK failure exception, keeping the result code beside its message.
 */
#include "nxapi_wrapper/nxapi_exception.h"

NxapiException::NxapiException(const std::string& function, int code)
    : std::runtime_error("NXAPI error in " + function + ": " + std::to_string(code)), code_(code) {}
