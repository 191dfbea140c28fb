// The process's standard output replaced for one scope, the way hosts start
// the plug-in: on a terminal, into a file, into nothing. Each system's kinds
// are in its own folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace lorvane::test {

class StandardOutputSwap {
 public:
  virtual ~StandardOutputSwap() = default;
  // False when the system refused the swap; standard output is then as it was.
  virtual bool ok() const = 0;
};

struct StandardOutputKind {
  const char* name;
  bool is_terminal;
  // Makes standard output this kind until the result goes; `folder` is a
  // scratch folder for a file.
  std::function<std::unique_ptr<StandardOutputSwap>(const std::filesystem::path& folder)> swap;
};

// What a test can make standard output on this system. A Windows console
// is not among them: Wine without a display gives a process none.
std::vector<StandardOutputKind> StandardOutputKinds();

}  // namespace lorvane::test
