# How the system's shared libraries and modules are linked, per system, so
# that no CMakeLists.txt spells a linker option of one object format.

# lorvane_link_complete(<target> [RESIDENT])
#
# Every symbol the library uses must be defined when it is linked, so that a
# declared entry point nobody defined fails the build and not the first load.
#   ELF: -z defs (shared objects may otherwise leave symbols undefined).
#   PE:  nothing to add; a DLL cannot be linked with an unresolved symbol.
#
# RESIDENT: the library stays loaded once loaded, whatever unloads it later
# (ELF: -z nodelete). A DLL has no link-time counterpart: it would pin itself
# at run time (GetModuleHandleEx with the pin flag). None of the Windows DLLs
# needs that: the two resident libraries, the process-wide thread and queue
# record and the espeak host, exist on Linux only (Windows keeps thread ids
# and message queues itself, and the espeak engine is not built there).
# Asking for it on Windows is therefore a build error, not a silent no-op.
function(lorvane_link_complete target)
  cmake_parse_arguments(ARG "RESIDENT" "" "" ${ARGN})
  if(WIN32)
    if(ARG_RESIDENT)
      message(FATAL_ERROR "lorvane_link_complete(${target} RESIDENT): a DLL is pinned at run time, "
                          "not by a link option")
    endif()
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,-z,defs)
  if(ARG_RESIDENT)
    target_link_options(${target} PRIVATE -Wl,-z,nodelete)
  endif()
endfunction()

# lorvane_library_file_name(<variable> <name>)
#
# The file name of a module named <name>: <name>.so on Linux, <name>.dll on
# Windows. The SDK builds the same names with platform::kLibrarySuffix.
function(lorvane_library_file_name variable name)
  set(${variable} ${name}${CMAKE_SHARED_MODULE_SUFFIX} PARENT_SCOPE)
endfunction()
