/*
 * Serves the ISCII code pages through charset libraries loaded at run time. A fixed table gives
 * each page an index and a name. LibraryTable keeps one slot per index under one mutex. A slot is
 * filled either by an explicit prepare from a given folder or lazily on lookup from the library
 * path set beforehand. A filled slot stays filled until the table is destroyed, so pointers
 * returned by nxconv_iscii_library remain valid until then. A library is kept only when all four
 * of its entry points bind.
 */
#include "nxconv_iscii.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "nxconv_errors.h"
#include "nxconv_log.h"
#include "platform/dynamic_library.h"
#include "platform/paths.h"

namespace {

struct IsciiPage {
  int codePage;
  const char* name;
};

constexpr IsciiPage kIsciiPages[] = {
    {57003, "x-iscii-be"},
    {57004, "x-iscii-ta"},
    {57005, "x-iscii-te"},
    {57008, "x-iscii-ka"},
};
// Derived from the table so slots_ always has one slot per page.
constexpr int kPageCount = static_cast<int>(std::size(kIsciiPages));

struct Slot {
  // A null handle marks an empty slot; library is meaningful only when handle is set.
  platform::LibraryHandle handle = nullptr;
  NxconvIsciiLibrary library{};
};

// One slot per page, filled once; the libraries close when the converter
// is unloaded.
class LibraryTable {
 public:
  // Runs at static destruction and closes every library still loaded.
  ~LibraryTable() {
    for (Slot& slot : slots_) {
      if (slot.handle != nullptr) platform::CloseLibrary(slot.handle);
    }
  }

  int Prepare(int index, const std::string& folder) {
    std::lock_guard<std::mutex> hold(lock_);
    // A filled slot returns 0 without looking at folder, so the first folder that succeeds wins.
    if (slots_[index].handle != nullptr) return 0;
    return LoadFrom(index, folder) ? 0 : NXCONV_ERR_CODEPAGE;
  }

  const NxconvIsciiLibrary* Find(int index) {
    std::lock_guard<std::mutex> hold(lock_);
    // An empty slot is retried on every lookup while a library path is set; failure leaves it
    // empty and returns null.
    if (slots_[index].handle == nullptr && !libraryPath_.empty()) LoadFrom(index, libraryPath_);
    return slots_[index].handle != nullptr ? &slots_[index].library : nullptr;
  }

  void SetLibraryPath(const char* folder) {
    std::lock_guard<std::mutex> hold(lock_);
    // Changing the path does not touch slots that are already filled.
    libraryPath_ = folder != nullptr ? folder : "";
  }

 private:
  static std::string Join(const std::string& folder, const std::string& name) {
    // Example: ("/opt/tts", "bin") gives "/opt/tts/bin", and "/opt/tts/" is not given a doubled
    // separator.
    if (folder.empty() || folder.back() == platform::kPathSeparator) return folder + name;
    return folder + platform::kPathSeparator + name;
  }

  template <typename Function>
  static bool Bind(platform::LibraryHandle handle, int codePage, const char* stem, Function* slot) {
    char name[64];
    // For page 57004 and stem "mcstoucs" the symbol looked up is "cp57004_mcstoucs".
    std::snprintf(name, sizeof name, "cp%d_%s", codePage, stem);
    *slot = reinterpret_cast<Function>(platform::GetSymbol(handle, name));
    if (*slot == nullptr) NXCONV_LOG_E("charset library of %d lacks %s", codePage, name);
    return *slot != nullptr;
  }

  // Tries "<folder>/charset<page>.so" (.dll), then the same in "<folder>/bin".
  bool LoadFrom(int index, const std::string& folder) {
    const int codePage = kIsciiPages[index].codePage;
    const std::string file = "charset" + std::to_string(codePage) + platform::kLibrarySuffix;
    // For page 57004 and folder F this tries F/charset57004 and then F/bin/charset57004, each with
    // the platform's library suffix.
    for (const std::string& path : {Join(folder, file), Join(Join(folder, "bin"), file)}) {
      platform::LibraryHandle handle = platform::OpenLibrary(path);
      if (handle == nullptr) continue;
      NxconvIsciiLibrary library{codePage, nullptr, nullptr, nullptr, nullptr};
      // The && chain stops at the first missing symbol, so only that one is logged.
      const bool bound = Bind(handle, codePage, "mcstoucs", &library.mcstoucs) &&
                         Bind(handle, codePage, "mcstomcs4sync", &library.mcstomcs4sync) &&
                         Bind(handle, codePage, "ucstomcs4sync", &library.ucstomcs4sync) &&
                         Bind(handle, codePage, "utf8tomcs4sync", &library.utf8tomcs4sync);
      if (!bound) {
        // A library lacking any symbol is closed, and the next candidate path is tried.
        platform::CloseLibrary(handle);
        continue;
      }
      // Only reached with lock_ held, through Prepare or Find.
      slots_[index].handle = handle;
      slots_[index].library = library;
      NXCONV_LOG_D("code page %d served by %s", codePage, path.c_str());
      return true;
    }
    return false;
  }

  std::mutex lock_;
  Slot slots_[kPageCount];
  std::string libraryPath_;
};

LibraryTable g_libraries;

int PageIndex(int codePage) {
  for (int index = 0; index < kPageCount; ++index) {
    if (kIsciiPages[index].codePage == codePage) return index;
  }
  // -1 marks any page outside the ISCII table.
  return -1;
}

}  // namespace

bool nxconv_iscii_is_page(int codePage) { return PageIndex(codePage) >= 0; }

const char* nxconv_iscii_name(int codePage) {
  const int index = PageIndex(codePage);
  return index >= 0 ? kIsciiPages[index].name : nullptr;
}

int nxconv_iscii_prepare(int codePage, const char* folder) {
  const int index = PageIndex(codePage);
  // A null folder is reported as a code page error, like an unknown page.
  if (index < 0 || folder == nullptr) return NXCONV_ERR_CODEPAGE;
  return g_libraries.Prepare(index, folder);
}

void nxconv_iscii_set_library_path(const char* folder) { g_libraries.SetLibraryPath(folder); }

const NxconvIsciiLibrary* nxconv_iscii_library(int codePage) {
  const int index = PageIndex(codePage);
  // The lookup may load the library lazily from the path set by nxconv_iscii_set_library_path.
  return index >= 0 ? g_libraries.Find(index) : nullptr;
}
