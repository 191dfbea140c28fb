// Linking one companion module: the candidate paths, the binding of its
// entry points by name and the messages, common to all seven modules.
#pragma once

#include <cstddef>

#include "platform/dynamic_library.h"

// One entry point: its exported name, whether the module is unusable
// without it, and how to store the bound address in the module's record.
struct DllEntryPoint {
  const char* name;
  bool required;
  void (*assign)(void* module, void* symbol);
};

// Declares an entry point of module record type `Module`, stored in `member`.
#define NXDLL_ENTRY(Module, member, name, required)                                   \
  DllEntryPoint {                                                                     \
    name, required, [](void* module, void* symbol) {                                  \
      static_cast<Module*>(module)->member =                                          \
          reinterpret_cast<decltype(Module::member)>(symbol);                         \
    }                                                                                 \
  }

struct DllModuleSpec {
  const char* base_name;        // "nxplay": tried as "lib" + base, then base
  const char* link_function;    // "InitNXPlay", as the messages name it
  const char* last_candidate;   // a third file name to try, or null
  bool optional_module;         // failures are warnings, not errors
  const DllEntryPoint* entries;
  std::size_t entry_count;
  // Runs after binding, before the required entry points are checked.
  void (*before_required_check)(void* module);
};

// The record of a module as linking sees it: every module record begins
// with its library handle and linked flag.
struct DllModuleRecord {
  platform::LibraryHandle& hLib;
  int& bLinked;
  void* entry_points;  // the whole record, for DllEntryPoint::assign
};

// Links one module into its record. Returns 0 for a missing table, else 1;
// bLinked tells whether the module is usable. A module that loads but
// lacks a required entry point stays open, unlinked, until it is unlinked.
int nxdll_link_module(bool table_present, DllModuleRecord record, const DllModuleSpec& spec);

// Closes the module's library if open and clears the whole record.
void nxdll_unlink_module(DllModuleRecord record, std::size_t record_size);
