// Keeps errno across clean-up calls that may change it, so a failure's
// cause survives the closing and deleting that follow it.
#pragma once

#include <cerrno>

namespace nxeffect {

class ErrnoKeeper {
 public:
  ErrnoKeeper() : saved_(errno) {}
  ~ErrnoKeeper() { errno = saved_; }
  ErrnoKeeper(const ErrnoKeeper&) = delete;
  ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

 private:
  int saved_;
};

}  // namespace nxeffect
