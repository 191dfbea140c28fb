// The speech core's exception for a failed SDK call: it names the SDK function
// and carries its result code (-1 where the SDK returned a null pointer).
#pragma once

#include <stdexcept>
#include <string>

class NxapiException : public std::runtime_error {
 public:
  // The message reads "NXAPI error in <function>: <code>".
  NxapiException(const std::string& function, int code);

  int code() const noexcept { return code_; }

 private:
  int code_;
};
