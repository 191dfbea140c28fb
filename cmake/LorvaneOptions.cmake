# Compiler settings applied to every target of our own (third-party code is
# found as packages and never sees these flags).

add_library(lorvane_options INTERFACE)
target_compile_options(lorvane_options INTERFACE -Wall -Wextra -Werror)

# Windows: the narrow (A) forms of the system calls are named explicitly, so
# UNICODE stays undefined; <windows.h> keeps its min/max macros and its
# rarely used parts to itself. Every program and DLL carries its C and C++
# runtime inside (-static): a host copies the DLLs and nothing else.
if(WIN32)
  target_compile_definitions(lorvane_options INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  target_link_options(lorvane_options INTERFACE -static)
endif()

if(LORVANE_SANITIZE)
  set(_lorvane_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Our shared libraries are linked with -z defs and loaded into sanitized
    # executables, so they take the sanitizer runtime from its shared
    # library, as GCC does by default; executables find it by run path.
    list(APPEND _lorvane_san -shared-libsan)
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so
      OUTPUT_VARIABLE _lorvane_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(_lorvane_asan_dir ${_lorvane_asan_runtime} DIRECTORY)
    target_link_options(lorvane_options INTERFACE "LINKER:-rpath,${_lorvane_asan_dir}")
  endif()
  target_compile_options(lorvane_options INTERFACE ${_lorvane_san})
  target_link_options(lorvane_options INTERFACE ${_lorvane_san})
endif()

# The fuzz targets need coverage feedback from every library they reach, the
# modules they load by path included; they link libFuzzer themselves
# (tests/fuzz).
if(LORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT LORVANE_SANITIZE OR NOT LORVANE_BUILD_TESTS)
    message(FATAL_ERROR "LORVANE_FUZZ needs clang, LORVANE_SANITIZE=ON and the test suites")
  endif()
  target_compile_options(lorvane_options INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(lorvane_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# ThreadSanitizer cannot share a build with AddressSanitizer; it gets a build
# folder of its own (./lorvane.sh tsan).
if(LORVANE_TSAN)
  if(LORVANE_SANITIZE)
    message(FATAL_ERROR "LORVANE_TSAN and LORVANE_SANITIZE cannot be combined")
  endif()
  set(_lorvane_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(lorvane_options INTERFACE ${_lorvane_tsan})
  target_link_options(lorvane_options INTERFACE ${_lorvane_tsan})
endif()
