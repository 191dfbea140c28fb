/*
 * Replaces the process's standard output on POSIX with one of three kinds: a new pseudo-terminal,
 * a file in a scratch folder, or /dev/null. Each kind opens a descriptor and hands it to
 * DescriptorSwap, which saves a duplicate of descriptor 1, points descriptor 1 at the new one,
 * closes the new one and puts the saved one back when destroyed. If the duplicate cannot be made,
 * standard output is left alone and ok() reports false.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "../standard_output.h"

namespace lorvane::test {
namespace {

// Makes `descriptor` the process's standard output until destroyed; owns
// `extra` (a terminal's master side) for as long.
class DescriptorSwap : public StandardOutputSwap {
 public:
  DescriptorSwap(int descriptor, int extra) : extra_(extra) {
    if (descriptor < 0) return;
    saved_ = dup(STDOUT_FILENO);
    if (saved_ >= 0) dup2(descriptor, STDOUT_FILENO);
    close(descriptor);
  }
  ~DescriptorSwap() override {
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
    if (extra_ >= 0) close(extra_);
  }
  bool ok() const override { return saved_ >= 0; }

 private:
  int saved_ = -1;
  int extra_ = -1;
};

std::unique_ptr<StandardOutputSwap> PseudoTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  // A terminal refused at any step still yields a swap, with ok() false, so that the master side
  // already opened is closed along with it.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return std::make_unique<DescriptorSwap>(-1, master);
  return std::make_unique<DescriptorSwap>(open(ptsname(master), O_RDWR | O_NOCTTY), master);
}

std::unique_ptr<StandardOutputSwap> Open(const std::filesystem::path& path, int flags) {
  return std::make_unique<DescriptorSwap>(open(path.c_str(), flags, 0600), -1);
}

}  // namespace

std::vector<StandardOutputKind> StandardOutputKinds() {
  return {
      {"a terminal", true, [](const std::filesystem::path&) { return PseudoTerminal(); }},
      {"a file", false, [](const std::filesystem::path& folder) { return Open(folder / "out", O_CREAT | O_WRONLY); }},
      {"/dev/null", false, [](const std::filesystem::path&) { return Open("/dev/null", O_WRONLY); }},
  };
}

}  // namespace lorvane::test
