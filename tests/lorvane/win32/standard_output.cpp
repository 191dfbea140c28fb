#include <windows.h>

#include "../standard_output.h"

namespace lorvane::test {
namespace {

// Makes `handle` the process's standard output handle until destroyed; the
// plug-in asks the system for that handle, not the C runtime's descriptor.
class HandleSwap : public StandardOutputSwap {
 public:
  explicit HandleSwap(HANDLE handle) : handle_(handle) {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
    swapped_ = SetStdHandle(STD_OUTPUT_HANDLE, handle_) != FALSE;
  }
  ~HandleSwap() override {
    if (swapped_) SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool ok() const override { return swapped_; }

 private:
  HANDLE handle_;
  HANDLE saved_ = nullptr;
  bool swapped_ = false;
};

std::unique_ptr<StandardOutputSwap> Open(const std::filesystem::path& path, DWORD disposition) {
  return std::make_unique<HandleSwap>(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

// NUL is a character device, as a console is: a check that asks only for
// the device type takes it for a terminal.
std::vector<StandardOutputKind> StandardOutputKinds() {
  return {
      {"a file", false, [](const std::filesystem::path& folder) { return Open(folder / "out", CREATE_NEW); }},
      {"the NUL device", false, [](const std::filesystem::path&) { return Open("NUL", OPEN_EXISTING); }},
  };
}

}  // namespace lorvane::test
