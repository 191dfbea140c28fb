# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# thread model, which std::thread needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LORVANE_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot and the prefix the
# dependencies were built into (CMAKE_PREFIX_PATH); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LORVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The prefix of tools/windows/build-deps.sh: searched like the sysroot, and
# pkg-config sees only its .pc files, never the host's.
if(NOT LORVANE_WINDOWS_DEPS AND DEFINED ENV{LORVANE_WINDOWS_DEPS})
  set(LORVANE_WINDOWS_DEPS $ENV{LORVANE_WINDOWS_DEPS})
endif()
if(LORVANE_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${LORVANE_WINDOWS_DEPS})
  list(APPEND CMAKE_PREFIX_PATH /)
  set(ENV{PKG_CONFIG_LIBDIR} ${LORVANE_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
