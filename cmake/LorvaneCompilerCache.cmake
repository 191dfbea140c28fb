# Compile through ccache when it is installed. The cache lives in ccache's
# own folder (~/.cache/ccache unless CCACHE_DIR says otherwise), outside the
# clone, so a second clone of the project on the same machine reuses what
# the first compiled. For that, paths under the clone are hashed relative to
# it (base_dir) and the compiler's working folder is left out of the hash
# (hash_dir): the only cost is a working folder in the debug information
# that names the clone that filled the cache.
#
# LORVANE_CCACHE=OFF, or a launcher given on the command line, turns this off.

option(LORVANE_CCACHE "Compile through ccache when it is installed" ON)

if(LORVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(LORVANE_CCACHE_PROGRAM ccache)
  if(LORVANE_CCACHE_PROGRAM)
    set(_lorvane_launcher
      ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=true
      ${LORVANE_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_lorvane_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_lorvane_launcher})
    message(STATUS "Compiling through ${LORVANE_CCACHE_PROGRAM}")
  endif()
endif()
